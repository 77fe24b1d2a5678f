#pragma once

#include <cstdint>
#include <vector>

namespace ZOQ::bookmarks {

// Both take the bookmarked lines sorted ascending and return -1 for "none".
// Lines at or past lineCount are stale and never returned.
std::int64_t nextBookmarkLine(std::int64_t fromLine, const std::vector<std::int64_t>& lines, std::int64_t lineCount,
                              bool wrap);
std::int64_t previousBookmarkLine(std::int64_t fromLine, const std::vector<std::int64_t>& lines, std::int64_t lineCount,
                                  bool wrap);

} // namespace ZOQ::bookmarks
