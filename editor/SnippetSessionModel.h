#pragma once

#include <cstdint>
#include <vector>

namespace ZOQ {

// The fields of one snippet session and how they follow edits; knows no view.
class SnippetSessionModel {
public:
    struct Range {
        std::int64_t start = 0;
        std::int64_t length = 0;
    };

    void begin(std::vector<Range> ranges, std::int64_t exitPosition);
    // False when the edit fell outside every field; the session has then ended.
    bool onTextModified(std::int64_t position, std::int64_t inserted, std::int64_t deleted);
    bool containsPosition(std::int64_t position) const;
    Range current() const;
    bool advance();
    void retreat();

    std::vector<Range> ranges;
    std::uint64_t currentIndex = 0;
    std::int64_t exitPosition = -1;
    bool active = false;
};

} // namespace ZOQ
