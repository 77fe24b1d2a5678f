#pragma once

#include <string>
#include <string_view>

namespace ZOQ {

// Lower-casing of ASCII letters only, for names and keywords compared without
// regard to case whatever the locale.
inline char asciiLower(char c)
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

} // namespace ZOQ
