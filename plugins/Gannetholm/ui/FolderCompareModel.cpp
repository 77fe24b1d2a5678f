/*
 * Presents a shared, read-only PairNode tree to Qt views as a six-column item model. setRoot walks
 * the whole tree once to record each node's parent and row, so parent() and indexForNode answer by
 * lookup instead of searching; index() stores a pointer to the child node in each model index. The
 * root's children are the top-level rows. Node pointers stay valid only while root holds the tree,
 * so every setRoot is a full model reset. data() picks display text, alignment and status colour
 * per column.
 */
#include "plugins/Gannetholm/ui/FolderCompareModel.h"

#include <QBrush>
#include <QColor>
#include <QCoreApplication>
#include <QDateTime>
#include <QLocale>

namespace ZOQ::foldercompare {

namespace {

// Translation context for statusLabel, which is a free function and cannot use tr().
constexpr char kContext[] = "ZOQ::foldercompare::FolderCompareModel";

// A value not listed yields an invalid QColor, which data() then leaves without a foreground
// brush.
QColor statusColour(PairStatus status)
{
    switch (status) {
    case PairStatus::LeftOnly:
        return QColor(0x21, 0x96, 0xF3);
    case PairStatus::RightOnly:
        return QColor(0x9C, 0x27, 0xB0);
    case PairStatus::NotCompared:
        return QColor(0x9E, 0x9E, 0x9E);
    case PairStatus::Identical:
        return QColor(0x4C, 0xAF, 0x50);
    case PairStatus::Different:
        return QColor(0xE5, 0x39, 0x35);
    }
    return {};
}

QString sizeText(PairNode const& node, bool left)
{
    // Blank for folders and for the side on which the file is absent.
    if (node.kind != NodeKind::File || !(left ? node.hasLeft() : node.hasRight()))
        return {};
    return QLocale().toString(qlonglong(left ? node.leftSize : node.rightSize));
}

QString timeText(PairNode const& node, bool left)
{
    // A timestamp of zero or below is treated as unknown and shown blank.
    const std::int64_t ms = left ? node.leftModified : node.rightModified;
    if (node.kind != NodeKind::File || ms <= 0)
        return {};
    return QLocale().toString(QDateTime::fromMSecsSinceEpoch(ms), QLocale::ShortFormat);
}

} // namespace

QString statusLabel(PairStatus status)
{
    switch (status) {
    case PairStatus::LeftOnly:
        return QCoreApplication::translate(kContext, "Left only");
    case PairStatus::RightOnly:
        return QCoreApplication::translate(kContext, "Right only");
    case PairStatus::NotCompared:
        return QCoreApplication::translate(kContext, "Not compared");
    case PairStatus::Identical:
        return QCoreApplication::translate(kContext, "Identical");
    case PairStatus::Different:
        return QCoreApplication::translate(kContext, "Different");
    }
    return {};
}

FolderCompareModel::FolderCompareModel(QObject* parent)
    : QAbstractItemModel(parent)
{
}

void FolderCompareModel::setRoot(std::shared_ptr<PairNode const> newRoot)
{
    // The reset brackets the swap so views drop every index pointing into the old tree before it
    // is released.
    beginResetModel();
    root = std::move(newRoot);
    parentOf.clear();
    rowOf.clear();
    // The root is recorded with no parent and row 0; recursion goes as deep as the tree.
    if (root)
        indexNode(root.get(), nullptr, 0);
    endResetModel();
}

void FolderCompareModel::indexNode(PairNode const* node, PairNode const* parent, int row)
{
    parentOf.insert(node, parent);
    rowOf.insert(node, row);
    // Stores the addresses of elements of children; they hold as long as the shared tree is not
    // changed.
    for (int i = 0; i < int(node->children.size()); ++i)
        indexNode(&node->children[std::size_t(i)], node, i);
}

PairNode const* FolderCompareModel::nodeForIndex(QModelIndex const& index) const
{
    // Rejects indexes from other models, such as proxy indexes passed without mapping.
    if (!index.isValid() || index.model() != this)
        return nullptr;
    return static_cast<PairNode const*>(index.internalPointer());
}

QModelIndex FolderCompareModel::indexForNode(PairNode const* node) const
{
    // The root is not a row, so it has no index.
    if (!node || !root || node == root.get() || !rowOf.contains(node))
        return {};
    return createIndex(rowOf.value(node), 0, const_cast<PairNode*>(node));
}

QModelIndex FolderCompareModel::index(int row, int column, QModelIndex const& parent) const
{
    if (!root || column < 0 || column >= columnCount() || row < 0)
        return {};
    // An invalid parent stands for the top level, whose rows are the root's children.
    PairNode const* parentNode = parent.isValid() ? nodeForIndex(parent) : root.get();
    if (!parentNode || row >= int(parentNode->children.size()))
        return {};
    // All six columns of a row carry the same node pointer; only row and column differ.
    return createIndex(row, column, const_cast<PairNode*>(&parentNode->children[std::size_t(row)]));
}

QModelIndex FolderCompareModel::parent(QModelIndex const& index) const
{
    PairNode const* node = nodeForIndex(index);
    if (!node)
        return {};
    // A top-level row's parent is the root, which views see as the invalid index.
    PairNode const* parentNode = parentOf.value(node, nullptr);
    if (!parentNode || parentNode == root.get())
        return {};
    // Parent indexes are always given in column 0.
    return createIndex(rowOf.value(parentNode), 0, const_cast<PairNode*>(parentNode));
}

int FolderCompareModel::rowCount(QModelIndex const& parent) const
{
    if (!root)
        return 0;
    if (!parent.isValid())
        return int(root->children.size());
    // Only column 0 has children, so views expand from the name column only.
    if (parent.column() != 0)
        return 0;
    PairNode const* node = nodeForIndex(parent);
    return node ? int(node->children.size()) : 0;
}

int FolderCompareModel::columnCount(QModelIndex const&) const
{
    // Must match the number of Column values.
    return 6;
}

QVariant FolderCompareModel::data(QModelIndex const& index, int role) const
{
    PairNode const* node = nodeForIndex(index);
    if (!node)
        return {};
    const int column = index.column();
    if (role == Qt::DisplayRole) {
        switch (column) {
        case NameColumn:
            return QString::fromStdString(node->name);
        case StatusColumn:
            return statusLabel(node->status);
        case LeftSizeColumn:
            return sizeText(*node, true);
        case RightSizeColumn:
            return sizeText(*node, false);
        case LeftModifiedColumn:
            return timeText(*node, true);
        case RightModifiedColumn:
            return timeText(*node, false);
        default:
            return {};
        }
    }
    // Sizes are right-aligned so their digits line up.
    if (role == Qt::TextAlignmentRole && (column == LeftSizeColumn || column == RightSizeColumn))
        return int(Qt::AlignRight | Qt::AlignVCenter);
    if (role == Qt::ForegroundRole && column == StatusColumn) {
        const QColor colour = statusColour(node->status);
        if (colour.isValid())
            return QBrush(colour);
    }
    return {};
}

QVariant FolderCompareModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Only horizontal header text is supplied; vertical headers stay empty.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case NameColumn:
        return tr("Name");
    case StatusColumn:
        return tr("Status");
    case LeftSizeColumn:
        return tr("Left Size");
    case RightSizeColumn:
        return tr("Right Size");
    case LeftModifiedColumn:
        return tr("Left Modified");
    case RightModifiedColumn:
        return tr("Right Modified");
    default:
        return {};
    }
}

} // namespace ZOQ::foldercompare
