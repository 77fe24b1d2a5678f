#include "plugins/Pellucor/engine/Lines.h"

#include <algorithm>
#include <iterator>
#include <functional>

#include "shared/LineBreaks.h"

namespace zoq::lines {

namespace {

bool isBlankByte(char c)
{
    return c == ' ' || c == '\t' || c == '\v' || c == '\f';
}

bool isSpaceOrTab(char c)
{
    return c == ' ' || c == '\t';
}

std::string eolOrPreferred(std::vector<Line> const& lines, std::string_view eol)
{
    return eol.empty() ? preferredEol(lines) : std::string(eol);
}

} // namespace

std::vector<Line> splitLines(std::string_view text)
{
    std::vector<Line> lines;
    if (text.empty()) {
        lines.emplace_back();
        return lines;
    }
    // Counted first: a vector grown by doubling would hold up to twice the
    // line records of a large text for a moment.
    std::size_t count = 1;
    ZOQ::forEachBrokenLine(text, [&count](std::size_t, std::size_t, std::size_t) { ++count; });
    lines.reserve(count);
    const std::size_t rest = ZOQ::forEachBrokenLine(text, [&](std::size_t start, std::size_t end, std::size_t next) {
        lines.push_back({std::string(text.substr(start, end - start)), std::string(text.substr(end, next - end))});
    });
    if (rest < text.size())
        lines.push_back({std::string(text.substr(rest)), std::string()});
    return lines;
}

std::string joinLines(std::vector<Line> const& lines)
{
    std::size_t size = 0;
    for (Line const& line : lines)
        size += line.text.size() + line.eol.size();
    std::string text;
    text.reserve(size);
    for (Line const& line : lines) {
        text += line.text;
        text += line.eol;
    }
    return text;
}

std::string preferredEol(std::vector<Line> const& lines)
{
    for (Line const& line : lines) {
        if (!line.eol.empty())
            return line.eol;
    }
    return "\n";
}

std::size_t lineIndexOf(std::string_view text, std::int64_t offset)
{
    if (offset <= 0 || text.empty())
        return 0;
    std::size_t index = 0;
    std::size_t count = 0;
    const std::size_t rest = ZOQ::forEachBrokenLine(text, [&](std::size_t, std::size_t, std::size_t next) {
        ++count;
        if (static_cast<std::int64_t>(next) <= offset)
            ++index;
    });
    if (rest < text.size())
        ++count;
    return std::min(index, count - 1);
}

void duplicateLines(std::vector<Line>& lines, std::size_t first, std::size_t last)
{
    duplicateLines(lines, first, last, {});
}

void duplicateLines(std::vector<Line>& lines, std::size_t first, std::size_t last, std::string_view eol)
{
    if (first > last || last >= lines.size())
        return;
    const std::string ending = eolOrPreferred(lines, eol);
    std::vector<Line> copies(lines.begin() + static_cast<std::ptrdiff_t>(first),
                             lines.begin() + static_cast<std::ptrdiff_t>(last) + 1);
    // The copy of a last line without an ending keeps having none.
    if (lines[last].eol.empty())
        lines[last].eol = ending;
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(last) + 1, std::make_move_iterator(copies.begin()),
                 std::make_move_iterator(copies.end()));
}

bool moveLinesUp(std::vector<Line>& lines, std::size_t first, std::size_t last)
{
    if (first == 0 || first > last || last >= lines.size())
        return false;
    std::string above = std::move(lines[first - 1].text);
    for (std::size_t i = first; i <= last; ++i)
        lines[i - 1].text = std::move(lines[i].text);
    lines[last].text = std::move(above);
    return true;
}

bool moveLinesDown(std::vector<Line>& lines, std::size_t first, std::size_t last)
{
    if (last < first || last + 1 >= lines.size())
        return false;
    std::string below = std::move(lines[last + 1].text);
    for (std::size_t i = last + 1; i > first; --i)
        lines[i].text = std::move(lines[i - 1].text);
    lines[first].text = std::move(below);
    return true;
}

void insertBlankAbove(std::vector<Line>& lines, std::size_t index)
{
    insertBlankAbove(lines, index, {});
}

void insertBlankAbove(std::vector<Line>& lines, std::size_t index, std::string_view eol)
{
    if (index >= lines.size())
        return;
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(index), Line{std::string(), eolOrPreferred(lines, eol)});
}

void insertBlankBelow(std::vector<Line>& lines, std::size_t index)
{
    insertBlankBelow(lines, index, {});
}

void insertBlankBelow(std::vector<Line>& lines, std::size_t index, std::string_view eol)
{
    if (index >= lines.size())
        return;
    std::string ending = eolOrPreferred(lines, eol);
    // The last line gets an ending, which shows the empty line below it.
    if (lines[index].eol.empty())
        lines[index].eol = std::move(ending);
    else
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(index) + 1, Line{std::string(), std::move(ending)});
}

void removeDuplicateLines(std::vector<Line>& lines)
{
    // An open-addressing table of line numbers: a tenth of the memory of a
    // node-based set of a million lines.
    const std::size_t count = lines.size();
    std::size_t capacity = 16;
    while (capacity < count * 2)
        capacity <<= 1;
    const std::size_t mask = capacity - 1;
    std::vector<std::size_t> slots(capacity, 0); // line number + 1; 0 is free
    std::vector<bool> keep(count);
    const std::hash<std::string_view> hash;
    for (std::size_t i = 0; i < count; ++i) {
        const std::string_view text = lines[i].text;
        std::size_t slot = hash(text) & mask;
        keep[i] = true;
        while (slots[slot] != 0) {
            if (lines[slots[slot] - 1].text == text) {
                keep[i] = false;
                break;
            }
            slot = (slot + 1) & mask;
        }
        if (keep[i])
            slots[slot] = i + 1;
    }
    std::vector<std::size_t>().swap(slots);
    std::size_t kept = 0;
    for (std::size_t i = 0; i < count; ++i) {
        if (!keep[i])
            continue;
        if (kept != i)
            lines[kept] = std::move(lines[i]);
        ++kept;
    }
    lines.resize(kept);
}

void removeConsecutiveDuplicateLines(std::vector<Line>& lines)
{
    if (lines.size() < 2)
        return;
    std::size_t kept = 1;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        if (lines[i].text == lines[kept - 1].text)
            continue;
        if (kept != i)
            lines[kept] = std::move(lines[i]);
        ++kept;
    }
    lines.resize(kept);
}

void splitLongLines(std::vector<Line>& lines, int width)
{
    splitLongLines(lines, width, {});
}

void splitLongLines(std::vector<Line>& lines, int width, std::string_view eol)
{
    if (width <= 0)
        return;
    const auto limit = static_cast<std::size_t>(width);
    const std::string ending = eolOrPreferred(lines, eol);
    std::vector<Line> result;
    result.reserve(lines.size());
    for (Line& line : lines) {
        if (line.text.size() <= limit) {
            result.push_back(std::move(line));
            continue;
        }
        std::string_view rest = line.text;
        while (rest.size() > limit) {
            std::size_t blank = limit;
            while (blank > 0 && !isSpaceOrTab(rest[blank - 1]))
                --blank;
            // blank - 1 is the last space or tab within the width; one at the
            // very start does not count.
            if (blank >= 2) {
                result.push_back({std::string(rest.substr(0, blank - 1)), ending});
                rest.remove_prefix(blank);
            } else {
                result.push_back({std::string(rest.substr(0, limit)), ending});
                rest.remove_prefix(limit);
            }
        }
        result.push_back({std::string(rest), std::move(line.eol)});
    }
    lines = std::move(result);
}

void joinLinesRange(std::vector<Line>& lines, std::size_t first, std::size_t last, std::string_view separator)
{
    if (last <= first || last >= lines.size())
        return;
    std::size_t size = 0;
    for (std::size_t i = first; i <= last; ++i)
        size += lines[i].text.size() + separator.size();
    std::string joined;
    joined.reserve(size);
    joined += lines[first].text;
    for (std::size_t i = first + 1; i <= last; ++i) {
        joined += separator;
        joined += lines[i].text;
    }
    lines[first].text = std::move(joined);
    lines[first].eol = std::move(lines[last].eol);
    lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(first) + 1,
                lines.begin() + static_cast<std::ptrdiff_t>(last) + 1);
}

void removeEmptyLines(std::vector<Line>& lines)
{
    std::erase_if(lines, [](Line const& line) { return line.text.empty(); });
}

void removeBlankLines(std::vector<Line>& lines)
{
    std::erase_if(lines, [](Line const& line) { return std::all_of(line.text.begin(), line.text.end(), isBlankByte); });
}

void reverseLineOrder(std::vector<Line>& lines)
{
    const std::size_t count = lines.size();
    for (std::size_t i = 0; i < count / 2; ++i)
        std::swap(lines[i].text, lines[count - 1 - i].text);
}

void randomizeLineOrder(std::vector<Line>& lines, std::mt19937& engine)
{
    const std::size_t count = lines.size();
    if (count < 2)
        return;
    // Fisher-Yates from the front; only the texts change places.
    for (std::size_t i = 0; i + 1 < count; ++i) {
        std::uniform_int_distribution<std::size_t> draw(0, count - 1 - i);
        const std::size_t step = draw(engine);
        if (step != 0)
            std::swap(lines[i].text, lines[i + step].text);
    }
}

} // namespace zoq::lines
