#pragma once

#include <cstdint>
#include <limits>
#include <optional>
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

// An optional "+" or "-" and one or more decimal digits, nothing else; the
// value is clamped to the signed 64-bit range.
inline std::optional<std::int64_t> parseClampedInteger(std::string_view s)
{
    bool negative = false;
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    if (s.empty())
        return std::nullopt;
    constexpr std::uint64_t limit = std::uint64_t{1} << 63; // magnitude of the smallest value
    std::uint64_t magnitude = 0;
    for (char c : s) {
        if (c < '0' || c > '9')
            return std::nullopt;
        if (magnitude > limit / 10)
            magnitude = limit + 1; // saturated; clamped below
        else
            magnitude = magnitude * 10 + static_cast<std::uint64_t>(c - '0');
    }
    if (negative)
        return magnitude >= limit ? std::numeric_limits<std::int64_t>::min() : -static_cast<std::int64_t>(magnitude);
    return magnitude >= limit ? std::numeric_limits<std::int64_t>::max() : static_cast<std::int64_t>(magnitude);
}

} // namespace zoq::editorconfig
