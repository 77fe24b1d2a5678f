#pragma once

#include <cstdint>
#include <optional>
#include <utility>

// Mapping between editor lines, minimap lines and minimap pixels.
namespace ZOQ::minimap {

// A vertical band in overlay pixels; height is at least 1.
struct Band {
    std::int32_t top = 0;
    std::int32_t height = 0;
};

// The editor's first visible line that centres clickedLine.
std::int64_t targetTopLine(std::int64_t clickedLine, std::int64_t visibleLines, std::int64_t lineCount);
// The minimap's first visible line, proportional to the editor's scroll position.
std::int64_t minimapTopLine(std::int64_t firstVisibleLine, std::int64_t lastVisibleLine,
                            std::int64_t minimapVisibleLines, std::int64_t lineCount);
// The lines {first, last} of the preview around centerLine; {0, -1} when none.
std::pair<std::int64_t, std::int64_t> previewLineRange(std::int64_t centerLine, std::int64_t previewLines,
                                                       std::int64_t lineCount);
// The popup's top within the minimap, centred on anchorY.
std::int32_t previewPopupTop(std::int32_t anchorY, std::int32_t popupHeight, std::int32_t areaHeight);
// The band of the editor's visible lines in the overlay, if any of it shows.
std::optional<Band> visibleBand(std::int64_t firstVisibleLine, std::int64_t lastVisibleLine,
                                std::int64_t minimapFirstLine, std::int32_t lineHeight, std::int32_t overlayHeight);

} // namespace ZOQ::minimap
