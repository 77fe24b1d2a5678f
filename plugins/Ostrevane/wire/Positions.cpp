/*
 * Implements the conversions of Positions.h with byte-level scans of UTF-8. forEachLineStart finds
 * line starts under the protocol's three line endings. It serves both the scanning conversions and
 * LineIndex, which stores every start so a conversion can binary-search instead of scanning from
 * the top. characterAt sizes one character in bytes and in UTF-16 units, and unitsBetween and
 * advanceUnits use it to move between units and bytes. minimalChangeSpan compares from both ends
 * with block memcmp. applyTextEdits resolves all edits through one LineIndex of the unedited text.
 */
#include "plugins/Ostrevane/wire/Positions.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace ZOQ::lsp {

namespace {

// The bytes one character takes in UTF-8, and the UTF-16 code units the protocol counts for it.
struct CharacterStep {
    std::size_t bytes;
    std::int32_t units;
};

// One character from its lead byte. Continuation bytes are not validated; a
// stray or cut-off byte counts as one byte and one unit.
inline CharacterStep characterAt(const unsigned char* d, std::size_t i, std::size_t n)
{
    // A lead byte whose sequence would run past the text's end falls through to the last return
    // and counts as one byte.
    const unsigned b = d[i];
    if (b < 0x80)
        return {1, 1};
    if ((b & 0xE0) == 0xC0 && i + 1 < n)
        return {2, 1};
    if ((b & 0xF0) == 0xE0 && i + 2 < n)
        return {3, 1};
    if ((b & 0xF8) == 0xF0 && i + 3 < n) {
        // Only the lead and the next two bytes are decoded, since the fourth byte's bits cannot
        // move the value across 0x10000. A code point at or above 0x10000 takes a surrogate pair,
        // two units; a four-byte form below it counts one.
        const unsigned codePoint = ((b & 0x07u) << 18) | ((d[i + 1] & 0x3Fu) << 12) | ((d[i + 2] & 0x3Fu) << 6);
        return {4, codePoint >= 0x10000 ? 2 : 1};
    }
    return {1, 1};
}

inline const unsigned char* bytes(std::string_view text)
{
    return reinterpret_cast<const unsigned char*>(text.data());
}

inline bool isContinuation(char c)
{
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// Counts and offsets beyond the protocol's int32 range are reported as its maximum instead of
// wrapping.
std::int32_t clampToInt32(std::uint64_t value)
{
    return value > std::uint64_t(std::numeric_limits<std::int32_t>::max()) ? std::numeric_limits<std::int32_t>::max()
                                                                           : static_cast<std::int32_t>(value);
}

// Calls visit(start) for the start of every line that begins after a line
// end lying in [from, to), in order, until visit returns false. A CR counts
// only when no LF follows it in the text, so a CR LF is one line end even
// when `to` falls between its two bytes.
template <class Visit>
void forEachLineStart(std::string_view text, std::size_t from, std::size_t to, Visit&& visit)
{
    const char* d = text.data();
    const std::size_t n = text.size();
    if (from >= to)
        return;
    // Computed once, so a range without any CR skips the CR search for every segment.
    const bool hasCr = std::memchr(d + from, '\r', to - from) != nullptr;
    std::size_t pos = from;
    while (pos < to) {
        const void* hit = std::memchr(d + pos, '\n', to - pos);
        const std::size_t lf = hit ? std::size_t(static_cast<const char*>(hit) - d) : to;
        for (std::size_t s = pos; hasCr && s < lf;) {
            const void* crHit = std::memchr(d + s, '\r', lf - s);
            if (!crHit)
                break;
            const std::size_t cr = std::size_t(static_cast<const char*>(crHit) - d);
            if (!(cr + 1 < n && d[cr + 1] == '\n') && !visit(cr + 1))
                return;
            s = cr + 1;
        }
        // An LF at or past `to` lies outside the range; otherwise the byte after it begins a line.
        if (lf >= to || !visit(lf + 1))
            return;
        pos = lf + 1;
    }
}

std::uint64_t scanLineStart(std::string_view text, std::int32_t line)
{
    if (line <= 0)
        return 0;
    std::uint64_t result = text.size();
    std::int32_t seen = 0;
    forEachLineStart(text, 0, text.size(), [&](std::size_t start) {
        if (++seen < line)
            return true;
        result = start;
        return false;
    });
    return result;
}

// Units from `from` up to `offset`, not counting a character that `offset`
// falls inside.
std::int32_t unitsBetween(std::string_view text, std::size_t from, std::size_t offset)
{
    const unsigned char* d = bytes(text);
    const std::size_t n = text.size();
    std::uint64_t units = 0;
    std::size_t pos = from;
    // An ASCII byte takes one step and one unit without a call.
    while (pos < offset) {
        if (d[pos] < 0x80) {
            ++pos;
            ++units;
            continue;
        }
        const CharacterStep step = characterAt(d, pos, n);
        // A character that would end past offset stops the count. Example: an offset of 1 in a
        // text that starts with a two-byte character gives 0 units.
        if (pos + step.bytes > offset)
            break;
        pos += step.bytes;
        units += std::uint64_t(step.units);
    }
    return clampToInt32(units);
}

// Walks `units` code units from `pos`, stopping before a character that
// would run past them and, when asked, at a line end.
std::uint64_t advanceUnits(std::string_view text, std::size_t pos, std::int64_t units, bool stopAtLineEnd)
{
    const unsigned char* d = bytes(text);
    const std::size_t n = text.size();
    std::int64_t counted = 0;
    while (counted < units && pos < n) {
        // Stopping at CR or LF makes a character count past the line's end land on the line end
        // instead of on the next line.
        if (stopAtLineEnd && (d[pos] == '\n' || d[pos] == '\r'))
            break;
        const CharacterStep step = characterAt(d, pos, n);
        // A surrogate pair with only one unit left is not entered, so the result never lies inside
        // a character. A negative count moves nothing.
        if (counted + step.units > units)
            break;
        counted += step.units;
        pos += step.bytes;
    }
    return pos;
}

// Negative offsets become 0, and offsets past the end become the text length.
std::size_t clampOffset(std::string_view text, std::int64_t offset)
{
    if (offset < 0)
        return 0;
    return std::min<std::uint64_t>(std::uint64_t(offset), text.size());
}

// Length of the common prefix of two equally long byte runs.
std::size_t commonPrefix(const char* a, const char* b, std::size_t n)
{
    constexpr std::size_t kBlock = 256;
    std::size_t i = 0;
    // Whole 256-byte blocks are compared with memcmp first; the byte loop then finds the exact
    // mismatch.
    while (i + kBlock <= n && std::memcmp(a + i, b + i, kBlock) == 0)
        i += kBlock;
    while (i < n && a[i] == b[i])
        ++i;
    return i;
}

// Length of the common suffix of two runs that end at aEnd and bEnd, at most n.
std::size_t commonSuffix(const char* aEnd, const char* bEnd, std::size_t n)
{
    constexpr std::size_t kBlock = 256;
    std::size_t s = 0;
    // The same block-then-byte comparison, walking back from both ends.
    while (s + kBlock <= n && std::memcmp(aEnd - s - kBlock, bEnd - s - kBlock, kBlock) == 0)
        s += kBlock;
    while (s < n && aEnd[-std::ptrdiff_t(s) - 1] == bEnd[-std::ptrdiff_t(s) - 1])
        ++s;
    return s;
}

// True when `at` lies between a CR and its LF.
inline bool splitsCrLf(std::string_view text, std::size_t at)
{
    return at > 0 && at < text.size() && text[at - 1] == '\r' && text[at] == '\n';
}

} // namespace

LineIndex::LineIndex(std::string_view text)
    : textLength_(text.size())
{
    // The reserve guesses one line per 40 bytes. starts_ begins with 0, so a built index holds at
    // least one start even for empty text.
    starts_.reserve(text.size() / 40 + 1);
    starts_.push_back(0);
    forEachLineStart(text, 0, text.size(), [this](std::size_t start) {
        starts_.push_back(start);
        return true;
    });
}

std::int32_t LineIndex::lineCount() const
{
    // Only a default-built index has no starts, and it still reports one line.
    return starts_.empty() ? 1 : clampToInt32(starts_.size());
}

std::uint64_t LineIndex::lineStart(std::int32_t line) const
{
    if (line <= 0 || starts_.empty())
        return 0;
    // Line n starts at starts_[n]. Any line past the last maps to the text length.
    if (std::size_t(line) < starts_.size())
        return starts_[std::size_t(line)];
    return textLength_;
}

std::int32_t LineIndex::lineOfOffset(std::uint64_t offset) const
{
    if (starts_.empty())
        return 0;
    const auto after = std::upper_bound(starts_.begin(), starts_.end(), offset);
    return clampToInt32(std::uint64_t(after - starts_.begin()) - 1);
}

LspPosition lspPositionForByteOffset(std::string_view text, std::int64_t offset)
{
    // Counts the line ends before `at`; the last start visited begins at's line. Example: "ab\ncd"
    // with offset 4 visits 3 once, giving {1, 1}.
    const std::size_t at = clampOffset(text, offset);
    std::uint64_t line = 0;
    std::size_t lineStart = 0;
    forEachLineStart(text, 0, at, [&](std::size_t start) {
        ++line;
        lineStart = start;
        return true;
    });
    return {clampToInt32(line), unitsBetween(text, lineStart, at)};
}

LspPosition lspPositionForByteOffset(std::string_view text, const LineIndex& index, std::int64_t offset)
{
    // A default-built index falls back to scanning the text.
    if (!index.holdsStarts())
        return lspPositionForByteOffset(text, offset);
    const std::size_t at = clampOffset(text, offset);
    const std::int32_t line = index.lineOfOffset(at);
    // min keeps the line start at or before `at`, so the unit count walks forward.
    return {line, unitsBetween(text, std::min<std::uint64_t>(index.lineStart(line), at), at)};
}

std::uint64_t byteOffsetForPosition(std::string_view text, std::int32_t line, std::int32_t character)
{
    // A line past the last starts at the text length, where advanceUnits cannot move further.
    return advanceUnits(text, scanLineStart(text, line), character, true);
}

std::uint64_t byteOffsetForPosition(std::string_view text, const LineIndex& index, std::int32_t line,
                                    std::int32_t character)
{
    if (!index.holdsStarts())
        return byteOffsetForPosition(text, line, character);
    // The start is capped at the text length before the walk.
    const std::uint64_t start = std::min<std::uint64_t>(index.lineStart(line), text.size());
    return advanceUnits(text, start, character, true);
}

std::pair<std::uint64_t, std::uint64_t> byteRangeForLspRange(std::string_view text, std::int32_t startLine,
                                                             std::int32_t startCharacter, std::int32_t endLine,
                                                             std::int32_t endCharacter)
{
    const std::uint64_t start = byteOffsetForPosition(text, startLine, startCharacter);
    const std::uint64_t end = byteOffsetForPosition(text, endLine, endCharacter);
    return {start, std::max(start, end)};
}

std::pair<std::uint64_t, std::uint64_t> byteRangeForLspRange(std::string_view text, const LineIndex& index,
                                                             std::int32_t startLine, std::int32_t startCharacter,
                                                             std::int32_t endLine, std::int32_t endCharacter)
{
    const std::uint64_t start = byteOffsetForPosition(text, index, startLine, startCharacter);
    const std::uint64_t end = byteOffsetForPosition(text, index, endLine, endCharacter);
    return {start, std::max(start, end)};
}

std::uint64_t byteOffsetForUtf16Offset(std::string_view text, std::int64_t units)
{
    // Starts at 0 and does not stop at line ends, so a CR LF counts as two units and the walk
    // crosses lines.
    return advanceUnits(text, 0, units, false);
}

ChangedSpan minimalChangeSpan(std::string_view oldText, std::string_view newText)
{
    const std::size_t oldLength = oldText.size();
    const std::size_t newLength = newText.size();
    // Identical texts report no change.
    if (oldLength == newLength && std::memcmp(oldText.data(), newText.data(), oldLength) == 0)
        return {};

    std::size_t p = commonPrefix(oldText.data(), newText.data(), std::min(oldLength, newLength));
    // Moves the prefix end back while the byte after it is a continuation byte in either text,
    // which would split a character, or while it falls between a CR and LF of the old text.
    while (p > 0
           && ((p < oldLength && isContinuation(oldText[p])) || (p < newLength && isContinuation(newText[p]))
               || splitsCrLf(oldText, p)))
        --p;

    // room keeps the suffix from overlapping the prefix in the shorter text. Example: old "abc"
    // and new "abXc" give prefix 2, room 1 and suffix 1, so {true, 2, 2, 3}: an insertion of "X"
    // at 2.
    const std::size_t room = std::min(oldLength - p, newLength - p);
    std::size_t s = commonSuffix(oldText.data() + oldLength, newText.data() + newLength, room);
    // Backs the suffix off while its first byte is a continuation byte in either text, or while it
    // begins between an old CR and LF.
    while (s > 0
           && (isContinuation(oldText[oldLength - s]) || isContinuation(newText[newLength - s])
               || splitsCrLf(oldText, oldLength - s)))
        --s;

    return {true, p, oldLength - s, newLength - s};
}

TextChange minimalChange(std::string_view oldText, std::string_view newText)
{
    const ChangedSpan span = minimalChangeSpan(oldText, newText);
    if (!span.changed)
        return {};
    TextChange change;
    change.changed = true;
    change.start = span.start;
    change.end = span.end;
    // The replacement is the new text between the shared prefix and the shared suffix.
    change.text.assign(newText.substr(span.start, span.newEnd - span.start));
    return change;
}

std::string applyTextEdits(std::string_view text, const std::vector<TextEdit>& edits)
{
    if (edits.empty())
        return std::string(text);

    struct Resolved {
        std::int64_t start;
        std::int64_t end;
        std::size_t position;
        const std::string* newText;
    };
    // One index of the unedited text serves every edit, so all ranges refer to the original.
    const LineIndex index(text);
    std::vector<Resolved> resolved;
    resolved.reserve(edits.size());
    for (std::size_t i = 0; i < edits.size(); ++i) {
        const LspRange& r = edits[i].range;
        const auto [start, end] = byteRangeForLspRange(text, index, r.startLine, r.startCharacter, r.endLine,
                                                       r.endCharacter);
        resolved.push_back({std::int64_t(start), std::int64_t(end), i, &edits[i].newText});
    }
    // Last range first; of two at one start, the later edit first, so that
    // insertions at one place end up in list order.
    std::stable_sort(resolved.begin(), resolved.end(), [](const Resolved& a, const Resolved& b) {
        // position holds the list index, which decides ties after sorting.
        return a.start != b.start ? a.start > b.start : a.position > b.position;
    });

    // In descending order, edits are disjoint when each ends at or before the start of the one
    // sorted before it. Several insertions at one offset count as disjoint too.
    bool disjoint = true;
    for (std::size_t i = 1; i < resolved.size() && disjoint; ++i)
        disjoint = resolved[i].end <= resolved[i - 1].start;

    if (disjoint) {
        // Edits that do not overlap give the same result assembled front to
        // back, without moving the tail of the text once per edit.
        std::size_t length = text.size();
        // The unsigned differences wrap for edits that shrink the text, yet their sum still gives
        // the exact final length, which is only used to reserve.
        for (const Resolved& r : resolved)
            length += r.newText->size() - std::size_t(r.end - r.start);
        std::string out;
        out.reserve(length);
        std::size_t pos = 0;
        // Reverse order visits ranges front to back, and insertions at one offset in list order.
        for (auto it = resolved.rbegin(); it != resolved.rend(); ++it) {
            out.append(text.substr(pos, std::size_t(it->start) - pos));
            out.append(*it->newText);
            pos = std::size_t(it->end);
        }
        out.append(text.substr(pos));
        return out;
    }

    // Overlapping edits: each applies to the text as the ones after it left it.
    std::string out(text);
    // Working from the last start backward leaves earlier offsets in place. A range that no longer
    // fits the text as edited so far is skipped.
    for (const Resolved& r : resolved) {
        if (r.start < 0 || r.end < r.start || std::uint64_t(r.end) > out.size())
            continue;
        out.replace(std::size_t(r.start), std::size_t(r.end - r.start), *r.newText);
    }
    return out;
}

} // namespace ZOQ::lsp
