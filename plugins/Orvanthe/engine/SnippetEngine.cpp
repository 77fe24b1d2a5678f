/*
 * Expands a body in one left-to-right pass: plain bytes and \$ go straight to the output, and each
 * dollar form goes to dollar, which records tab stops at their byte offset in the text built so
 * far. After the pass the fields are ordered by tab-stop number. For example "a${2:x}b$1c$0" gives
 * text "axbc", fields {3,0} then {1,1}, and finalCaret 4.
 */
#include "plugins/Orvanthe/engine/SnippetEngine.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <set>

namespace ZOQ::snippets {

namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Only capitals and underscore, so "$name" is copied as text and "$A1" reads the name "A", then
// copies "1".
bool isNameChar(char c)
{
    return (c >= 'A' && c <= 'Z') || c == '_';
}

struct FieldOccurrence {
    std::int32_t index = 0;
    std::int64_t start = 0;
    std::int64_t length = 0;
};

// The decimal number at body[from, to), saturated to 32 bits.
std::int32_t tabStopNumber(std::string_view body, std::size_t from, std::size_t to)
{
    // value is at most INT32_MAX before each step, so value * 10 + digit fits in 64 bits;
    // "99999999999" gives INT32_MAX.
    std::int64_t value = 0;
    for (std::size_t i = from; i < to; ++i) {
        value = value * 10 + (body[i] - '0');
        if (value > std::numeric_limits<std::int32_t>::max())
            return std::numeric_limits<std::int32_t>::max();
    }
    return static_cast<std::int32_t>(value);
}

class Expander {
public:
    explicit Expander(const VariableValues& values)
        : values_(values)
    {
    }

    ExpandedSnippet run(std::string_view body)
    {
        std::size_t i = 0;
        while (i < body.size()) {
            const char c = body[i];
            if (c == '\\' && i + 1 < body.size() && body[i + 1] == '$') {
                result_.text.push_back('$');
                i += 2;
            } else if (c == '$') {
                i = dollar(body, i);
            } else {
                result_.text.push_back(c);
                ++i;
            }
        }
        // tabStop keeps numbers unique, so the order is fixed by number alone; $2 written before
        // $1 still yields the $1 field first.
        std::stable_sort(occurrences_.begin(), occurrences_.end(),
                         [](const FieldOccurrence& a, const FieldOccurrence& b) { return a.index < b.index; });
        for (const FieldOccurrence& field : occurrences_)
            result_.fields.push_back({field.start, field.length});
        // result_ is moved out, so an Expander runs once; expand builds a new one per call.
        return std::move(result_);
    }

private:
    std::int64_t end() const { return static_cast<std::int64_t>(result_.text.size()); }

    void tabStop(std::int32_t number, std::int64_t start, std::int64_t length)
    {
        // $0 only marks the exit point and never becomes a field; the first one wins.
        if (number == 0) {
            if (result_.finalCaret < 0)
                result_.finalCaret = start;
            return;
        }
        // A repeated number keeps its first occurrence; later ones still leave their text but add
        // no field.
        if (recorded_.insert(number).second)
            occurrences_.push_back({number, start, length});
    }

    // The form that starts with the dollar sign at i; returns where scanning goes on.
    std::size_t dollar(std::string_view body, std::size_t i)
    {
        const std::size_t next = i + 1;
        if (next < body.size() && isDigit(body[next])) {
            std::size_t j = next;
            while (j < body.size() && isDigit(body[j]))
                ++j;
            tabStop(tabStopNumber(body, next, j), end(), 0);
            return j;
        }
        if (next < body.size() && body[next] == '{') {
            // An incomplete braced form falls through to copy the '$' alone, and the main loop
            // then copies "{..." byte by byte.
            if (const std::size_t after = braced(body, next + 1); after != 0)
                return after;
        } else if (next < body.size() && isNameChar(body[next])) {
            std::size_t j = next;
            while (j < body.size() && isNameChar(body[j]))
                ++j;
            variable(body.substr(next, j - next));
            return j;
        }
        // A '$' followed by anything else, or at the end of the body, is copied as it stands.
        result_.text.push_back('$');
        return next;
    }

    // ${N} or ${N:default} with the digits at from; returns the index after
    // the closing brace, or 0 when the form is incomplete.
    std::size_t braced(std::string_view body, std::size_t from)
    {
        std::size_t j = from;
        while (j < body.size() && isDigit(body[j]))
            ++j;
        // "${" with no digits, or digits running to the end of the body, is incomplete.
        if (j == from || j >= body.size())
            return 0;
        const std::int32_t number = tabStopNumber(body, from, j);
        if (body[j] == '}') {
            tabStop(number, end(), 0);
            return j + 1;
        }
        if (body[j] != ':')
            return 0;
        const std::size_t close = body.find('}', j + 1);
        if (close == std::string_view::npos)
            return 0;
        // The default is inserted verbatim, with no escapes or nested forms read in it: "${1:a}b}"
        // gives "a" followed by "b}".
        const std::string_view fallback = body.substr(j + 1, close - j - 1);
        const std::int64_t start = end();
        result_.text.append(fallback);
        tabStop(number, start, static_cast<std::int64_t>(fallback.size()));
        return close + 1;
    }

    void variable(std::string_view name)
    {
        if (name == "FILENAME")
            result_.text += values_.filename;
        else if (name == "DATE")
            result_.text += values_.date;
        else if (name == "SELECTION")
            result_.text += values_.selection;
        else if (name == "CLIPBOARD")
            result_.text += values_.clipboard;
        else {
            // Unknown names are copied back with their dollar sign, so "$FOO" stays "$FOO".
            result_.text.push_back('$');
            result_.text.append(name);
        }
    }

    const VariableValues& values_;
    ExpandedSnippet result_;
    std::vector<FieldOccurrence> occurrences_;
    std::set<std::int32_t> recorded_;
};

} // namespace

ExpandedSnippet SnippetEngine::expand(std::string_view body, const VariableValues& values)
{
    return Expander(values).run(body);
}

} // namespace ZOQ::snippets
