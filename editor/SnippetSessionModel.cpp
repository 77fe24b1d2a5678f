/*
 * Tracks snippet fields as start/length ranges plus an exit position and a current index, moving
 * them as edits arrive.
 */
#include "editor/SnippetSessionModel.h"

namespace ZOQ {

void SnippetSessionModel::begin(std::vector<Range> newRanges, std::int64_t exit)
{
    ranges = std::move(newRanges);
    currentIndex = 0;
    exitPosition = exit;
    // An empty field list leaves the session inactive.
    active = !ranges.empty();
}

bool SnippetSessionModel::onTextModified(std::int64_t position, std::int64_t inserted, std::int64_t deleted)
{
    if (!active)
        return false;
    const std::int64_t affectedEnd = position + (deleted < 0 ? 0 : deleted);
    // The whole deleted span must fit in the field, and the field's end counts as inside, so
    // typing at a field's end grows that field.
    auto contains = [&](const Range& r) { return r.start <= position && affectedEnd <= r.start + r.length; };
    std::size_t owner = ranges.size();
    // The current field is tried first, so where two fields touch, an edit at their shared
    // boundary grows the one being edited.
    if (currentIndex < ranges.size() && contains(ranges[currentIndex])) {
        owner = currentIndex;
    } else {
        for (std::size_t i = 0; i < ranges.size(); ++i) {
            if (contains(ranges[i])) {
                owner = i;
                break;
            }
        }
    }
    if (owner == ranges.size()) {
        active = false;
        return false;
    }
    const std::int64_t delta = inserted - deleted;
    // With fields {5,3} and {12,2} and exit 20, inserting 2 at 6 gives {5,5} and {14,2}, and the
    // exit becomes 22.
    for (std::size_t i = 0; i < ranges.size(); ++i) {
        if (i == owner)
            ranges[i].length += delta;
        else if (ranges[i].start >= position)
            ranges[i].start += delta;
    }
    // An exit at the edit position is moved too, since the comparison is >=.
    if (exitPosition >= position)
        exitPosition += delta;
    return true;
}

bool SnippetSessionModel::containsPosition(std::int64_t position) const
{
    for (const Range& r : ranges) {
        if (r.start <= position && position <= r.start + r.length)
            return true;
    }
    return false;
}

SnippetSessionModel::Range SnippetSessionModel::current() const
{
    // An out-of-range index yields an empty range at 0.
    if (currentIndex >= ranges.size())
        return {0, 0};
    return ranges[currentIndex];
}

bool SnippetSessionModel::advance()
{
    if (currentIndex + 1 < ranges.size()) {
        ++currentIndex;
        return true;
    }
    return false;
}

void SnippetSessionModel::retreat()
{
    if (currentIndex > 0)
        --currentIndex;
}

} // namespace ZOQ
