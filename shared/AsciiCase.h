#pragma once

#include <string>
#include <string_view>

namespace ZOQ {

// Lower-casing of ASCII letters only, for names and keywords compared without
// regard to case whatever the locale.
constexpr char asciiLower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

inline std::string asciiLower(std::string_view text)
{
    std::string lower(text);
    for (char& c : lower)
        c = asciiLower(c);
    return lower;
}

// Whether text holds, at the given index, a prefix written in lower case,
// with the text's ASCII letters compared without regard to case.
inline bool asciiStartsWithIgnoringCase(std::string_view text, std::size_t at, std::string_view lowerPrefix)
{
    if (at > text.size() || text.size() - at < lowerPrefix.size())
        return false;
    for (std::size_t i = 0; i < lowerPrefix.size(); ++i) {
        if (asciiLower(text[at + i]) != lowerPrefix[i])
            return false;
    }
    return true;
}

} // namespace ZOQ
