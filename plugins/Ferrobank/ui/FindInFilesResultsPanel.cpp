/*
 * Shows search hits in a tree, under one node per file path, and paces how fast rows are added.
 * appendHits adds a batch at once, after anything still queued. queueHits adds rows in
 * time-limited slices from a zero-interval timer, so the event loop keeps running. Each batch that
 * is added, flushed or dropped increments the atomic taken counter of the flow it came with.
 * beginSearch and onClear drop queued batches, and endSearch flushes them and resets flow.
 * Activating a hit row rebuilds a FileHit from the item's roles and hands it to onHitActivated.
 */
#include "plugins/Ferrobank/ui/FindInFilesResultsPanel.h"

#include <algorithm>
#include <utility>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace ZOQ::findinfiles {

namespace {

// Time the rows of queued batches may take in one turn of the event loop.
constexpr qint64 kQueueSliceMs = 8;
// Rows added between two looks at the clock.
constexpr qsizetype kRowsPerLook = 50;

// A hit's row: its texts and roles are read from the hit itself, so that
// making a row costs one allocation and no item data.
class HitItem : public QTreeWidgetItem {
public:
    // The type UserType + 1 sets hit rows apart from file nodes, which have the default type.
    HitItem(FileHit hit, QString const& lineFormat)
        : QTreeWidgetItem(UserType + 1)
        , hit_(std::move(hit))
        , lineFormat_(lineFormat)
    {
    }

    // Display texts are given for columns 0 to 2; the custom roles only on column 0, like PathRole
    // on file nodes; anything else falls back to the item's stored data.
    QVariant data(int column, int role) const override
    {
        if (role == Qt::DisplayRole || role == Qt::EditRole) {
            switch (column) {
            case 0:
                return lineFormat_.arg(hit_.line);
            case 1:
                return QString::number(hit_.column);
            case 2:
                return hit_.lineText;
            default:
                break;
            }
        } else if (column == 0) {
            switch (role) {
            case FindInFilesResultsPanel::PathRole:
                return hit_.path;
            case FindInFilesResultsPanel::LineRole:
                return hit_.line;
            case FindInFilesResultsPanel::ColumnRole:
                return hit_.column;
            case FindInFilesResultsPanel::DocumentRole:
                // Stored as qulonglong so that toULongLong reads the id back whole.
                return QVariant::fromValue<qulonglong>(hit_.documentId);
            case FindInFilesResultsPanel::ByteColumnRole:
                return hit_.byteColumn;
            case FindInFilesResultsPanel::ByteLengthRole:
                return hit_.byteLength;
            default:
                break;
            }
        }
        return QTreeWidgetItem::data(column, role);
    }

private:
    FileHit hit_;
    QString lineFormat_;
};

} // namespace

FindInFilesResultsPanel::FindInFilesResultsPanel(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("findInFilesResultsPanel"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    auto* row = new QHBoxLayout;
    statusLabel = new QLabel(this);
    statusLabel->setObjectName(QStringLiteral("statusLabel"));
    stopButton = new QPushButton(tr("Stop"), this);
    stopButton->setObjectName(QStringLiteral("stopButton"));
    stopButton->setEnabled(false);
    clearButton = new QPushButton(tr("Clear"), this);
    clearButton->setObjectName(QStringLiteral("clearButton"));
    row->addWidget(statusLabel, 1);
    row->addWidget(stopButton);
    row->addWidget(clearButton);
    layout->addLayout(row);
    tree = new QTreeWidget(this);
    tree->setObjectName(QStringLiteral("resultsTree"));
    tree->setColumnCount(3);
    tree->setHeaderLabels({tr("File / Line"), tr("Pos"), tr("Match")});
    tree->setUniformRowHeights(true);
    tree->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    tree->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    tree->header()->setSectionResizeMode(2, QHeaderView::Stretch);
    // Sizing columns to their contents measures every row on each change;
    // with thousands of rows that would hold the window up.
    tree->header()->setResizeContentsPrecision(64);
    layout->addWidget(tree, 1);

    lineFormat = tr("Line %1");
    // A zero-interval single-shot timer runs addSomeQueued on the next turn of the event loop and
    // is restarted only while work remains.
    queueTimer = new QTimer(this);
    queueTimer->setSingleShot(true);
    queueTimer->setInterval(0);
    connect(queueTimer, &QTimer::timeout, this, &FindInFilesResultsPanel::addSomeQueued);

    connect(tree, &QTreeWidget::itemActivated, this, &FindInFilesResultsPanel::onItemActivated);
    connect(clearButton, &QPushButton::clicked, this, &FindInFilesResultsPanel::onClear);
    connect(stopButton, &QPushButton::clicked, this, [this] {
        if (onStopRequested)
            onStopRequested();
    });
}

void FindInFilesResultsPanel::beginSearch(QString const& query, QString const& scopeText)
{
    // Dropping first keeps rows from the previous search out of the new tree.
    dropQueued();
    tree->clear();
    // The path map would point at deleted nodes after clear(), so it is emptied too.
    fileNodes.clear();
    statusLabel->setText(tr("Searching '%1' in %2 ...").arg(query, scopeText));
    stopButton->setEnabled(true);
}

void FindInFilesResultsPanel::appendHits(QList<FileHit> const& batch)
{
    if (batch.isEmpty())
        return;
    // Flushing the queue first keeps the hits in their arrival order.
    addQueuedHits();
    addRows(batch, 0, batch.size());
    if (flow)
        flow->taken.fetch_add(1, std::memory_order_release);
}

void FindInFilesResultsPanel::queueHits(QList<FileHit> const& batch)
{
    if (batch.isEmpty())
        return;
    // Each entry keeps the flow it arrived with, so it still counts toward that flow after flow is
    // replaced.
    queued.append({batch, 0, flow});
    if (!queueTimer->isActive())
        queueTimer->start();
}

void FindInFilesResultsPanel::addQueuedHits()
{
    queueTimer->stop();
    while (!queued.isEmpty()) {
        Queued const next = queued.takeFirst();
        addRows(next.batch, next.added, next.batch.size());
        if (next.flow)
            next.flow->taken.fetch_add(1, std::memory_order_release);
    }
}

void FindInFilesResultsPanel::addSomeQueued()
{
    QElapsedTimer slice;
    slice.start();
    while (!queued.isEmpty() && slice.elapsed() < kQueueSliceMs) {
        Queued& front = queued.first();
        // At most 50 rows per chunk: a batch of 120 with 100 added gives to = 120 and finishes it.
        // The clock is only checked between chunks, so a turn can run one chunk past 8 ms.
        const qsizetype to = std::min(front.batch.size(), front.added + kRowsPerLook);
        addRows(front.batch, front.added, to);
        front.added = to;
        if (front.added == front.batch.size()) {
            if (front.flow)
                front.flow->taken.fetch_add(1, std::memory_order_release);
            queued.removeFirst();
        }
    }
    if (!queued.isEmpty())
        queueTimer->start();
}

// Queued batches that will not be shown still count as taken, so that the
// search that sent them does not wait for them.
void FindInFilesResultsPanel::dropQueued()
{
    queueTimer->stop();
    for (Queued const& dropped : std::as_const(queued)) {
        if (dropped.flow)
            dropped.flow->taken.fetch_add(1, std::memory_order_release);
    }
    queued.clear();
}

void FindInFilesResultsPanel::addRows(QList<FileHit> const& batch, qsizetype from, qsizetype to)
{
    if (from >= to)
        return;
    // Repaints and sorting are paused while inserting and restored afterwards, so the tree does
    // not redraw or resort for each row.
    tree->setUpdatesEnabled(false);
    const bool sorting = tree->isSortingEnabled();
    tree->setSortingEnabled(false);
    QList<QString> order;
    // Hits are grouped by path in the order each path is first seen, so every file node gets one
    // addChildren call: paths a, b, a give node a two children, then b one.
    QHash<QString, QList<QTreeWidgetItem*>> groups;
    for (qsizetype i = from; i < to; ++i) {
        FileHit const& hit = batch.at(i);
        auto group = groups.find(hit.path);
        if (group == groups.end()) {
            order.append(hit.path);
            group = groups.insert(hit.path, {});
        }
        group->append(new HitItem(hit, lineFormat));
    }
    for (QString const& path : order) {
        // A file node made by an earlier batch is reused.
        QTreeWidgetItem* node = fileNodes.value(path);
        if (!node) {
            node = new QTreeWidgetItem(tree);
            node->setText(0, path);
            node->setData(0, PathRole, path);
            node->setFirstColumnSpanned(true);
            node->setExpanded(true);
            fileNodes.insert(path, node);
        }
        node->addChildren(groups.value(path));
    }
    tree->setSortingEnabled(sorting);
    tree->setUpdatesEnabled(true);
}

void FindInFilesResultsPanel::endSearch(int filesScanned, int matches, bool canceled, bool truncated)
{
    // At most the few batches the worker may send ahead are still queued.
    addQueuedHits();
    stopButton->setEnabled(false);
    // After the reset, later batches carry no flow and count nothing.
    flow.reset();
    QString text = (canceled ? tr("Canceled. ") : tr("Done. "))
                   + tr("Scanned %1 file(s), %2 match(es).").arg(filesScanned).arg(matches);
    if (truncated)
        text += QLatin1Char(' ') + truncatedNotice(kMaxHits);
    statusLabel->setText(text);
}

QString FindInFilesResultsPanel::truncatedNotice(int count)
{
    return tr("Results truncated at %1 matches - narrow the filter.").arg(count);
}

QString FindInFilesResultsPanel::openDocumentsScopeLabel()
{
    return tr("open documents");
}

QString FindInFilesResultsPanel::statusText() const
{
    return statusLabel->text();
}

bool FindInFilesResultsPanel::stopEnabled() const
{
    return stopButton->isEnabled();
}

void FindInFilesResultsPanel::onItemActivated(QTreeWidgetItem* item, int)
{
    // A file node has no LineRole, so toInt gives 0, the line < 1 check returns, and nothing
    // opens.
    if (!item || !onHitActivated)
        return;
    FileHit hit;
    hit.path = item->data(0, PathRole).toString();
    hit.line = item->data(0, LineRole).toInt();
    hit.column = item->data(0, ColumnRole).toInt();
    hit.documentId = item->data(0, DocumentRole).toULongLong();
    hit.byteColumn = item->data(0, ByteColumnRole).toInt();
    hit.byteLength = item->data(0, ByteLengthRole).toInt();
    if (hit.line < 1)
        return;
    onHitActivated(hit);
}

void FindInFilesResultsPanel::onClear()
{
    // Does the same as beginSearch, but also empties the status text and leaves the Stop button as
    // it is.
    dropQueued();
    tree->clear();
    fileNodes.clear();
    statusLabel->clear();
}

} // namespace ZOQ::findinfiles
