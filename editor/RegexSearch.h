#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ZOQ::editor {

// A regular-expression match: byte offsets into the subject and the text of
// groups 0 to 9 (empty for a group that took no part).
struct RegexMatch {
    std::int64_t start = -1;
    std::int64_t end = -1;
    std::vector<std::string> groups;
};

struct RegexQuery {
    std::string_view pattern;
    bool matchCase = false;
    bool backward = false; // the last match inside the range instead of the first
};

// Searches the UTF-8 subject between from and to with PCRE2 (heap-based
// matching, so neither long lines nor large documents can exhaust the stack).
// ^ and $ match at line starts and ends; invalid UTF-8 in the subject never
// matches. An invalid pattern, no match, or a search that hits the engine's
// limits gives nothing.
std::optional<RegexMatch> regexFind(std::string_view subject, std::int64_t from, std::int64_t to,
                                    const RegexQuery& query);

// Expands \0 to \9 and $0 to $9 (the match's groups), $$ and the escapes \a \b
// \f \n \r \t \v and \\ in a replacement, as the editing component does for its
// own regular-expression replacements (and the search plug-ins' templates
// for groups); any other backslash or dollar stays as it is.
std::string expandRegexReplacement(std::string_view replacement, const std::vector<std::string>& groups);

} // namespace ZOQ::editor
