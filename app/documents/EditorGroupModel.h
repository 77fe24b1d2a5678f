#pragma once

#include <cstdint>
#include <utility>
#include <vector>

// The arithmetic behind the editor groups and tab drops, free of widgets.
namespace ZOQ::splitview {

// Number of editor groups and the index of the active one.
struct EditorGroupModel {
    std::int32_t count = 1;
    std::int32_t active = 0;

    bool setActiveGroup(std::int32_t index);
    // The new group goes right after `index` and becomes active; returns its index.
    std::int32_t addGroupAfter(std::int32_t index);
    // Refused for an index out of range and for the last remaining group.
    bool closeGroup(std::int32_t index);
    // The group to the right, or to the left for the last one; -1 with one group.
    std::int32_t neighbourOf(std::int32_t index) const;
};

// Insertion index for a drop at x over tabs given by their (left, right) pixel edges.
std::int32_t tabInsertIndexForX(std::int32_t x, const std::vector<std::pair<std::int32_t, std::int32_t>>& spans);

// Final index of the tab at `from` moved to insertion index `to` in a bar of `count` tabs.
std::int32_t reorderTargetIndex(std::int32_t from, std::int32_t to, std::int32_t count);

} // namespace ZOQ::splitview
