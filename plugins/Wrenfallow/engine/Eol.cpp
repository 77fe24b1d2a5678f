#include "plugins/Wrenfallow/engine/Eol.h"

#include <cstring>

namespace zoq::eol {

using ZOQ::plugin::LineEnding;

std::string_view sequence(Target target) noexcept
{
    switch (target) {
    case Target::Windows:
        return "\r\n";
    case Target::MacOS:
        return "\r";
    case Target::Linux:
        break;
    }
    return "\n";
}

LineEnding lineEndingOf(Target target) noexcept
{
    switch (target) {
    case Target::Windows:
        return LineEnding::Windows;
    case Target::MacOS:
        return LineEnding::Macintosh;
    case Target::Linux:
        break;
    }
    return LineEnding::Unix;
}

Target targetOf(LineEnding ending) noexcept
{
    switch (ending) {
    case LineEnding::Windows:
        return Target::Windows;
    case LineEnding::Macintosh:
        return Target::MacOS;
    case LineEnding::None:
    case LineEnding::Unix:
        break;
    }
    return Target::Linux;
}

namespace {

// Finds CR and LF with memchr, each looked for again only once passed, so a
// text with few breaks of one kind is not walked byte by byte.
class BreakFinder {
public:
    BreakFinder(const char* begin, const char* end) noexcept
        : end_(end)
        , cr_(find(begin, '\r'))
        , lf_(find(begin, '\n'))
    {
    }

    // The first CR or LF at or after from, or the end.
    const char* next(const char* from) noexcept
    {
        if (cr_ < from)
            cr_ = find(from, '\r');
        if (lf_ < from)
            lf_ = find(from, '\n');
        return cr_ < lf_ ? cr_ : lf_;
    }

private:
    const char* find(const char* from, char byte) const noexcept
    {
        const void* hit = std::memchr(from, byte, static_cast<std::size_t>(end_ - from));
        return hit ? static_cast<const char*>(hit) : end_;
    }

    const char* end_;
    const char* cr_;
    const char* lf_;
};

} // namespace

std::string convert(std::string_view text, Target target)
{
    std::string out;
    if (text.empty())
        return out;
    const std::string_view eol = sequence(target);
    out.reserve(text.size());
    const char* at = text.data();
    const char* const end = at + text.size();
    BreakFinder breaks(at, end);
    while (at < end) {
        const char* brk = breaks.next(at);
        out.append(at, static_cast<std::size_t>(brk - at));
        if (brk == end)
            break;
        out.append(eol);
        at = brk + 1;
        if (*brk == '\r' && at < end && *at == '\n')
            ++at;
    }
    return out;
}

} // namespace zoq::eol
