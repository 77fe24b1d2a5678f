// The results panel and the dialog of find in files on their own.
#include <QtTest>

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>

#include "plugins/Ferrobank/ui/FindInFilesDialog.h"
#include "plugins/Ferrobank/ui/FindInFilesResultsPanel.h"

using namespace ZOQ::findinfiles;

namespace {

// Builds a hit whose lineText is "text <line>" and whose byteColumn is one past the column. For
// example, hit("Untitled", 5, 3, 42) gives byteColumn 4 and byteLength 3, which lets the tests
// check that these fields come back through the panel unchanged.
FileHit hit(QString const& path, int line, int column = 1, std::uint64_t doc = 0)
{
    FileHit h;
    h.path = path;
    h.line = line;
    h.column = column;
    h.documentId = doc;
    h.lineText = QStringLiteral("text %1").arg(line);
    h.byteColumn = column + 1;
    h.byteLength = 3;
    return h;
}

// Flattens the tree into strings so a whole tree can be compared as one list. Each top-level node
// gives its column-0 text, and each of its children gives "  col0|col1|col2", indented by two
// spaces.
QStringList treeRows(QTreeWidget* tree)
{
    QStringList rows;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem* node = tree->topLevelItem(i);
        rows << node->text(0);
        for (int j = 0; j < node->childCount(); ++j)
            rows << QStringLiteral("  %1|%2|%3")
                        .arg(node->child(j)->text(0), node->child(j)->text(1), node->child(j)->text(2));
    }
    return rows;
}

} // namespace

class TestFindWidgets : public QObject {
    Q_OBJECT

private slots:
    // Hits for "A" arrive both before and after "B", yet they end up under a single "A" node. So
    // rows are grouped by path, and top-level nodes keep the order in which each path first
    // arrived.
    void panelGroupsHitsByFileInArrivalOrder()
    {
        FindInFilesResultsPanel panel;
        auto flow = std::make_shared<BatchFlow>();
        panel.flow = flow;
        // The query contains "%2" to check that the status line shows it literally, not replaced
        // as a placeholder.
        panel.beginSearch(QStringLiteral("a%2b"), QStringLiteral("/src"));
        QCOMPARE(panel.statusText(), QStringLiteral("Searching 'a%2b' in /src ..."));
        QVERIFY(panel.stopEnabled());
        panel.appendHits({hit("A", 1), hit("B", 4), hit("A", 7)});
        panel.appendHits({});
        panel.appendHits({hit("B", 9, 3)});
        // Three batches went in, but the empty one leaves flow->taken unchanged, so it reads 2.
        QCOMPARE(flow->taken.load(), 2);
        QCOMPARE(treeRows(panel.treeWidget()), (QStringList{"A", "  Line 1|1|text 1", "  Line 7|1|text 7", "B",
                                                            "  Line 4|1|text 4", "  Line 9|3|text 9"}));
        // Going by the expected texts, the third argument chooses "Canceled." over "Done.", and
        // the fourth adds the truncation note.
        panel.endSearch(10, 20000, false, true);
        QCOMPARE(panel.statusText(), QStringLiteral("Done. Scanned 10 file(s), 20000 match(es). Results truncated at "
                                                    "20000 matches - narrow the filter."));
        QVERIFY(!panel.stopEnabled());
        // Ending a search drops the panel's flow, yet a later endSearch still rewrites the status
        // line.
        QVERIFY(!panel.flow);
        panel.endSearch(3, 0, true, false);
        QCOMPARE(panel.statusText(), QStringLiteral("Canceled. Scanned 3 file(s), 0 match(es)."));

        // Clear empties; a later batch makes its nodes again.
        panel.onClear();
        QCOMPARE(panel.treeWidget()->topLevelItemCount(), 0);
        // After onClear, a new batch for "A" builds a fresh top-level node.
        panel.appendHits({hit("A", 2)});
        QCOMPARE(treeRows(panel.treeWidget()), (QStringList{"A", "  Line 2|1|text 2"}));
    }

    // Batches queued from the worker go in a slice at a time: the same rows
    // as when added at once, each batch counted as taken only once it is in,
    // so that the worker stays held back while the window catches up.
    void panelAddsQueuedBatchesOverTurnsOfTheLoop()
    {
        // 3000 hits: lines where i % 3 is nonzero go to "A", and every third line goes to "B".
        QList<FileHit> big;
        for (int i = 1; i <= 3000; ++i)
            big << hit(i % 3 ? "A" : "B", i);
        // Appending the same batches directly gives the reference rows that the queued panel must
        // match.
        FindInFilesResultsPanel direct;
        direct.beginSearch(QStringLiteral("x"), QStringLiteral("/src"));
        direct.appendHits(big);
        direct.appendHits({hit("C", 1)});

        FindInFilesResultsPanel panel;
        auto flow = std::make_shared<BatchFlow>();
        panel.flow = flow;
        panel.beginSearch(QStringLiteral("x"), QStringLiteral("/src"));
        panel.queueHits(big);
        panel.queueHits({});
        panel.queueHits({hit("C", 1)});
        // queueHits only queues, so nothing is taken or shown before the event loop runs.
        QCOMPARE(flow->taken.load(), 0);
        QCOMPARE(panel.treeWidget()->topLevelItemCount(), 0); // nothing before the loop turns
        // QTRY_COMPARE spins the event loop until both non-empty batches are in; the empty batch
        // is not counted, so the total is 2, not 3.
        QTRY_COMPARE(flow->taken.load(), 2);
        QCOMPARE(treeRows(panel.treeWidget()), treeRows(direct.treeWidget()));
        // The first row under "A" keeps the hit's path, line, byteColumn (column 1 + 1 = 2) and
        // document id in item data roles.
        QTreeWidgetItem* row = panel.treeWidget()->topLevelItem(0)->child(0);
        QCOMPARE(row->data(0, FindInFilesResultsPanel::PathRole).toString(), QStringLiteral("A"));
        QCOMPARE(row->data(0, FindInFilesResultsPanel::LineRole).toInt(), 1);
        QCOMPARE(row->data(0, FindInFilesResultsPanel::ByteColumnRole).toInt(), 2);
        QCOMPARE(row->data(0, FindInFilesResultsPanel::DocumentRole).toULongLong(), 0ull);

        // The end of the search adds what is still queued before its line.
        panel.queueHits({hit("D", 5)});
        // endSearch first adds the queued "D" batch, so taken reaches 3 and "D" becomes the fourth
        // top-level node, after A, B and C.
        panel.endSearch(3, 3002, false, false);
        QCOMPARE(flow->taken.load(), 3);
        QCOMPARE(panel.treeWidget()->topLevelItem(3)->text(0), QStringLiteral("D"));

        // Clear drops queued rows but counts them, so the search goes on.
        auto next = std::make_shared<BatchFlow>();
        panel.flow = next;
        panel.beginSearch(QStringLiteral("x"), QStringLiteral("/src"));
        panel.queueHits(big);
        // The queued big batch is dropped without becoming rows, yet it still counts as taken.
        panel.onClear();
        QCOMPARE(next->taken.load(), 1);
        panel.queueHits({hit("E", 1)});
        // A batch queued after the clear goes in on a later turn of the loop and is then the only
        // content.
        QTRY_COMPARE(next->taken.load(), 2);
        QCOMPARE(treeRows(panel.treeWidget()), (QStringList{"E", "  Line 1|1|text 1"}));
    }

    void panelHandsAnActivatedRowBack()
    {
        FindInFilesResultsPanel panel;
        QList<FileHit> activated;
        panel.onHitActivated = [&](FileHit const& h) { activated << h; };
        panel.appendHits({hit("Untitled", 5, 3, 42)});
        QTreeWidgetItem* node = panel.treeWidget()->topLevelItem(0);
        // Activating a file node does not call back; only its child rows carry a hit.
        panel.onItemActivated(node, 0);
        QVERIFY(activated.isEmpty());
        // A child row activated in any column (here column 2) returns the whole hit, including
        // documentId and the byte fields.
        panel.onItemActivated(node->child(0), 2);
        QCOMPARE(activated.size(), 1);
        QCOMPARE(activated[0].path, QStringLiteral("Untitled"));
        QCOMPARE(activated[0].line, 5);
        QCOMPARE(activated[0].column, 3);
        QCOMPARE(activated[0].documentId, std::uint64_t(42));
        QCOMPARE(activated[0].byteColumn, 4);
        QCOMPARE(activated[0].byteLength, 3);
        bool stopped = false;
        panel.onStopRequested = [&] { stopped = true; };
        panel.beginSearch("q", "x");
        // After beginSearch the stop button is clickable and calls onStopRequested.
        QTest::mouseClick(panel.findChild<QPushButton*>("stopButton"), Qt::LeftButton);
        QVERIFY(stopped);
    }

    void dialogKeepsHistoriesMostRecentFirst()
    {
        FindInFilesDialog dialog;
        auto* query = dialog.findChild<QComboBox*>("queryCombo");
        auto* filter = dialog.findChild<QComboBox*>("filterCombo");
        QList<FindRequest> requests;
        int updates = 0;
        dialog.onSearchRequested = [&](FindRequest const& r) { requests << r; };
        dialog.onHistoryUpdated = [&] { ++updates; };
        dialog.setQueryHistory({"bar", "foo", "baz"});
        query->setEditText("foo");
        // A query that is already in the history moves to the front rather than being added twice:
        // "foo" goes from index 1 to index 0.
        dialog.fireSearch();
        QCOMPARE(dialog.queryHistory(), (QStringList{"foo", "bar", "baz"}));
        query->setEditText("bar");
        dialog.fireSearch();
        QCOMPARE(dialog.queryHistory(), (QStringList{"bar", "foo", "baz"}));
        // Matching is case-sensitive, so "Bar" is a new entry and the size grows to 4.
        query->setEditText("Bar");
        dialog.fireSearch();
        QCOMPARE(dialog.queryHistory().first(), QStringLiteral("Bar"));
        QCOMPARE(dialog.queryHistory().size(), 4);
        for (int i = 0; i < 25; ++i) {
            query->setEditText(QStringLiteral("q%1").arg(i));
            dialog.fireSearch();
        }
        // After 25 more queries the history is capped at 20 entries, newest first.
        QCOMPARE(dialog.queryHistory().size(), 20);
        QCOMPARE(dialog.queryHistory().first(), QStringLiteral("q24"));

        // An empty query still promotes the folder and filter and calls back.
        query->setEditText({});
        dialog.setInitialDirectory("/tmp/src");
        filter->setEditText("*.c");
        dialog.fireSearch();
        QCOMPARE(requests.last().query, QString());
        QCOMPARE(dialog.directoryHistory().first(), QStringLiteral("/tmp/src"));
        QCOMPARE(dialog.filterHistory().first(), QStringLiteral("*.c"));
        // 3 + 25 + 1 = 29 calls to fireSearch, and each one calls onHistoryUpdated once, the empty
        // query included.
        QCOMPARE(updates, 29);

        FindInFilesDialog fresh;
        fresh.setFilterHistory({"*.py", "*.*"});
        // The given entries stay first, and "*.cpp;*.h", "*.txt" and "*.md" follow them.
        QCOMPARE(fresh.filterHistory(), (QStringList{"*.py", "*.*", "*.cpp;*.h", "*.txt", "*.md"}));
    }

    void dialogBuildsTheRequestFromItsFields()
    {
        FindInFilesDialog dialog;
        ZOQ::plugin::SearchOptions options;
        options.mode = ZOQ::plugin::SearchMode::Extended;
        options.matchCase = true;
        dialog.setOptions(options, false);
        dialog.setInitialQuery("needle");
        dialog.setInitialDirectory("/src");
        const FindRequest r = dialog.currentRequest();
        QCOMPARE(r.query, QStringLiteral("needle"));
        QCOMPARE(r.scope, 0);
        QCOMPARE(r.directory, QStringLiteral("/src"));
        // SearchMode::Extended is expected to come back as the value 1.
        QCOMPARE(int(r.options.mode), 1);
        QVERIFY(r.options.matchCase);
        QVERIFY(!r.options.wholeWord);
        QVERIFY(!r.options.wrapAround);
        QVERIFY(!r.recurse);
        // An out-of-range mode value (7) leaves the "normalRadio" button checked.
        options.mode = ZOQ::plugin::SearchMode(7);
        dialog.setOptions(options, true);
        QVERIFY(dialog.findChild<QRadioButton*>("normalRadio")->isChecked());

        auto* folder = dialog.findChild<QRadioButton*>("folderRadio");
        auto* documents = dialog.findChild<QRadioButton*>("openDocumentsRadio");
        // With the folder scope enabled but not chosen, "openDocumentsRadio" stays checked, the
        // directory combo is disabled and the request scope is 1.
        dialog.setFolderScopeAvailable(true, false);
        QVERIFY(folder->isEnabled());
        QVERIFY(documents->isChecked());
        QVERIFY(!dialog.findChild<QComboBox*>("directoryCombo")->isEnabled());
        QCOMPARE(dialog.currentRequest().scope, 1);
        // Disabling the folder scope leaves the open-documents choice as it was.
        dialog.setFolderScopeAvailable(false, true);
        QVERIFY(!folder->isEnabled());
        QVERIFY(documents->isChecked());
        // Passing true for both arguments checks "folderRadio" and enables the filter combo.
        dialog.setFolderScopeAvailable(true, true);
        QVERIFY(folder->isChecked());
        QVERIFY(dialog.findChild<QComboBox*>("filterCombo")->isEnabled());
    }
};

QTEST_MAIN(TestFindWidgets)
#include "tst_findwidgets.moc"
