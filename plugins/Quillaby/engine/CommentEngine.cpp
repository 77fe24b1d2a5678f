/*
 * Computes the edits that add or remove line and block comments, as lists of Edit values, leaving
 * the text itself unchanged. The line operations clamp the requested line numbers and build one
 * Lines table of line starts. They then hand it to commentRange or uncommentRange, and
 * toggleLineComment picks between those two by checking each non-blank line. The block operations
 * work on byte offsets alone, and linesTouchedBy turns a byte selection into the line numbers the
 * line operations take.
 */
#include "plugins/Quillaby/engine/CommentEngine.h"

#include <algorithm>
#include <optional>

#include "shared/LineBreaks.h"

namespace zoq::comment {

namespace {

bool isIndentation(char c)
{
    return c == ' ' || c == '\t';
}

// The text with its line-start table, built in one pass.
class Lines {
public:
    explicit Lines(std::string_view text)
        : text_(text)
        , starts_(ZOQ::lineStartOffsets(text))
    {
    }

    std::string_view text() const { return text_; }
    std::uint64_t count() const { return starts_.size(); }
    std::int64_t start(std::uint64_t line) const { return starts_[line]; }

    // Where the line's content ends: before its line break, or at the end of the text.
    std::int64_t contentEnd(std::uint64_t line) const
    {
        if (line + 1 >= starts_.size())
            return static_cast<std::int64_t>(text_.size());
        const auto next = static_cast<std::size_t>(starts_[line + 1]);
        return static_cast<std::int64_t>(next - ZOQ::lineBreakLengthBefore(text_, next));
    }

    // The first byte of the content that is not indentation (the content end for a blank line).
    std::int64_t firstNonBlank(std::uint64_t line) const
    {
        std::int64_t at = start(line);
        const std::int64_t end = contentEnd(line);
        while (at < end && isIndentation(text_[static_cast<std::size_t>(at)]))
            ++at;
        return at;
    }

    bool isBlank(std::uint64_t line) const { return firstNonBlank(line) == contentEnd(line); }

    // Whether the token stands at `at` and ends within the line's content.
    bool holdsToken(std::uint64_t line, std::int64_t at, std::string_view token) const
    {
        // The bound check keeps a token from matching across the line break into the next line.
        if (at + static_cast<std::int64_t>(token.size()) > contentEnd(line))
            return false;
        return text_.substr(static_cast<std::size_t>(at), token.size()) == token;
    }

private:
    std::string_view text_;
    std::vector<std::int64_t> starts_;
};

struct LineRange {
    std::uint64_t first = 0;
    std::uint64_t last = 0;
};

// Keeps the range within the text: a first line past the end or a last line below the first gives
// nothing, and a last line past the end is cut to the final line, so with 3 lines (1, 9) becomes
// (1, 2) and (5, 9) gives nullopt.
std::optional<LineRange> clamped(Lines const& lines, std::uint64_t first, std::uint64_t last)
{
    if (first >= lines.count())
        return std::nullopt;
    last = std::min(last, lines.count() - 1);
    if (last < first)
        return std::nullopt;
    return LineRange{first, last};
}

std::vector<Edit> commentRange(Lines const& lines, LineRange range, std::string const& token)
{
    // The column is the smallest indentation of the non-blank lines, counted in bytes, so a tab
    // counts as one; blank lines neither lower it nor get a marker, and if all are blank there are
    // no edits.
    std::optional<std::int64_t> column;
    for (std::uint64_t line = range.first; line <= range.last; ++line) {
        if (!lines.isBlank(line)) {
            const std::int64_t width = lines.firstNonBlank(line) - lines.start(line);
            column = column ? std::min(*column, width) : width;
        }
    }
    if (!column)
        return {};
    std::vector<Edit> edits;
    edits.reserve(range.last - range.first + 1);
    const std::string marker = token + ' ';
    for (std::uint64_t line = range.first; line <= range.last; ++line) {
        if (lines.isBlank(line))
            continue;
        // Every marker goes at the same column so the block keeps its shape: for '  a' and '    b'
        // the column is 2, giving '  // a' and '  //   b'.
        const std::int64_t at = lines.start(line) + *column;
        edits.push_back({at, at, marker});
    }
    return edits;
}

std::vector<Edit> uncommentRange(Lines const& lines, LineRange range, std::string const& token)
{
    std::vector<Edit> edits;
    const std::string_view text = lines.text();
    for (std::uint64_t line = range.first; line <= range.last; ++line) {
        // A blank line fails holdsToken because its first non-blank byte is its content end, so it
        // is skipped like a line without the token.
        const std::int64_t p = lines.firstNonBlank(line);
        if (!lines.holdsToken(line, p, token))
            continue;
        std::int64_t q = p + static_cast<std::int64_t>(token.size());
        // One space after the token belongs to it, never a tab or a second space.
        if (q < lines.contentEnd(line) && text[static_cast<std::size_t>(q)] == ' ')
            ++q;
        // The removal spans the token and at most one space, so both '  // a' and '  //a' become '
        // a'.
        edits.push_back({p, q, std::string()});
    }
    return edits;
}

// Both block tokens must exist and the range must be non-empty and within the text; a syntax with
// an empty block token gives no block edits.
bool blockArgumentsValid(std::string_view text, std::int64_t start, std::int64_t end, Syntax const& syntax)
{
    return !syntax.blockStart.empty() && !syntax.blockEnd.empty() && start >= 0 && start < end
           && end <= static_cast<std::int64_t>(text.size());
}

} // namespace

std::pair<std::int64_t, std::int64_t> linesTouchedBy(std::string_view text, std::int64_t start, std::int64_t end)
{
    const std::vector<std::int64_t> starts = ZOQ::lineStartOffsets(text);
    const auto count = static_cast<std::int64_t>(starts.size());
    std::int64_t first = 0;
    if (start > 0)
        first = std::min<std::int64_t>(std::upper_bound(starts.begin(), starts.end(), start) - starts.begin() - 1,
                                       count - 1);
    // An empty range is a caret and touches only its own line, even at column 0.
    if (end == start)
        return {first, first};
    std::int64_t last = 0;
    if (end >= 2)
        last = std::min<std::int64_t>(std::lower_bound(starts.begin(), starts.end(), end) - starts.begin() - 1,
                                      count - 1);
    return {first, last};
}

std::vector<Edit> commentLines(std::string_view text, std::uint64_t first, std::uint64_t last, Syntax const& syntax)
{
    if (syntax.line.empty())
        return {};
    const Lines lines(text);
    const std::optional<LineRange> range = clamped(lines, first, last);
    return range ? commentRange(lines, *range, syntax.line) : std::vector<Edit>{};
}

std::vector<Edit> uncommentLines(std::string_view text, std::uint64_t first, std::uint64_t last, Syntax const& syntax)
{
    if (syntax.line.empty())
        return {};
    const Lines lines(text);
    const std::optional<LineRange> range = clamped(lines, first, last);
    return range ? uncommentRange(lines, *range, syntax.line) : std::vector<Edit>{};
}

std::vector<Edit> toggleLineComment(std::string_view text, std::uint64_t first, std::uint64_t last,
                                    Syntax const& syntax)
{
    if (syntax.line.empty())
        return {};
    const Lines lines(text);
    const std::optional<LineRange> range = clamped(lines, first, last);
    if (!range)
        return {};
    // One non-blank line without the token at its first non-blank byte makes the whole range
    // commented; only when every non-blank line has it is the range uncommented.
    bool anyNonBlank = false;
    for (std::uint64_t line = range->first; line <= range->last; ++line) {
        if (lines.isBlank(line))
            continue;
        anyNonBlank = true;
        if (!lines.holdsToken(line, lines.firstNonBlank(line), syntax.line))
            return commentRange(lines, *range, syntax.line);
    }
    return anyNonBlank ? uncommentRange(lines, *range, syntax.line) : std::vector<Edit>{};
}

std::vector<Edit> blockComment(std::string_view text, std::int64_t start, std::int64_t end, Syntax const& syntax)
{
    if (!blockArgumentsValid(text, start, end, syntax))
        return {};
    // The opening token and a space go at start, a space and the closing token at end; start < end
    // keeps the two edits ascending.
    return {{start, start, syntax.blockStart + ' '}, {end, end, ' ' + syntax.blockEnd}};
}

std::vector<Edit> blockUncomment(std::string_view text, std::int64_t start, std::int64_t end, Syntax const& syntax)
{
    if (!blockArgumentsValid(text, start, end, syntax))
        return {};
    const auto openLength = static_cast<std::int64_t>(syntax.blockStart.size());
    const auto closeLength = static_cast<std::int64_t>(syntax.blockEnd.size());
    const std::size_t openAt = text.find(syntax.blockStart, static_cast<std::size_t>(start));
    if (openAt == std::string_view::npos || static_cast<std::int64_t>(openAt) + openLength > end)
        return {};
    if (end - closeLength < start)
        return {};
    // rfind from end - closeLength finds the last closing token that ends by end; the check above
    // keeps that position from falling below start.
    const std::size_t closeAt = text.rfind(syntax.blockEnd, static_cast<std::size_t>(end - closeLength));
    if (closeAt == std::string_view::npos || static_cast<std::int64_t>(closeAt) < start)
        return {};
    const auto open = static_cast<std::int64_t>(openAt);
    const auto close = static_cast<std::int64_t>(closeAt);
    // Only the last closing token is tried: tokens that would overlap give nothing.
    if (close < open + openLength)
        return {};
    std::int64_t openEnd = open + openLength;
    if (openEnd < close && text[static_cast<std::size_t>(openEnd)] == ' ')
        ++openEnd;
    std::int64_t closeStart = close;
    if (openEnd < close && text[static_cast<std::size_t>(close - 1)] == ' ')
        closeStart = close - 1;
    return {{open, openEnd, std::string()}, {closeStart, close + closeLength, std::string()}};
}

Syntax defaultSyntax()
{
    return {"//", "/*", "*/"};
}

} // namespace zoq::comment
