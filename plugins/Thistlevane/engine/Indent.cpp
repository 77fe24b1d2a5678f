/*
 * Pure text helpers behind indent and outdent, holding no state. indentString builds one
 * indentation unit from the settings, and detectIndent guesses tabs or a space width from a
 * document's leading whitespace. computeLineStarts feeds affectedLines, which turns a selection
 * into ascending line indexes. The two edit builders turn those indexes into Edit lists, in the
 * order of the given lines, that insert or remove one unit at each line start. mapPosition then
 * carries a caret or selection end through such a list, so the starts must come from the same text
 * the edits apply to.
 */
#include "plugins/Thistlevane/engine/Indent.h"

#include <algorithm>

namespace zoq::indent {

std::string indentString(IndentConfig config)
{
    // With tabs the width is ignored: one tab is one level whatever config.width says.
    if (!config.useSpaces)
        return "\t";
    // A width of 0 or less still yields one space; for example, width -3 gives " ".
    return std::string(static_cast<std::size_t>(std::max(config.width, 1)), ' ');
}

DetectedIndent detectIndent(std::string_view text)
{
    bool found = false;
    bool spaces = false;
    std::int32_t width = 4;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view line = text.substr(start, end - start);
        // start moves past the LF; for a last line without an LF it becomes size() + 1, which ends
        // the loop.
        start = end + 1;
        // Empty and unindented lines say nothing about the style.
        if (line.empty() || (line[0] != '\t' && line[0] != ' '))
            continue;
        if (line[0] == '\t') {
            const std::size_t after = line.find_first_not_of('\t');
            // A tab run followed by text decides at once: tabs, width 0. A run followed by spaces,
            // a CR or nothing counts only as a whitespace-only line.
            if (after != std::string_view::npos && line[after] != ' ' && line[after] != '\r')
                return {true, false, 0};
            found = true;
            continue;
        }
        // after is the number of leading spaces, or the whole length for a line of spaces alone.
        const std::size_t after = std::min(line.find_first_not_of(' '), line.size());
        // after is at least 1 here, and the width is capped at 16, so 20 leading spaces report 16.
        const auto w = static_cast<std::int32_t>(std::clamp<std::size_t>(after, 1, 16));
        // Spaces followed by text decide: "  x" returns spaces with width 2. Spaces followed by a
        // tab or CR fall through like whitespace-only lines.
        if (after < line.size() && line[after] != '\t' && line[after] != '\r')
            return {true, true, w};
        // Only the first whitespace-only line is kept, and a tab-only line seen earlier keeps the
        // style at tabs.
        if (!found) {
            spaces = true;
            width = w;
            found = true;
        }
    }
    if (found)
        return {true, spaces, spaces ? width : 0};
    // Nothing is indented at all: the result is not found, with the defaults spaces and 4.
    return {false, true, 4};
}

std::vector<std::int64_t> computeLineStarts(std::string_view text)
{
    std::vector<std::int64_t> starts{0};
    for (std::size_t i = text.find('\n'); i != std::string_view::npos; i = text.find('\n', i + 1))
        starts.push_back(static_cast<std::int64_t>(i + 1));
    return starts;
}

std::vector<std::uint64_t> affectedLines(std::vector<std::int64_t> const& starts, std::int64_t start, std::int64_t end)
{
    std::vector<std::uint64_t> lines;
    if (end < start || start < 0 || starts.empty())
        return lines;
    // The last start not greater than s, and the last start less than e.
    const auto notGreater = std::upper_bound(starts.begin(), starts.end(), start);
    // upper_bound finds the first start beyond start, and one step back is the line containing it.
    // With starts {0, 2, 4} and start 3, it points at 4, so the line is 1.
    const std::size_t first = notGreater == starts.begin() ? 0 : std::size_t(notGreater - starts.begin()) - 1;
    std::size_t last = first;
    if (end > start) {
        const auto less = std::lower_bound(starts.begin(), starts.end(), end);
        last = less == starts.begin() ? 0 : std::size_t(less - starts.begin()) - 1;
    }
    lines.reserve(last >= first ? last - first + 1 : 0);
    for (std::size_t line = first; line <= last; ++line)
        lines.push_back(line);
    return lines;
}

std::vector<Edit> increaseIndentEdits(std::string_view text, std::vector<std::int64_t> const& starts,
                                      std::vector<std::uint64_t> const& lines, IndentConfig config)
{
    const std::string unit = indentString(config);
    std::vector<Edit> edits;
    edits.reserve(lines.size());
    for (const std::uint64_t line : lines) {
        // A start equal to text.size() is kept, so the empty last line after a final LF is still
        // indented.
        if (line >= starts.size() || starts[line] > static_cast<std::int64_t>(text.size()))
            continue;
        edits.push_back({starts[line], starts[line], unit});
    }
    return edits;
}

std::vector<Edit> decreaseIndentEdits(std::string_view text, std::vector<std::int64_t> const& starts,
                                      std::vector<std::uint64_t> const& lines, IndentConfig config)
{
    // Outdent removes at most one level of spaces, and at least one space even when the width is
    // below 1.
    const std::int64_t limit = std::max(config.width, 1);
    const auto size = static_cast<std::int64_t>(text.size());
    std::vector<Edit> edits;
    edits.reserve(lines.size());
    for (const std::uint64_t line : lines) {
        // Here a start at text.size() is skipped, because an empty last line has nothing to
        // remove.
        if (line >= starts.size() || starts[line] >= size)
            continue;
        const std::int64_t start = starts[line];
        // A leading tab is removed alone, as one level, whatever the width. Lines starting with
        // anything else get no edit.
        if (text[std::size_t(start)] == '\t') {
            edits.push_back({start, start + 1, {}});
        } else if (text[std::size_t(start)] == ' ') {
            std::int64_t count = 0;
            // Counts spaces up to the width: with width 4, "      x" loses 4 and keeps 2, while "
            // x" loses both.
            while (start + count < size && count < limit && text[std::size_t(start + count)] == ' ')
                ++count;
            edits.push_back({start, start + count, {}});
        }
    }
    return edits;
}

std::int64_t mapPosition(std::int64_t position, std::vector<Edit> const& edits)
{
    // shift sums the length changes of edits that start at or before position. Inserting "\t" at 0
    // and at 5 maps position 5 to 7, because insertions at the position push it right.
    std::int64_t shift = 0;
    for (const Edit& edit : edits) {
        if (edit.start > position)
            break;
        // A position strictly inside a removed span lands at the span's start.
        if (edit.end > position)
            return edit.start + shift;
        shift += static_cast<std::int64_t>(edit.replacement.size()) - (edit.end - edit.start);
    }
    return position + shift;
}

} // namespace zoq::indent
