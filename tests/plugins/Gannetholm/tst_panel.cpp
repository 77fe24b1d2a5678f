// The folder compare panel as a real widget, over trees the engine made of
// real fixture folders; its dialogs are answered as a user would.
#include <QtTest>

#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeView>

#include <memory>
#include <sys/stat.h>

#include "FolderFixture.h"
#include "ModalScript.h"
#include "TreeRows.h"
#include "fileio/FilePermissions.h"
#include "plugins/Gannetholm/engine/EqualityCheck.h"
#include "plugins/Gannetholm/engine/TreePairing.h"
#include "plugins/Gannetholm/ui/FolderComparePanel.h"
#include "plugins/Gannetholm/ui/ReportExport.h"

using namespace ZOQ::foldercompare;

namespace {

// Upper bound in milliseconds for every QTRY wait on a scripted dialog or menu; each wait ends as
// soon as its condition holds, so the value only matters when a dialog is never answered.
constexpr int kWaitMs = 20000;

// Takes the file as an rvalue so a caller can pass a temporary QFile(path) directly; a file that
// cannot be opened gives the placeholder text, so the QCOMPARE that follows fails with a readable
// value instead of an empty string.
QString text(QFile&& file)
{
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QStringLiteral("<unreadable>");
}

} // namespace

// Drives one FolderComparePanel per test over two fixture folders built once; the four panel
// callbacks are routed into string lists, so each test checks what the panel asked its owner for
// rather than what an owner would do with it.
class TestPanel : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    // Path of the left fixture folder inside dir, set once in initTestCase and shared by every
    // test; no test changes what the two folders hold.
    QString left;
    QString right;
    // Made fresh in init and destroyed in cleanup, so no result, selection or ticked option
    // carries from one test to the next.
    std::unique_ptr<FolderComparePanel> panel;
    QStringList compares; // "left|right" per compareRequested
    QStringList opened;   // relative paths of openPairRequested
    // One "left|right" entry per compareFilesRequested, holding the two full file paths in the
    // order the panel passes them.
    QStringList fileCompares;
    QStringList copies; // "path>right" or "path>left"

    // Looks a child up by object name anywhere below the panel; findChild gives nullptr for an
    // unknown name, so every test depends on these object names staying as they are.
    template <typename T>
    T* widget(char const* name) const
    {
        return panel->findChild<T*>(QLatin1String(name));
    }
    QTreeView* tree() const { return widget<QTreeView>("resultTree"); }

    // Does in one call what the owner does around a comparison: beginCompare first, then
    // TreePairing pairs the two folders on disk, EqualityCheck resolves the paired root against
    // both folders, and only then does setResult receive it. Running the engine synchronously here
    // fixes the result before any assertion runs.
    void showComparison()
    {
        panel->beginCompare(left, right);
        const QtFileSystem disk;
        auto root = std::make_shared<PairNode>(TreePairing(disk, {}).pair(left.toStdString(), right.toStdString(), {}));
        EqualityCheck(disk, {}).resolve(*root, left.toStdString(), right.toStdString());
        panel->setResult(root);
    }
    // Finds a row by its chain of first-column names from the top, such as {"sub", "changed.txt"};
    // an invalid index means the model has no such row, which is how the filter test checks for
    // hidden rows.
    QModelIndex row(QStringList const& names) const { return rowByNames(*tree()->model(), names); }
    // Builds the slash path of the current row by walking parents up to the top and prepending
    // each first-column name; with changed.txt under sub current it gives "sub/changed.txt", and
    // with no current index it gives an empty string.
    QString currentPath() const
    {
        QStringList parts;
        // sibling(at.row(), 0) reads the name column even when the current index sits in another
        // column.
        for (QModelIndex at = tree()->currentIndex(); at.isValid(); at = at.parent())
            parts.prepend(at.sibling(at.row(), 0).data().toString());
        return parts.join(QLatin1Char('/'));
    }
    // Centre of the row's rectangle in viewport coordinates, the same frame that contextMenuFor
    // and customContextMenuRequested take.
    QPoint pointOf(QModelIndex const& index) const { return tree()->visualRect(index).center(); }

private slots:
    void initTestCase();
    void init();
    void cleanup() { panel.reset(); }

    void startsEmptyAndIgnoresOptionsUntilAComparison();
    void resultEnablesTheToolbarAndRefreshAsksAgain();
    void choosingAsksForBothFolders();
    void stepsThroughDifferencesAndWraps();
    void differencesStayReachableWhenOnlyDifferencesShow();
    void activatingAFileAsksToOpenIt();
    void contextMenuOffersWhatTheEntryAllows();
    void comparingSelectedFilesTakesEachSide();
    void textReportListsTheDifferences();
    void htmlReportEscapesNames();
    void reportOfIdenticalFoldersHasNoEntries();
    void unwritableReportIsReported();
    void toolbarStacksWhenNarrow();
};

// Builds both fixture folders once: same.txt matches, a<b>.txt differs and carries characters HTML
// must escape, sub holds one changed and one matching file, tidy holds only a matching file, and
// z-left.txt and z-right.txt each exist on one side. That gives 4 differing files and 3 identical
// ones (same.txt, sub/same.txt, tidy/same.txt), the counts the report tests expect.
void TestPanel::initTestCase()
{
    QVERIFY(ZOQ::test::enforceFilePermissions());
    QVERIFY(dir.isValid());
    left = dir.filePath(QStringLiteral("left"));
    right = dir.filePath(QStringLiteral("right"));
    plugintest::write(left + "/same.txt", "same\n");
    plugintest::write(right + "/same.txt", "same\n");
    plugintest::write(left + "/a<b>.txt", "one\n");
    plugintest::write(right + "/a<b>.txt", "two\n");
    plugintest::write(left + "/sub/changed.txt", "1\n");
    plugintest::write(right + "/sub/changed.txt", "2\n");
    plugintest::write(left + "/sub/same.txt", "s\n");
    plugintest::write(right + "/sub/same.txt", "s\n");
    plugintest::write(left + "/tidy/same.txt", "s\n");
    plugintest::write(right + "/tidy/same.txt", "s\n");
    plugintest::write(left + "/z-left.txt", "l\n");
    plugintest::write(right + "/z-right.txt", "r\n");
}

// Clears the recorders, builds and wires a new panel, then shows it and waits for exposure, since
// pointOf, the key clicks and the layout checks read the geometry of a shown widget.
void TestPanel::init()
{
    compares.clear();
    opened.clear();
    fileCompares.clear();
    copies.clear();
    panel = std::make_unique<FolderComparePanel>();
    // At this size the rows leave empty space below them, which the context-menu test relies on
    // when it asks for a menu near the bottom of the viewport.
    panel->resize(700, 500);
    panel->compareRequested = [this](QString const& l, QString const& r) { compares << l + "|" + r; };
    panel->openPairRequested = [this](PairNode const& node) { opened << QString::fromStdString(node.relativePath); };
    panel->compareFilesRequested = [this](QString const& l, QString const& r) { fileCompares << l + "|" + r; };
    // The direction is folded into the entry as ">right" or ">left", so one list records copies
    // both ways in the order they were asked for.
    panel->copyRequested = [this](PairNode const& node, bool toRight) {
        copies << QString::fromStdString(node.relativePath) + (toRight ? ">right" : ">left");
    };
    panel->show();
    QVERIFY(QTest::qWaitForWindowExposed(panel.get()));
}

// Before any comparison the status text is fixed, the four action buttons are disabled, and Next
// and Previous carry their labels in tooltip and accessible name while staying narrower than
// Refresh's preferred width.
void TestPanel::startsEmptyAndIgnoresOptionsUntilAComparison()
{
    QCOMPARE(widget<QLabel>("statusLabel")->text(),
             QStringLiteral("No comparison yet — choose two folders to compare."));
    for (char const* name : {"refreshButton", "exportButton", "previousButton", "nextButton"})
        QVERIFY2(!widget<QPushButton>(name)->isEnabled(), name);
    QCOMPARE(widget<QPushButton>("nextButton")->toolTip(), QStringLiteral("↓ Next"));
    QCOMPARE(widget<QPushButton>("previousButton")->accessibleName(), QStringLiteral("↑ Previous"));
    QVERIFY(widget<QPushButton>("nextButton")->maximumWidth()
            < widget<QPushButton>("refreshButton")->sizeHint().width());
    // Ticking an option with nothing compared must not ask the owner for a comparison, yet the box
    // keeps its state, as ignoreCase() confirms at the end.
    widget<QCheckBox>("ignoreCaseBox")->click();
    QVERIFY(compares.isEmpty());
    QCOMPARE(tree()->model()->rowCount(), 0);

    // After beginCompare an option toggle counts: it asks once more for the same two folders, and
    // both options then read as set.
    panel->beginCompare(left, right);
    QCOMPARE(widget<QLabel>("statusLabel")->text(), QStringLiteral("Comparing %1  ↔  %2").arg(left, right));
    widget<QCheckBox>("ignoreWhitespaceBox")->click();
    QCOMPARE(compares, QStringList{left + "|" + right});
    QVERIFY(panel->ignoreWhitespace());
    QVERIFY(panel->ignoreCase());
}

// Once a result is set all four buttons work, Refresh asks again for the same pair, and the panel
// holds 4 differing leaves: a<b>.txt, sub/changed.txt, z-left.txt and z-right.txt. Starting a new
// comparison empties the tree and disables Export, and a null result disables the rest and clears
// the leaf list.
void TestPanel::resultEnablesTheToolbarAndRefreshAsksAgain()
{
    showComparison();
    for (char const* name : {"refreshButton", "exportButton", "previousButton", "nextButton"})
        QVERIFY2(widget<QPushButton>(name)->isEnabled(), name);
    // sub holds a changed file and is already expanded right after setResult, with no click.
    QVERIFY(tree()->isExpanded(row({"sub"})));
    widget<QPushButton>("refreshButton")->click();
    QCOMPARE(compares, QStringList{left + "|" + right});
    QCOMPARE(panel->differingLeaves().size(), std::size_t(4));

    panel->beginCompare(left, right);
    QVERIFY(!widget<QPushButton>("exportButton")->isEnabled());
    QCOMPARE(tree()->model()->rowCount(), 0);
    panel->setResult(nullptr);
    QVERIFY(!widget<QPushButton>("refreshButton")->isEnabled());
    QVERIFY(!widget<QPushButton>("nextButton")->isEnabled());
    QVERIFY(panel->differingLeaves().empty());
}

// ModalScript answers modal dialogs in the order they were queued. The button opens one folder
// dialog per side and asks for one comparison; when the second dialog is cancelled, promptChoose
// asks for nothing and the count stays at 1.
void TestPanel::choosingAsksForBothFolders()
{
    ModalScript script;
    script.choosePath(left);
    script.choosePath(right);
    widget<QPushButton>("chooseButton")->click();
    // Waits until the script has answered every dialog it queued before checking what the panel
    // asked for.
    QTRY_VERIFY_WITH_TIMEOUT(script.done(), kWaitMs);
    QCOMPARE(compares, QStringList{left + "|" + right});

    ModalScript cancelled;
    cancelled.choosePath(left);
    cancelled.cancelDialog();
    panel->promptChoose();
    QTRY_VERIFY_WITH_TIMEOUT(cancelled.done(), kWaitMs);
    QCOMPARE(compares.size(), 1);
}

void TestPanel::stepsThroughDifferencesAndWraps()
{
    showComparison();
    QPushButton* next = widget<QPushButton>("nextButton");
    QPushButton* previous = widget<QPushButton>("previousButton");
    // Differences in tree order: a<b>.txt, sub/changed.txt, z-left.txt, z-right.txt.
    next->click();
    QCOMPARE(currentPath(), QStringLiteral("a<b>.txt"));
    next->click();
    QCOMPARE(currentPath(), QStringLiteral("sub/changed.txt"));
    // Two clicks from sub/changed.txt pass z-left.txt and land on z-right.txt, the last
    // difference.
    next->click();
    next->click();
    QCOMPARE(currentPath(), QStringLiteral("z-right.txt"));
    // A fifth Next wraps from the last difference back to a<b>.txt.
    next->click();
    QCOMPARE(currentPath(), QStringLiteral("a<b>.txt"));
    // Previous from the first difference wraps round to the last.
    previous->click();
    QCOMPARE(currentPath(), QStringLiteral("z-right.txt"));
    // From a folder or an identical file, Next starts at the first difference.
    tree()->setCurrentIndex(row({"tidy"}));
    next->click();
    QCOMPARE(currentPath(), QStringLiteral("a<b>.txt"));
    // Previous from a row that is not a difference goes to the last difference, z-right.txt, not
    // to sub/changed.txt just above it in tree order.
    tree()->setCurrentIndex(row({"sub", "same.txt"}));
    previous->click();
    QCOMPARE(currentPath(), QStringLiteral("z-right.txt"));
}

// With only differences shown, identical files and a folder holding nothing else (tidy) drop out,
// while sub stays because it holds changed.txt; Next still visits all four differences in tree
// order, and unticking the box brings tidy back.
void TestPanel::differencesStayReachableWhenOnlyDifferencesShow()
{
    showComparison();
    widget<QCheckBox>("diffOnlyBox")->click();
    QVERIFY(!row({"same.txt"}).isValid());
    QVERIFY(!row({"tidy"}).isValid());
    QVERIFY(row({"sub", "changed.txt"}).isValid());
    QVERIFY(!row({"sub", "same.txt"}).isValid());
    QStringList reached;
    for (int i = 0; i < 4; ++i) {
        widget<QPushButton>("nextButton")->click();
        reached << currentPath();
    }
    QCOMPARE(reached, (QStringList{"a<b>.txt", "sub/changed.txt", "z-left.txt", "z-right.txt"}));
    widget<QCheckBox>("diffOnlyBox")->click();
    QVERIFY(row({"tidy"}).isValid());
}

void TestPanel::activatingAFileAsksToOpenIt()
{
    showComparison();
    tree()->setFocus();
    tree()->setCurrentIndex(row({"sub", "changed.txt"}));
    // Return on the current row activates it; each file reaches openPairRequested with its
    // relative path.
    QTest::keyClick(tree(), Qt::Key_Return);
    tree()->setCurrentIndex(row({"z-left.txt"}));
    QTest::keyClick(tree(), Qt::Key_Return);
    tree()->setCurrentIndex(row({"sub"}));
    QTest::keyClick(tree(), Qt::Key_Return);
    // A one-sided file goes to the owner too, which decides; a folder never does.
    QCOMPARE(opened, (QStringList{"sub/changed.txt", "z-left.txt"}));
}

void TestPanel::contextMenuOffersWhatTheEntryAllows()
{
    showComparison();
    // Makes the row current before asking, then collects the action texts; a null menu gives an
    // empty list.
    auto entries = [&](QStringList const& names) {
        tree()->setCurrentIndex(row(names));
        std::unique_ptr<QMenu> menu = panel->contextMenuFor(pointOf(row(names)));
        QStringList texts;
        if (menu) {
            for (QAction* action : menu->actions())
                texts << action->text();
        }
        return texts;
    };
    // A folder offers a subfolder comparison and both copy directions, a one-sided file only the
    // copy toward the side that lacks it, and an identical file both copies.
    QCOMPARE(entries({"sub"}), (QStringList{"Compare this subfolder", "Copy to Right", "Copy to Left"}));
    QCOMPARE(entries({"z-left.txt"}), QStringList{"Copy to Right"});
    QCOMPARE(entries({"z-right.txt"}), QStringList{"Copy to Left"});
    QCOMPARE(entries({"same.txt"}), (QStringList{"Copy to Right", "Copy to Left"}));
    // Near the bottom of the viewport there is no row, and contextMenuFor returns no menu at all
    // rather than an empty one.
    QVERIFY(!panel->contextMenuFor(QPoint(5, tree()->viewport()->height() - 2)));

    // The real menu at the pointer; its actions hold what they need.
    ModalScript script;
    script.pickMenuEntry(QStringLiteral("Compare this subfolder"));
    tree()->setCurrentIndex(row({"sub"}));
    // Emitting the view's signal runs the panel's own handler, which shows the menu for the script
    // to pick from; the comparison it asks for uses the subfolder path on each side.
    emit tree()->customContextMenuRequested(pointOf(row({"sub"})));
    QTRY_VERIFY_WITH_TIMEOUT(script.done(), kWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(compares, QStringList{left + "/sub|" + right + "/sub"}, kWaitMs);

    std::unique_ptr<QMenu> menu = panel->contextMenuFor(pointOf(row({"z-left.txt"})));
    panel->setResult(nullptr); // a new comparison replaces the tree while the menu is open
    // front() is Copy to Right, the only entry for a left-only file as checked above; the recorded
    // copy shows the action still names z-left.txt after the tree it came from has been replaced.
    menu->actions().front()->trigger();
    QCOMPARE(copies, QStringList{"z-left.txt>right"});
}

// With two file rows selected, Compare Selected Files sends one path from each: same.txt, present
// on both sides, gives its left path and sub/changed.txt its right; z-right.txt can only give its
// right path and z-left.txt its left. The menu is opened at the second row of each pair.
void TestPanel::comparingSelectedFilesTakesEachSide()
{
    showComparison();
    QItemSelectionModel* selection = tree()->selectionModel();
    auto select = [&](QStringList const& first, QStringList const& second) {
        selection->clearSelection();
        selection->select(row(first), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        selection->select(row(second), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        std::unique_ptr<QMenu> menu = panel->contextMenuFor(pointOf(row(second)));
        // A null menu gives an empty list, so nothing is triggered and the QCOMPARE below reports
        // the missing request.
        for (QAction* action : menu ? menu->actions() : QList<QAction*>()) {
            if (action->text() == QStringLiteral("Compare Selected Files"))
                action->trigger();
        }
    };
    select({"same.txt"}, {"sub", "changed.txt"});
    select({"z-right.txt"}, {"z-left.txt"});
    QCOMPARE(fileCompares, (QStringList{left + "/same.txt|" + right + "/sub/changed.txt",
                                        right + "/z-right.txt|" + left + "/z-left.txt"}));
    // A folder in the selection does not count as a file.
    selection->clearSelection();
    selection->select(row({"sub"}), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    selection->select(row({"same.txt"}), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    std::unique_ptr<QMenu> menu = panel->contextMenuFor(pointOf(row({"same.txt"})));
    for (QAction* action : menu->actions())
        QVERIFY(action->text() != QStringLiteral("Compare Selected Files"));
}

// The summary counts files only, 2 different, 1 left-only, 1 right-only and 3 identical for this
// fixture; each non-identical file follows as its status, a tab and its relative path, in tree
// order, and identical files are not listed.
void TestPanel::textReportListsTheDifferences()
{
    showComparison();
    const QString path = dir.filePath(QStringLiteral("report.TXT"));
    ModalScript script;
    script.choosePath(path); // the HTML filter stays selected: the suffix decides
    widget<QPushButton>("exportButton")->click();
    QTRY_VERIFY_WITH_TIMEOUT(script.done(), kWaitMs);
    QCOMPARE(text(QFile(path)),
             QStringLiteral("Folder comparison report\nLeft:  %1\nRight: %2\n\n"
                            "Summary: 2 different, 1 left-only, 1 right-only, 3 identical\n\n"
                            "Different\ta<b>.txt\nDifferent\tsub/changed.txt\nLeft only\tz-left.txt\n"
                            "Right only\tz-right.txt\n")
                 .arg(left, right));
    // Without a suffix the chosen filter decides, so the text filter gives Text; a .log name with
    // no filter gives Html; a .html suffix wins over the text filter.
    QCOMPARE(reportFormatFor(textReportFilter(), QStringLiteral("report")), ReportFormat::Text);
    QCOMPARE(reportFormatFor(QString(), QStringLiteral("report.log")), ReportFormat::Html);
    QCOMPARE(reportFormatFor(textReportFilter(), QStringLiteral("report.html")), ReportFormat::Html);
}

// The file name has no suffix, so the HTML filter picked in the dialog decides the format; names
// in the table are escaped, and the raw a<b> appears nowhere in the page.
void TestPanel::htmlReportEscapesNames()
{
    showComparison();
    const QString path = dir.filePath(QStringLiteral("report"));
    ModalScript script;
    script.choosePath(path, htmlReportFilter());
    widget<QPushButton>("exportButton")->click();
    QTRY_VERIFY_WITH_TIMEOUT(script.done(), kWaitMs);
    const QString html = text(QFile(path));
    QVERIFY2(html.startsWith(QStringLiteral("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\">\n"
                                            "<title>Folder comparison report</title></head><body>\n"
                                            "<h1>Folder comparison report</h1>\n")),
             qPrintable(html));
    QVERIFY(html.contains(QStringLiteral("<tr><td>Different</td><td>a&lt;b&gt;.txt</td></tr>\n")));
    QVERIFY(!html.contains(QStringLiteral("a<b>")));
    QVERIFY(html.contains(QStringLiteral("<p>Summary: 2 different, 1 left-only, 1 right-only, 3 identical</p>\n")));
    QVERIFY(html.endsWith(QStringLiteral("</table>\n</body></html>\n")));
}

// Builds a one-file tree by hand, with no disk involved, and runs rollUp over it before reporting.
// The HTML escapes & in the left path and keeps only the table's header row, and the text report
// ends right after the summary and its blank line, so neither lists x&y.txt.
void TestPanel::reportOfIdenticalFoldersHasNoEntries()
{
    PairNode root;
    root.kind = NodeKind::Directory;
    PairNode same;
    same.kind = NodeKind::File;
    same.relativePath = "x&y.txt";
    same.status = PairStatus::Identical;
    root.children.push_back(same);
    rollUp(root);
    const QString html = htmlReport(QStringLiteral("/l&r"), QStringLiteral("/r"), root);
    QVERIFY(html.contains(QStringLiteral("<p>Left:  /l&amp;r<br>Right: /r</p>\n")));
    QVERIFY(html.endsWith(QStringLiteral("<table border=\"1\" cellspacing=\"0\" cellpadding=\"4\">\n"
                                         "<tr><th>Status</th><th>File</th></tr>\n</table>\n</body></html>\n")));
    QCOMPARE(textReport(QStringLiteral("/l"), QStringLiteral("/r"), root),
             QStringLiteral("Folder comparison report\nLeft:  /l\nRight: /r\n\n"
                            "Summary: 0 different, 0 left-only, 0 right-only, 1 identical\n\n"));
}

// Makes a folder with mode 0555 so the report cannot be created in it, then queues the save path
// and an Ok answer for the warning box, capturing the box's text; write permission is given back
// before any check can end the test early.
void TestPanel::unwritableReportIsReported()
{
    showComparison();
    const QString locked = dir.filePath(QStringLiteral("locked"));
    QVERIFY(fixture::makeDir(locked));
    QCOMPARE(::chmod(locked.toUtf8().constData(), 0555), 0);
    const QString path = locked + QStringLiteral("/report.txt");
    QString warning;
    ModalScript script;
    script.choosePath(path);
    script.answerBox(QMessageBox::Ok, &warning);
    widget<QPushButton>("exportButton")->click();
    QTRY_VERIFY_WITH_TIMEOUT(script.done(), kWaitMs);
    ::chmod(locked.toUtf8().constData(), 0755);
    // The warning names the full path, and the failed export leaves no file behind.
    QCOMPARE(warning, QStringLiteral("Could not write the report to:\n%1").arg(path));
    QVERIFY(!QFileInfo::exists(path));
}

void TestPanel::toolbarStacksWhenNarrow()
{
    QWidget* toolbar = widget<QWidget>("toolbar");
    QWidget* buttons = widget<QWidget>("buttonBlock");
    QWidget* options = widget<QWidget>("optionBlock");
    // The narrowest width that keeps the two blocks side by side: their preferred widths plus a
    // 12-pixel gap. At that width the height is the taller block's; one pixel less stacks them,
    // with the same 12 pixels between them vertically.
    const int both = buttons->sizeHint().width() + 12 + options->sizeHint().width();
    QCOMPARE(toolbar->heightForWidth(both), std::max(buttons->sizeHint().height(), options->sizeHint().height()));
    QCOMPARE(toolbar->heightForWidth(both - 1), buttons->sizeHint().height() + 12 + options->sizeHint().height());
    // Widening the panel well past that width puts both blocks on one row, so they share the same
    // y once the layout settles.
    panel->resize(both + 200, 400);
    QTRY_COMPARE_WITH_TIMEOUT(options->y(), buttons->y(), kWaitMs);
}

QTEST_MAIN(TestPanel)
#include "tst_panel.moc"
