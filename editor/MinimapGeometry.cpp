/*
 * Integer geometry for the minimap: the editor line to scroll to on a click, the minimap scroll
 * that follows the editor, the preview's line range and popup position, and the visible-lines band
 * in pixels. Each function clamps its result into range, using a clamp where lo wins if hi < lo,
 * so empty documents and out-of-range input give defined values instead of failing.
 */
#include "editor/MinimapGeometry.h"

#include <algorithm>

namespace ZOQ::minimap {

namespace {

// Like std::clamp, but total when hi < lo (lo wins).
template <typename T>
T clampTo(T x, T lo, T hi)
{
    return x < lo ? lo : (x > hi ? hi : x);
}

} // namespace

std::int64_t targetTopLine(std::int64_t clickedLine, std::int64_t visibleLines, std::int64_t lineCount)
{
    if (lineCount <= 0)
        return 0;
    const std::int64_t half = std::max<std::int64_t>(visibleLines, 1) / 2;
    return clampTo<std::int64_t>(clickedLine - half, 0, lineCount - 1);
}

std::int64_t minimapTopLine(std::int64_t firstVisibleLine, std::int64_t lastVisibleLine,
                            std::int64_t minimapVisibleLines, std::int64_t lineCount)
{
    // The minimap does not scroll when it shows the whole document.
    if (minimapVisibleLines <= 0 || lineCount <= 0 || minimapVisibleLines >= lineCount)
        return 0;
    const std::int64_t span = std::max<std::int64_t>(lastVisibleLine - firstVisibleLine, 0);
    // editorRange is the largest first line the editor can scroll to with span + 1 lines visible.
    const std::int64_t editorRange = lineCount - 1 - span;
    if (editorRange <= 0)
        return 0;
    const std::int64_t minimapRange = lineCount - minimapVisibleLines;
    return clampTo<std::int64_t>((minimapRange * firstVisibleLine + editorRange / 2) / editorRange, 0, minimapRange);
}

std::pair<std::int64_t, std::int64_t> previewLineRange(std::int64_t centerLine, std::int64_t previewLines,
                                                       std::int64_t lineCount)
{
    if (previewLines <= 0 || lineCount <= 0)
        return {0, -1};
    const std::int64_t centre = clampTo<std::int64_t>(centerLine, 0, lineCount - 1);
    const std::int64_t first = clampTo<std::int64_t>(centre - (previewLines - 1) / 2, 0,
                                                     std::max<std::int64_t>(lineCount - previewLines, 0));
    // The last line is cut for documents shorter than the preview.
    return {first, std::min(first + previewLines - 1, lineCount - 1)};
}

std::int32_t previewPopupTop(std::int32_t anchorY, std::int32_t popupHeight, std::int32_t areaHeight)
{
    return clampTo<std::int32_t>(anchorY - popupHeight / 2, 0, std::max(areaHeight - popupHeight, 0));
}

std::optional<Band> visibleBand(std::int64_t firstVisibleLine, std::int64_t lastVisibleLine,
                                std::int64_t minimapFirstLine, std::int32_t lineHeight, std::int32_t overlayHeight)
{
    if (lastVisibleLine < firstVisibleLine || lineHeight < 1 || overlayHeight < 1)
        return std::nullopt;
    // Pixel rows are measured from the minimap's first line and clamped to the overlay, so a band
    // partly scrolled off is trimmed.
    const std::int64_t top = clampTo<std::int64_t>(std::int64_t(lineHeight) * (firstVisibleLine - minimapFirstLine), 0,
                                                   overlayHeight);
    const std::int64_t bottom = clampTo<std::int64_t>(
        std::int64_t(lineHeight) * (lastVisibleLine - minimapFirstLine + 1), 0, overlayHeight);
    // A band lying wholly above or below the overlay collapses to zero height and is dropped.
    if (bottom <= top)
        return std::nullopt;
    return Band{static_cast<std::int32_t>(top), static_cast<std::int32_t>(bottom - top)};
}

} // namespace ZOQ::minimap
