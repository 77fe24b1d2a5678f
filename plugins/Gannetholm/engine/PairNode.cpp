/*
 * Helpers over the pairing tree. tally and += add up files by status. rollUp rebuilds a folder's
 * counts from its direct children, taking each child folder's counts as they stand, so child
 * folders must be rolled up before their parent. joinPath builds the '/'-separated paths.
 */
#include "plugins/Gannetholm/engine/PairNode.h"

namespace ZOQ::foldercompare {

ChildCounts& ChildCounts::operator+=(ChildCounts const& other)
{
    different += other.different;
    leftOnly += other.leftOnly;
    rightOnly += other.rightOnly;
    identical += other.identical;
    notCompared += other.notCompared;
    return *this;
}

void tally(ChildCounts& counts, PairStatus status)
{
    switch (status) {
    case PairStatus::LeftOnly:
        ++counts.leftOnly;
        break;
    case PairStatus::RightOnly:
        ++counts.rightOnly;
        break;
    case PairStatus::NotCompared:
        ++counts.notCompared;
        break;
    case PairStatus::Identical:
        ++counts.identical;
        break;
    case PairStatus::Different:
        ++counts.different;
        break;
    }
}

PairStatus rollUpStatus(Side presence, ChildCounts const& counts)
{
    if (presence == Side::Left)
        return PairStatus::LeftOnly;
    if (presence == Side::Right)
        return PairStatus::RightOnly;
    // One-sided files count as differences. Example: identical 3 and notCompared 1 gives
    // NotCompared, and one more leftOnly makes it Different.
    if (counts.different > 0 || counts.leftOnly > 0 || counts.rightOnly > 0)
        return PairStatus::Different;
    if (counts.notCompared > 0)
        return PairStatus::NotCompared;
    return PairStatus::Identical;
}

void rollUp(PairNode& folder)
{
    // Cleared first, so a second call recounts instead of adding to old totals.
    folder.counts = {};
    for (PairNode const& child : folder.children) {
        if (child.kind == NodeKind::Directory)
            folder.counts += child.counts;
        else
            tally(folder.counts, child.status);
    }
    folder.status = rollUpStatus(folder.presence, folder.counts);
}

std::string joinPath(std::string const& base, std::string const& name)
{
    // The root's relative path is empty, so its children get their bare names.
    if (base.empty())
        return name;
    return base + '/' + name;
}

std::string joinPathKeepingBase(std::string const& base, std::string const& name)
{
    if (name.empty())
        return base;
    return joinPath(base, name);
}

} // namespace ZOQ::foldercompare
