#include "plugins/Pellucor/engine/ChangedSpan.h"

#include <algorithm>

namespace zoq::lines {

namespace {

constexpr std::int64_t kChunk = 1 << 16;

std::int64_t commonPrefix(std::int64_t limit, ReadOldBytes const& readOld, std::string_view after)
{
    std::int64_t done = 0;
    while (done < limit) {
        const std::int64_t take = std::min(kChunk, limit - done);
        const std::string old = readOld(done, done + take);
        const std::string_view now = after.substr(static_cast<std::size_t>(done), static_cast<std::size_t>(take));
        const auto stop = std::mismatch(old.begin(), old.end(), now.begin(), now.end());
        const auto same = static_cast<std::int64_t>(stop.first - old.begin());
        done += same;
        if (same != take)
            break;
    }
    return done;
}

std::int64_t commonSuffix(std::int64_t oldLength, std::int64_t limit, ReadOldBytes const& readOld,
                          std::string_view after)
{
    const auto newLength = static_cast<std::int64_t>(after.size());
    std::int64_t done = 0;
    while (done < limit) {
        const std::int64_t take = std::min(kChunk, limit - done);
        const std::string old = readOld(oldLength - done - take, oldLength - done);
        const std::string_view now = after.substr(static_cast<std::size_t>(newLength - done - take),
                                                  static_cast<std::size_t>(take));
        const auto stop = std::mismatch(old.rbegin(), old.rend(), now.rbegin(), now.rend());
        const auto same = static_cast<std::int64_t>(stop.first - old.rbegin());
        done += same;
        if (same != take)
            break;
    }
    return done;
}

} // namespace

std::optional<ChangedSpan> changedSpan(std::int64_t oldLength, ReadOldBytes const& readOld, std::string_view after)
{
    const auto newLength = static_cast<std::int64_t>(after.size());
    const std::int64_t prefix = commonPrefix(std::min(oldLength, newLength), readOld, after);
    if (prefix == oldLength && prefix == newLength)
        return std::nullopt;
    const auto oldByteAt = [&](std::int64_t at) {
        const std::string byte = at < oldLength ? readOld(at, at + 1) : std::string();
        return byte.empty() ? '\0' : byte.front();
    };
    // A change that begins at the end of a line's content appends to that
    // line, which keeps its markers. Any other goes back to the last line
    // start the two share, so that whole lines inserted there push the line
    // below down with its markers; a CR is a line start only where neither
    // version goes on with an LF.
    const char atPrefix = oldByteAt(prefix);
    const bool atLineEnd = prefix == oldLength || atPrefix == '\r'
                           || (atPrefix == '\n'
                               && (prefix == 0 || after[static_cast<std::size_t>(prefix - 1)] != '\r'));
    std::int64_t start = prefix;
    while (!atLineEnd && start > 0) {
        const std::size_t found = after.find_last_of("\r\n", static_cast<std::size_t>(start - 1));
        if (found == std::string_view::npos) {
            start = 0;
            break;
        }
        start = static_cast<std::int64_t>(found) + 1;
        if (after[found] == '\n')
            break;
        const bool lfInNew = start < newLength && after[static_cast<std::size_t>(start)] == '\n';
        if (!lfInNew && oldByteAt(start) != '\n')
            break;
        start = static_cast<std::int64_t>(found);
    }
    const std::int64_t suffix = commonSuffix(oldLength, std::min(oldLength, newLength) - start, readOld, after);
    return ChangedSpan{start, oldLength - suffix, newLength - suffix};
}

std::optional<ChangedSpan> changedSpan(std::string_view before, std::string_view after)
{
    return changedSpan(
        static_cast<std::int64_t>(before.size()),
        [before](std::int64_t from, std::int64_t to) {
            return std::string(before.substr(static_cast<std::size_t>(from), static_cast<std::size_t>(to - from)));
        },
        after);
}

} // namespace zoq::lines
