#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace zoq::lines {

// Where two versions of a run of whole lines differ: the old bytes from start
// up to oldEnd became the new bytes from start up to newEnd. It is chosen so
// that the editor's line markers stay meaningful: the span starts at the end
// of a line's content (what follows is appended to that line) or else at a
// line start of both versions (lines inserted there push the line below
// down), and it ends where the common tail of both versions begins, so that
// an unchanged line ending stays.
struct ChangedSpan {
    std::int64_t start = 0;
    std::int64_t oldEnd = 0;
    std::int64_t newEnd = 0;

    friend bool operator==(ChangedSpan const&, ChangedSpan const&) = default;
};

// Reads the bytes of one version from `from` up to `to`, so that a caller
// need hold neither version in one piece.
using ReadBytes = std::function<std::string(std::int64_t from, std::int64_t to)>;
using ReadOldBytes = ReadBytes;

// Nothing when both versions are the same bytes.
std::optional<ChangedSpan> changedSpan(std::int64_t oldLength, ReadBytes const& readOld, std::int64_t newLength,
                                       ReadBytes const& readNew);
std::optional<ChangedSpan> changedSpan(std::int64_t oldLength, ReadOldBytes const& readOld, std::string_view after);
std::optional<ChangedSpan> changedSpan(std::string_view before, std::string_view after);

} // namespace zoq::lines
