/*
 * Maps a target to its break bytes and to the editor's line-ending mode, maps a mode back to a
 * target, and rewrites every line break of a text. convert sizes its output first: for LF or CR
 * the input size is an upper bound, and for CR LF convertedSize gives the exact size. It then
 * writes through a pointer and trims to what was written.
 */
#include "plugins/Wrenfallow/engine/Eol.h"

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
    // Linux and any out-of-range value fall through to LF.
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
    // A document with no mode (None) maps to Linux as well.
    return Target::Linux;
}

namespace {

// The size of the converted text: every break counted once, at its new length.
std::size_t convertedSize(std::string_view text, std::size_t eolSize) noexcept
{
    std::size_t size = text.size();
    const std::size_t n = text.size();
    const char* p = text.data();
    for (std::size_t i = 0; i < n; ++i) {
        if (p[i] == '\n') {
            size = size - 1 + eolSize;
        } else if (p[i] == '\r') {
            // A CR LF pair counts as one two-byte break: "a\r\nb\rc\n" (7 bytes) with eolSize 2
            // gives 7, then 8, then 9.
            const bool pair = i + 1 < n && p[i + 1] == '\n';
            size = size - (pair ? 2 : 1) + eolSize;
            i += pair ? 1 : 0;
        }
    }
    return size;
}

} // namespace

// One pass to size the result when it can grow, one to write it through a
// pointer: no reallocation, no per-line appends.
std::string convert(std::string_view text, Target target)
{
    std::string out;
    // Empty input returns an empty string without sizing.
    if (text.empty())
        return out;
    const std::string_view eol = sequence(target);
    // For a one-byte target each break shrinks or keeps its size: "a\r\nb" to LF writes 3 of its 4
    // bytes.
    out.resize(eol.size() == 2 ? convertedSize(text, 2) : text.size());
    const char* p = text.data();
    const std::size_t n = text.size();
    char* w = out.data();
    const char first = eol[0];
    const bool two = eol.size() == 2;
    for (std::size_t i = 0; i < n; ++i) {
        const char c = p[i];
        if (c != '\n' && c != '\r') {
            *w++ = c;
            continue;
        }
        // The LF of a CR LF pair is skipped so the pair yields one sequence.
        if (c == '\r' && i + 1 < n && p[i + 1] == '\n')
            ++i;
        *w++ = first;
        if (two)
            *w++ = '\n';
    }
    out.resize(static_cast<std::size_t>(w - out.data()));
    return out;
}

} // namespace zoq::eol
