/*
 * Turns the line hunks of a two-sided diff into what a side-by-side view draws and does: per-line
 * markers, filler padding, scroll mapping, hunk lookup, copying a block across, in-line change
 * ranges and ruler ticks. Most functions take a bool and use sideOf to read a hunk's old block
 * (left) or new block (right), so one body serves either pane. Byte positions come from pointer
 * differences between a line's view and its text, so lineStartOffset, applyHunkCopy and
 * intraLineRanges need the lines from diff::splitLines to be views into that same text. Navigation
 * and ruler placement always go by the old-side start, and the walking functions expect hunks in
 * ascending order of their starts. Nothing keeps state between calls.
 */
#include "shared/diffview/DiffViewFunctions.h"

#include <algorithm>
#include <cstdlib>

namespace ZOQ::diffview {

namespace {

using diff::Hunk;
using diff::HunkKind;

// One pane's block of a hunk: its first line and its line count, where a count of 0 is an empty
// block that still has a position.
struct Side {
    std::int64_t start = 0;
    std::int64_t count = 0;
};

Side sideOf(Hunk const& hunk, bool left)
{
    return left ? Side{hunk.oldStart, hunk.oldCount} : Side{hunk.newStart, hunk.newCount};
}

// Byte offset at which line `index` starts; the text's end past the last line.
std::size_t lineStartOffset(std::string_view text, diff::Lines const& lines, std::int64_t index)
{
    // A negative index is read as the first line, so the offset is the text's start.
    if (index < 0)
        index = 0;
    // Any index at or past the line count maps to the text's end, which is where a block after the
    // last line begins.
    if (index >= static_cast<std::int64_t>(lines.size()))
        return text.size();
    // A pointer difference, valid only when the line view points into `text`.
    return static_cast<std::size_t>(lines[static_cast<std::size_t>(index)].data() - text.data());
}

// Half-open byte range, [begin, end).
struct ByteRange {
    std::size_t begin = 0;
    std::size_t end = 0;
};

// From the start of the block's first line to the start of the line after it.
ByteRange blockRange(std::string_view text, diff::Lines const& lines, Side side)
{
    const std::size_t begin = lineStartOffset(text, lines, side.start);
    // An empty block becomes a zero-width range at its line's start, so a copy into it inserts
    // there and replaces nothing.
    if (side.count <= 0)
        return {begin, begin};
    const std::int64_t lineCount = static_cast<std::int64_t>(lines.size());
    // Compared as start > lineCount - count so that start + count cannot overflow; with 10 lines,
    // start 8 and count 5, 8 > 5 clamps `after` to 10, the text's end.
    const std::int64_t after = side.start > lineCount - side.count ? lineCount : side.start + side.count;
    // The max keeps the range from ending before it begins.
    return {begin, std::max(begin, lineStartOffset(text, lines, after))};
}

// The ending the text mostly uses: CR LF wins ties, then lone CRs must
// outnumber lone LFs; an empty text uses LF.
std::string_view dominantLineEnding(std::string_view text)
{
    std::int64_t pairs = 0;
    std::int64_t carriageReturns = 0;
    std::int64_t lineFeeds = 0;
    // A CR LF counts once as a pair and skips its LF, so that LF is not also counted as a lone LF.
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            if (i + 1 < text.size() && text[i + 1] == '\n') {
                ++pairs;
                ++i;
            } else {
                ++carriageReturns;
            }
        } else if (text[i] == '\n') {
            ++lineFeeds;
        }
    }
    // With 3 pairs and 3 lone LFs the pair wins the tie; with 0 pairs, 2 lone CRs and 1 LF the
    // result is CR; all counts 0 falls through to LF.
    if (pairs > 0 && pairs >= carriageReturns && pairs >= lineFeeds)
        return "\r\n";
    return carriageReturns > lineFeeds ? "\r" : "\n";
}

bool endsWithLineBreak(std::string_view text)
{
    // Either a CR or an LF at the end counts as a break.
    return !text.empty() && (text.back() == '\n' || text.back() == '\r');
}

} // namespace

// A non-zero move id overrides the kind; otherwise the HunkKind's underlying value is returned
// unchanged as the marker kind.
std::int32_t markerKind(Hunk const& hunk)
{
    if (hunk.moveId != 0)
        return MarkerMoved;
    return static_cast<std::int32_t>(hunk.kind);
}

std::vector<std::pair<std::int64_t, std::int32_t>> sideLineMarkers(Hunks const& hunks, bool left)
{
    std::vector<std::pair<std::int64_t, std::int32_t>> markers;
    for (Hunk const& hunk : hunks) {
        const Side side = sideOf(hunk, left);
        const std::int32_t kind = markerKind(hunk);
        for (std::int64_t i = 0; i < side.count; ++i)
            markers.emplace_back(side.start + i, kind);
    }
    return markers;
}

std::vector<std::pair<std::int64_t, std::int32_t>> fillersFromHunks(Hunks const& hunks, bool left)
{
    std::vector<std::pair<std::int64_t, std::int32_t>> fillers;
    for (Hunk const& hunk : hunks) {
        const Side side = sideOf(hunk, left);
        const Side other = sideOf(hunk, !left);
        // Only the side with the shorter block is padded; equal blocks add no filler.
        if (other.count <= side.count)
            continue;
        // Fillers go below a line, so an empty block at the very top pads
        // below line 0.
        const std::int64_t below = side.count > 0 ? side.start + side.count - 1
                                                  : std::max<std::int64_t>(side.start - 1, 0);
        fillers.emplace_back(below, static_cast<std::int32_t>(other.count - side.count));
    }
    return fillers;
}

// Walks hunks in order, summing how many more lines the other side has in each block wholly above
// `line`, and stops at the first block starting below it.
std::int64_t mapTopLine(Hunks const& hunks, std::int64_t line, bool fromLeft)
{
    std::int64_t offset = 0;
    for (Hunk const& hunk : hunks) {
        const Side side = sideOf(hunk, fromLeft);
        const Side other = sideOf(hunk, !fromLeft);
        if (side.start > line)
            break;
        if (line < side.start + side.count)
            return other.start + std::min(line - side.start, std::max<std::int64_t>(other.count - 1, 0));
        // A 2-line block opposite a 5-line block shifts every later line by +3.
        offset += other.count - side.count;
    }
    return std::max<std::int64_t>(line + offset, 0);
}

int nextHunkIndex(Hunks const& hunks, std::int64_t line)
{
    for (std::size_t i = 0; i < hunks.size(); ++i) {
        // Strictly after, so a hunk starting at the current line is not the next one.
        if (hunks[i].oldStart > line)
            return static_cast<int>(i);
    }
    return -1;
}

int previousHunkIndex(Hunks const& hunks, std::int64_t line)
{
    for (std::size_t i = hunks.size(); i-- > 0;) {
        // Strictly before, so the hunk at the current line is skipped when going back.
        if (hunks[i].oldStart < line)
            return static_cast<int>(i);
    }
    return -1;
}

int hunkAtLine(Hunks const& hunks, std::int64_t line, bool left)
{
    for (std::size_t i = 0; i < hunks.size(); ++i) {
        const Side side = sideOf(hunks[i], left);
        // An empty block holds no line and is never found here.
        if (side.count > 0 && line >= side.start && line < side.start + side.count)
            return static_cast<int>(i);
    }
    return -1;
}

int hunkNearLine(Hunks const& hunks, std::int64_t line, bool left)
{
    const int at = hunkAtLine(hunks, line, left);
    if (at >= 0)
        return at;
    // A second pass finds an empty block placed at the line, such as a pure insertion seen from
    // the pane that lacks it.
    for (std::size_t i = 0; i < hunks.size(); ++i) {
        const Side side = sideOf(hunks[i], left);
        if (side.count == 0 && side.start == line)
            return static_cast<int>(i);
    }
    return -1;
}

std::int64_t lineFromOffset(std::string_view text, std::int64_t offset)
{
    // The offset is clamped to 0 and to the text's size.
    const std::size_t end = offset <= 0 ? 0 : std::min(text.size(), static_cast<std::size_t>(offset));
    std::int64_t line = 0;
    for (std::size_t i = 0; i < end; ++i) {
        if (text[i] == '\n') {
            ++line;
        } else if (text[i] == '\r') {
            ++line;
            // The check is against `end`, so a CR LF cut between its two bytes counts the CR
            // alone.
            if (i + 1 < end && text[i + 1] == '\n')
                ++i;
        }
    }
    return line;
}

std::string applyHunkCopy(std::string_view leftText, std::string_view rightText, Hunk const& hunk, bool leftToRight)
{
    const std::string_view source = leftToRight ? leftText : rightText;
    const std::string_view destination = leftToRight ? rightText : leftText;
    const diff::Lines sourceLines = diff::splitLines(source);
    const diff::Lines destinationLines = diff::splitLines(destination);
    // leftToRight reads the hunk's old block as source and its new block as destination; the
    // reverse otherwise.
    const ByteRange from = blockRange(source, sourceLines, sideOf(hunk, leftToRight));
    const ByteRange to = blockRange(destination, destinationLines, sideOf(hunk, !leftToRight));
    const std::string_view ending = dominantLineEnding(destination);

    std::string copied;
    copied.reserve(from.end - from.begin);
    for (std::size_t i = from.begin; i < from.end; ++i) {
        const char c = source[i];
        // Every CR, LF or CR LF in the source block becomes one ending of the destination's
        // dominant kind.
        if (c == '\r' || c == '\n') {
            if (c == '\r' && i + 1 < from.end && source[i + 1] == '\n')
                ++i;
            copied += ending;
        } else {
            copied.push_back(c);
        }
    }
    // Keep the copied lines apart from the destination's lines around them.
    const bool append = !copied.empty() && !endsWithLineBreak(copied) && to.end != destination.size();
    // With destination "a\nb" and a block inserted after the last line, to.begin is 3 and "b" has
    // no break, so an ending goes before the copied text.
    const bool prepend = !copied.empty() && !destination.empty() && to.begin == destination.size()
                         && !endsWithLineBreak(destination);

    std::string result;
    // Room for the two endings that append and prepend may add.
    result.reserve(to.begin + copied.size() + 2 * ending.size() + (destination.size() - to.end));
    // Destination up to the block, the copied block, then the destination from the block's end.
    result.append(destination.substr(0, to.begin));
    if (prepend)
        result.append(ending);
    result.append(copied);
    if (append)
        result.append(ending);
    result.append(destination.substr(to.end));
    return result;
}

IntraLineSpans intraLineRanges(Hunks const& hunks, std::string_view leftText, std::string_view rightText,
                               diff::DiffOptions const& options)
{
    // Lines longer than this many bytes get no in-line ranges, so charDiff is never run on them.
    constexpr std::size_t longestLine = 4096;
    // Only ignoreCase is carried over from the caller's options.
    const diff::DiffOptions charOptions{false, options.ignoreCase, 200};
    const diff::Lines leftLines = diff::splitLines(leftText);
    const diff::Lines rightLines = diff::splitLines(rightText);
    IntraLineSpans spans;
    for (Hunk const& hunk : hunks) {
        if (hunk.kind != HunkKind::Change)
            continue;
        // Lines are paired by position; the extra lines of the longer block get no ranges.
        const std::int64_t pairs = std::min(hunk.oldCount, hunk.newCount);
        for (std::int64_t i = 0; i < pairs; ++i) {
            const std::int64_t leftIndex = hunk.oldStart + i;
            const std::int64_t rightIndex = hunk.newStart + i;
            // An index outside either text ends this hunk's pairing rather than skipping one pair.
            if (leftIndex < 0 || rightIndex < 0 || leftIndex >= static_cast<std::int64_t>(leftLines.size())
                || rightIndex >= static_cast<std::int64_t>(rightLines.size()))
                break;
            const std::string_view leftLine = leftLines[static_cast<std::size_t>(leftIndex)];
            const std::string_view rightLine = rightLines[static_cast<std::size_t>(rightIndex)];
            if (leftLine.size() > longestLine || rightLine.size() > longestLine)
                continue;
            // Line starts within the whole text; adding them turns charDiff's in-line positions
            // into absolute ones, so a line at 120 with a change at 3 of length 2 gives [123,
            // 125).
            const std::int64_t leftOffset = leftLine.data() - leftText.data();
            const std::int64_t rightOffset = rightLine.data() - rightText.data();
            for (Hunk const& change : diff::charDiff(leftLine, rightLine, charOptions)) {
                // A side with zero length, such as text only inserted on the other side, adds no
                // range on that side.
                if (change.oldCount > 0)
                    spans.left.push_back(
                        {leftOffset + change.oldStart, leftOffset + change.oldStart + change.oldCount});
                if (change.newCount > 0)
                    spans.right.push_back(
                        {rightOffset + change.newStart, rightOffset + change.newStart + change.newCount});
            }
        }
    }
    return spans;
}

std::vector<RulerTick> rulerTicks(Hunks const& hunks, std::int64_t totalLines, int height)
{
    std::vector<RulerTick> ticks;
    if (height <= 0 || totalLines <= 0)
        return ticks;
    ticks.reserve(hunks.size());
    for (Hunk const& hunk : hunks) {
        // Clamping the line first keeps the product in range; the result is the same.
        const std::int64_t line = std::clamp<std::int64_t>(hunk.oldStart, 0, totalLines);
        const std::int64_t y = std::clamp<std::int64_t>(std::int64_t(height) * line / totalLines, 0, height - 1);
        ticks.push_back({static_cast<std::int32_t>(y), markerKind(hunk)});
    }
    return ticks;
}

int rulerHunkAt(Hunks const& hunks, std::int64_t totalLines, int height, int y)
{
    // Tick i belongs to hunk i because rulerTicks emits one tick per hunk in order; the ticks are
    // computed afresh on every call.
    const std::vector<RulerTick> ticks = rulerTicks(hunks, totalLines, height);
    int best = -1;
    std::int64_t bestDistance = 0;
    for (std::size_t i = 0; i < ticks.size(); ++i) {
        const std::int64_t distance = std::abs(std::int64_t(ticks[i].y) - y);
        if (best < 0 || distance < bestDistance) {
            best = static_cast<int>(i);
            bestDistance = distance;
        }
    }
    return best;
}

std::string escCloseModeKey(EscCloseMode mode)
{
    // Ask and any value outside the cases fall through to "ask".
    switch (mode) {
    case EscCloseMode::Double:
        return "double";
    case EscCloseMode::Single:
        return "single";
    case EscCloseMode::Ask:
        break;
    }
    return "ask";
}

// Any other key reads as Ask.
EscCloseMode escCloseModeFromKey(std::string const& key)
{
    if (key == "double")
        return EscCloseMode::Double;
    if (key == "single")
        return EscCloseMode::Single;
    return EscCloseMode::Ask;
}

int escCloseDecision(EscCloseMode mode, bool pendingPress)
{
    // Double closes only when a press is already pending; Ask and any other value give 0.
    switch (mode) {
    case EscCloseMode::Single:
        return 1;
    case EscCloseMode::Double:
        return pendingPress ? 1 : 2;
    case EscCloseMode::Ask:
        break;
    }
    return 0;
}

} // namespace ZOQ::diffview
