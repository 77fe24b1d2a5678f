#pragma once

#include <cstdint>

namespace ZOQ::plugin {

// A byte range of a document; start -1 and end -1 together mean "no match".
struct MatchRange {
    std::int64_t start = -1;
    std::int64_t end = -1;

    bool isNoMatch() const { return start == -1 && end == -1; }
    friend bool operator==(MatchRange const&, MatchRange const&) = default;
};

enum class SearchMode : std::uint8_t {
    Normal = 0,
    Extended = 1, // escape sequences in pattern and replacement are expanded first
    Regex = 2,
};

enum class SearchDirection : std::uint8_t {
    Forward = 0,
    Backward = 1,
};

// Eight bytes, the same in every image.
struct alignas(8) SearchOptions {
    SearchMode mode = SearchMode::Normal;
    SearchDirection direction = SearchDirection::Forward;
    bool matchCase = false;
    bool wholeWord = false;
    bool wrapAround = false;          // for callers that continue past the end
    bool regexMatchesNewline = false; // in Regex mode, whether "." matches line breaks
};

static_assert(sizeof(SearchOptions) == 8);

} // namespace ZOQ::plugin
