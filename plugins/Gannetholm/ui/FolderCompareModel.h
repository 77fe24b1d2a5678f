#pragma once

#include <memory>

#include <QAbstractItemModel>
#include <QHash>
#include <QString>

#include "plugins/Gannetholm/engine/PairNode.h"

namespace ZOQ::foldercompare {

// The translated label of a status, shared by the tree and the reports;
// empty for an unknown value.
QString statusLabel(PairStatus status);

// A finished comparison tree as six columns: name, status, the two sizes and
// the two modification times. The root itself is not a row.
class FolderCompareModel : public QAbstractItemModel {
    Q_OBJECT
public:
    enum Column {
        NameColumn = 0,
        StatusColumn,
        LeftSizeColumn,
        RightSizeColumn,
        LeftModifiedColumn,
        RightModifiedColumn
    };

    explicit FolderCompareModel(QObject* parent = nullptr);

    // A full reset, also for null.
    void setRoot(std::shared_ptr<PairNode const> root);
    std::shared_ptr<PairNode const> const& rootNode() const { return root; }
    PairNode const* nodeForIndex(QModelIndex const& index) const;
    // Invalid for null, for the root and for a node not in the tree.
    QModelIndex indexForNode(PairNode const* node) const;

    QModelIndex index(int row, int column, QModelIndex const& parent = {}) const override;
    QModelIndex parent(QModelIndex const& index) const override;
    int rowCount(QModelIndex const& parent = {}) const override;
    int columnCount(QModelIndex const& parent = {}) const override;
    QVariant data(QModelIndex const& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    void indexNode(PairNode const* node, PairNode const* parent, int row);

    std::shared_ptr<PairNode const> root;
    QHash<PairNode const*, PairNode const*> parentOf;
    QHash<PairNode const*, int> rowOf;
};

} // namespace ZOQ::foldercompare
