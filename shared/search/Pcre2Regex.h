#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <utility>

namespace ZOQ::search {

// One PCRE2 expression, compiled once and matched any number of times over
// UTF-8 text. Matching keeps its backtracking state on the heap (or on a JIT
// stack of bounded size) under match and heap limits, so no pattern or subject
// can exhaust the thread's stack or run unbounded: such a match reports
// `Failed` instead.
class Pcre2Regex {
public:
    struct Syntax {
        bool matchCase = true;
        bool multiLine = false;      // ^ and $ at line starts and ends
        bool unicodeClasses = false; // \w, \d, \b and POSIX classes beyond ASCII
        bool ecmaScript = false;     // \uHHHH and \xHH escapes, $ only at the very end
    };
    // CR, LF and CR LF end lines; "." matches neither CR nor LF.
    Pcre2Regex(std::string_view pattern, Syntax syntax);
    ~Pcre2Regex();
    Pcre2Regex(Pcre2Regex const&) = delete;
    Pcre2Regex& operator=(Pcre2Regex const&) = delete;

    bool isValid() const;

    enum class Outcome { Match, NoMatch, Failed };
    struct Conditions {
        bool anchored = false;        // the match must begin at the start offset
        bool notEmptyAtStart = false; // an empty match at the start offset does not count
        bool notEndOfLine = false;    // the end of the subject is not the end of a line
    };
    // Searches subject, whose bytes before `start` stay visible to look-behind,
    // \b and anchors, for a match that begins at or after `start`.
    Outcome match(std::string_view subject, std::int64_t start, Conditions conditions);

    // Of the last successful match: group 0 is the whole match; an absent or
    // unset group gives {-1, -1}.
    std::pair<std::int64_t, std::int64_t> group(std::uint32_t index) const;
    std::uint32_t groupCount() const; // capturing groups of the expression, without group 0

private:
    struct State;
    std::unique_ptr<State> state_;
};

// The offset just past the UTF-8 character that starts at `position` (one byte
// for a byte that starts no character).
std::int64_t nextCharacter(std::string_view text, std::int64_t position);

} // namespace ZOQ::search
