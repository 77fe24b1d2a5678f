/*
 * Provides the line operations of the engine by two routes that share the same rules. Small edits
 * split a text into Line records (splitLines), change that list in place, and rebuild the text
 * (joinLines). Large texts are read as LineViews over a buffer held elsewhere and rewritten
 * straight into a PiecedText by reordered, reversed or kept. The mask helpers (firstOfEachText,
 * firstOfEachRun, nonEmpty, nonBlank) and LineOrder serve both routes. Texts move while endings
 * stay at their positions, and both joinLines and PiecedText::append use crMeetsLf so that a moved
 * lone CR never fuses with a following LF.
 */
#include "plugins/Pellucor/engine/Lines.h"

#include <algorithm>
#include <iterator>
#include <functional>
#include <numeric>

#include "shared/LineBreaks.h"
#include "shared/PopulatePages.h"

namespace zoq::lines {

namespace {

// The blank set of nonBlank; CR and LF are left out because a line's text never holds its own
// ending.
bool isBlankByte(char c)
{
    return c == ' ' || c == '\t' || c == '\v' || c == '\f';
}

// The only bytes splitLongLines will break at.
bool isSpaceOrTab(char c)
{
    return c == ' ' || c == '\t';
}

// The views point into the strings of `lines`, so they hold only until `lines` changes; each
// caller builds its whole mask before keepOnly moves anything.
std::vector<std::string_view> textsOf(std::vector<Line> const& lines)
{
    std::vector<std::string_view> texts;
    texts.reserve(lines.size());
    for (Line const& line : lines)
        texts.emplace_back(line.text);
    return texts;
}

void keepOnly(std::vector<Line>& lines, std::vector<bool> const& keep)
{
    std::size_t kept = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (!keep[i])
            continue;
        // Skips the self-move while nothing has been dropped yet.
        if (kept != i)
            lines[kept] = std::move(lines[i]);
        ++kept;
    }
    lines.resize(kept);
}

// An empty `eol` means "use the list's own preferred ending", so callers cannot ask for an empty
// ending.
std::string eolOrPreferred(std::vector<Line> const& lines, std::string_view eol)
{
    return eol.empty() ? preferredEol(lines) : std::string(eol);
}

// Endings stay at their positions while texts move, so a line ending in a
// lone CR can come to stand right before an empty line ending in LF. Written
// as they are, the two bytes would read as one CR LF and the document would
// lose a line; the CR is written as CR LF instead, which keeps both breaks.
bool crMeetsLf(bool previousEndsInLoneCr, std::string_view text, std::string_view eol)
{
    return previousEndsInLoneCr && text.empty() && !eol.empty() && eol.front() == '\n';
}

} // namespace

std::vector<Line> splitLines(std::string_view text)
{
    std::vector<Line> lines;
    // The empty text still gives one line, with no ending, so the list is never empty.
    if (text.empty()) {
        lines.emplace_back();
        return lines;
    }
    // Counted first: a vector grown by doubling would hold up to twice the
    // line records of a large text for a moment.
    std::size_t count = 1;
    // Each callback is one line ended by a break; the count starts at 1 for a possible unended
    // last line, so when the text ends with a break the reserve is one larger than needed.
    ZOQ::forEachBrokenLine(text, [&count](std::size_t, std::size_t, std::size_t) { ++count; });
    lines.reserve(count);
    const std::size_t rest = ZOQ::forEachBrokenLine(text, [&](std::size_t start, std::size_t end, std::size_t next) {
        lines.push_back({std::string(text.substr(start, end - start)), std::string(text.substr(end, next - end))});
    });
    // Bytes after the last break form a last line without an ending. Example: "a\nb" gives
    // {"a","\n"},{"b",""}, while "a\n" gives only {"a","\n"}.
    if (rest < text.size())
        lines.push_back({std::string(text.substr(rest)), std::string()});
    return lines;
}

// The reserve leaves out any "\n" that crMeetsLf adds, so the string may grow once more.
std::string joinLines(std::vector<Line> const& lines)
{
    std::size_t size = 0;
    for (Line const& line : lines)
        size += line.text.size() + line.eol.size();
    std::string text;
    text.reserve(size);
    bool loneCr = false;
    for (Line const& line : lines) {
        if (crMeetsLf(loneCr, line.text, line.eol))
            text += '\n';
        text += line.text;
        text += line.eol;
        // Only a bare "\r" ending counts; a "\r\n" ending is already complete.
        loneCr = line.eol == "\r";
    }
    return text;
}

std::string preferredEol(std::vector<Line> const& lines)
{
    for (Line const& line : lines) {
        if (!line.eol.empty())
            return line.eol;
    }
    return "\n";
}

// Counts the lines whose break ends at or before `offset`. Example: in "ab\ncd", offset 2 (the LF)
// gives 0 and offset 3 gives 1.
std::size_t lineIndexOf(std::string_view text, std::int64_t offset)
{
    if (offset <= 0 || text.empty())
        return 0;
    std::size_t index = 0;
    std::size_t count = 0;
    const std::size_t rest = ZOQ::forEachBrokenLine(text, [&](std::size_t, std::size_t, std::size_t next) {
        ++count;
        if (static_cast<std::int64_t>(next) <= offset)
            ++index;
    });
    if (rest < text.size())
        ++count;
    // A non-empty text has at least one line, so count - 1 cannot wrap; an offset past the end of
    // "a\n" gives index 1, clamped to 0.
    return std::min(index, count - 1);
}

void duplicateLines(std::vector<Line>& lines, std::size_t first, std::size_t last)
{
    duplicateLines(lines, first, last, {});
}

// The ending is read before anything changes, so it reflects the list as given.
void duplicateLines(std::vector<Line>& lines, std::size_t first, std::size_t last, std::string_view eol)
{
    if (first > last || last >= lines.size())
        return;
    const std::string ending = eolOrPreferred(lines, eol);
    // Copies are taken before the last line gets an ending. Example: ["a",""] duplicated over 0..0
    // becomes ["a","\n"],["a",""].
    std::vector<Line> copies(lines.begin() + static_cast<std::ptrdiff_t>(first),
                             lines.begin() + static_cast<std::ptrdiff_t>(last) + 1);
    // The copy of a last line without an ending keeps having none.
    if (lines[last].eol.empty())
        lines[last].eol = ending;
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(last) + 1, std::make_move_iterator(copies.begin()),
                 std::make_move_iterator(copies.end()));
}

bool moveLinesUp(std::vector<Line>& lines, std::size_t first, std::size_t last)
{
    if (first == 0 || first > last || last >= lines.size())
        return false;
    std::string above = std::move(lines[first - 1].text);
    for (std::size_t i = first; i <= last; ++i)
        lines[i - 1].text = std::move(lines[i].text);
    lines[last].text = std::move(above);
    return true;
}

// The mirror rotation: the text below the range goes to `first`, and each text in the range shifts
// down one.
bool moveLinesDown(std::vector<Line>& lines, std::size_t first, std::size_t last)
{
    if (last < first || last + 1 >= lines.size())
        return false;
    std::string below = std::move(lines[last + 1].text);
    for (std::size_t i = last + 1; i > first; --i)
        lines[i].text = std::move(lines[i - 1].text);
    lines[first].text = std::move(below);
    return true;
}

void insertBlankAbove(std::vector<Line>& lines, std::size_t index)
{
    insertBlankAbove(lines, index, {});
}

void insertBlankAbove(std::vector<Line>& lines, std::size_t index, std::string_view eol)
{
    if (index >= lines.size())
        return;
    // The new line brings its own ending, so the line now below it keeps its own.
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(index), Line{std::string(), eolOrPreferred(lines, eol)});
}

void insertBlankBelow(std::vector<Line>& lines, std::size_t index)
{
    insertBlankBelow(lines, index, {});
}

void insertBlankBelow(std::vector<Line>& lines, std::size_t index, std::string_view eol)
{
    // An index equal to the size is refused, so the method cannot append past the last line.
    if (index >= lines.size())
        return;
    std::string ending = eolOrPreferred(lines, eol);
    // The last line gets an ending, which shows the empty line below it.
    if (lines[index].eol.empty())
        lines[index].eol = std::move(ending);
    else
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(index) + 1, Line{std::string(), std::move(ending)});
}

void removeDuplicateLines(std::vector<Line>& lines)
{
    keepOnly(lines, firstOfEachText(textsOf(lines)));
}

void removeConsecutiveDuplicateLines(std::vector<Line>& lines)
{
    keepOnly(lines, firstOfEachRun(textsOf(lines)));
}

void splitLongLines(std::vector<Line>& lines, int width)
{
    splitLongLines(lines, width, {});
}

// Example with width 5 and "ab cd ef": the search finds the space at 2, emits "ab", drops the
// space, and "cd ef" fits. A line "abcdefg" at width 3 gives "abc","def","g".
void splitLongLines(std::vector<Line>& lines, int width, std::string_view eol)
{
    if (width <= 0)
        return;
    const auto limit = static_cast<std::size_t>(width);
    // Taken before the loop moves lines out, since preferredEol reads their endings.
    const std::string ending = eolOrPreferred(lines, eol);
    std::vector<Line> result;
    result.reserve(lines.size());
    for (Line& line : lines) {
        if (line.text.size() <= limit) {
            result.push_back(std::move(line));
            continue;
        }
        std::string_view rest = line.text;
        while (rest.size() > limit) {
            std::size_t blank = limit;
            // Stops at the first position after a space or tab, counting back from the width.
            while (blank > 0 && !isSpaceOrTab(rest[blank - 1]))
                --blank;
            // blank - 1 is the last space or tab within the width; one at the
            // very start does not count.
            if (blank >= 2) {
                // The space or tab at the break is dropped, so it starts neither piece.
                result.push_back({std::string(rest.substr(0, blank - 1)), ending});
                rest.remove_prefix(blank);
            } else {
                result.push_back({std::string(rest.substr(0, limit)), ending});
                rest.remove_prefix(limit);
            }
        }
        // Only the final piece keeps the original ending; the others got `ending`, so an unended
        // last line stays unended.
        result.push_back({std::string(rest), std::move(line.eol)});
    }
    lines = std::move(result);
}

void joinLinesRange(std::vector<Line>& lines, std::size_t first, std::size_t last, std::string_view separator)
{
    // At least two lines must be in the range; joining one line would change nothing.
    if (last <= first || last >= lines.size())
        return;
    std::size_t size = 0;
    for (std::size_t i = first; i <= last; ++i)
        size += lines[i].text.size() + separator.size();
    std::string joined;
    joined.reserve(size);
    joined += lines[first].text;
    for (std::size_t i = first + 1; i <= last; ++i) {
        joined += separator;
        joined += lines[i].text;
    }
    lines[first].text = std::move(joined);
    // The joined line ends as the range's last line did. Example: ["a\n","b\n","c"] joined over
    // 0..1 with " " gives ["a b\n","c"].
    lines[first].eol = std::move(lines[last].eol);
    lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(first) + 1,
                lines.begin() + static_cast<std::ptrdiff_t>(last) + 1);
}

void removeEmptyLines(std::vector<Line>& lines)
{
    keepOnly(lines, nonEmpty(textsOf(lines)));
}

void removeBlankLines(std::vector<Line>& lines)
{
    keepOnly(lines, nonBlank(textsOf(lines)));
}

void reverseLineOrder(std::vector<Line>& lines)
{
    if (lines.size() >= 2)
        applyOrder(lines, reversedOrder(lines.size()));
}

void randomizeLineOrder(std::vector<Line>& lines, std::mt19937& engine)
{
    if (lines.size() >= 2)
        applyOrder(lines, shuffledOrder(lines.size(), engine));
}

// `order` must be a permutation of 0..count-1; a repeated entry could keep the cycle walk below
// from returning to its start.
void applyOrder(std::vector<Line>& lines, LineOrder const& order)
{
    // The text of line order[i] goes to line i: each cycle of the permutation
    // is followed once, moving the texts.
    const std::size_t count = std::min(lines.size(), order.size());
    // Marks filled positions so that a cycle is not walked again from another of its members.
    std::vector<bool> placed(count);
    for (std::size_t i = 0; i < count; ++i) {
        if (placed[i] || order[i] == i)
            continue;
        std::string held = std::move(lines[i].text);
        std::size_t at = i;
        // Example: order {2,0,1} on [A,B,C]: position 0 gets C, position 2 gets B, and the held A
        // closes the cycle at 1, giving [C,A,B].
        while (order[at] != i) {
            lines[at].text = std::move(lines[order[at]].text);
            placed[at] = true;
            at = order[at];
        }
        lines[at].text = std::move(held);
        placed[at] = true;
    }
}

// starts_ must hold size_ + 1 offsets, the last being the text's end. When the final start already
// equals the size it is that end mark. An empty text always gets the mark pushed, which keeps
// back() from being read on it.
LineViews::LineViews(std::string_view text)
    : whole_(text)
    , ownStarts_(ZOQ::lineStartOffsets(text))
{
    // A text that ends with a line ending has no empty line after it.
    if (text.empty() || ownStarts_.back() != static_cast<std::int64_t>(text.size()))
        ownStarts_.push_back(static_cast<std::int64_t>(text.size()));
    // A moved vector hands over its buffer, so the defaulted moves keep this pointer valid.
    starts_ = ownStarts_.data();
    size_ = ownStarts_.size() - 1;
}

// Example: starts {0,4,9,12} with first 1 and last 2 gives base_ 4, whole_ as bytes 4 to 12, size_
// 2, and at(2) = 8.
LineViews::LineViews(std::string_view text, std::vector<std::int64_t> const& starts, std::size_t first,
                     std::size_t last)
{
    if (first > last || last + 1 >= starts.size()) {
        // Nothing sensible to view: one empty line, as of an empty text.
        ownStarts_ = {0, 0};
        starts_ = ownStarts_.data();
        size_ = 1;
        return;
    }
    // Subtracting base_ in at() makes the borrowed offsets index whole_ and not the full text.
    base_ = starts[first];
    whole_ = text.substr(static_cast<std::size_t>(base_), static_cast<std::size_t>(starts[last + 1] - base_));
    starts_ = starts.data() + first;
    size_ = last - first + 1;
}

std::size_t LineViews::contentEnd(std::size_t line) const
{
    const std::size_t next = at(line + 1);
    return next - ZOQ::lineBreakLengthBefore(whole_, next);
}

std::vector<std::string_view> const& LineViews::texts() const
{
    // size_ never changes, so the cache is filled once, on first use.
    if (texts_.size() != size_) {
        texts_.clear();
        texts_.reserve(size_);
        for (std::size_t i = 0; i < size_; ++i)
            texts_.push_back(text(i));
    }
    return texts_;
}

// A piece never splits a line; a line longer than kPiece gets a piece of its own, sized to it.
void PiecedText::append(std::string_view text, std::string_view eol)
{
    constexpr std::size_t kPiece = std::size_t{1} << 20;
    // The added "\n" counts in size_ but not in lines_, matching what joinLines writes.
    const std::string_view mend = crMeetsLf(endsInLoneCr_, text, eol) ? "\n" : "";
    endsInLoneCr_ = eol == "\r";
    const std::size_t length = mend.size() + text.size() + eol.size();
    // Example: a piece at 1,048,000 bytes cannot take a 1,000-byte line within 1,048,576, so a new
    // piece starts at offset size_.
    if (pieces_.empty() || pieces_.back().size() + length > kPiece) {
        starts_.push_back(size_);
        pieces_.emplace_back();
        pieces_.back().reserve(std::max(kPiece, length));
        // Fresh pages are backed in one call: faulting them in one by one was
        // most of the cost of building a large text.
        ZOQ::populateForWriting(pieces_.back().data(), pieces_.back().capacity());
    }
    pieces_.back().append(mend);
    pieces_.back().append(text);
    pieces_.back().append(eol);
    size_ += static_cast<std::int64_t>(length);
    ++lines_;
}

std::string PiecedText::read(std::int64_t from, std::int64_t to) const
{
    from = std::clamp<std::int64_t>(from, 0, size_);
    to = std::clamp<std::int64_t>(to, from, size_);
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(to - from));
    // upper_bound finds the first piece starting after `from`; the one before it holds `from`.
    // Every later piece is read from its start, because `from` then equals that piece's start.
    auto piece = static_cast<std::size_t>(std::upper_bound(starts_.begin(), starts_.end(), from) - starts_.begin());
    for (piece = piece == 0 ? 0 : piece - 1; from < to && piece < pieces_.size(); ++piece) {
        const std::int64_t start = starts_[piece];
        const auto skip = static_cast<std::size_t>(from - start);
        const std::size_t take = std::min(pieces_[piece].size() - skip, static_cast<std::size_t>(to - from));
        bytes.append(pieces_[piece], skip, take);
        from += static_cast<std::int64_t>(take);
    }
    return bytes;
}

std::string PiecedText::joined() const
{
    std::string text;
    text.reserve(static_cast<std::size_t>(size_));
    for (std::string const& piece : pieces_)
        text += piece;
    return text;
}

LineOrder reversedOrder(std::size_t count)
{
    LineOrder order(count);
    for (std::size_t i = 0; i < count; ++i)
        order[i] = count - 1 - i;
    return order;
}

// Each step swaps position i with one drawn from i to count-1; fewer than two lines draw nothing.
LineOrder shuffledOrder(std::size_t count, std::mt19937& engine)
{
    LineOrder order(count);
    std::iota(order.begin(), order.end(), std::size_t{0});
    // Fisher-Yates from the front.
    for (std::size_t i = 0; i + 1 < count; ++i) {
        std::uniform_int_distribution<std::size_t> draw(0, count - 1 - i);
        const std::size_t step = draw(engine);
        if (step != 0)
            std::swap(order[i], order[i + step]);
    }
    return order;
}

std::vector<bool> firstOfEachText(std::vector<std::string_view> const& texts)
{
    // An open-addressing table of line numbers: a tenth of the memory of a
    // node-based set of a million lines.
    const std::size_t count = texts.size();
    // A power of two at least twice the line count keeps the table at most half full, so every
    // probe reaches a free slot. Example: 20 lines give 64 slots.
    std::size_t capacity = 16;
    while (capacity < count * 2)
        capacity <<= 1;
    const std::size_t mask = capacity - 1;
    // Storing line number + 1 frees 0 to mark an empty slot.
    std::vector<std::size_t> slots(capacity, 0); // line number + 1; 0 is free
    std::vector<bool> keep(count);
    const std::hash<std::string_view> hash;
    for (std::size_t i = 0; i < count; ++i) {
        const std::string_view text = texts[i];
        std::size_t slot = hash(text) & mask;
        keep[i] = true;
        while (slots[slot] != 0) {
            // Texts are compared in full, so a hash collision never merges two different lines; a
            // duplicate is not stored, leaving the first copy as the one probed for.
            if (texts[slots[slot] - 1] == text) {
                keep[i] = false;
                break;
            }
            slot = (slot + 1) & mask;
        }
        if (keep[i])
            slots[slot] = i + 1;
    }
    return keep;
}

std::vector<bool> firstOfEachRun(std::vector<std::string_view> const& texts)
{
    std::vector<bool> keep(texts.size(), true);
    // The first line has nothing before it and always stays; an empty list gives an empty mask.
    for (std::size_t i = 1; i < texts.size(); ++i)
        keep[i] = texts[i] != texts[i - 1];
    return keep;
}

std::vector<bool> nonEmpty(std::vector<std::string_view> const& texts)
{
    std::vector<bool> keep(texts.size());
    for (std::size_t i = 0; i < texts.size(); ++i)
        keep[i] = !texts[i].empty();
    return keep;
}

std::vector<bool> nonBlank(std::vector<std::string_view> const& texts)
{
    std::vector<bool> keep(texts.size());
    for (std::size_t i = 0; i < texts.size(); ++i)
        keep[i] = !std::all_of(texts[i].begin(), texts[i].end(), isBlankByte);
    return keep;
}

// `order` entries must be valid line indices. With these distances the start of a line is
// prefetched 8 steps before prefetchText reads it.
PiecedText reordered(LineViews const& lines, LineOrder const& order)
{
    // The texts are read in an order of their own, which defeats the cache:
    // the record and then the bytes of a line some steps ahead are asked for
    // early, so that the waits for memory overlap.
    constexpr std::size_t kRecordAhead = 16;
    constexpr std::size_t kTextAhead = 8;
    PiecedText text;
    const std::size_t count = std::min(lines.size(), order.size());
    for (std::size_t i = 0; i < count; ++i) {
        if (i + kRecordAhead < count)
            lines.prefetchStart(order[i + kRecordAhead]);
        if (i + kTextAhead < count)
            lines.prefetchText(order[i + kTextAhead]);
        // The text comes from order[i] and the ending from i, which keeps every ending at its
        // position.
        text.append(lines.text(order[i]), lines.eol(i));
    }
    return text;
}

PiecedText reversed(LineViews const& lines)
{
    PiecedText text;
    const std::size_t count = lines.size();
    // Pairs like reordered with reversedOrder: position i takes the text of count-1-i and its own
    // ending.
    for (std::size_t i = 0; i < count; ++i)
        text.append(lines.text(count - 1 - i), lines.eol(i));
    return text;
}

PiecedText kept(LineViews const& lines, std::vector<bool> const& keep)
{
    PiecedText text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // `keep` needs an entry per line; a dropped line takes its ending with it, unlike the
        // reorders.
        if (keep[i])
            text.append(lines.text(i), lines.eol(i));
    }
    return text;
}

// Goes through the same crMeetsLf step as joinLines, so joined() gives the bytes joinLines would.
PiecedText pieced(std::vector<Line> const& lines)
{
    PiecedText text;
    for (Line const& line : lines)
        text.append(line.text, line.eol);
    return text;
}

} // namespace zoq::lines
