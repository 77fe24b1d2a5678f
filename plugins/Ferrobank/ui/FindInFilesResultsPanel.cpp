#include "plugins/Ferrobank/ui/FindInFilesResultsPanel.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace ZOQ::findinfiles {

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

    connect(tree, &QTreeWidget::itemActivated, this, &FindInFilesResultsPanel::onItemActivated);
    connect(clearButton, &QPushButton::clicked, this, &FindInFilesResultsPanel::onClear);
    connect(stopButton, &QPushButton::clicked, this, [this] {
        if (onStopRequested)
            onStopRequested();
    });
}

void FindInFilesResultsPanel::beginSearch(QString const& query, QString const& scopeText)
{
    tree->clear();
    fileNodes.clear();
    statusLabel->setText(tr("Searching '%1' in %2 ...").arg(query, scopeText));
    stopButton->setEnabled(true);
}

void FindInFilesResultsPanel::appendHits(QList<FileHit> const& batch)
{
    if (batch.isEmpty())
        return;
    tree->setUpdatesEnabled(false);
    const bool sorting = tree->isSortingEnabled();
    tree->setSortingEnabled(false);
    QList<QString> order;
    QHash<QString, QList<QTreeWidgetItem*>> groups;
    for (FileHit const& hit : batch) {
        auto* item = new QTreeWidgetItem;
        item->setText(0, tr("Line %1").arg(hit.line));
        item->setText(1, QString::number(hit.column));
        item->setText(2, hit.lineText);
        item->setData(0, PathRole, hit.path);
        item->setData(0, LineRole, hit.line);
        item->setData(0, ColumnRole, hit.column);
        item->setData(0, DocumentRole, QVariant::fromValue<qulonglong>(hit.documentId));
        item->setData(0, ByteColumnRole, hit.byteColumn);
        item->setData(0, ByteLengthRole, hit.byteLength);
        auto group = groups.find(hit.path);
        if (group == groups.end()) {
            order.append(hit.path);
            group = groups.insert(hit.path, {});
        }
        group->append(item);
    }
    for (QString const& path : order) {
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
    if (flow)
        flow->taken.fetch_add(1, std::memory_order_release);
}

void FindInFilesResultsPanel::endSearch(int filesScanned, int matches, bool canceled, bool truncated)
{
    stopButton->setEnabled(false);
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
    tree->clear();
    fileNodes.clear();
    statusLabel->clear();
}

} // namespace ZOQ::findinfiles
