/*
 * Finds occurrences of a token in a text for smart highlighting. tokenQualifies screens the token,
 * and a shared scan walks Boyer–Moore–Horspool matches, either exact or ASCII case-folded, drops
 * those that break word boundaries and hands each start to a visitor. scanOccurrences collects
 * capped ranges from that scan, and stepOccurrence picks the neighbour of a position with
 * wrap-around. wordRangeAt widens a position to the run of word characters around it.
 */
#include "editor/SmartHighlight.h"

#include "shared/AsciiCase.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <functional>

namespace ZOQ::smarthl {

namespace {

// ASCII lower-casing (whatever the locale), looked up from a table built once.
const unsigned char* lowerTable()
{
    // The static local is filled on the first call only, so later lookups just return the table
    // pointer.
    static const auto table = [] {
        std::array<unsigned char, 256> t{};
        for (int i = 0; i < 256; ++i)
            t[static_cast<std::size_t>(i)] = static_cast<unsigned char>(asciiLower(static_cast<char>(i)));
        return t;
    }();
    return table.data();
}

struct LowerHash {
    // Hash and equality both go through the same lowering, so bytes that compare equal under
    // folding also hash alike, as the folded searcher requires.
    std::size_t operator()(char c) const { return lowerTable()[static_cast<unsigned char>(c)]; }
};
struct LowerEqual {
    bool operator()(char a, char b) const
    {
        return lowerTable()[static_cast<unsigned char>(a)] == lowerTable()[static_cast<unsigned char>(b)];
    }
};

// Calls visit(start) for every accepted occurrence in order until it returns false.
template <typename Visit>
void forEachOccurrence(std::string_view text, std::string_view token, const OccurrenceOptions& options, Visit visit)
{
    // tokenQualifies also rejects the empty token, which would otherwise match at every position
    // and never advance the scan.
    if (!tokenQualifies(token, options) || token.size() > text.size())
        return;
    // Searching without copies lets the match cap end a scan early on large documents.
    const std::string_view hay = text;
    const std::string_view needle = token;
    const std::boyer_moore_horspool_searcher exact(needle.begin(), needle.end());
    // Both searchers are built, but matchCase picks one of them for every search in this scan.
    const std::boyer_moore_horspool_searcher folded(needle.begin(), needle.end(), LowerHash{}, LowerEqual{});
    std::size_t from = 0;
    // from can reach hay.size() after a match at the very end; the search from there finds nothing
    // and returns.
    while (from <= hay.size()) {
        const auto hit = options.matchCase ? std::search(hay.begin() + from, hay.end(), exact)
                                           : std::search(hay.begin() + from, hay.end(), folded);
        if (hit == hay.end())
            return;
        const auto at = static_cast<std::size_t>(hit - hay.begin());
        std::size_t end = at + needle.size();
        bool accepted = true;
        if (options.wholeWord) {
            // Both neighbours must be non-word bytes. For example, "ab" in "xab ab" is rejected at
            // 1 because of 'x' and accepted at 4.
            if (at > 0 && isWordChar(static_cast<unsigned char>(hay[at - 1])))
                accepted = false;
            if (end < hay.size() && isWordChar(static_cast<unsigned char>(hay[end])))
                accepted = false;
        }
        if (accepted && !visit(static_cast<std::int64_t>(at)))
            return;
        // The scan also skips past a rejected hit, so "aa" in "aaa" gives only offset 0.
        from = end; // occurrences never overlap
    }
}

} // namespace

bool isWordChar(unsigned char byte)
{
    return (byte >= '0' && byte <= '9') || (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || byte == '_';
}

bool tokenQualifies(std::string_view token, const OccurrenceOptions& options)
{
    // A minLength of 0 or below is treated as 1.
    const auto minimum = std::max<std::int64_t>(options.minLength, 1);
    if (static_cast<std::int64_t>(token.size()) < minimum)
        return false;
    // Tokens containing a line break, and tokens made only of spaces and tabs, never qualify.
    if (token.find_first_of("\n\r") != std::string_view::npos)
        return false;
    return token.find_first_not_of(" \t") != std::string_view::npos;
}

std::vector<plugin::MatchRange> scanOccurrences(std::string_view text, std::string_view token,
                                                const OccurrenceOptions& options)
{
    std::vector<plugin::MatchRange> ranges;
    const auto length = static_cast<std::int64_t>(token.size());
    forEachOccurrence(text, token, options, [&](std::int64_t start) {
        ranges.push_back({start, start + length});
        // Returning false stops the scan once the count reaches the cap. With maxMatches 2000 the
        // 2000th push is the last one, and a cap of 0 or below never stops it.
        return options.maxMatches < 1 || static_cast<std::int64_t>(ranges.size()) < options.maxMatches;
    });
    return ranges;
}

plugin::MatchRange stepOccurrence(std::string_view text, std::string_view token, const OccurrenceOptions& options,
                                  std::int64_t from, bool forward)
{
    const auto length = static_cast<std::int64_t>(token.size());
    std::int64_t first = -1;
    std::int64_t last = -1;
    std::int64_t found = -1;
    // With occurrences at 3, 10 and 20, forward from 10 gives 20. Forward from 20 finds nothing
    // later and wraps to first, 3. Backward from 3 finds nothing earlier and wraps to last, 20. A
    // forward step stops the scan at its hit, while a backward step scans to the end.
    forEachOccurrence(text, token, options, [&](std::int64_t start) {
        if (first < 0)
            first = start;
        if (forward && start > from) {
            found = start;
            return false;
        }
        if (!forward && start < from)
            found = start; // keep the last one before from
        last = start;
        return true;
    });
    if (found < 0)
        found = forward ? first : last;
    // No occurrence at all leaves every variable at -1, and the default range is returned.
    if (found < 0)
        return {};
    return {found, found + length};
}

std::pair<std::int64_t, std::int64_t> wordRangeAt(std::string_view text, std::int64_t position)
{
    const auto size = static_cast<std::int64_t>(text.size());
    // The position is clamped into the text, then widened both ways. In "foo bar", position 5
    // gives {4, 7}, while a position between two spaces gives an empty range.
    const std::int64_t at = std::clamp<std::int64_t>(position, 0, size);
    std::int64_t start = at;
    std::int64_t end = at;
    while (start > 0 && isWordChar(static_cast<unsigned char>(text[start - 1])))
        --start;
    while (end < size && isWordChar(static_cast<unsigned char>(text[end])))
        ++end;
    return {start, end};
}

} // namespace ZOQ::smarthl
