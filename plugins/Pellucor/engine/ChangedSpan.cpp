/*
 * Finds the span where two versions of a text differ, reading both only through byte-range
 * callbacks, at most kChunk bytes per read. The common prefix is measured first. Unless it ends at
 * the end of a line's content, its end is moved back to a line start both versions share. The
 * common suffix is then measured only over bytes after that start, so the two never overlap. The
 * string overloads wrap views in readers and forward to the callback version.
 */
#include "plugins/Pellucor/engine/ChangedSpan.h"

#include <algorithm>

namespace zoq::lines {

namespace {

constexpr std::int64_t kChunk = 1 << 16;

// The reader keeps only the view, so it must not outlive the text it reads.
ReadBytes readerOf(std::string_view text)
{
    return [text](std::int64_t from, std::int64_t to) {
        return std::string(text.substr(static_cast<std::size_t>(from), static_cast<std::size_t>(to - from)));
    };
}

std::int64_t commonPrefix(std::int64_t limit, ReadBytes const& readOld, ReadBytes const& readNew)
{
    std::int64_t done = 0;
    while (done < limit) {
        const std::int64_t take = std::min(kChunk, limit - done);
        const std::string old = readOld(done, done + take);
        const std::string now = readNew(done, done + take);
        // Comparing both full ranges stays in bounds even if a reader returns fewer bytes than
        // asked; the shortfall counts as a mismatch and ends the scan.
        const auto stop = std::mismatch(old.begin(), old.end(), now.begin(), now.end());
        const auto same = static_cast<std::int64_t>(stop.first - old.begin());
        done += same;
        if (same != take)
            break;
    }
    return done;
}

std::int64_t commonSuffix(std::int64_t oldLength, std::int64_t newLength, std::int64_t limit, ReadBytes const& readOld,
                          ReadBytes const& readNew)
{
    std::int64_t done = 0;
    while (done < limit) {
        const std::int64_t take = std::min(kChunk, limit - done);
        // Windows run backwards from each end: with done = 0 and take = 3, old bytes [oldLength-3,
        // oldLength) are compared from their last byte on.
        const std::string old = readOld(oldLength - done - take, oldLength - done);
        const std::string now = readNew(newLength - done - take, newLength - done);
        const auto stop = std::mismatch(old.rbegin(), old.rend(), now.rbegin(), now.rend());
        const auto same = static_cast<std::int64_t>(stop.first - old.rbegin());
        done += same;
        if (same != take)
            break;
    }
    return done;
}

// The last CR or LF before `before`, or -1.
std::int64_t lastBreakBefore(std::int64_t before, ReadBytes const& read)
{
    while (before > 0) {
        const std::int64_t from = std::max<std::int64_t>(0, before - kChunk);
        const std::string bytes = read(from, before);
        const std::size_t found = std::string_view(bytes).find_last_of("\r\n");
        if (found != std::string_view::npos)
            return from + static_cast<std::int64_t>(found);
        before = from;
    }
    return -1;
}

} // namespace

std::optional<ChangedSpan> changedSpan(std::int64_t oldLength, ReadBytes const& readOld, std::int64_t newLength,
                                       ReadBytes const& readNew)
{
    const std::int64_t prefix = commonPrefix(std::min(oldLength, newLength), readOld, readNew);
    if (prefix == oldLength && prefix == newLength)
        return std::nullopt;
    const auto byteAt = [](ReadBytes const& read, std::int64_t length, std::int64_t at) {
        // Positions outside [0, length) read as '\0', which matches neither CR nor LF.
        const std::string byte = at >= 0 && at < length ? read(at, at + 1) : std::string();
        return byte.empty() ? '\0' : byte.front();
    };
    // A change that begins at the end of a line's content appends to that
    // line, which keeps its markers. Any other goes back to the last line
    // start the two share, so that whole lines inserted there push the line
    // below down with its markers; a CR is a line start only where neither
    // version goes on with an LF. Before the prefix both versions are the same.
    const char atPrefix = byteAt(readOld, oldLength, prefix);
    // An LF right after a CR is inside a CRLF break, so the change is not at a line end there.
    const bool atLineEnd = prefix == oldLength || atPrefix == '\r'
                           || (atPrefix == '\n' && (prefix == 0 || byteAt(readOld, oldLength, prefix - 1) != '\r'));
    std::int64_t start = prefix;
    while (!atLineEnd && start > 0) {
        const std::int64_t found = lastBreakBefore(start, readOld);
        if (found < 0) {
            start = 0;
            break;
        }
        start = found + 1;
        // After an LF, the byte that follows starts a line in both versions.
        if (byteAt(readOld, oldLength, found) == '\n')
            break;
        // A CR followed by an LF in either version is half of a CRLF. The search goes on from
        // before that CR instead.
        if (byteAt(readNew, newLength, start) != '\n' && byteAt(readOld, oldLength, start) != '\n')
            break;
        start = found;
    }
    // Limiting the suffix to min(length) - start keeps oldEnd and newEnd at or after start. For
    // "ab\ncd" becoming "ab\nxd", start is 3, the limit is 2, the suffix is 1, and the span is {3,
    // 4, 4}.
    const std::int64_t suffix = commonSuffix(oldLength, newLength, std::min(oldLength, newLength) - start, readOld,
                                             readNew);
    return ChangedSpan{start, oldLength - suffix, newLength - suffix};
}

std::optional<ChangedSpan> changedSpan(std::int64_t oldLength, ReadOldBytes const& readOld, std::string_view after)
{
    return changedSpan(oldLength, readOld, static_cast<std::int64_t>(after.size()), readerOf(after));
}

std::optional<ChangedSpan> changedSpan(std::string_view before, std::string_view after)
{
    return changedSpan(static_cast<std::int64_t>(before.size()), readerOf(before),
                       static_cast<std::int64_t>(after.size()), readerOf(after));
}

} // namespace zoq::lines
