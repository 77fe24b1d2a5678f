/*
 * Hides rows of a FolderCompareModel while diff-only mode is on: a file passes unless Identical, a
 * folder passes when its child counts show anything not identical. Rows that map to no node are
 * kept.
 */
#include "plugins/Gannetholm/ui/DiffOnlyProxy.h"

#include "plugins/Gannetholm/ui/FolderCompareModel.h"

namespace ZOQ::foldercompare {

DiffOnlyProxy::DiffOnlyProxy(QObject* parent)
    : QSortFilterProxyModel(parent)
{
}

void DiffOnlyProxy::setDiffOnly(bool on)
{
    // Unchanged mode skips re-filtering the whole tree.
    if (on == diffOnly)
        return;
    diffOnly = on;
    invalidateFilter();
}

bool DiffOnlyProxy::filterAcceptsRow(int sourceRow, QModelIndex const& sourceParent) const
{
    if (!diffOnly)
        return true;
    auto* model = qobject_cast<FolderCompareModel const*>(sourceModel());
    PairNode const* node = model ? model->nodeForIndex(model->index(sourceRow, 0, sourceParent)) : nullptr;
    if (!node)
        return true;
    if (node->kind == NodeKind::File)
        return node->status != PairStatus::Identical;
    // A folder's own status is not consulted: a one-sided folder without files is hidden.
    ChildCounts const& counts = node->counts;
    return counts.different > 0 || counts.leftOnly > 0 || counts.rightOnly > 0 || counts.notCompared > 0;
}

} // namespace ZOQ::foldercompare
