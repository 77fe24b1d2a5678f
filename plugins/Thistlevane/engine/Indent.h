#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zoq::indent {

struct IndentConfig {
    bool useSpaces = false; // false: one tab per level
    std::int32_t width = 4; // spaces of one level; below 1 counts as 1
};

struct DetectedIndent {
    bool found = false;
    bool useSpaces = true;
    std::int32_t width = 4;
    friend bool operator==(DetectedIndent const&, DetectedIndent const&) = default;
};

// Replaces [start, end) by replacement; start == end inserts.
struct Edit {
    std::int64_t start = 0;
    std::int64_t end = 0;
    std::string replacement;
    friend bool operator==(Edit const&, Edit const&) = default;
};

std::string indentString(IndentConfig config);

// The first line with text right after its indentation decides; lines of
// indentation alone count only when there is no such line.
DetectedIndent detectIndent(std::string_view text);

// 0, then the offset after every LF.
std::vector<std::int64_t> computeLineStarts(std::string_view text);

// The lines [start, end) touches; a caret touches its own line, a selection
// ending at a line start does not touch that line.
std::vector<std::uint64_t> affectedLines(std::vector<std::int64_t> const& starts, std::int64_t start, std::int64_t end);

std::vector<Edit> increaseIndentEdits(std::string_view text, std::vector<std::int64_t> const& starts,
                                      std::vector<std::uint64_t> const& lines, IndentConfig config);
std::vector<Edit> decreaseIndentEdits(std::string_view text, std::vector<std::int64_t> const& starts,
                                      std::vector<std::uint64_t> const& lines, IndentConfig config);

// Where a position lands after the edits (ascending, as computed above).
std::int64_t mapPosition(std::int64_t position, std::vector<Edit> const& edits);

} // namespace zoq::indent
