#pragma once

#include <atomic>
#include <cstdint>
#include <string_view>
#include <vector>

// Line and byte differences between two texts. No Qt, no state: every call
// stands alone and may run on any thread.
namespace ZOQ::diff {

struct DiffOptions {
    // Lines are compared without spaces, TABs, vertical tabs, form feeds and
    // carriage returns. charDiff ignores it.
    bool ignoreWhitespace = false;
    // A-Z compare equal to a-z; no other byte is folded.
    bool ignoreCase = false;
    // Bound on the edit cost the search may spend; 0 or below: none.
    std::int64_t maxEditCost = 0;
    // When set and true, diffLines stops searching and answers one block, as
    // if the bound were reached: a caller that no longer wants the result
    // sets it from another thread. charDiff ignores it.
    std::atomic<bool> const* cancel = nullptr;
};

enum class HunkKind : std::int32_t {
    Insert = 0, // oldCount is 0
    Delete = 1, // newCount is 0
    Change = 2,
};

// One block of difference. Indices are lines (bytes for charDiff); for an
// insertion oldStart is the old index before which the new lines go, for a
// deletion newStart is the new index at which the old lines were.
struct Hunk {
    std::int64_t oldStart = 0;
    std::int64_t oldCount = 0;
    std::int64_t newStart = 0;
    std::int64_t newCount = 0;
    HunkKind kind = HunkKind::Change;
    // 0, or a number from 1 shared by one Delete and one Insert hunk that
    // carry the same text.
    std::int64_t moveId = 0;

    friend bool operator==(Hunk const&, Hunk const&) = default;
};

using Lines = std::vector<std::string_view>;

// Lines without their breaks (LF, CR, or CR LF). A break at the very end adds
// no empty last line.
Lines splitLines(std::string_view text);

// Hunks are sorted by oldStart and newStart alike and never overlap; the lines
// outside them pair up one to one and are equal under the options.
std::vector<Hunk> diffLines(Lines const& oldLines, Lines const& newLines, DiffOptions const& options = {});
std::vector<Hunk> diff(std::string_view oldText, std::string_view newText, DiffOptions const& options = {});

// Byte differences of two strings (usually two lines); no boundary falls
// inside a UTF-8 character.
std::vector<Hunk> charDiff(std::string_view oldText, std::string_view newText, DiffOptions const& options = {});

// The post-passes of diffLines: insertions and deletions slid to the
// position with the most blank neighbours, and moved blocks paired.
std::vector<Hunk> slideHunkBoundaries(std::vector<Hunk> hunks, Lines const& oldLines, Lines const& newLines);
std::vector<Hunk> detectMoves(std::vector<Hunk> hunks, Lines const& oldLines, Lines const& newLines);

} // namespace ZOQ::diff
