/*
 * Finds regular-expression matches in a UTF-8 subject and expands replacement templates. regexFind
 * clamps the range, compiles the query with a per-thread Matcher that keeps its compilation while
 * the pattern and case flag stay the same, and searches subject[0, to) from `from`. A forward
 * search returns the first match. A backward search walks the matches one by one and then matches
 * once more at the last start, so the groups it returns belong to the last match.
 * expandRegexReplacement is independent of the Matcher and fills a template from a group list such
 * as RegexMatch::groups.
 */
#include "editor/RegexSearch.h"

#include <algorithm>
#include <memory>
#include <tuple>

#include "shared/search/Pcre2Regex.h"

namespace ZOQ::editor {
namespace {

// Every result carries exactly this many group slots, 0 through 9; groups beyond 9 are never
// copied.
constexpr int kMaxGroups = 10;

// True at or past the subject's end or on a CR or LF, so a range that stops at a line break or at
// the end still lets $ match there.
bool isLineEnd(std::string_view subject, std::int64_t position)
{
    if (position >= static_cast<std::int64_t>(subject.size()))
        return true;
    const char c = subject[static_cast<std::size_t>(position)];
    return c == '\n' || c == '\r';
}

// The editor's dialect: ^ and $ at every line, Unicode word and digit classes.
class Matcher {
public:
    // The backward flag is not part of the compilation, so forward and backward searches of one
    // pattern share it.
    bool compiledFor(const RegexQuery& query) const
    {
        return regex_ && pattern_ == query.pattern && matchCase_ == query.matchCase;
    }

    bool compile(const RegexQuery& query)
    {
        // assign copies the view into owned storage; the caller's pattern buffer may be gone by
        // the next call.
        pattern_.assign(query.pattern);
        matchCase_ = query.matchCase;
        search::Pcre2Regex::Syntax syntax;
        syntax.matchCase = query.matchCase;
        syntax.multiLine = true;
        syntax.unicodeClasses = true;
        regex_ = std::make_unique<search::Pcre2Regex>(query.pattern, syntax);
        // After an invalid pattern regex_ is null, so compiledFor fails and the next call compiles
        // again.
        if (!regex_->isValid())
            regex_.reset();
        return regex_ != nullptr;
    }

    // One match at or after start in subject[0, to); false when there is none.
    bool match(std::string_view subject, std::int64_t start, std::int64_t to, bool notEndOfLine)
    {
        search::Pcre2Regex::Conditions conditions;
        conditions.notEndOfLine = notEndOfLine;
        // Cutting the subject at `to` keeps any match from reaching past the range; start stays an
        // offset into the same buffer.
        return regex_->match(subject.substr(0, static_cast<std::size_t>(to)), start, conditions)
               == search::Pcre2Regex::Outcome::Match;
    }

    RegexMatch result(std::string_view subject) const
    {
        RegexMatch found;
        std::tie(found.start, found.end) = regex_->group(0);
        found.groups.resize(kMaxGroups);
        for (std::uint32_t i = 0; i < kMaxGroups; ++i) {
            const auto [begin, end] = regex_->group(i);
            // A group that took no part reports a negative begin and keeps its empty string.
            if (begin >= 0)
                found.groups[i] = std::string(
                    subject.substr(static_cast<std::size_t>(begin), static_cast<std::size_t>(end - begin)));
        }
        return found;
    }

    std::pair<std::int64_t, std::int64_t> span() const { return regex_->group(0); }

private:
    std::string pattern_;
    bool matchCase_ = false;
    std::unique_ptr<search::Pcre2Regex> regex_;
};

} // namespace

std::optional<RegexMatch> regexFind(std::string_view subject, std::int64_t from, std::int64_t to,
                                    const RegexQuery& query)
{
    const auto size = static_cast<std::int64_t>(subject.size());
    from = std::clamp<std::int64_t>(from, 0, size);
    to = std::clamp<std::int64_t>(to, 0, size);
    // Clamping first means out-of-range offsets are pulled back to the subject's ends; for
    // example, from 50 and to 80 in a 40-byte subject become 40 and 40, which still searches for
    // an empty match at the end.
    if (from > to || query.pattern.empty())
        return std::nullopt;
    // Callers that step through the matches of one pattern reuse its compilation.
    thread_local Matcher matcher;
    if (!matcher.compiledFor(query) && !matcher.compile(query))
        return std::nullopt;
    // A range that ends inside a line must not let $ match at its end.
    const bool notEndOfLine = !isLineEnd(subject, to);
    if (!matcher.match(subject, from, to, notEndOfLine))
        return std::nullopt;
    if (!query.backward)
        return matcher.result(subject);

    // Backwards: the last match of the range, found by walking the matches and
    // matching once more at the last start to get its groups.
    auto [start, end] = matcher.span();
    std::int64_t lastFrom = from;
    while (true) {
        // An empty match would be found again at the same offset, so the walk steps on with
        // nextCharacter instead of its end. For example, for "a a a" with pattern a, the walk
        // finds [0,1), [2,3) from 1 and [4,5) from 3, then fails from 5; lastFrom is 3.
        const std::int64_t next = end > start ? end : search::nextCharacter(subject, start);
        // A next start beyond `to` cannot begin a match inside the range.
        if (next > to || !matcher.match(subject, next, to, notEndOfLine))
            break;
        lastFrom = next;
        std::tie(start, end) = matcher.span();
    }
    // The walk's last match call failed and replaced the engine's state, so the last successful
    // search is repeated to read its groups.
    if (!matcher.match(subject, lastFrom, to, notEndOfLine))
        return std::nullopt;
    return matcher.result(subject);
}

// Each backslash or dollar looks at one following character, and a digit names a group. A group
// the list lacks expands to nothing: "$1-\t" with groups {"ab", "x"} gives "x-" and a tab.
std::string expandRegexReplacement(std::string_view replacement, const std::vector<std::string>& groups)
{
    std::string out;
    out.reserve(replacement.size());
    for (std::size_t i = 0; i < replacement.size(); ++i) {
        const char c = replacement[i];
        // A backslash or dollar as the last character has nothing to combine with and is copied.
        if ((c != '\\' && c != '$') || i + 1 >= replacement.size()) {
            out.push_back(c);
            continue;
        }
        const char next = replacement[i + 1];
        if (c == '$' && next == '$') {
            out.push_back('$');
            ++i;
            continue;
        }
        if (next >= '0' && next <= '9') {
            const auto group = static_cast<std::size_t>(next - '0');
            if (group < groups.size())
                out += groups[group];
            ++i;
            continue;
        }
        if (c == '$') {
            out.push_back(c);
            // A dollar before anything else stays, and the next character is handled on its own;
            // for example, "$x" stays "$x".
            continue;
        }
        char escaped = 0;
        switch (next) {
        case 'a':
            escaped = '\a';
            break;
        case 'b':
            escaped = '\b';
            break;
        case 'f':
            escaped = '\f';
            break;
        case 'n':
            escaped = '\n';
            break;
        case 'r':
            escaped = '\r';
            break;
        case 't':
            escaped = '\t';
            break;
        case 'v':
            escaped = '\v';
            break;
        case '\\':
            escaped = '\\';
            break;
        default:
            break;
        }
        if (escaped) {
            out.push_back(escaped);
            ++i;
        } else {
            // An unknown escape keeps its backslash without taking the next character, which is
            // then copied on its own, so "\q" stays "\q".
            out.push_back('\\');
        }
    }
    return out;
}

} // namespace ZOQ::editor
