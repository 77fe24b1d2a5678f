/*
 * Collapses repeated lines in one pass: at each position it looks for the shortest block of one to
 * four lines that a copy of itself follows at once. It counts how many copies follow in a row,
 * writes the block once with the count and jumps past all the copies; a line that starts no repeat
 * is copied as it is.
 */
#include "plugins/Ostrevane/status/CollapseRepeats.h"

#include <cstddef>

namespace ZOQ::lsp {

namespace {

bool sameBlock(const std::vector<std::string>& lines, std::size_t first, std::size_t second, std::size_t length)
{
    for (std::size_t k = 0; k < length; ++k) {
        if (lines[first + k] != lines[second + k])
            return false;
    }
    return true;
}

} // namespace

std::vector<std::string> collapseRepeats(const std::vector<std::string>& lines)
{
    constexpr std::size_t kLongestBlock = 4;
    std::vector<std::string> out;
    out.reserve(lines.size());
    const std::size_t n = lines.size();
    std::size_t i = 0;
    while (i < n) {
        std::size_t length = 0;
        // The shortest length is tried first, so four equal lines become one line repeated 4x, not
        // a block of two repeated twice.
        for (std::size_t a = 1; a <= kLongestBlock; ++a) {
            if (i + 2 * a <= n && sameBlock(lines, i, i + a, a)) {
                length = a;
                break;
            }
        }
        if (length == 0) {
            out.push_back(lines[i]);
            ++i;
            continue;
        }
        // Example: for lines A B A B A B C at i = 0, length 1 fails (A differs from B) and length
        // 2 matches. The count grows to 3 and stops because 0 + 4*2 exceeds 7. The output is A, B
        // and the block note, and i moves to 6.
        std::size_t count = 2;
        while (i + (count + 1) * length <= n && sameBlock(lines, i, i + count * length, length))
            ++count;
        for (std::size_t k = 0; k < length; ++k)
            out.push_back(lines[i + k]);
        if (length == 1)
            out.back() += "  (repeated " + std::to_string(count) + "x)";
        else
            out.push_back("  (block repeated " + std::to_string(count) + "x)");
        i += length * count;
    }
    return out;
}

} // namespace ZOQ::lsp
