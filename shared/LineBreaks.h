#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

namespace ZOQ {

// Line breaks as the editing component counts them: LF, a lone CR, and CR LF
// as one break.

// The length of the break that starts at offset at: 2 for CR LF, 1 for a lone
// CR or an LF, 0 for any other byte and past the end.
inline std::size_t lineBreakLengthAt(std::string_view text, std::size_t at)
{
    if (at >= text.size())
        return 0;
    if (text[at] == '\n')
        return 1;
    if (text[at] != '\r')
        return 0;
    return at + 1 < text.size() && text[at + 1] == '\n' ? 2 : 1;
}

// The length of the break that ends just before offset next (the start of a
// line other than the first).
inline std::size_t lineBreakLengthBefore(std::string_view text, std::size_t next)
{
    if (next == 0 || next > text.size())
        return 0;
    const char last = text[next - 1];
    if (last == '\r')
        return 1;
    if (last != '\n')
        return 0;
    return next >= 2 && text[next - 2] == '\r' ? 2 : 1;
}

// Calls onLine(start, contentEnd, next) for every line that ends with a break,
// in order, and returns the start of what follows the last break (the text's
// length when it ends with one). A text without CR takes the memchr path.
template <typename OnLine>
std::size_t forEachBrokenLine(std::string_view text, OnLine&& onLine)
{
    const char* const data = text.data();
    const std::size_t size = text.size();
    std::size_t start = 0;
    if (size == 0)
        return 0;
    if (std::memchr(data, '\r', size) == nullptr) {
        while (start < size) {
            const void* found = std::memchr(data + start, '\n', size - start);
            if (found == nullptr)
                break;
            const auto at = static_cast<std::size_t>(static_cast<const char*>(found) - data);
            onLine(start, at, at + 1);
            start = at + 1;
        }
        return start;
    }
    for (std::size_t i = 0; i < size; ++i) {
        const char c = data[i];
        if (c != '\n' && c != '\r')
            continue;
        const std::size_t next = i + lineBreakLengthAt(text, i);
        onLine(start, i, next);
        start = next;
        i = next - 1;
    }
    return start;
}

// Offset 0, then the offset just after every break: a text with n breaks has
// n + 1 lines, the last one empty when the text ends with a break.
std::vector<std::int64_t> lineStartOffsets(std::string_view text);

// The first line break of the text ("\n", "\r\n" or "\r"), empty when it has none.
std::string_view firstLineBreak(std::string_view text);

} // namespace ZOQ
