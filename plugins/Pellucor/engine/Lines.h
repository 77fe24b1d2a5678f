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

} // namespace zoq::lines
