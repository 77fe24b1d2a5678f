#pragma once

#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace zoq::lines {

// One line of a text with its own ending, so that splitting and joining are
// exact inverses: mixed endings and a last line without one survive every
// operation.
struct Line {
    std::string text; // without its ending
    std::string eol;  // "\n", "\r\n", "\r", or empty for a last line without one

    friend bool operator==(Line const&, Line const&) = default;
};

// Never empty: an empty text gives one empty line. A text that ends with a
// line ending gives no empty line after it.
std::vector<Line> splitLines(std::string_view text);
std::string joinLines(std::vector<Line> const& lines);
// The ending of the first line that has one, else "\n".
std::string preferredEol(std::vector<Line> const& lines);
// The line that holds the byte offset; past the end, the last line.
std::size_t lineIndexOf(std::string_view text, std::int64_t offset);

// Indices are zero-based, ranges include both ends; out-of-range arguments
// leave the list as it was. The operations that make a new line break use the
// given ending, or without one the list's preferred ending.
void duplicateLines(std::vector<Line>& lines, std::size_t first, std::size_t last);
void duplicateLines(std::vector<Line>& lines, std::size_t first, std::size_t last, std::string_view eol);
// Only the texts move; every ending stays at its position.
bool moveLinesUp(std::vector<Line>& lines, std::size_t first, std::size_t last);
bool moveLinesDown(std::vector<Line>& lines, std::size_t first, std::size_t last);
void insertBlankAbove(std::vector<Line>& lines, std::size_t index);
void insertBlankAbove(std::vector<Line>& lines, std::size_t index, std::string_view eol);
void insertBlankBelow(std::vector<Line>& lines, std::size_t index);
void insertBlankBelow(std::vector<Line>& lines, std::size_t index, std::string_view eol);
// The first line of every distinct text stays; endings play no part.
void removeDuplicateLines(std::vector<Line>& lines);
void removeConsecutiveDuplicateLines(std::vector<Line>& lines);
// Breaks lines longer than width bytes at the last space or tab within the
// width, else hard at the width.
void splitLongLines(std::vector<Line>& lines, int width);
void splitLongLines(std::vector<Line>& lines, int width, std::string_view eol);
void joinLinesRange(std::vector<Line>& lines, std::size_t first, std::size_t last, std::string_view separator);
void removeEmptyLines(std::vector<Line>& lines);
// Blank: only space, tab, vertical tab and form feed.
void removeBlankLines(std::vector<Line>& lines);
void reverseLineOrder(std::vector<Line>& lines);
void randomizeLineOrder(std::vector<Line>& lines, std::mt19937& engine);

// The lines of a text held elsewhere (a document's own buffer), cut as
// splitLines cuts them but without a copy: each line's text is a view, and its
// ending is what lies between that text and the next line's. Only the line
// starts are kept; the list of all texts is made when it is first asked for.
class LineViews {
public:
    explicit LineViews(std::string_view text);
    // Lines first up to last of a text whose line starts are known already:
    // starts[i] is where line i begins, starts[last + 1] where the ending of
    // line last ends. The starts are read where they are and must outlive
    // the views.
    LineViews(std::string_view text, std::vector<std::int64_t> const& starts, std::size_t first, std::size_t last);
    LineViews(LineViews const&) = delete;
    LineViews& operator=(LineViews const&) = delete;
    LineViews(LineViews&&) = default;
    LineViews& operator=(LineViews&&) = default;

    std::size_t size() const { return size_; }
    std::string_view text(std::size_t line) const
    {
        const std::size_t from = at(line);
        return whole_.substr(from, contentEnd(line) - from);
    }
    std::string_view eol(std::size_t line) const
    {
        const std::size_t from = contentEnd(line);
        return whole_.substr(from, at(line + 1) - from);
    }
    std::vector<std::string_view> const& texts() const;
    // Ask for the line's start, and for its first bytes, ahead of their use;
    // the second reads the first.
    void prefetchStart(std::size_t line) const { __builtin_prefetch(starts_ + line); }
    void prefetchText(std::size_t line) const
    {
        const char* const from = whole_.data() + at(line);
        __builtin_prefetch(from);
        __builtin_prefetch(from + 64);
    }

private:
    std::size_t at(std::size_t line) const { return static_cast<std::size_t>(starts_[line] - base_); }
    std::size_t contentEnd(std::size_t line) const;

    std::string_view whole_; // from the start of the first line
    std::vector<std::int64_t> ownStarts_;
    const std::int64_t* starts_ = nullptr; // size_ + 1 of them
    std::int64_t base_ = 0;                // where whole_ begins in the text the starts count in
    std::size_t size_ = 0;
    mutable std::vector<std::string_view> texts_;
};

// A text built from whole lines in pieces of about a mebibyte, so that it can
// be handed on and released a piece at a time instead of being held whole
// beside its copy.
class PiecedText {
public:
    void append(std::string_view text, std::string_view eol);
    std::int64_t size() const { return size_; }
    std::size_t lineCount() const { return lines_; }
    // The bytes from `from` up to `to`.
    std::string read(std::int64_t from, std::int64_t to) const;
    // Every piece but the last ends with a line ending.
    std::vector<std::string>& pieces() { return pieces_; }
    std::string joined() const;

private:
    std::vector<std::string> pieces_;
    std::vector<std::int64_t> starts_;
    std::int64_t size_ = 0;
    std::size_t lines_ = 0;
    bool endsInLoneCr_ = false;
};

// Orders of line texts: position i gets the text of line order[i], and keeps
// its own ending. The shuffle draws exactly as randomizeLineOrder does.
using LineOrder = std::vector<std::size_t>;
void applyOrder(std::vector<Line>& lines, LineOrder const& order);
LineOrder reversedOrder(std::size_t count);
LineOrder shuffledOrder(std::size_t count, std::mt19937& engine);
// Whether each line stays under removeDuplicateLines, removeConsecutiveDuplicateLines,
// removeEmptyLines and removeBlankLines.
std::vector<bool> firstOfEachText(std::vector<std::string_view> const& texts);
std::vector<bool> firstOfEachRun(std::vector<std::string_view> const& texts);
std::vector<bool> nonEmpty(std::vector<std::string_view> const& texts);
std::vector<bool> nonBlank(std::vector<std::string_view> const& texts);

// The lines of `lines` with their texts in `order`; every ending stays.
PiecedText reordered(LineViews const& lines, LineOrder const& order);
// The same with the order reversedOrder gives, without making it.
PiecedText reversed(LineViews const& lines);
// The lines that `keep` marks, each with its own ending.
PiecedText kept(LineViews const& lines, std::vector<bool> const& keep);
PiecedText pieced(std::vector<Line> const& lines);

} // namespace zoq::lines
