#pragma once

#include <functional>
#include <memory>

#include <QHash>
#include <QList>
#include <QWidget>

#include "plugins/Ferrobank/engine/FindTypes.h"

class QLabel;
class QPushButton;
class QTreeWidget;
class QTimer;
class QTreeWidgetItem;

namespace ZOQ::findinfiles {

// The "Find Results" dock: one node per file with a row per hit, the
// search's progress and outcome, Stop and Clear.
class FindInFilesResultsPanel : public QWidget {
    Q_OBJECT
public:
    enum Role {
        PathRole = 257,
        LineRole = 258,
        ColumnRole = 259,
        DocumentRole = 260,
        ByteColumnRole = 261,
        ByteLengthRole = 262
    };

    explicit FindInFilesResultsPanel(QWidget* parent = nullptr);

    void beginSearch(QString const& query, QString const& scopeText);
    // Adds the batch to the tree at once (after any batch still queued).
    void appendHits(QList<FileHit> const& batch);
    // Queues the batch and adds it over the next turns of the event loop, a
    // few milliseconds at a time, so that the window keeps answering while
    // thousands of rows arrive; the batch counts as taken once it is in.
    void queueHits(QList<FileHit> const& batch);
    // Adds what is queued; endSearch does so before it shows the outcome.
    void addQueuedHits();
    void endSearch(int filesScanned, int matches, bool canceled, bool truncated);

    static QString truncatedNotice(int count);
    static QString openDocumentsScopeLabel();

    QTreeWidget* treeWidget() const { return tree; }
    QString statusText() const;
    bool stopEnabled() const;

    std::shared_ptr<BatchFlow> flow;
    std::function<void(FileHit const&)> onHitActivated;
    std::function<void()> onStopRequested;

public slots:
    void onItemActivated(QTreeWidgetItem* item, int column);
    void onClear();

private:
    QLabel* statusLabel = nullptr;
    QTreeWidget* tree = nullptr;
    QPushButton* stopButton = nullptr;
    QPushButton* clearButton = nullptr;
    QHash<QString, QTreeWidgetItem*> fileNodes;

    struct Queued {
        QList<FileHit> batch;
        qsizetype added = 0;
        std::shared_ptr<BatchFlow> flow; // of the search that sent it
    };
    void addRows(QList<FileHit> const& batch, qsizetype from, qsizetype to);
    void addSomeQueued();
    void dropQueued();
    QList<Queued> queued;
    QTimer* queueTimer = nullptr;
    QString lineFormat; // "Line %1", translated once
};

} // namespace ZOQ::findinfiles
