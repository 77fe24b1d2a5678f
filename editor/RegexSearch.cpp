#include "editor/RegexSearch.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <algorithm>
#include <memory>
#include <tuple>

namespace ZOQ::editor {
namespace {

constexpr int kMaxGroups = 10;
// Bounds for pathological patterns: such a search fails instead of hanging.
constexpr std::uint32_t kMatchLimit = 50'000'000;
constexpr std::uint32_t kHeapLimitKiB = 512 * 1024;
constexpr PCRE2_SIZE kJitStackMax = 8 * 1024 * 1024;

struct CodeDeleter {
    void operator()(pcre2_code* code) const { pcre2_code_free(code); }
};
struct CompileContextDeleter {
    void operator()(pcre2_compile_context* context) const { pcre2_compile_context_free(context); }
};
struct MatchDataDeleter {
    void operator()(pcre2_match_data* data) const { pcre2_match_data_free(data); }
};
struct ContextDeleter {
    void operator()(pcre2_match_context* context) const { pcre2_match_context_free(context); }
};
struct JitStackDeleter {
    void operator()(pcre2_jit_stack* stack) const { pcre2_jit_stack_free(stack); }
};

bool isLineEnd(std::string_view subject, std::int64_t position)
{
    if (position >= static_cast<std::int64_t>(subject.size()))
        return true;
    const char c = subject[static_cast<std::size_t>(position)];
    return c == '\n' || c == '\r';
}

// The next position after an empty match: past one whole UTF-8 character.
std::int64_t stepPastCharacter(std::string_view subject, std::int64_t position)
{
    ++position;
    while (position < static_cast<std::int64_t>(subject.size())
           && (static_cast<unsigned char>(subject[static_cast<std::size_t>(position)]) & 0xC0) == 0x80)
        ++position;
    return position;
}

class Matcher {
public:
    bool compiledFor(const RegexQuery& query) const
    {
        return code_ && pattern_ == query.pattern && matchCase_ == query.matchCase;
    }

    bool compile(const RegexQuery& query)
    {
        pattern_.assign(query.pattern);
        matchCase_ = query.matchCase;
        jitStack_.reset();
        std::uint32_t options = PCRE2_UTF | PCRE2_UCP | PCRE2_MATCH_INVALID_UTF | PCRE2_MULTILINE;
        if (!query.matchCase)
            options |= PCRE2_CASELESS;
        int error = 0;
        PCRE2_SIZE offset = 0;
        // CR, LF and CR LF all end lines, as in the editor.
        std::unique_ptr<pcre2_compile_context, CompileContextDeleter> compileContext(pcre2_compile_context_create(nullptr));
        if (!compileContext)
            return false;
        pcre2_set_newline(compileContext.get(), PCRE2_NEWLINE_ANYCRLF);
        code_.reset(pcre2_compile(reinterpret_cast<PCRE2_SPTR>(query.pattern.data()), query.pattern.size(),
                                  options, &error, &offset, compileContext.get()));
        if (!code_)
            return false;
        data_.reset(pcre2_match_data_create_from_pattern(code_.get(), nullptr));
        context_.reset(pcre2_match_context_create(nullptr));
        if (!data_ || !context_)
            return false;
        pcre2_set_match_limit(context_.get(), kMatchLimit);
        pcre2_set_heap_limit(context_.get(), kHeapLimitKiB);
        if (pcre2_jit_compile(code_.get(), PCRE2_JIT_COMPLETE) == 0) {
            jitStack_.reset(pcre2_jit_stack_create(32 * 1024, kJitStackMax, nullptr));
            if (jitStack_)
                pcre2_jit_stack_assign(context_.get(), nullptr, jitStack_.get());
        }
        return true;
    }

    // One match at or after start in subject[0, to); false when there is none.
    bool match(std::string_view subject, std::int64_t start, std::int64_t to, std::uint32_t options)
    {
        auto run = [&](std::uint32_t extra) {
            return pcre2_match(code_.get(), reinterpret_cast<PCRE2_SPTR>(subject.data()),
                               static_cast<PCRE2_SIZE>(to), static_cast<PCRE2_SIZE>(start), options | extra,
                               data_.get(), context_.get());
        };
        int rc = run(0);
        // Compiled code keeps backtracking state on its own fixed stack; the
        // interpreter keeps it on the heap and copes with long repetitions.
        if (rc == PCRE2_ERROR_JIT_STACKLIMIT)
            rc = run(PCRE2_NO_JIT);
        return rc >= 0;
    }

    RegexMatch result(std::string_view subject) const
    {
        const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(data_.get());
        const std::uint32_t pairs = pcre2_get_ovector_count(data_.get());
        RegexMatch found;
        found.start = static_cast<std::int64_t>(ovector[0]);
        found.end = static_cast<std::int64_t>(ovector[1]);
        found.groups.resize(kMaxGroups);
        for (std::uint32_t i = 0; i < pairs && i < kMaxGroups; ++i) {
            if (ovector[2 * i] == PCRE2_UNSET || ovector[2 * i + 1] < ovector[2 * i])
                continue;
            found.groups[i] = std::string(subject.substr(ovector[2 * i], ovector[2 * i + 1] - ovector[2 * i]));
        }
        return found;
    }

    std::pair<std::int64_t, std::int64_t> span() const
    {
        const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(data_.get());
        return {static_cast<std::int64_t>(ovector[0]), static_cast<std::int64_t>(ovector[1])};
    }

private:
    std::string pattern_;
    bool matchCase_ = false;
    std::unique_ptr<pcre2_code, CodeDeleter> code_;
    std::unique_ptr<pcre2_match_data, MatchDataDeleter> data_;
    std::unique_ptr<pcre2_match_context, ContextDeleter> context_;
    std::unique_ptr<pcre2_jit_stack, JitStackDeleter> jitStack_;
};

} // namespace

std::optional<RegexMatch> regexFind(std::string_view subject, std::int64_t from, std::int64_t to,
                                    const RegexQuery& query)
{
    const auto size = static_cast<std::int64_t>(subject.size());
    from = std::clamp<std::int64_t>(from, 0, size);
    to = std::clamp<std::int64_t>(to, 0, size);
    if (from > to || query.pattern.empty())
        return std::nullopt;
    // Callers that step through the matches of one pattern reuse its compilation.
    thread_local Matcher matcher;
    if (!matcher.compiledFor(query) && !matcher.compile(query))
        return std::nullopt;
    // A range that ends inside a line must not let $ match at its end.
    const std::uint32_t options = isLineEnd(subject, to) ? 0 : PCRE2_NOTEOL;
    if (!matcher.match(subject, from, to, options))
        return std::nullopt;
    if (!query.backward)
        return matcher.result(subject);

    // Backwards: the last match of the range, found by walking the matches and
    // matching once more at the last start to get its groups.
    auto [start, end] = matcher.span();
    std::int64_t lastFrom = from;
    while (true) {
        const std::int64_t next = end > start ? end : stepPastCharacter(subject, start);
        if (next > to || !matcher.match(subject, next, to, options))
            break;
        lastFrom = next;
        std::tie(start, end) = matcher.span();
    }
    if (!matcher.match(subject, lastFrom, to, options))
        return std::nullopt;
    return matcher.result(subject);
}

std::string expandRegexReplacement(std::string_view replacement, const std::vector<std::string>& groups)
{
    std::string out;
    out.reserve(replacement.size());
    for (std::size_t i = 0; i < replacement.size(); ++i) {
        const char c = replacement[i];
        if (c != '\\' || i + 1 >= replacement.size()) {
            out.push_back(c);
            continue;
        }
        const char next = replacement[i + 1];
        if (next >= '0' && next <= '9') {
            const auto group = static_cast<std::size_t>(next - '0');
            if (group < groups.size())
                out += groups[group];
            ++i;
            continue;
        }
        char escaped = 0;
        switch (next) {
        case 'a': escaped = '\a'; break;
        case 'b': escaped = '\b'; break;
        case 'f': escaped = '\f'; break;
        case 'n': escaped = '\n'; break;
        case 'r': escaped = '\r'; break;
        case 't': escaped = '\t'; break;
        case 'v': escaped = '\v'; break;
        case '\\': escaped = '\\'; break;
        default: break;
        }
        if (escaped) {
            out.push_back(escaped);
            ++i;
        } else {
            out.push_back('\\');
        }
    }
    return out;
}

} // namespace ZOQ::editor
