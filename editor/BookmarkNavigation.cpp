/*
 * Finds the next or previous bookmarked line by binary search over the ascending list. Negative
 * lines and lines at or past lineCount never count, and with wrap set a search that runs off one
 * end continues from the other.
 */
#include "editor/BookmarkNavigation.h"

#include <algorithm>

namespace ZOQ::bookmarks {
namespace {

// The last line below a bound, or -1 when there is none at or above 0.
std::int64_t lastBelow(const std::vector<std::int64_t>& lines, std::int64_t bound)
{
    // lower_bound gives the first line at or past the bound, so the one before it is the last line
    // below; since the list is sorted, a negative one there means none is valid.
    const auto it = std::lower_bound(lines.begin(), lines.end(), bound);
    if (it == lines.begin())
        return -1;
    const std::int64_t line = *std::prev(it);
    return line >= 0 ? line : -1;
}

} // namespace

std::int64_t nextBookmarkLine(std::int64_t fromLine, const std::vector<std::int64_t>& lines, std::int64_t lineCount,
                              bool wrap)
{
    if (lines.empty())
        return -1;
    const auto after = std::upper_bound(lines.begin(), lines.end(), std::max<std::int64_t>(fromLine, -1));
    if (after != lines.end() && *after < lineCount)
        return *after;
    if (!wrap)
        return -1;
    const auto first = std::lower_bound(lines.begin(), lines.end(), 0);
    if (first != lines.end() && *first < lineCount)
        return *first;
    return -1;
}

std::int64_t previousBookmarkLine(std::int64_t fromLine, const std::vector<std::int64_t>& lines, std::int64_t lineCount,
                                  bool wrap)
{
    if (fromLine > 0) {
        const std::int64_t found = lineCount > 0 ? lastBelow(lines, std::min(fromLine, lineCount)) : -1;
        if (found != -1 || !wrap)
            return found;
    } else if (!wrap) {
        return -1;
    }
    if (lineCount <= 0)
        return -1;
    return lastBelow(lines, lineCount);
}

} // namespace ZOQ::bookmarks
