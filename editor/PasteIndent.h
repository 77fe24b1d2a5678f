#pragma once

#include <string>
#include <string_view>

// Re-indenting a multi-line paste so that the block keeps its inner structure
// but sits at the caret's indentation.
namespace ZOQ::pasteindent {

enum class FirstLine {
    Partial = 0, // may be the tail of a line: without leading whitespace it does not count
    Whole = 1,   // always counts for the common indentation
};

// The longest prefix of spaces and tabs.
std::string_view leadingWhitespace(std::string_view line);
// True when every byte is a space or a tab (also for an empty text).
bool isBlank(std::string_view text);
// True when the text holds a line feed or carriage return anywhere.
bool isMultiLine(std::string_view text);
// The text re-indented for a caret whose line indentation is indent, with
// every line break written as eol.
std::string reindentForPaste(std::string_view text, std::string_view indent, std::string_view eol, FirstLine firstLine);

} // namespace ZOQ::pasteindent
