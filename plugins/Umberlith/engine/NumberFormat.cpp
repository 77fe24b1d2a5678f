/*
 * Turns a NumberSpec into the texts for consecutive ranges: sequenceFor calls formatNumber once
 * per index. formatNumber derives the value from the index, writes its digits in the chosen base,
 * and pads the result to the minimum width.
 */
#include "plugins/Umberlith/engine/NumberFormat.h"

#include <algorithm>

namespace zoq::column {

std::string formatNumber(std::int32_t index, NumberSpec const& spec)
{
    // Dividing the index by repeat picks the step: with repeat 3, indexes 0 to 2 get step 0 and 3
    // to 5 get step 1. A negative index counts as 0.
    const std::int64_t step = std::int64_t(std::max(index, 0)) / std::max(spec.repeat, 1);
    // Wraps like the hardware instead of overflowing into undefined behaviour.
    const auto value = static_cast<std::int64_t>(static_cast<std::uint64_t>(spec.initial)
                                                 + static_cast<std::uint64_t>(step)
                                                       * static_cast<std::uint64_t>(spec.increment));
    const char* digitsOf = spec.uppercase ? "0123456789ABCDEF" : "0123456789abcdef";
    // Any base other than 16, 8 or 2 falls back to 10.
    const std::uint64_t base = spec.base == 16 || spec.base == 8 || spec.base == 2 ? std::uint64_t(spec.base) : 10;
    const bool negative = value < 0;
    // The magnitude of the most negative value does not fit in int64_t.
    std::uint64_t magnitude = negative ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    std::string digits;
    // The do-while loop makes a value of 0 still yield the digit "0".
    do {
        digits.push_back(digitsOf[magnitude % base]);
        magnitude /= base;
    } while (magnitude != 0);
    std::reverse(digits.begin(), digits.end());
    // fill is the width minus the sign and the digits, at least 0. For example, -5 with width 4
    // gives fill 2: "-005" with zeros, or "  -5" with spaces.
    const std::int64_t fill = std::max<std::int64_t>(
        std::int64_t(spec.minimumWidth) - (negative ? 1 : 0) - std::int64_t(digits.size()), 0);
    const std::string sign = negative ? "-" : "";
    switch (spec.padding) {
    case 0:
        return sign + digits;
    case 1:
        // Zeros go after the sign, while spaces go before it.
        return sign + std::string(std::size_t(fill), '0') + digits;
    case 2:
        return std::string(std::size_t(fill), ' ') + sign + digits;
    default:
        // Padding codes other than 0, 1 and 2 give an empty text.
        return {};
    }
}

std::vector<std::string> sequenceFor(std::int32_t count, NumberSpec const& spec)
{
    std::vector<std::string> texts;
    if (count <= 0)
        return texts;
    texts.reserve(std::size_t(count));
    for (std::int32_t i = 0; i < count; ++i)
        texts.push_back(formatNumber(i, spec));
    return texts;
}

} // namespace zoq::column
