#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "plugin/SearchOptions.h"

// What the search plug-ins share of searching: turning what the user typed
// into a pattern, regular-expression scans over a document's text and the
// expansion of replacement templates. Texts are UTF-8 and positions byte
// offsets. Nothing here keeps state or reports errors: a pattern that does not
// compile finds nothing.
namespace ZOQ::search {

// One match of a whole-text scan, with its replacement already expanded.
struct RegexHit {
    std::int64_t start = -1;
    std::int64_t end = -1;
    std::string replacement;
};

// Decodes \0 \\ \n \r \t and \xHH (two hex digits); any other backslash stays.
std::string decodeExtendedEscapes(std::string_view text);

// The pattern to search for: extended escapes decoded in extended mode, every
// "." outside brackets made to match line ends too in regular-expression mode
// with regexMatchesNewline, the query unchanged otherwise.
std::string preparePattern(std::string_view query, plugin::SearchOptions const& options);

// ASCII letters, digits and "_": the word at the caret is made of these.
bool isWordChar(unsigned char byte);

// Whether a prepared regular expression has to see the whole text (it can
// match line ends) instead of running through the editor's own search.
bool patternNeedsWholeDocument(std::string_view prepared, plugin::SearchOptions const& options);

// The first (forward) or last (backward) match that lies inside [start, end)
// of a forward scan from start; the text before start stays visible to \b,
// look-behind and anchors.
plugin::MatchRange regexFindInRange(std::string_view text, std::string_view pattern, std::int64_t start,
                                    std::int64_t end, plugin::SearchOptions const& options);

// The template expanded for the match the pattern makes at exactly
// [matchStart, matchEnd); the template unchanged when it makes none there.
std::string regexExpandReplacement(std::string_view text, std::string_view pattern, std::int64_t matchStart,
                                   std::int64_t matchEnd, std::string_view replacementTemplate,
                                   plugin::SearchOptions const& options);

// Every match of one scan over the whole text, in text order, each with the
// template expanded for it (pass an empty template for positions only).
std::vector<RegexHit> regexFindAll(std::string_view text, std::string_view pattern,
                                   std::string_view replacementTemplate, plugin::SearchOptions const& options);

} // namespace ZOQ::search
