#pragma once

#include <array>
#include <cstdint>

#include "Scintilla.h"

// Numbers of the margins, markers, indicators and styles the editor view uses,
// and its default colours. Colours are 0xRRGGBB unless named "Component".
namespace ZOQ::editor::view {

inline constexpr int kLineNumberMargin = 0;
inline constexpr int kSymbolMargin = 1;
inline constexpr int kFoldMargin = 2;
inline constexpr int kSymbolMarginWidth = 16;
inline constexpr int kFoldMarginWidth = 14;
// Shares of the text colour, out of 256, in the margins' background and in the line numbers.
inline constexpr std::uint32_t kMarginTint = 16;
inline constexpr std::uint32_t kLineNumberInk = 160;
// Bookmark (1) and the compare bars (14 to 17).
inline constexpr std::intptr_t kSymbolMarginBaseMask = 0x3C002;

inline constexpr int kBookmarkMarker = 1;
inline constexpr std::intptr_t kBookmarkMask = 1 << kBookmarkMarker;
inline constexpr std::array<int, 9> kPluginMarkerSlots{0, 2, 3, 4, 5, 6, 7, 8, 9};
inline constexpr std::intptr_t kPluginSlotMask = 0x3FD;
inline constexpr int kCompareBackMarker = 10; // + kind: added, removed, changed, moved
inline constexpr int kCompareBarMarker = 14;
inline constexpr std::array<int, 7> kParagraphMarkers{24, 23, 22, 21, 20, 19, 18};
inline constexpr int kDefaultParagraphMarker = 24;

struct FolderMarker {
    int number;
    int symbol;
};
inline constexpr std::array<FolderMarker, 7> kFolderMarkers{{
    {SC_MARKNUM_FOLDER, SC_MARK_BOXPLUS},
    {SC_MARKNUM_FOLDEROPEN, SC_MARK_BOXMINUS},
    {SC_MARKNUM_FOLDEREND, SC_MARK_BOXPLUSCONNECTED},
    {SC_MARKNUM_FOLDEROPENMID, SC_MARK_BOXMINUSCONNECTED},
    {SC_MARKNUM_FOLDERMIDTAIL, SC_MARK_TCORNER},
    {SC_MARKNUM_FOLDERSUB, SC_MARK_VLINE},
    {SC_MARKNUM_FOLDERTAIL, SC_MARK_LCORNER},
}};

struct LineBackDefaults {
    std::uint32_t light;
    std::uint32_t dark;
};
inline constexpr std::array<LineBackDefaults, 4> kCompareLineBacks{{
    {0xD9F2D9, 0x1F3A1F},
    {0xF7D9D9, 0x3F2222},
    {0xF5EAC8, 0x3A331F},
    {0xD9E4F7, 0x1F2C3F},
}};
// Green, red, amber and blue bars, already in the component's byte order.
inline constexpr std::array<std::intptr_t, 4> kCompareBarComponentColours{0x00C000, 0x2020E0, 0x00A0E0, 0xE06020};

// A line longer than this the component lays out only as far as it is shown,
// and the rest while idle: asking where it ends lays all of it out at once.
inline constexpr std::intptr_t kLongLineBytes = 1 << 18;

inline constexpr int kIndicatorSmartHighlight = 8;
inline constexpr int kIndicatorMark = 9;
inline constexpr int kIndicatorBlockPair = 10;
inline constexpr int kIndicatorError = 11;
inline constexpr int kIndicatorWarning = 12;
inline constexpr int kIndicatorInfo = 13;
inline constexpr int kIndicatorHint = 14;
inline constexpr int kIndicatorDiff = 15;

struct RangeIndicator {
    int number;
    int style;
    int fillAlpha;
    int outlineAlpha;
};
inline constexpr std::array<RangeIndicator, 4> kRangeIndicators{{
    {kIndicatorSmartHighlight, INDIC_ROUNDBOX, 90, 160},
    {kIndicatorMark, INDIC_ROUNDBOX, 80, 140},
    {kIndicatorBlockPair, INDIC_BOX, 50, 255},
    {kIndicatorDiff, INDIC_STRAIGHTBOX, 80, 160},
}};

inline constexpr int kUrlStyle = 30;
inline constexpr std::uint32_t kDefaultUrlFore = 0x0066CC;
inline constexpr std::uint32_t kDefaultUrlActiveFore = 0x0088FF;
inline constexpr std::uint32_t kDefaultSelectionBack = 0x9DFF9F;
inline constexpr std::int64_t kUrlScanLimit = 2'097'152;

// A byte that never occurs in UTF-8, so no completion candidate contains it.
inline constexpr int kCompletionTypeSeparator = 0xFF;
inline constexpr int kSnippetImage = 1;
inline constexpr int kDwellMilliseconds = 400;
inline constexpr int kScrollWidthShrinkDelayMs = 750;
inline constexpr std::int64_t kParagraphScanLimit = 2000;

// 0xRRGGBB to the component's order, red in the low byte.
constexpr std::intptr_t toComponentColour(std::uint32_t rgb)
{
    return static_cast<std::intptr_t>(((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF));
}

constexpr bool isDarkColour(std::uint32_t rgb)
{
    const std::uint32_t r = (rgb >> 16) & 0xFF;
    const std::uint32_t g = (rgb >> 8) & 0xFF;
    const std::uint32_t b = rgb & 0xFF;
    return (299 * r + 587 * g + 114 * b) / 1024 < 125;
}

constexpr std::uint32_t halfwayToWhite(std::uint32_t rgb)
{
    std::uint32_t out = 0;
    for (int shift = 0; shift <= 16; shift += 8)
        out |= ((((rgb >> shift) & 0xFF) + 255) / 2) << shift;
    return out;
}

// `a` weighted by weightOfA/256, the rest `b`, per channel.
constexpr std::uint32_t blendColour(std::uint32_t a, std::uint32_t b, std::uint32_t weightOfA)
{
    std::uint32_t out = 0;
    for (int shift = 0; shift <= 16; shift += 8)
        out |= ((((a >> shift) & 0xFF) * weightOfA + ((b >> shift) & 0xFF) * (256 - weightOfA)) / 256) << shift;
    return out;
}

constexpr std::uint32_t averageColour(std::uint32_t a, std::uint32_t b)
{
    std::uint32_t out = 0;
    for (int shift = 0; shift <= 16; shift += 8)
        out |= ((((a >> shift) & 0xFF) + ((b >> shift) & 0xFF)) / 2) << shift;
    return out;
}

} // namespace ZOQ::editor::view
