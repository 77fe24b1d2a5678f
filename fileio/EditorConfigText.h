#pragma once

#include <string>
#include <string_view>

// Small text helpers of the EditorConfig component (ASCII only, standard library only).
namespace zoq::editorconfig {

// Trims space, tab, carriage return and line feed at both ends; nothing else counts as blank.
inline std::string_view trimBlanks(std::string_view s)
{
    constexpr std::string_view blanks = " \t\r\n";
    const std::size_t first = s.find_first_not_of(blanks);
    if (first == std::string_view::npos)
        return {};
    const std::size_t last = s.find_last_not_of(blanks);
    return s.substr(first, last - first + 1);
}

// Lower-cases A to Z only, so UTF-8 bytes pass through untouched.
inline std::string toLower(std::string_view s)
{
    std::string out(s);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

} // namespace zoq::editorconfig
