/*
 * Qt Test suite for how MainWindow lays documents out in editor groups. It covers opening files
 * into tabs, splitting into groups, moving tab views between groups by drag and drop or by direct
 * calls, reordering, merging and closing groups, and the Move to Pane menu. initTestCase writes
 * the three text files once into a temporary directory, and threeFiles turns their paths into
 * startup options. Each test then builds its own window from them. Checks read both the tab
 * widgets (counts, labels, current index) and privateState's document records and group model, so
 * the two views of the layout must agree.
 */
#include <QtTest>

#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMenu>
#include <QMimeData>
#include <QSplitter>
#include <QTemporaryDir>

#include "DocumentsFixture.h"
#include "app/MainWindowFixture.h"
#include "documents/DraggableTabBar.h"
#include "documents/EditorTabWidget.h"
#include "mainwindow/MainWindowImpl.h"
#include "editor/IEditorView.h"
#include "support/TestPaths.h"

using namespace ZOQ;

namespace {

// Sends a drag-enter and a drop of `data` at the start of the bar; true when the drop was accepted.
bool dropOn(DraggableTabBar* bar, QMimeData* data, bool* enterAccepted = nullptr)
{
    // The point lies two pixels into the bar, inside its first tab, so an accepted drop inserts
    // before index 0.
    const QPoint at(2, bar->height() / 2);
    QDragEnterEvent enter(at, Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(bar, &enter);
    if (enterAccepted)
        *enterAccepted = enter.isAccepted();
    // The drop is sent even when the enter was refused, so a refusal must also come from the drop
    // handler itself, not only from the enter check.
    QDropEvent drop(QPointF(at), Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(bar, &drop);
    return drop.isAccepted();
}

} // namespace

class TestMainWindowGroups : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    // Paths in the order alpha, beta, gamma; openDocumentIds lists the documents of threeFiles in
    // this same order, so ids[i] belongs to files[i].
    QStringList files;

    StartupOptions threeFiles() const { return openingFiles(files); }

private slots:
    void initTestCase()
    {
        useProgramSettingsIdentity();
        for (const char* name : {"alpha.txt", "beta.txt", "gamma.txt"}) {
            files << QDir(dir.path()).filePath(name);
            // Each file holds "text of <name>\n", which lets a test tell the documents apart by
            // their text.
            writeTextFile(files.back(), QByteArray("text of ") + name + "\n");
        }
    }

    void startsIntoOneUntitledTab()
    {
        auto journal = std::make_shared<QStringList>();
        // The journal collects the plug-in host's events as strings, in the order they happen.
        MainWindow window(StartupOptions{}, recordingHostMaker(journal));
        QCOMPARE(window.groupCount(), 1);
        QCOMPARE(window.activeTabs()->count(), 1);
        QCOMPARE(window.activeTabs()->tabText(0), QStringLiteral("Untitled"));
        const auto ids = window.privateState()->openDocumentIds();
        QCOMPARE(ids.size(), std::size_t(1));
        // An untitled document has no path, so pathOfDocument yields an empty result.
        QVERIFY(!window.privateState()->pathOfDocument(ids[0]));
        // The lone, unchanged untitled tab is reported as the pristine untitled document of the
        // active group.
        QCOMPARE(window.solePristineUntitledId(window.activeGroup()), ids[0]);
        QCOMPARE(window.currentEditor()->lineEndingMode(), plugin::LineEnding::Unix);
        // The plug-in start announces what is open, then the active document.
        QCOMPARE(journal->back(), QStringLiteral("ActiveDocumentChanged %1").arg(ids[0]));

        // A new untitled document with text is marked modified in its label.
        window.addEditorTab(QString(), true);
        // A second untitled document with text "hello" and the label "Notes"; its id must differ
        // from the first untitled one.
        const std::uint64_t doc = window.createUntitledDocument("hello", "Notes");
        QVERIFY(doc != ids[0]);
        QCOMPARE(window.activeTabs()->tabText(window.activeTabs()->currentIndex()), QStringLiteral("\u25CF Notes"));
        // Marking it missing adds the warning sign after the modified dot, so the label reads dot,
        // warning sign, name.
        window.setMissingOnDiskFor(doc, true);
        QCOMPARE(window.activeTabs()->tabText(window.activeTabs()->currentIndex()),
                 QStringLiteral("\u25CF \u26A0 Notes"));
    }

    void opensSeveralFilesIntoTabs()
    {
        MainWindow window(threeFiles());
        QCOMPARE(window.activeTabs()->count(), 3); // the untitled tab gave way
        for (int i = 0; i < 3; ++i)
            QCOMPARE(window.activeTabs()->tabText(i), QFileInfo(files[i]).fileName());
        // The last file opened, gamma, is the current editor.
        QCOMPARE(window.currentEditor()->text(), std::string("text of gamma.txt\n"));
        const auto ids = window.privateState()->openDocumentIds();
        QCOMPARE(ids.size(), std::size_t(3));
        // The stored path is canonical, so the test compares it with canonicalFilePath rather than
        // the temporary path as written.
        QCOMPARE(*window.privateState()->pathOfDocument(ids[0]), QFileInfo(files[0]).canonicalFilePath().toStdString());
        // Opening an open file again only activates it.
        QCOMPARE(window.openFileAsDocument(files[0]), ids[0]);
        QCOMPARE(window.activeTabs()->count(), 3);
        QCOMPARE(window.activeTabs()->currentIndex(), 0);
    }

    void splitsIntoGroupsByDragAndDrop()
    {
        MainWindow window(threeFiles());
        window.resize(900, 500);
        const auto ids = window.privateState()->openDocumentIds();
        // With -1 the current tab, gamma, is peeled into a new group at index 1, and that new
        // group becomes active.
        window.peelTabToNewPane(-1); // gamma goes right
        QCOMPARE(window.groupCount(), 2);
        QCOMPARE(window.privateState()->groupModel.active, 1);
        QCOMPARE(window.privateState()->groupOfDocument(ids[2]), 1);

        // Drag alpha from the left group's bar onto the right group's bar.
        MainWindow::EditorGroup* left = window.groupAt(0);
        MainWindow::EditorGroup* right = window.groupAt(1);
        // The drag payload names a view, not a document, so the tab keeps its view id after it
        // lands in the other group.
        const std::uint64_t alphaView = window.viewIdForDocument(ids[0]);
        // The payload is built by the left bar, the bar the tab leaves, which is what makes it
        // count as coming from this window.
        QMimeData* payload = left->tabWidget->draggableTabBar()->createTabMimeData(alphaView);
        bool entered = false;
        QVERIFY(dropOn(right->tabWidget->draggableTabBar(), payload, &entered));
        // The test owns the payload and frees it once both events have been delivered.
        delete payload;
        QVERIFY(entered);
        // Right now holds alpha and gamma; left keeps only beta.
        QCOMPARE(right->tabWidget->count(), 2);
        QCOMPARE(left->tabWidget->count(), 1);
        QCOMPARE(window.activeGroup(), right);
        QCOMPARE(right->tabWidget->currentIndex(), 0); // dropped at the start of the bar
        QCOMPARE(window.currentEditorTab()->documentId, ids[0]);
        QCOMPARE(window.currentEditorTab()->viewId, alphaView); // identity survives the move
        QCOMPARE(right->editorTabs.front()->documentId, ids[0]);

        // Clicking into the left group makes it the active one.
        emit left->tabWidget->currentChanged(0);
        QCOMPARE(window.activeGroup(), left);
        QCOMPARE(window.privateState()->activeDocumentId(), ids[1]);

        // A document shown in both groups is listed once; the active group is preferred.
        QVERIFY(window.showDocumentInGroup(ids[2], 0));
        QCOMPARE(window.viewCountOfDocument(ids[2]), 2);
        QCOMPARE(window.privateState()->openDocumentIds().size(), std::size_t(3));
        QCOMPARE(window.groupsOfDocument(ids[2]), (std::vector<std::int32_t>{0, 1}));
        QCOMPARE(window.privateState()->groupOfDocument(ids[2]), 0);

        // Moving the last tab out of a group removes the group.
        MainWindow::EditorGroup* source = window.groupAt(0);
        const std::uint64_t betaView = window.viewIdForDocument(ids[1]);
        // Appending beta to group 1 (index -1 means the end) leaves group 0 holding only gamma's
        // second view, which closeTab then removes.
        window.dropViewOnGroup(betaView, 1, -1);
        window.closeTab(window.groupAt(0), 0); // the shared view of gamma
        // QTRY_COMPARE keeps running the event loop, so the empty group may be removed after
        // closeTab returns.
        QTRY_COMPARE(window.groupCount(), 1);
        // The group left at index 0 is the former right group, not the one that was emptied.
        QVERIFY(window.groupAt(0) != source);
        QCOMPARE(window.privateState()->groupModel.count, 1);
    }

    void tabDropFromAnotherProcessIsRefused()
    {
        MainWindow window(threeFiles());
        window.peelTabToNewPane(-1);
        MainWindow::EditorGroup* left = window.groupAt(0);
        MainWindow::EditorGroup* right = window.groupAt(1);
        // The same format and a view id that names one of our tabs, but from
        // outside: another process's ids start at 1 too.
        QMimeData foreign;
        // The data has the right format and the decimal text of a real view id, but no bar of this
        // window created it.
        foreign.setData(DraggableTabBar::mimeType(), QByteArray::number(qulonglong(left->editorTabs[0]->viewId)));
        // entered starts true, so the next check proves that dropOn set it to false.
        bool entered = true;
        QVERIFY(!dropOn(right->tabWidget->draggableTabBar(), &foreign, &entered));
        QVERIFY(!entered);
        QCOMPARE(left->tabWidget->count(), 2);
        QCOMPARE(right->tabWidget->count(), 1);

        // A payload whose origin bar is gone is not trusted either.
        auto* bar = new DraggableTabBar;
        std::unique_ptr<QMimeData> orphan(bar->createTabMimeData(left->editorTabs[0]->viewId));
        delete bar;
        QVERIFY(!dropOn(right->tabWidget->draggableTabBar(), orphan.get()));
        QCOMPARE(left->tabWidget->count(), 2);
    }

    void reorderWithinTheStripFollowsTheRecords()
    {
        MainWindow window(threeFiles());
        const auto ids = window.privateState()->openDocumentIds();
        // Moving the tab on the QTabBar itself must reorder the window's tab records too: alpha
        // goes from the first place to the last.
        window.activeTabs()->tabBar()->moveTab(0, 2);
        QCOMPARE(window.allTabs()[2]->documentId, ids[0]);
        QCOMPARE(window.allTabs()[0]->documentId, ids[1]);
        // Dropping a tab on its own bar reorders it.
        window.dropViewOnGroup(window.viewIdForDocument(ids[0]), 0, 0);
        QCOMPARE(window.allTabs()[0]->documentId, ids[0]);
    }

    void groupWidths()
    {
        MainWindow window(threeFiles());
        window.resize(1000, 400);
        // The window is shown and exposed so that the group widths come from a real layout.
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.peelTabToNewPane(0);
        const std::vector<std::int32_t> even = window.groupWeights();
        QCOMPARE(even.size(), std::size_t(2));
        // An even split may differ by one unit because of rounding.
        QVERIFY(std::abs(even[0] - even[1]) <= 1);
        // A negative weight and all-zero weights are both rejected, and the even split stays.
        window.setGroupWeights({1, -1});
        QCOMPARE(window.groupWeights(), even);
        window.setGroupWeights({0, 0});
        QCOMPARE(window.groupWeights(), even);
        // With 1:3 the total is kept and split in proportion; for example, a total of 996 gives
        // 249 and 747, and 249 times 3 equals 747.
        window.setGroupWeights({1, 3});
        const std::vector<std::int32_t> weighted = window.groupWeights();
        QCOMPARE(weighted.size(), std::size_t(2));
        QCOMPARE(weighted[0] + weighted[1], even[0] + even[1]);
        QVERIFY2(std::abs(weighted[0] * 3 - weighted[1]) <= 3,
                 qPrintable(QStringLiteral("%1 : %2").arg(weighted[0]).arg(weighted[1])));
    }

    void splitRightNeedsASecondEditorTab()
    {
        StartupOptions options;
        options.files.append({files[0], -1, -1});
        MainWindow window(options);
        // With only one tab there is nothing to leave behind, so Split Right is refused and the
        // count stays 1.
        window.onViewSplitRight();
        QCOMPARE(window.groupCount(), 1);
        window.addEditorTab(QString(), true);
        window.onViewSplitRight();
        QCOMPARE(window.groupCount(), 2);
        QCOMPARE(window.privateState()->groupModel.active, 1);
        // The new group holds only the tab that moved right.
        QCOMPARE(window.activeGroup()->editorTabs.size(), std::size_t(1));
    }

    void splitDocumentRightSharesTheDocument()
    {
        StartupOptions options;
        options.files.append({files[0], -1, -1});
        MainWindow window(options);
        const std::uint64_t doc = window.privateState()->activeDocumentId();
        // The document gets a second view in a new group at index 1; only that new view records
        // the document as shared.
        window.onViewSplitDocumentRight();
        QCOMPARE(window.groupCount(), 2);
        const std::vector<MainWindow::EditorTab*> views = window.viewsOfDocument(doc);
        QCOMPARE(views.size(), std::size_t(2));
        QVERIFY(views[0]->viewId != views[1]->viewId);
        QCOMPARE(views[1]->sharedDocumentId, doc);
        QCOMPARE(window.groupsOfDocument(doc), (std::vector<std::int32_t>{0, 1}));
        QCOMPARE(window.privateState()->groupModel.active, 1);
        // Typing in one view shows in the other: one document.
        views[1]->view->appendText("shared");
        // Both views edit one document, so text appended through one appears at the end of the
        // other.
        QVERIFY(views[0]->view->text().ends_with("shared"));

        // Showing it again where it is shown adds no view.
        QVERIFY(window.showDocumentInGroup(doc, 0));
        QCOMPARE(window.viewCountOfDocument(doc), 2);
        QCOMPARE(window.privateState()->groupModel.active, 0);
    }

    // Merging keeps one view per document: the view the document was opened in wins.
    void mergeDropsRedundantSharedViews_data()
    {
        QTest::addColumn<bool>("mergeTheSharedSide");
        QTest::newRow("shared view merged into the first view's group") << true;
        QTest::newRow("first view merged into the shared view's group") << false;
    }
    void mergeDropsRedundantSharedViews()
    {
        QFETCH(bool, mergeTheSharedSide);
        MainWindow window(threeFiles());
        const auto ids = window.privateState()->openDocumentIds();
        const std::uint64_t firstView = window.viewIdForDocument(ids[2]);
        // Gamma is current, so its document is the one shared into group 1.
        window.onViewSplitDocumentRight(); // gamma shared into group 1
        QCOMPARE(window.groupCount(), 2);
        // The active group is the one onViewMergeGroup merges into the other.
        window.privateState()->groupModel.setActiveGroup(mergeTheSharedSide ? 1 : 0);
        if (!mergeTheSharedSide) {
            // Group 0 must hold only gamma's first view to be merged away whole.
            window.dropViewOnGroup(window.viewIdForDocument(ids[0]), 1, -1);
            window.privateState()->groupModel.setActiveGroup(0);
            window.dropViewOnGroup(window.viewIdForDocument(ids[1]), 1, -1);
            window.privateState()->groupModel.setActiveGroup(0);
        }
        window.onViewMergeGroup();
        QTRY_COMPARE(window.groupCount(), 1);
        QCOMPARE(window.viewCountOfDocument(ids[2]), 1);
        // In both rows the view that survives is the first view, and its shared mark is cleared.
        QCOMPARE(window.viewsOfDocument(ids[2]).front()->viewId, firstView);
        QCOMPARE(window.viewsOfDocument(ids[2]).front()->sharedDocumentId, std::uint64_t(0));
        QCOMPARE(window.privateState()->openDocumentIds().size(), std::size_t(3));
        QCOMPARE(window.activeTabs()->count(), 3);
    }

    void documentPlacesAndGroupsOnRequest()
    {
        MainWindow window(threeFiles());
        const auto ids = window.privateState()->openDocumentIds();
        // Counting editor tabs only: 0 puts it first, a large n after the last.
        window.setDocumentTabIndex(ids[2], 0);
        QCOMPARE(window.allTabs()[0]->documentId, ids[2]);
        window.setDocumentTabIndex(ids[2], 7);
        QCOMPARE(window.allTabs()[2]->documentId, ids[2]);
        window.setDocumentTabIndex(ids[0], 1);
        QCOMPARE(window.allTabs()[1]->documentId, ids[0]);

        window.peelTabToNewPane(-1);
        QCOMPARE(window.groupCount(), 2);
        // Group 5 does not exist; a new group is made at index 2 and becomes active.
        window.moveDocumentToGroup(ids[1], 5);
        QCOMPARE(window.groupCount(), 3);
        QCOMPARE(window.privateState()->groupOfDocument(ids[1]), 2);
        QCOMPARE(window.privateState()->groupModel.active, 2);
    }

    void dropOnItsOwnBarReorders()
    {
        MainWindow window(threeFiles());
        const auto ids = window.privateState()->openDocumentIds();
        const std::uint64_t alpha = window.viewIdForDocument(ids[0]);
        // Index 1 is the slot just after alpha itself, so the order does not change.
        window.dropViewOnGroup(alpha, 0, 1); // just right of itself: stays
        QCOMPARE(window.allTabs()[0]->documentId, ids[0]);
        window.dropViewOnGroup(alpha, 0, -1); // at the end
        QCOMPARE(window.allTabs()[2]->documentId, ids[0]);
        // A view id of 0 and a group index of 4 are both out of range and change nothing; alpha
        // stays last.
        window.dropViewOnGroup(0, 0, 0);
        window.dropViewOnGroup(alpha, 4, 0);
        QCOMPARE(window.allTabs()[2]->documentId, ids[0]);
    }

    // Closing a group asks about each unsaved document, last tab first, and stops at a cancel.
    void closeGroupStopsAtTheFirstCancel()
    {
        // The fixture window answers prompts from a scripted list; operator-> reaches the
        // MainWindow it holds.
        DocumentsWindow window;
        for (const QString& file : files)
            window->openStartupFile(file, false);
        window->addEditorTab(QString(), true);
        window->peelTabToNewPane(-1); // the untitled tab goes right; the files stay left
        window->privateState()->groupModel.setActiveGroup(0);
        const auto ids = window->privateState()->openDocumentIds();
        window.view(ids[0])->appendText("unsaved");
        window.view(ids[1])->appendText("unsaved");
        // Answers are used in the order of the questions: gamma is unchanged and closes silently,
        // beta is asked first and discarded, and alpha's cancel stops the close.
        window.prompts->answers = {ZOQ::prompt::Button::Discard, ZOQ::prompt::Button::Cancel};
        window->onViewCloseGroup();
        QCOMPARE(window.prompts->askedIds(), (QStringList{"unsavedChanges", "unsavedChanges"}));
        // The cancel keeps group 0, so both groups remain.
        QCOMPARE(window->groupCount(), 2);
        QVERIFY(!window.tab(ids[2])); // closed without a question
        QVERIFY(!window.tab(ids[1])); // its changes discarded
        QVERIFY(window.tab(ids[0]));  // the cancel kept it, and the group
        QCOMPARE(window->groupAt(0)->editorTabs.size(), std::size_t(1));
    }

    void moveToPaneMenuNamesTheOtherPanes()
    {
        MainWindow window(threeFiles());
        QMenu menu;
        // With a single group the only target offered is a new pane on the right, and triggering
        // it makes a second group.
        window.populateMoveToPaneMenu(&menu, -1);
        QCOMPARE(menu.actions().size(), 1);
        QCOMPARE(menu.actions()[0]->text(), QStringLiteral("New Pane on the &Right"));
        QVERIFY(menu.actions()[0]->isEnabled());
        menu.actions()[0]->trigger();
        QCOMPARE(window.groupCount(), 2);
        window.privateState()->groupModel.setActiveGroup(0);
        window.peelTabToNewPane(-1);
        QCOMPARE(window.groupCount(), 3);
        window.privateState()->groupModel.setActiveGroup(1);
        window.populateMoveToPaneMenu(&menu, -1);
        QStringList labels;
        for (const QAction* action : menu.actions())
            labels << action->text();
        // From the middle group the neighbours on each side are named Left and Right.
        QCOMPARE(labels, (QStringList{"&Left Pane", "&Right Pane"}));
        window.privateState()->groupModel.setActiveGroup(2);
        window.populateMoveToPaneMenu(&menu, -1);
        labels.clear();
        for (const QAction* action : menu.actions())
            labels << action->text();
        // From group 2, group 1 is the left pane; group 0 has no side name and is numbered from 1.
        QCOMPARE(labels, (QStringList{"Pane 1", "&Left Pane"}));
        const std::uint64_t moved = window.privateState()->activeDocumentId();
        // The first action moves the active document into group 0.
        menu.actions()[0]->trigger();
        QCOMPARE(window.privateState()->groupOfDocument(moved), 0);
    }

    void screenshotOfTwoGroups()
    {
        MainWindow window(threeFiles());
        window.resize(1000, 500);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.peelTabToNewPane(-1);
        QCoreApplication::processEvents();
        // The image is saved next to the test binary and must not be empty.
        const QString path = zoqtest::binaryPath() + "/mainwindow-two-groups.png";
        QVERIFY(window.grab().save(path));
        QVERIFY(QFileInfo(path).size() > 0);
        // The splitter holds one widget per editor group.
        QCOMPARE(window.splitter()->count(), 2);
    }
};

QTEST_MAIN(TestMainWindowGroups)
#include "tst_mainwindowgroups.moc"
