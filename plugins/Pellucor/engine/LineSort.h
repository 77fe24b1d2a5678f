#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "plugins/Pellucor/engine/Lines.h"

namespace zoq::lines {

enum class SortKey : std::int32_t {
    Lex = 0,      // bytes
    LexCi = 1,    // bytes with A to Z taken as a to z
    Locale = 2,   // the collator of the user's locale
    Int = 3,      // the leading integer
    DecDot = 4,   // the leading decimal number with "." as separator
    DecComma = 5, // the leading decimal number with "," as separator
    Len = 6,      // the length in bytes
};

// A stable sort of the texts; every line keeps its ending at its position.
// Except under LexCi and Locale, ties of the key fall back to the bytes of
// the whole texts. Lines without a number come before the numbered ones in
// ascending order. Numbers are read the same whatever the user's locale; a
// line that starts with "inf" or "nan" has no number.
void sortLines(std::vector<Line>& lines, SortKey key, bool descending);
// The same order for texts held elsewhere: position i gets texts[order[i]].
LineOrder sortedOrder(std::vector<std::string_view> const& texts, SortKey key, bool descending);

} // namespace zoq::lines
