#pragma once

#include <string>
#include <string_view>

namespace ZOQ::snippets {

// The trailing run of ASCII letters, digits and underscores of text: the word
// typed before the caret.
std::string prefixAt(std::string_view text);

// The line ending of the first line break ("\r\n" or "\n"); "\r" when the text
// has only carriage returns; "\n" when it has none.
std::string detectEol(std::string_view text);

// The body with every "\n" replaced by eol followed by indent.
std::string withEolAndIndent(std::string_view body, std::string_view eol, std::string_view indent);
std::string withEol(std::string_view body, std::string_view eol);

// The spaces and tabs that start the line.
std::string leadingIndent(std::string_view line);

} // namespace ZOQ::snippets
