#pragma once

#include <cstdint>

#include <QList>

// Sizes and limits of the minimap beside an editor and of its hover preview.
namespace ZOQ::minimap {

inline constexpr std::int64_t kLargestDocument = 5242880; // 5 MiB; longer documents get none
inline constexpr int kMinimumWidth = 40;
inline constexpr int kWidth = 80;
inline constexpr int kPreviewDelayMs = 150;
inline constexpr int kPreviewLines = 13;
inline constexpr int kPreviewMaxWidth = 600;
inline constexpr int kPreviewGap = 4;

// The splitter sizes {editor, minimap} when the minimap joins a splitter of this width.
QList<int> splitterSizes(int splitterWidth);
// The popup's height for a line height in pixels.
int previewPopupHeight(int lineHeight);

} // namespace ZOQ::minimap
