/*
 * Prepares search patterns and runs the regular-expression side of searching over an in-memory
 * UTF-8 text: extended-escape decoding, dot-matches-newline rewriting, range search, replacement
 * expansion and find-all. Each regex function compiles a fresh Pcre2Regex with the ECMAScript-like
 * syntax and walks matches with forEachMatch, which treats empty matches as a regex iterator does.
 * Whole-word filtering and group expansion run on each reported match while the Pcre2Regex still
 * holds its groups.
 */
#include "shared/search/SearchEngine.h"

#include <algorithm>

#include "shared/search/Pcre2Regex.h"

namespace ZOQ::search {
namespace {

// Value of a hexadecimal digit, 0 to 15, or -1 for any other character.
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    const char lower = static_cast<char>(c | 0x20); // 'A'-'F' become 'a'-'f'; nothing else does
    return lower >= 'a' && lower <= 'f' ? lower - 'a' + 10 : -1;
}

// The ECMAScript-like dialect of the search plug-ins: no multi-line flag, "."
// stops at CR and LF, case folded only when match case is off.
Pcre2Regex::Syntax syntaxFor(bool matchCase)
{
    Pcre2Regex::Syntax syntax;
    syntax.matchCase = matchCase;
    syntax.ecmaScript = true;
    return syntax;
}

// Word bytes of the whole-word rule: unlike isWordChar, every byte of a
// multi-byte character counts, so "écat" holds no whole word "cat".
bool isWordByte(unsigned char byte)
{
    return isWordChar(byte) || byte >= 0x80;
}

// The bytes next to the match decide: in "a cat." the range [2, 5) is a whole word, while in
// "cats" [0, 3) is not because 's' follows.
bool isWholeWord(std::string_view text, std::int64_t start, std::int64_t end)
{
    const auto size = static_cast<std::int64_t>(text.size());
    const bool before = start > 0 && isWordByte(static_cast<unsigned char>(text[static_cast<std::size_t>(start - 1)]));
    const bool after = end < size && isWordByte(static_cast<unsigned char>(text[static_cast<std::size_t>(end)]));
    return !before && !after;
}

// Successive non-overlapping matches from `from` to the end of the text, as a
// regular-expression iterator gives them: after an empty match the next one
// must be non-empty at the same place, or the scan moves one character on.
// visit(start, end) returns false to stop. A match that hits the engine's
// limits ends the scan.
template <typename Visit>
void forEachMatch(Pcre2Regex& regex, std::string_view text, std::int64_t from, Visit visit)
{
    const auto size = static_cast<std::int64_t>(text.size());
    std::int64_t position = from;
    bool afterEmpty = false;
    while (position <= size) {
        Pcre2Regex::Conditions conditions;
        // Right after an empty match the next one must start at the same position and be
        // non-empty; the two flags together force that.
        conditions.anchored = afterEmpty;
        conditions.notEmptyAtStart = afterEmpty;
        const Pcre2Regex::Outcome outcome = regex.match(text, position, conditions);
        if (outcome == Pcre2Regex::Outcome::Failed)
            return;
        if (outcome == Pcre2Regex::Outcome::NoMatch) {
            // An unanchored search that finds nothing has tried the whole rest of the text, so the
            // scan ends; only the anchored retry after an empty match moves one character on.
            if (!afterEmpty)
                return;
            afterEmpty = false;
            position = nextCharacter(text, position);
            continue;
        }
        const auto [start, end] = regex.group(0);
        if (start < position || end < start || (afterEmpty && end == position))
            return; // no progress: never loop
        if (!visit(start, end))
            return;
        // An empty match sets up the anchored, non-empty retry at its end on the next pass.
        afterEmpty = end == start;
        position = end;
    }
}

// Group references \d and $d of a template (one digit, 0 the whole match),
// with \\ and $$ for the introducing characters; nothing else is an escape.
std::string expandTemplate(Pcre2Regex const& regex, std::string_view subject, std::string_view replacementTemplate)
{
    std::string out;
    out.reserve(replacementTemplate.size() + 16);
    const std::uint32_t groups = regex.groupCount();
    for (std::size_t i = 0; i < replacementTemplate.size(); ++i) {
        const char c = replacementTemplate[i];
        if ((c != '\\' && c != '$') || i + 1 >= replacementTemplate.size()) {
            out.push_back(c);
            continue;
        }
        const char next = replacementTemplate[i + 1];
        if (next == c) {
            out.push_back(c);
            ++i;
        } else if (next >= '0' && next <= '9') {
            const auto index = static_cast<std::uint32_t>(next - '0');
            // An out-of-range digit is consumed and inserts nothing, as does a group that took no
            // part: with group 1 "ab", "$1-$$" gives "ab-$".
            if (index <= groups) {
                const auto [start, end] = regex.group(index);
                if (start >= 0)
                    out.append(subject.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start)));
            }
            ++i;
        } else {
            out.push_back(c);
        }
    }
    return out;
}

} // namespace

// Decodes \0, \\, \n, \r, \t and \xHH into their bytes; every other backslash is kept.
std::string decodeExtendedEscapes(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c != '\\' || i + 1 >= text.size()) {
            out.push_back(c);
            continue;
        }
        switch (text[i + 1]) {
        case '0':
            out.push_back('\0');
            ++i;
            continue;
        case '\\':
            out.push_back('\\');
            ++i;
            continue;
        case 'n':
            out.push_back('\n');
            ++i;
            continue;
        case 'r':
            out.push_back('\r');
            ++i;
            continue;
        case 't':
            out.push_back('\t');
            ++i;
            continue;
        case 'x':
            // \x needs two hex digits after it: "\x41" becomes the byte 0x41, while "\x4" at the
            // end or "\xg1" keeps the backslash.
            if (i + 3 < text.size() && hexValue(text[i + 2]) >= 0 && hexValue(text[i + 3]) >= 0) {
                out.push_back(static_cast<char>(hexValue(text[i + 2]) * 16 + hexValue(text[i + 3])));
                i += 3;
                continue;
            }
            break;
        default:
            break;
        }
        out.push_back(c); // the backslash stays; the next character is read on its own
    }
    return out;
}

std::string preparePattern(std::string_view query, plugin::SearchOptions const& options)
{
    if (options.mode == plugin::SearchMode::Extended)
        return decodeExtendedEscapes(query);
    // Extended queries are decoded; Normal ones and regexes without dot-matches-newline pass
    // through unchanged.
    if (options.mode != plugin::SearchMode::Regex || !options.regexMatchesNewline)
        return std::string(query);
    std::string out;
    out.reserve(query.size() + 8);
    bool inBrackets = false;
    for (std::size_t i = 0; i < query.size(); ++i) {
        const char c = query[i];
        // An escaped character is copied with its backslash, so "\." stays a literal dot and "\["
        // opens no bracket.
        if (c == '\\') {
            out.push_back(c);
            if (i + 1 < query.size())
                out.push_back(query[++i]);
            continue;
        }
        if (c == '[')
            inBrackets = true;
        else if (c == ']')
            inBrackets = false;
        // Outside brackets each dot becomes [\s\S], which also matches CR and LF: "a.b" becomes
        // "a[\s\S]b", while "[.]" is kept.
        if (c == '.' && !inBrackets)
            out += "[\\s\\S]";
        else
            out.push_back(c);
    }
    return out;
}

bool isWordChar(unsigned char byte)
{
    return (byte >= '0' && byte <= '9') || (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || byte == '_';
}

// True for regular expressions that can match line-end characters, which the controller then
// searches over the whole text instead of through the editor; \s\S covers what the dot rewriting
// inserts.
bool patternNeedsWholeDocument(std::string_view prepared, plugin::SearchOptions const& options)
{
    if (options.mode != plugin::SearchMode::Regex)
        return false;
    if (options.regexMatchesNewline)
        return true;
    return prepared.find("\\n") != std::string_view::npos || prepared.find("\\r") != std::string_view::npos
           || prepared.find("\\s\\S") != std::string_view::npos;
}

plugin::MatchRange regexFindInRange(std::string_view text, std::string_view pattern, std::int64_t start,
                                    std::int64_t end, plugin::SearchOptions const& options)
{
    const auto size = static_cast<std::int64_t>(text.size());
    // Out-of-range bounds are clamped to the text, and an empty or inverted range finds nothing.
    start = std::clamp<std::int64_t>(start, 0, size);
    end = std::clamp<std::int64_t>(end, 0, size);
    if (pattern.empty() || start >= end)
        return {};
    Pcre2Regex regex(pattern, syntaxFor(options.matchCase));
    if (!regex.isValid())
        return {};
    const bool backward = options.direction == plugin::SearchDirection::Backward;
    plugin::MatchRange found;
    // The scan runs on the whole text, so look-around sees beyond the range; matches running past
    // end are skipped, and the first one starting at or after end stops the scan.
    forEachMatch(regex, text, start, [&](std::int64_t matchStart, std::int64_t matchEnd) {
        if (matchStart >= end)
            return false;
        if (matchEnd > end || (options.wholeWord && !isWholeWord(text, matchStart, matchEnd)))
            return true;
        found = {matchStart, matchEnd};
        // Forward stops at the first acceptable match; backward keeps going, so found ends as the
        // last one.
        return backward;
    });
    return found;
}

std::string regexExpandReplacement(std::string_view text, std::string_view pattern, std::int64_t matchStart,
                                   std::int64_t matchEnd, std::string_view replacementTemplate,
                                   plugin::SearchOptions const& options)
{
    // Any failure, from bad offsets to the match not recurring, gives the template back
    // unexpanded.
    if (matchEnd < matchStart || matchStart < 0 || matchEnd > static_cast<std::int64_t>(text.size()))
        return std::string(replacementTemplate);
    Pcre2Regex regex(pattern, syntaxFor(options.matchCase));
    if (!regex.isValid())
        return std::string(replacementTemplate);
    // Exactly the match's text, with what stands before it still visible.
    const std::string_view subject = text.substr(0, static_cast<std::size_t>(matchEnd));
    Pcre2Regex::Conditions conditions;
    conditions.anchored = true;
    // Cutting the subject at matchEnd and anchoring at matchStart makes the regex find the same
    // span again, so its groups are filled for the expansion.
    if (regex.match(subject, matchStart, conditions) != Pcre2Regex::Outcome::Match)
        return std::string(replacementTemplate);
    return expandTemplate(regex, subject, replacementTemplate);
}

std::vector<RegexHit> regexFindAll(std::string_view text, std::string_view pattern,
                                   std::string_view replacementTemplate, plugin::SearchOptions const& options)
{
    std::vector<RegexHit> hits;
    if (pattern.empty() || text.empty())
        return hits;
    Pcre2Regex regex(pattern, syntaxFor(options.matchCase));
    if (!regex.isValid())
        return hits;
    const auto size = static_cast<std::int64_t>(text.size());
    forEachMatch(regex, text, 0, [&](std::int64_t start, std::int64_t end) {
        // An empty match falling between the bytes of one multi-byte character is dropped, since
        // its offset is no character boundary.
        const bool insideCharacter = start == end && start > 0 && start < size
                                     && (static_cast<unsigned char>(text[static_cast<std::size_t>(start)]) & 0xC0)
                                            == 0x80;
        if (insideCharacter || (options.wholeWord && !isWholeWord(text, start, end)))
            return true;
        RegexHit hit{start, end, {}};
        // Expanded now, while the regex still holds this match's groups.
        if (!replacementTemplate.empty())
            hit.replacement = expandTemplate(regex, text, replacementTemplate);
        hits.push_back(std::move(hit));
        return true;
    });
    return hits;
}

} // namespace ZOQ::search
