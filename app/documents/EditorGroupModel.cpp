/*
 * Implements the index arithmetic for editor groups and tab moves on plain integers, with no
 * widgets involved.
 */
#include "documents/EditorGroupModel.h"

#include <algorithm>

namespace ZOQ::splitview {

bool EditorGroupModel::setActiveGroup(std::int32_t index)
{
    if (index < 0 || index >= count)
        return false;
    active = index;
    return true;
}

std::int32_t EditorGroupModel::addGroupAfter(std::int32_t index)
{
    // A negative index inserts at 1, after the first group; an index past the end is clamped, so
    // with count 3 addGroupAfter(7) gives 3.
    const std::int32_t added = index < 0 ? 1 : std::min(index, count - 1) + 1;
    ++count;
    active = added;
    return added;
}

bool EditorGroupModel::closeGroup(std::int32_t index)
{
    if (index < 0 || index >= count || count < 2)
        return false;
    --count;
    if (index == active)
        active = index <= 1 ? 0 : index - 1;
    else if (active > index)
        --active;
    return true;
}

std::int32_t EditorGroupModel::neighbourOf(std::int32_t index) const
{
    if (index < 0 || index >= count || count < 2)
        return -1;
    return index + 1 < count ? index + 1 : index - 1;
}

std::int32_t tabInsertIndexForX(std::int32_t x, const std::vector<std::pair<std::int32_t, std::int32_t>>& spans)
{
    for (std::size_t i = 0; i < spans.size(); ++i) {
        // An x exactly on a midpoint counts as right of it: with spans (0,99) and (100,199), x =
        // 49 gives 1.
        if (x < (spans[i].first + spans[i].second) / 2)
            return static_cast<std::int32_t>(i);
    }
    return static_cast<std::int32_t>(spans.size());
}

std::int32_t reorderTargetIndex(std::int32_t from, std::int32_t to, std::int32_t count)
{
    std::int32_t target = (to >= 0 && to < count) ? to : count;
    // Taking the tab out first shifts later slots left, so moving tab 1 to insertion index 4 among
    // 5 tabs ends at 3. An out-of-range value of to means the end.
    if (target > from)
        --target;
    return std::max(target, 0);
}

} // namespace ZOQ::splitview
