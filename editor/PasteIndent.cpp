/*
 * Re-indents a multi-line paste so that it sits at the caret's indentation. splitLines breaks the
 * text at every kind of line break, and reindentForPaste then finds the leading whitespace that
 * the counted non-blank lines share. It removes that shared part from every line, puts the caret's
 * indentation before every line after the first, and joins the lines with the given line break.
 * The first line gets no added indentation, because it is inserted at the caret. Blank lines come
 * out empty.
 */
#include "editor/PasteIndent.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace ZOQ::pasteindent {

namespace {

// Splits at LF, CR and CR LF (one break); the text after the last break is a
// line too.
std::vector<std::string_view> splitLines(std::string_view text)
{
    // Each view points into text, so the result is valid only while the caller's buffer lives;
    // "a\r\nb\n" gives "a", "b" and a final empty line.
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\n' && text[i] != '\r')
            continue;
        lines.push_back(text.substr(start, i - start));
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    lines.push_back(text.substr(start));
    return lines;
}

} // namespace

std::string_view leadingWhitespace(std::string_view line)
{
    const auto end = line.find_first_not_of(" \t");
    return end == std::string_view::npos ? line : line.substr(0, end);
}

bool isBlank(std::string_view text)
{
    return text.find_first_not_of(" \t") == std::string_view::npos;
}

bool isMultiLine(std::string_view text)
{
    return text.find_first_of("\r\n") != std::string_view::npos;
}

std::string reindentForPaste(std::string_view text, std::string_view indent, std::string_view eol, FirstLine firstLine)
{
    const auto lines = splitLines(text);
    // A single line is returned byte for byte, with its line break left unconverted to eol.
    if (lines.size() < 2)
        return std::string(text);

    std::optional<std::string_view> reference;
    std::size_t common = 0;
    // common only shrinks: it is the length of the prefix that reference (the first counted lead)
    // shares with every later lead; for example, leads "    " then "  \t" give limit 3 and same 2,
    // so common becomes 2.
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (isBlank(lines[i]))
            continue;
        const auto lead = leadingWhitespace(lines[i]);
        // A partial first line with no leading whitespace is the tail of a line the caret is
        // already on, so its empty lead must not pull common down to zero.
        if (i == 0 && firstLine == FirstLine::Partial && lead.empty())
            continue;
        if (!reference) {
            reference = lead;
            common = lead.size();
            continue;
        }
        const std::size_t limit = std::min({common, lead.size(), reference->size()});
        std::size_t same = 0;
        while (same < limit && lead[same] == (*reference)[same])
            ++same;
        common = same;
    }

    std::string out;
    out.reserve(text.size() + lines.size() * indent.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0)
            out += eol;
        const auto line = lines[i];
        if (isBlank(line))
            continue;
        // common never exceeds the lead of a counted line, so the min only matters for the first
        // line skipped as Partial, whose lead is empty and drops nothing.
        const auto drop = std::min(leadingWhitespace(line).size(), common);
        if (i > 0)
            out += indent;
        out += line.substr(drop);
    }
    return out;
}

} // namespace ZOQ::pasteindent
