/*
 * Matches EditorConfig section globs against relative paths and renders globs as
 * regular-expression text. compile turns a glob into a flat token list and keeps character classes
 * and numeric ranges in side lists. globToRegex prints those tokens. matchGlob builds a
 * nondeterministic automaton from the same tokens and simulates all its states side by side, so no
 * backtracking occurs. Nested braces are kept on explicit stacks in both compile and
 * buildAutomaton. A glob without "/" gets an implicit any-folders prefix, so "*.py" matches at any
 * depth. A compile error makes matchGlob log a warning and match nothing.
 */
#include "fileio/EditorConfigGlob.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include "fileio/EditorConfigText.h"
#include "plugin/ILogger.h"

namespace zoq::editorconfig {

namespace {

// A glob is first compiled into a flat token list (alternatives as open,
// separator and close tokens); the regular-expression text and the matching
// automaton are both built from it, so the two cannot disagree on the syntax.
enum class Op : std::uint8_t {
    Literal,    // one byte, itself
    OneChar,    // "?": one byte except "/"
    Star,       // "*": any bytes except "/"
    DoubleStar, // "**": any bytes
    AnyDirs,    // "**/" and the implicit prefix: any number of whole folders
    Class,      // "[...]"
    Range,      // "{lo..hi}"
    AltOpen,
    AltSep,
    AltClose,
};

// One compiled glob element. ch is read only for Literal, and index only for Class and Range,
// where it points into Program's lists.
struct Token {
    Op op;
    unsigned char ch = 0;
    std::uint32_t index = 0; // into classes or ranges
};

// members keeps the raw text for globToRegex, and spans drive matching. valid turns false when a
// span runs backwards, as in "z-a".
struct CharClass {
    bool negated = false;
    std::string members; // as written between the brackets, without the negation mark
    std::vector<std::pair<unsigned char, unsigned char>> spans;
    bool valid = true;
};

struct NumRange {
    std::int64_t lo = 0;
    std::int64_t hi = 0;
};

// error can be set while tokens exist (an inverted class): matchGlob refuses such a program, but
// globToRegex still prints it.
struct Program {
    std::vector<Token> tokens;
    std::vector<CharClass> classes;
    std::vector<NumRange> ranges;
    std::string error; // empty when the glob is usable
};

// Members of a class as an ECMAScript class reads them once backslashes are
// literal: "x-y" is a span when both ends exist, a "-" elsewhere is itself.
CharClass makeClass(bool negated, std::string_view members)
{
    CharClass cls;
    cls.negated = negated;
    cls.members = std::string(members);
    for (std::size_t i = 0; i < members.size();) {
        const auto a = static_cast<unsigned char>(members[i]);
        // Example: "a-c-" gives the span a..c plus "-" itself, and "-a" gives "-" and "a", because
        // a span needs a byte after the dash.
        if (i + 2 < members.size() && members[i + 1] == '-') {
            const auto b = static_cast<unsigned char>(members[i + 2]);
            if (a > b)
                cls.valid = false;
            cls.spans.emplace_back(a, b);
            i += 3;
        } else {
            cls.spans.emplace_back(a, a);
            ++i;
        }
    }
    return cls;
}

bool classMatches(const CharClass& cls, unsigned char c)
{
    const bool in = std::any_of(cls.spans.begin(), cls.spans.end(),
                                [c](const auto& s) { return c >= s.first && c <= s.second; });
    // Negation flips membership: "[!a-c]" matches "d" but not "b".
    return in != cls.negated;
}

std::optional<NumRange> parseRange(std::string_view content)
{
    const std::size_t dots = content.find("..");
    if (dots == std::string_view::npos)
        return std::nullopt;
    const auto a = parseClampedInteger(content.substr(0, dots));
    const auto b = parseClampedInteger(content.substr(dots + 2));
    if (!a || !b)
        return std::nullopt;
    // The ends are ordered, so "{3..1}" means 1 to 3.
    return NumRange{std::min(*a, *b), std::max(*a, *b)};
}

// A brace expression seen from its "{": the matching "}" and the commas of its
// first level, found by counting braces and skipping the byte after a backslash,
// without looking past `end` (the end of the text that encloses it).
struct BraceScan {
    std::size_t close = std::string_view::npos;
    std::vector<std::size_t> commas;
};

BraceScan scanBrace(std::string_view glob, std::size_t open, std::size_t end)
{
    BraceScan scan;
    int depth = 1;
    for (std::size_t j = open + 1; j < end; ++j) {
        const char c = glob[j];
        // The byte after a backslash is skipped, so "\}" and "\," neither close nor split.
        if (c == '\\') {
            ++j;
        } else if (c == '{') {
            ++depth;
        } else if (c == '}') {
            if (--depth == 0) {
                scan.close = j;
                return scan;
            }
        } else if (c == ',' && depth == 1) {
            scan.commas.push_back(j);
        }
    }
    // With no matching "}" before end, the commas are cleared, close stays npos, and the caller
    // takes "{" literally.
    scan.commas.clear();
    return scan;
}

// The compiler keeps nested braces on an explicit stack instead of recursing.
struct Frame {
    bool alternation = false;
    std::size_t close = 0;
    std::vector<std::size_t> commas;
    std::size_t nextComma = 0;

    // The current piece ends at the next first-level comma while alternatives remain, otherwise at
    // the closing brace.
    std::size_t segmentEnd() const
    {
        if (alternation && nextComma < commas.size())
            return commas[nextComma];
        return close;
    }
};

Program compile(std::string_view glob)
{
    Program prog;
    if (glob.size() > kMaxGlobLength) {
        prog.error = "longer than " + std::to_string(kMaxGlobLength) + " bytes";
        return prog;
    }
    auto emit = [&prog](Op op, unsigned char ch = 0, std::uint32_t index = 0) {
        prog.tokens.push_back(Token{op, ch, index});
    };

    // Any "/" suppresses the implicit AnyDirs, so such globs match from the start of the relative
    // path; a leading "/" is then skipped.
    const bool hasSlash = glob.find('/') != std::string_view::npos;
    std::size_t i = (!glob.empty() && glob.front() == '/') ? 1 : 0;
    if (!hasSlash)
        emit(Op::AnyDirs);

    std::vector<Frame> frames;
    for (;;) {
        const std::size_t end = frames.empty() ? glob.size() : frames.back().segmentEnd();
        // At the end of a piece, plain braces emit their "}" as a literal. Alternations emit a
        // separator and continue after the next comma, or close after the last alternative.
        if (i >= end) {
            if (frames.empty())
                break;
            Frame& f = frames.back();
            if (!f.alternation) {
                emit(Op::Literal, '}');
                i = f.close + 1;
                frames.pop_back();
            } else if (f.nextComma < f.commas.size()) {
                emit(Op::AltSep);
                i = f.commas[f.nextComma++] + 1;
            } else {
                emit(Op::AltClose);
                i = f.close + 1;
                frames.pop_back();
            }
            continue;
        }

        const char c = glob[i];
        switch (c) {
        case '*':
            if (i + 1 < end && glob[i + 1] == '*') {
                if (i + 2 < end && glob[i + 2] == '/') {
                    emit(Op::AnyDirs);
                    i += 3;
                } else {
                    emit(Op::DoubleStar);
                    i += 2;
                }
            } else {
                emit(Op::Star);
                ++i;
            }
            break;
        case '?':
            emit(Op::OneChar);
            ++i;
            break;
        case '[': {
            std::size_t j = i + 1;
            const bool negated = j < end && (glob[j] == '!' || glob[j] == '^');
            if (negated)
                ++j;
            const std::size_t first = j;
            // A "]" right after the opening bracket or the negation mark is a member: "[]a]" holds
            // "]" and "a".
            if (j < end && glob[j] == ']')
                ++j;
            // The close is searched for only up to end, so a class never reaches past its
            // alternative or brace; without a close, "[" is a literal.
            const std::size_t close = glob.substr(0, end).find(']', j);
            if (close == std::string_view::npos) {
                emit(Op::Literal, '[');
                ++i;
                break;
            }
            CharClass cls = makeClass(negated, glob.substr(first, close - first));
            // Only the first error is kept, and the class is stored anyway so that later indices
            // stay consistent.
            if (!cls.valid && prog.error.empty())
                prog.error = "character class with an inverted range";
            prog.classes.push_back(std::move(cls));
            emit(Op::Class, 0, static_cast<std::uint32_t>(prog.classes.size() - 1));
            i = close + 1;
            break;
        }
        case '\\':
            // A backslash makes the next byte literal; a trailing backslash stands for itself.
            if (i + 1 < end) {
                emit(Op::Literal, static_cast<unsigned char>(glob[i + 1]));
                i += 2;
            } else {
                emit(Op::Literal, '\\');
                ++i;
            }
            break;
        case '{': {
            // Scanning stops at end, so inner braces cannot borrow a "}" that lies outside the
            // enclosing alternative.
            BraceScan scan = scanBrace(glob, i, end);
            if (scan.close == std::string_view::npos) {
                emit(Op::Literal, '{');
                ++i;
            } else if (!scan.commas.empty()) {
                emit(Op::AltOpen);
                frames.push_back(Frame{true, scan.close, std::move(scan.commas), 0});
                ++i;
            } else if (auto range = parseRange(glob.substr(i + 1, scan.close - i - 1))) {
                prog.ranges.push_back(*range);
                emit(Op::Range, 0, static_cast<std::uint32_t>(prog.ranges.size() - 1));
                i = scan.close + 1;
            } else {
                // Braces without alternatives or a range stand for themselves.
                emit(Op::Literal, '{');
                // The contents are still compiled and the frame emits the closing "}" as a
                // literal, so "{*}" matches "{x}".
                frames.push_back(Frame{false, scan.close, {}, 0});
                ++i;
            }
            break;
        }
        default:
            emit(Op::Literal, static_cast<unsigned char>(c));
            ++i;
            break;
        }
    }
    return prog;
}

// ---- regular-expression text ----

void appendDigitSpan(std::string& out, char a, char b)
{
    if (a == b) {
        out += a;
    } else if (a == '0' && b == '9') {
        out += "[0-9]";
    } else {
        out += '[';
        out += a;
        out += '-';
        out += b;
        out += ']';
    }
}

// Alternatives for the decimal numbers between two equally long digit strings.
// The depth is bounded by the number of digits (at most 20).
void sameLengthAlternatives(const std::string& prefix, std::string_view a, std::string_view b,
                            std::vector<std::string>& out)
{
    if (a.empty()) {
        out.push_back(prefix);
        return;
    }
    // Equal leading digits become a fixed prefix.
    if (a.front() == b.front()) {
        sameLengthAlternatives(prefix + a.front(), a.substr(1), b.substr(1), out);
        return;
    }
    // Example: "12" to "47" gives "1[2-9]", then "[2-3][0-9]" for 20..39, then "4[0-7]"; the
    // middle span is cut wherever an end is not all zeros or all nines.
    const std::size_t rest = a.size() - 1;
    const bool aLowest = a.find_first_not_of('0', 1) == std::string_view::npos;
    const bool bHighest = b.find_first_not_of('9', 1) == std::string_view::npos;
    char lo = a.front();
    char hi = b.front();
    if (!aLowest) {
        sameLengthAlternatives(prefix + a.front(), a.substr(1), std::string(rest, '9'), out);
        ++lo;
    }
    if (!bHighest)
        --hi;
    if (lo <= hi) {
        std::string alt = prefix;
        appendDigitSpan(alt, lo, hi);
        for (std::size_t k = 0; k < rest; ++k)
            alt += "[0-9]";
        out.push_back(std::move(alt));
    }
    if (!bHighest)
        sameLengthAlternatives(prefix + b.front(), std::string(rest, '0'), b.substr(1), out);
}

void magnitudeAlternatives(std::uint64_t a, std::uint64_t b, const std::string& sign, std::vector<std::string>& out)
{
    // Splits a..b into runs of equal digit count: 7..123 gives 7..9, 10..99 and 100..123.
    while (a <= b) {
        const std::string as = std::to_string(a);
        // The largest number with as many digits as a, or b when that is smaller.
        std::uint64_t top = b;
        // A 20-digit a already has as many digits as a uint64 can hold, so b is the top; twenty
        // nines would overflow.
        if (as.size() < 20) {
            std::uint64_t allNines = 0;
            for (std::size_t k = 0; k < as.size(); ++k)
                allNines = allNines * 10 + 9;
            top = std::min(top, allNines);
        }
        sameLengthAlternatives(sign, as, std::to_string(top), out);
        if (top == b)
            break;
        a = top + 1;
    }
}

std::string rangeRegex(const NumRange& r)
{
    std::vector<std::string> alts;
    // Negative values are written as "-" plus a magnitude: {-3..2} yields "-" with 1..3 and then
    // 0..2.
    if (r.lo < 0) {
        const std::int64_t negHi = std::min<std::int64_t>(r.hi, -1);
        // -(v + 1) + 1 avoids negating the int64 minimum, whose magnitude 2^63 fits only in
        // uint64.
        const auto magnitude = [](std::int64_t v) { return static_cast<std::uint64_t>(-(v + 1)) + 1; };
        magnitudeAlternatives(magnitude(negHi), magnitude(r.lo), "-", alts);
    }
    if (r.hi >= 0) {
        magnitudeAlternatives(static_cast<std::uint64_t>(std::max<std::int64_t>(r.lo, 0)),
                              static_cast<std::uint64_t>(r.hi), "", alts);
    }
    std::string out = "(?:";
    for (std::size_t k = 0; k < alts.size(); ++k) {
        if (k)
            out += '|';
        out += alts[k];
    }
    out += ')';
    return out;
}

// ---- matching automaton ----

enum class Kind : std::uint8_t { Byte, OneChar, AnyByte, Class, Range, Split, Jump, Accept };

// out is the following state and out1 only a Split's second branch; -1 means not yet connected.
struct State {
    Kind kind;
    unsigned char ch = 0;
    std::uint32_t index = 0;
    int out = -1;
    int out1 = -1;
};

struct Automaton {
    std::vector<State> states;
    int start = -1;
};

// A piece of the automaton under construction: its first state and the
// unconnected exits (state index, second exit or not).
struct Fragment {
    int start = -1;
    std::vector<std::pair<int, bool>> exits;
};

class Builder {
public:
    explicit Builder(Automaton& a)
        : a_(a)
    {
    }

    int add(Kind kind, unsigned char ch = 0, std::uint32_t index = 0)
    {
        a_.states.push_back(State{kind, ch, index, -1, -1});
        return static_cast<int>(a_.states.size() - 1);
    }

    void patch(const std::vector<std::pair<int, bool>>& exits, int target)
    {
        for (const auto& [s, second] : exits)
            (second ? a_.states[s].out1 : a_.states[s].out) = target;
    }

    // The first piece becomes the start; after that, the previous exits are pointed at the new
    // piece.
    void append(Fragment& seq, Fragment piece)
    {
        if (seq.start < 0)
            seq.start = piece.start;
        else
            patch(seq.exits, piece.start);
        seq.exits = std::move(piece.exits);
    }

    Fragment single(Kind kind, unsigned char ch = 0, std::uint32_t index = 0)
    {
        const int s = add(kind, ch, index);
        return Fragment{s, {{s, false}}};
    }

    // kind repeated zero or more times
    Fragment loop(Kind kind)
    {
        // The split enters the body, the body returns to the split, and the split's second exit
        // leaves, so zero repetitions also match.
        const int split = add(Kind::Split);
        const int body = add(kind);
        a_.states[split].out = body;
        a_.states[body].out = split;
        return Fragment{split, {{split, true}}};
    }

    // optional (any bytes, then "/")
    Fragment anyDirs()
    {
        // The split's second exit skips the part entirely; otherwise any bytes followed by "/" are
        // consumed, as in "a/" or "a/b/".
        const int opt = add(Kind::Split);
        Fragment inner = loop(Kind::AnyByte);
        Fragment slash = single(Kind::Byte, '/');
        patch(inner.exits, slash.start);
        a_.states[opt].out = inner.start;
        return Fragment{opt, {{opt, true}, slash.exits.front()}};
    }

    Fragment closeEmpty(Fragment seq)
    {
        // An empty alternative, as in "{a,}", becomes a Jump so that it has a start and an exit.
        if (seq.start < 0)
            return single(Kind::Jump);
        return seq;
    }

private:
    Automaton& a_;
};

Automaton buildAutomaton(const Program& prog)
{
    Automaton a;
    Builder b(a);
    struct Open {
        Fragment outer;
        std::vector<Fragment> alternatives;
    };
    std::vector<Open> stack;
    Fragment seq;
    for (const Token& t : prog.tokens) {
        switch (t.op) {
        case Op::Literal:
            b.append(seq, b.single(Kind::Byte, t.ch));
            break;
        case Op::OneChar:
            b.append(seq, b.single(Kind::OneChar));
            break;
        case Op::Star:
            b.append(seq, b.loop(Kind::OneChar));
            break;
        case Op::DoubleStar:
            b.append(seq, b.loop(Kind::AnyByte));
            break;
        case Op::AnyDirs:
            b.append(seq, b.anyDirs());
            break;
        case Op::Class:
            b.append(seq, b.single(Kind::Class, 0, t.index));
            break;
        case Op::Range:
            b.append(seq, b.single(Kind::Range, 0, t.index));
            break;
        case Op::AltOpen:
            // The sequence built so far is saved, and each alternative is built from an empty
            // fragment.
            stack.push_back(Open{std::move(seq), {}});
            seq = Fragment{};
            break;
        case Op::AltSep:
            stack.back().alternatives.push_back(b.closeEmpty(std::move(seq)));
            seq = Fragment{};
            break;
        case Op::AltClose: {
            Open open = std::move(stack.back());
            stack.pop_back();
            open.alternatives.push_back(b.closeEmpty(std::move(seq)));
            // A chain of splits, one per alternative but the last.
            Fragment alt;
            alt.start = open.alternatives.back().start;
            // Splits are chained from the back: A, B, C give split(A, split(B, C)). All exits are
            // gathered so that every alternative continues after the brace.
            for (std::size_t k = open.alternatives.size() - 1; k-- > 0;) {
                const int split = b.add(Kind::Split);
                a.states[split].out = open.alternatives[k].start;
                a.states[split].out1 = alt.start;
                alt.start = split;
            }
            for (auto& f : open.alternatives)
                alt.exits.insert(alt.exits.end(), f.exits.begin(), f.exits.end());
            seq = std::move(open.outer);
            b.append(seq, std::move(alt));
            break;
        }
        }
    }
    b.append(seq, Fragment{b.add(Kind::Accept), {}});
    a.start = seq.start;
    return a;
}

// Lengths of the prefixes of `text` that are an integer of the range written in
// plain decimal form (a minus sign for negative ones, no plus sign, no leading zeros).
template <typename F>
void forEachRangeMatch(std::string_view text, const NumRange& r, F&& f)
{
    std::size_t j = 0;
    // A leading "0" matches only as the number 0 itself, so "007" and "-0" match nothing. Text
    // "123x" with range 1..20 reports lengths 1 and 2.
    const bool negative = !text.empty() && text[0] == '-';
    if (negative)
        ++j;
    if (j >= text.size() || text[j] < '0' || text[j] > '9')
        return;
    if (text[j] == '0') {
        if (!negative && r.lo <= 0 && r.hi >= 0)
            f(j + 1);
        return;
    }
    constexpr std::uint64_t limit = std::uint64_t{1} << 63;
    std::uint64_t magnitude = 0;
    for (; j < text.size() && text[j] >= '0' && text[j] <= '9'; ++j) {
        const auto digit = static_cast<std::uint64_t>(text[j] - '0');
        // Stops once magnitude * 10 + digit would pass 2^63, the magnitude of the int64 minimum.
        if (magnitude > (limit - digit) / 10)
            return; // beyond every 64-bit value
        magnitude = magnitude * 10 + digit;
        if (negative) {
            const std::int64_t v = magnitude == limit ? std::numeric_limits<std::int64_t>::min()
                                                      : -static_cast<std::int64_t>(magnitude);
            if (v >= r.lo && v <= r.hi)
                f(j + 1);
        } else if (magnitude < limit) {
            const auto v = static_cast<std::int64_t>(magnitude);
            if (v >= r.lo && v <= r.hi)
                f(j + 1);
        }
    }
}

// Simulates the automaton on all its states at once. A range consumes a number
// of up to 20 bytes, so states it reaches wait in a small ring of future positions.
bool run(const Automaton& a, const Program& prog, std::string_view text)
{
    // A range match spans at most 20 bytes (minus sign plus 19 digits), so 21 slots keep pos + len
    // off pos's own slot.
    constexpr std::size_t kRing = 21;
    const std::size_t n = a.states.size();
    // mark holds pos + 1 for the states already expanded at pos, so the vector never needs
    // clearing and 0 means never visited.
    std::vector<std::size_t> mark(n, 0);
    std::vector<int> current, next, stack;
    std::vector<std::vector<int>> future(kRing);
    next.push_back(a.start);

    for (std::size_t pos = 0;; ++pos) {
        // The states active at pos: those reached by the previous byte, those a
        // range scheduled for pos, and everything reachable from them without input.
        const std::size_t stamp = pos + 1;
        current.clear();
        stack.assign(next.begin(), next.end());
        std::vector<int>& scheduled = future[pos % kRing];
        stack.insert(stack.end(), scheduled.begin(), scheduled.end());
        scheduled.clear();
        next.clear();
        while (!stack.empty()) {
            const int s = stack.back();
            stack.pop_back();
            if (s < 0 || mark[static_cast<std::size_t>(s)] == stamp)
                continue;
            mark[static_cast<std::size_t>(s)] = stamp;
            const State& st = a.states[static_cast<std::size_t>(s)];
            if (st.kind == Kind::Split) {
                stack.push_back(st.out1);
                stack.push_back(st.out);
            } else if (st.kind == Kind::Jump) {
                stack.push_back(st.out);
            } else {
                current.push_back(s);
            }
        }
        // At the end of the text, the match succeeds when any active state is Accept.
        if (pos == text.size()) {
            return std::any_of(current.begin(), current.end(),
                               [&a](int s) { return a.states[static_cast<std::size_t>(s)].kind == Kind::Accept; });
        }
        // Giving up early needs both no active states and no states a range has scheduled for
        // later positions.
        if (current.empty() && std::all_of(future.begin(), future.end(), [](const auto& v) { return v.empty(); }))
            return false;
        const auto c = static_cast<unsigned char>(text[pos]);
        for (int s : current) {
            const State& st = a.states[static_cast<std::size_t>(s)];
            switch (st.kind) {
            case Kind::Byte:
                if (c == st.ch)
                    next.push_back(st.out);
                break;
            case Kind::OneChar:
                if (c != '/')
                    next.push_back(st.out);
                break;
            case Kind::AnyByte:
                next.push_back(st.out);
                break;
            case Kind::Class:
                if (classMatches(prog.classes[st.index], c))
                    next.push_back(st.out);
                break;
            case Kind::Range:
                // A one-byte number goes straight to next; longer ones are parked in the ring at
                // pos + len.
                forEachRangeMatch(text.substr(pos), prog.ranges[st.index], [&](std::size_t len) {
                    if (len == 1)
                        next.push_back(st.out);
                    else
                        future[(pos + len) % kRing].push_back(st.out);
                });
                break;
            case Kind::Split:
            case Kind::Jump:
            case Kind::Accept:
                break;
            }
        }
    }
}

std::string shortened(std::string_view glob)
{
    // The glob is cut to 80 bytes plus "..." so that the log line stays short.
    constexpr std::size_t kShown = 80;
    if (glob.size() <= kShown)
        return std::string(glob);
    return std::string(glob.substr(0, kShown)) + "...";
}

} // namespace

std::string globToRegex(std::string_view glob)
{
    const Program prog = compile(glob);
    // Empty only when compile returned an error and no tokens, as for an over-long glob.
    if (prog.tokens.empty() && !prog.error.empty())
        return {};
    constexpr std::string_view special = ".^$+()[]{}|\\*?";
    std::string re = "^";
    for (const Token& t : prog.tokens) {
        switch (t.op) {
        case Op::Literal:
            if (special.find(static_cast<char>(t.ch)) != std::string_view::npos)
                re += '\\';
            re += static_cast<char>(t.ch);
            break;
        case Op::OneChar:
            re += "[^/]";
            break;
        case Op::Star:
            re += "[^/]*";
            break;
        case Op::DoubleStar:
            re += ".*";
            break;
        case Op::AnyDirs:
            re += "(?:.*/)?";
            break;
        case Op::Class: {
            const CharClass& cls = prog.classes[t.index];
            re += cls.negated ? "[^" : "[";
            // Members are copied as written, with "\" and "]" escaped, so "[a-c]" stays a span and
            // "[]x]" becomes "[\]x]".
            for (char m : cls.members) {
                if (m == '\\')
                    re += "\\\\";
                else if (m == ']')
                    re += "\\]";
                else
                    re += m;
            }
            re += ']';
            break;
        }
        case Op::Range:
            re += rangeRegex(prog.ranges[t.index]);
            break;
        case Op::AltOpen:
            re += "(?:";
            break;
        case Op::AltSep:
            re += '|';
            break;
        case Op::AltClose:
            re += ')';
            break;
        }
    }
    re += '$';
    return re;
}

bool matchGlob(std::string_view glob, std::string_view relativePath, ZOQ::plugin::ILogger* logger)
{
    const Program prog = compile(glob);
    // Any compile error, an inverted class included, makes the section match nothing; logger may
    // be null.
    if (!prog.error.empty()) {
        if (logger) {
            logger->log(ZOQ::plugin::LogLevel::Warning, "EditorConfig: section [" + shortened(glob)
                                                            + "] matches nothing: its glob is " + prog.error + ".");
        }
        return false;
    }
    return run(buildAutomaton(prog), prog, relativePath);
}

} // namespace zoq::editorconfig
