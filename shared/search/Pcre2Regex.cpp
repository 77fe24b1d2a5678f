#include "shared/search/Pcre2Regex.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

namespace ZOQ::search {
namespace {

// Bounds for pathological patterns: such a match fails within a few seconds
// instead of hanging or taking the machine's memory. Compiled code keeps its
// backtracking state on a stack of its own, touched only as far as it is used,
// and counts its match limit afresh at every start position, so a pattern that
// backtracks a little at each of a million positions would run for hours
// under it. It therefore gets a tight limit, and a match that reaches it (or
// fills the stack) runs again interpreted, where the limit counts the whole
// search and the state lives on the heap.
constexpr std::uint32_t kCompiledMatchLimit = 1'000'000;
constexpr std::uint32_t kMatchLimit = 50'000'000;
constexpr std::uint32_t kHeapLimitKiB = 128 * 1024;
constexpr PCRE2_SIZE kJitStackMin = 32 * 1024;
constexpr PCRE2_SIZE kJitStackMax = 64 * 1024 * 1024;

template <typename T, void (*Free)(T*)>
struct Deleter {
    void operator()(T* object) const { Free(object); }
};
template <typename T, void (*Free)(T*)>
using Owned = std::unique_ptr<T, Deleter<T, Free>>;

} // namespace

struct Pcre2Regex::State {
    Owned<pcre2_code, pcre2_code_free> code;
    Owned<pcre2_match_data, pcre2_match_data_free> data;
    Owned<pcre2_match_context, pcre2_match_context_free> context;
    Owned<pcre2_jit_stack, pcre2_jit_stack_free> jitStack;
};

Pcre2Regex::Pcre2Regex(std::string_view pattern, Syntax syntax)
    : state_(std::make_unique<State>())
{
    std::uint32_t options = PCRE2_UTF | PCRE2_MATCH_INVALID_UTF | PCRE2_NEVER_BACKSLASH_C;
    if (!syntax.matchCase)
        options |= PCRE2_CASELESS;
    if (syntax.multiLine)
        options |= PCRE2_MULTILINE;
    if (syntax.unicodeClasses)
        options |= PCRE2_UCP;
    if (syntax.ecmaScript)
        options |= PCRE2_ALT_BSUX | (syntax.multiLine ? 0 : PCRE2_DOLLAR_ENDONLY);
    Owned<pcre2_compile_context, pcre2_compile_context_free> compileContext(pcre2_compile_context_create(nullptr));
    if (!compileContext)
        return;
    pcre2_set_newline(compileContext.get(), PCRE2_NEWLINE_ANYCRLF);
    int error = 0;
    PCRE2_SIZE offset = 0;
    state_->code.reset(pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(), options, &error,
                                     &offset, compileContext.get()));
    if (!state_->code)
        return;
    state_->data.reset(pcre2_match_data_create_from_pattern(state_->code.get(), nullptr));
    state_->context.reset(pcre2_match_context_create(nullptr));
    if (!state_->data || !state_->context) {
        state_->code.reset();
        return;
    }
    pcre2_set_heap_limit(state_->context.get(), kHeapLimitKiB);
    if (pcre2_jit_compile(state_->code.get(), PCRE2_JIT_COMPLETE) == 0) {
        state_->jitStack.reset(pcre2_jit_stack_create(kJitStackMin, kJitStackMax, nullptr));
        if (state_->jitStack)
            pcre2_jit_stack_assign(state_->context.get(), nullptr, state_->jitStack.get());
    }
}

Pcre2Regex::~Pcre2Regex() = default;

bool Pcre2Regex::isValid() const
{
    return state_->code != nullptr;
}

Pcre2Regex::Outcome Pcre2Regex::match(std::string_view subject, std::int64_t start, Conditions conditions)
{
    if (!isValid() || start < 0 || start > static_cast<std::int64_t>(subject.size()))
        return Outcome::Failed;
    std::uint32_t options = 0;
    if (conditions.anchored)
        options |= PCRE2_ANCHORED;
    if (conditions.notEmptyAtStart)
        options |= PCRE2_NOTEMPTY_ATSTART;
    if (conditions.notEndOfLine)
        options |= PCRE2_NOTEOL;
    auto run = [&](std::uint32_t extra, std::uint32_t limit) {
        pcre2_set_match_limit(state_->context.get(), limit);
        // An empty subject may come with a null pointer; PCRE2 wants a real one.
        const char* bytes = subject.data() ? subject.data() : "";
        return pcre2_match(state_->code.get(), reinterpret_cast<PCRE2_SPTR>(bytes), subject.size(),
                           static_cast<PCRE2_SIZE>(start), options | extra, state_->data.get(), state_->context.get());
    };
    int rc = run(0, state_->jitStack ? kCompiledMatchLimit : kMatchLimit);
    if (state_->jitStack && (rc == PCRE2_ERROR_JIT_STACKLIMIT || rc == PCRE2_ERROR_MATCHLIMIT))
        rc = run(PCRE2_NO_JIT, kMatchLimit);
    if (rc >= 0)
        return Outcome::Match;
    return rc == PCRE2_ERROR_NOMATCH ? Outcome::NoMatch : Outcome::Failed;
}

std::pair<std::int64_t, std::int64_t> Pcre2Regex::group(std::uint32_t index) const
{
    if (!isValid() || index >= pcre2_get_ovector_count(state_->data.get()))
        return {-1, -1};
    const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(state_->data.get());
    const PCRE2_SIZE begin = ovector[2 * index];
    const PCRE2_SIZE end = ovector[2 * index + 1];
    // \K inside a look-ahead can report an end before the start.
    if (begin == PCRE2_UNSET || end == PCRE2_UNSET || end < begin)
        return {-1, -1};
    return {static_cast<std::int64_t>(begin), static_cast<std::int64_t>(end)};
}

std::uint32_t Pcre2Regex::groupCount() const
{
    std::uint32_t count = 0;
    if (isValid())
        pcre2_pattern_info(state_->code.get(), PCRE2_INFO_CAPTURECOUNT, &count);
    return count;
}

std::int64_t nextCharacter(std::string_view text, std::int64_t position)
{
    const auto size = static_cast<std::int64_t>(text.size());
    if (position >= size)
        return position + 1;
    const auto lead = static_cast<unsigned char>(text[static_cast<std::size_t>(position)]);
    std::int64_t length = 1;
    if (lead >= 0xF0 && lead <= 0xF7)
        length = 4;
    else if (lead >= 0xE0)
        length = lead <= 0xEF ? 3 : 1;
    else if (lead >= 0xC0)
        length = 2;
    std::int64_t next = position + 1;
    while (next < size && next < position + length
           && (static_cast<unsigned char>(text[static_cast<std::size_t>(next)]) & 0xC0) == 0x80)
        ++next;
    return next;
}

} // namespace ZOQ::search
