#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zoq::column {

struct NumberSpec {
    std::int64_t initial = 0;
    std::int64_t increment = 1;
    std::int32_t repeat = 1;       // ranges sharing one number; below 1 counts as 1
    std::int32_t base = 10;        // 10, 16, 8 or 2
    std::int32_t padding = 0;      // 0 none, 1 leading zeros, 2 leading spaces
    std::int32_t minimumWidth = 0; // the sign included
    bool uppercase = true;
};

// The text for the range with the zero-based index.
std::string formatNumber(std::int32_t index, NumberSpec const& spec);

// formatNumber for 0 to count - 1; empty for a count of 0 or less.
std::vector<std::string> sequenceFor(std::int32_t count, NumberSpec const& spec);

} // namespace zoq::column
