#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "plugin/SearchOptions.h"

namespace ZOQ::smarthl {

struct OccurrenceOptions {
    bool matchCase = false;
    bool wholeWord = false;
    std::int64_t minLength = 2;     // below 1 counts as 1
    std::int64_t maxMatches = 2000; // 0 or below: no limit
};

// ASCII digits, letters and '_'; never a byte of a multi-byte character.
bool isWordChar(unsigned char byte);

bool tokenQualifies(std::string_view token, const OccurrenceOptions& options);

// Non-overlapping occurrences in ascending order, capped at maxMatches.
std::vector<plugin::MatchRange> scanOccurrences(std::string_view text, std::string_view token,
                                                const OccurrenceOptions& options);

// The occurrence after (forward) or before (backward) the one starting at
// from, wrapping around; every occurrence is reachable, whatever maxMatches
// says. {-1, -1} when the token does not occur.
plugin::MatchRange stepOccurrence(std::string_view text, std::string_view token, const OccurrenceOptions& options,
                                  std::int64_t from, bool forward);

std::pair<std::int64_t, std::int64_t> wordRangeAt(std::string_view text, std::int64_t position);

} // namespace ZOQ::smarthl
