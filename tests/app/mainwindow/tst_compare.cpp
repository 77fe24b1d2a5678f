// The Compare menu's commands, the compare service and the window's other ways
// into a comparison, in a real window over real files.
#include <QAction>
#include <QCheckBox>
#include <QFileInfo>
#include <QMenu>
#include <QTest>

#include "DocumentsFixture.h"
#include "compare/DiffCompareView.h"
#include "mainwindow/MainWindowCompareService.h"
#include "support/FilePermissions.h"
#include "syntax/SyntaxController.h"

using namespace ZOQ;
using Button = prompt::Button;

namespace {

// Returns the label of the tab holding the given compare view, or an empty string when
// locateTabPage finds it in no editor group; the group and index out-parameters are read only
// after a successful lookup.
QString tabTitleOf(MainWindow& window, DiffCompareView* view)
{
    MainWindow::EditorGroup* group = nullptr;
    int index = -1;
    return window.locateTabPage(view, &group, &index) ? group->tabWidget->tabText(index) : QString();
}

} // namespace

// Each test builds its own window through DocumentsWindow, drives the compare commands directly or
// through their menu actions, then checks the resulting DiffCompareView, the window's tabs, and
// the warnings and prompts the fixture records.
class CompareCommandsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir;
    // Resolves a name inside the temporary directory that init makes afresh before each test, so
    // one test's files never reach the next.
    QString file(const QString& name) const { return dir->filePath(name); }

private slots:
    void init()
    {
        dir = std::make_unique<QTemporaryDir>();
        QVERIFY(dir->isValid());
    }

    void theCompareCommandsAreLive()
    {
        DocumentsWindow w;
        const BuiltinMenus& m = w->privateState()->menus;
        // Emitting aboutToShow makes the menu refresh its actions' enabled state, as it would when
        // the user opens it; the checks below read that refreshed state.
        emit m.compareMenu->aboutToShow();
        QVERIFY(m.compareTwoFiles->isEnabled());
        QVERIFY(m.compareWithSaved->isEnabled() == false); // the untitled document has no file
        QVERIFY(m.compareWithFile->isEnabled());
        QVERIFY(m.compareWithMenu->menuAction()->isEnabled());
    }

    void aMissingFileIsReportedAndNothingOpens()
    {
        DocumentsWindow w;
        const QString a = file("a.txt");
        writeBytes(a, "a\n");
        const QString missing = file("missing.txt");
        // The fixture's open dialog answers with both paths at once; the second does not exist, so
        // the comparison must fail before any view is created.
        w.prompts->openPaths = {{a, missing}};
        w->privateState()->menus.compareTwoFiles->trigger();
        // Exactly one warning, whose text starts with the prompt id, a bar and the message naming
        // the missing path; what follows the newline is the reason and is not pinned down.
        QCOMPARE(w.warnings.size(), 1);
        QVERIFY2(w.warnings.front().startsWith(QStringLiteral("compareOpenFailed|Could not open '%1':\n").arg(missing)),
                 qPrintable(w.warnings.front()));
        QVERIFY(w->compareViews().empty());
    }

    void anUnreadableFileIsReportedAndNothingOpens()
    {
        // Stops the test where the platform does not enforce file permissions, since the locked
        // file below would otherwise still be readable.
        QVERIFY(test::enforceFilePermissions());
        DocumentsWindow w;
        const QString a = file("readable.txt");
        const QString locked = file("locked.txt");
        writeBytes(a, "a\n");
        writeBytes(locked, "secret\n");
        // Leaves only the owner's write permission, so the file exists but cannot be opened for
        // reading.
        QVERIFY(QFile::setPermissions(locked, QFileDevice::WriteOwner));
        w.prompts->openPaths = {{a, locked}};
        w->onFileCompareTwoFiles();
        QCOMPARE(w.warnings.size(), 1);
        QVERIFY(w.warnings.front().startsWith(QStringLiteral("compareOpenFailed|Could not open '%1':\n").arg(locked)));
        QVERIFY(w->compareViews().empty());
    }

    // Each file is decoded from its own encoding: a UTF-16 file and a UTF-8 file of one text are identical.
    void filesAreComparedAsText()
    {
        DocumentsWindow w;
        const QString utf8 = file("text-utf8.txt");
        const QString utf16 = file("text-utf16.txt");
        // The non-ASCII characters make the two encodings differ in bytes, so an identical result
        // shows both files were decoded before comparing.
        const QString text = QStringLiteral("caf\u00e9\nna\u00efve \u2192 done\n");
        writeBytes(utf8, text.toUtf8());
        // A UTF-16 little-endian byte order mark, then each code unit written low byte first.
        QByteArray le("\xFF\xFE");
        for (const char16_t unit : text.toStdU16String())
            le.append(char(unit & 0xFF)).append(char(unit >> 8));
        writeBytes(utf16, le);
        w.prompts->openPaths = {{utf8, utf16}};
        w->onFileCompareTwoFiles();
        DiffCompareView* view = w->currentCompareView();
        QVERIFY(view);
        QCOMPARE(view->summaryText(), QStringLiteral("Files are identical"));
        // The right side's text equals the original string, so the UTF-16 file was decoded to text
        // rather than compared as raw bytes.
        QCOMPARE(QString::fromStdString(view->sideText(false)), text);
    }

    void threeFilesCompareTheFirstTwoAndOneAsksForAnother()
    {
        DocumentsWindow w;
        const QString a = file("a.txt");
        const QString b = file("b.txt");
        const QString c = file("c.txt");
        writeBytes(a, "one\ntwo\nthree\n");
        writeBytes(b, "one\n2\nthree\n");
        writeBytes(c, "c\n");
        // Two dialog answers are queued: the first returns three files, of which only the first
        // two are used, so the second answer must remain unconsumed.
        w.prompts->openPaths = {{a, b, c}, {c}};
        w->onFileCompareTwoFiles();
        QCOMPARE(w.prompts->openPaths.size(), std::size_t(1)); // no second dialog
        DiffCompareView* view = w->currentCompareView();
        QVERIFY(view);
        QCOMPARE(tabTitleOf(*w, view), QStringLiteral("Compare: a.txt ↔ b.txt"));
        QCOMPARE(view->sidePath(true), a);
        QCOMPARE(view->sidePath(false), b);
        // Only the middle line differs between a.txt and b.txt, giving one difference.
        QCOMPARE(view->summaryText(), QStringLiteral("1 difference"));
        QCOMPARE(w->activeDiffPaths(), std::make_pair(a, b));
        // The pristine untitled document made way for the comparison.
        QVERIFY(w->allTabs().empty());

        // Choosing a single file brings up a second dialog for the other side, which consumes both
        // queued answers; c becomes the left side and a the right.
        w.prompts->openPaths = {{c}, {a}};
        w->onFileCompareTwoFiles();
        QVERIFY(w.prompts->openPaths.empty());
        QCOMPARE(w->currentCompareView()->sidePath(true), c);
        QCOMPARE(w->currentCompareView()->sidePath(false), a);
        // The earlier comparison stays open beside the new one.
        QCOMPARE(w->compareViews().size(), std::size_t(2));
    }

    void theDocumentIsComparedWithItsSavedFile()
    {
        DocumentsWindow w;
        const QString a = file("saved.txt");
        writeBytes(a, "first\nsecond\n");
        // The file is opened as a document and then edited in the editor, so its saved text on
        // disk and its editor text differ.
        const std::uint64_t id = w->openFileAsDocument(a);
        w.view(id)->setText("first\nsecond, edited\n");
        w->onFileCompareWithSaved();
        DiffCompareView* view = w->currentCompareView();
        QVERIFY(view);
        QCOMPARE(view->sideTitle(true), QStringLiteral("saved.txt (on disk)"));
        QCOMPARE(view->sideTitle(false), QStringLiteral("saved.txt (in editor)"));
        QCOMPARE(view->sideText(true), std::string("first\nsecond\n"));
        QCOMPARE(view->sideText(false), std::string("first\nsecond, edited\n"));
        // Neither side carries a path in this comparison, so activeDiffPaths reports two empty
        // strings.
        QVERIFY(view->sidePath(true).isEmpty() && view->sidePath(false).isEmpty());
        QCOMPARE(w->activeDiffPaths(), std::make_pair(QString(), QString()));
    }

    void anUntitledDocumentIsComparedWithAChosenFile()
    {
        DocumentsWindow w;
        // Typing into the untitled document modifies it, which is why its tab survives the
        // comparison, unlike the pristine document in the three-file test.
        w->currentEditor()->setText("print(1)\n");
        const QString script = file("tool.py");
        writeBytes(script, "print(2)\n");
        w.prompts->openPaths = {{script}};
        w->onFileCompareWithFile();
        DiffCompareView* view = w->currentCompareView();
        QVERIFY(view);
        QCOMPARE(view->sideTitle(true), QStringLiteral("Untitled"));
        QCOMPARE(view->sideTitle(false), QStringLiteral("tool.py"));
        QCOMPARE(view->sideText(true), std::string("print(1)\n"));
        const SyntaxController* syntax = w->privateState()->syntaxController.get();
        // The colorizer check runs only when a syntax controller exists and its catalog knows the
        // python id; then both panes are expected to colour as python.
        if (syntax && syntax->catalog().findById("python")) {
            QCOMPARE(view->leftView()->colorizerId(), std::string("python"));
            QCOMPARE(view->rightView()->colorizerId(), std::string("python"));
        }
        // The modified untitled document stays.
        QCOMPARE(w->allTabs().size(), std::size_t(1));
    }

    void theCompareWithMenuListsTheOtherDocuments()
    {
        DocumentsWindow w;
        const QString a = file("menu-a.txt");
        const QString b = file("menu-b.txt");
        writeBytes(a, "a\n");
        writeBytes(b, "b\n");
        const std::uint64_t first = w->openFileAsDocument(a);
        const std::uint64_t second = w->openFileAsDocument(b);
        // Editing the second document marks it modified, which its menu entry shows with a
        // trailing star.
        w.view(second)->setText("b, edited\n");
        // Makes the first document current, so the menu lists only the other one.
        w->activeTabs()->setCurrentIndex(0);
        QCOMPARE(w->currentEditorTab()->documentId, first);
        QMenu menu;
        w->populateCompareWithMenu(&menu);
        QStringList texts;
        for (QAction* action : menu.actions())
            texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
        // One entry for each other document, then a separator and the entry for choosing a file.
        QCOMPARE(texts, (QStringList{"menu-b.txt *", "-", "Choose &File..."}));
        // The document entry compares the current document on the left with the other document's
        // editor text, not its saved file, on the right.
        menu.actions().front()->trigger();
        DiffCompareView* view = w->currentCompareView();
        QVERIFY(view);
        QCOMPARE(view->sideText(true), std::string("a\n"));
        QCOMPARE(view->sideText(false), std::string("b, edited\n"));
        QCOMPARE(view->sideTitle(false), QStringLiteral("menu-b.txt"));
    }

    void theServiceUsesContentAndKeepsThePath()
    {
        DocumentsWindow w;
        const QString right = file("service.txt");
        writeBytes(right, "on disk\n");
        MainWindowCompareService service(*w);
        // A source with content but no path; the next has both, and the checks show its content is
        // used while its path is still recorded on the view.
        plugin::CompareSource left{"Given", std::nullopt, std::string("given text\n")};
        plugin::CompareSource withPath{"Both", right.toStdString(), std::string("content wins\n")};
        // The second option flag leaves the view's ignore-case check box ticked, which is read
        // below by its object name.
        QVERIFY(service.openCompare(left, withPath, {false, true, false}));
        DiffCompareView* view = w->currentCompareView();
        QVERIFY(view);
        QCOMPARE(view->sideText(false), std::string("content wins\n"));
        QCOMPARE(view->sidePath(false), right);
        QVERIFY(view->findChild<QCheckBox*>(QStringLiteral("compareIgnoreCase"))->isChecked());

        // A default source, with neither path nor content, cannot be opened; together with the
        // missing file below, the two failures leave one warning and no new view.
        QVERIFY(!service.openCompare(left, {}, {}));
        plugin::CompareSource gone{"", file("gone.txt").toStdString(), std::nullopt};
        QVERIFY(!service.openCompare(gone, left, {}));
        QCOMPARE(w.warnings.size(), 1);
        QVERIFY(w.warnings.front().startsWith(QStringLiteral("compareOpenFailed|")));
        // Only the first, successful call opened a view.
        QCOMPARE(w->compareViews().size(), std::size_t(1));
    }

    // Copy and Select All of the Edit menu act on the pane that had the focus last.
    void copyAndSelectAllActOnTheLastFocusedPane()
    {
        DocumentsWindow w;
        // The window is shown and made active first, so that setting focus on a pane below takes
        // effect.
        w->show();
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.window.get()));
        // Opens a comparison straight from two texts, with no files involved.
        w->openCompareWindow("l", "r", "left text\n", "right text\n", {}, {}, {}, false, false);
        DiffCompareView* view = w->currentCompareView();
        QVERIFY(view);
        view->rightView()->nativeHost()->setFocus();
        // Focus arrives through the event loop, so the test polls until the view records the right
        // pane as last focused.
        QTRY_VERIFY(view->lastFocusedView() == view->rightView());
        // Refreshes the Edit actions so their enabled state reflects the compare view as the
        // active page.
        w->updateEditActionsForActiveDoc();
        const BuiltinMenus& m = w->privateState()->menus;
        QVERIFY(m.editCopy->isEnabled());
        QVERIFY(m.editSelectAll->isEnabled());
        // Select All acts only on the last focused pane, so the left pane stays unselected.
        m.editSelectAll->trigger();
        QVERIFY(view->rightView()->hasSelection());
        QVERIFY(!view->leftView()->hasSelection());
        view->leftView()->nativeHost()->setFocus();
        QTRY_VERIFY(view->lastFocusedView() == view->leftView());
        m.editSelectAll->trigger();
        QVERIFY(view->leftView()->hasSelection());
    }

    void viewSettingsReachTheComparePanes()
    {
        DocumentsWindow w;
        // The right text has two spaces where the left has one, a difference that shows only when
        // whitespace is visible.
        w->openCompareWindow("l", "r", "a b\n", "a  b\n", {}, {}, {}, false, false);
        DiffCompareView* view = w->currentCompareView();
        QVERIFY(view);
        QVERIFY(!view->leftView()->isWhitespaceVisible());
        w->privateState()->menus.viewWhitespace->trigger();
        QVERIFY(view->leftView()->isWhitespaceVisible());
        QVERIFY(view->rightView()->isWhitespaceVisible());
        // A later comparison starts with the setting.
        w->openCompareWindow("l", "r", "x\n", "y\n", {}, {}, {}, false, false);
        QVERIFY(w->currentCompareView()->rightView()->isWhitespaceVisible());
        // Toggles the setting back off after the checks.
        w->privateState()->menus.viewWhitespace->trigger();
    }

    // A theme change recolours the panes' difference markers, which the ruler follows.
    void aThemeChangeReachesTheComparePanes()
    {
        DocumentsWindow w;
        w->openCompareWindow("l", "r", "a\n", "b\n", {}, {}, {}, false, false);
        DiffCompareView* view = w->currentCompareView();
        QVERIFY(view);
        QVERIFY(w->privateState()->themeService);
        // The preview theme's JSON sets only the two diff background colours; the panes'
        // decoration colours must carry them as packed RGB numbers, so "#123456" becomes 0x123456.
        QVERIFY(w->privateState()->themeService->previewTheme(
            R"({"id": "compare-preview", "name": "Compare Preview", "variant": "dark", "diffAddedBack": "#123456",
                "diffChangedBack": "#654321"})"));
        QCOMPARE(view->leftView()->decorationColors().diffAddedBack, std::optional<std::uint32_t>(0x123456));
        QCOMPARE(view->rightView()->decorationColors().diffChangedBack, std::optional<std::uint32_t>(0x654321));
        // Ends the preview once the colours are checked.
        w->privateState()->themeService->endPreview();
    }

    void theReloadQuestionComparesDiskAndEditor()
    {
        DocumentsWindow w;
        const QString path = file("reload.txt");
        writeBytes(path, "old\n");
        const std::uint64_t id = w->openFileAsDocument(path);
        w.view(id)->setText("mine\n");
        // The disk now differs from both the loaded text and the editor's edit, which is the
        // situation the reload question is asked for.
        writeBytes(path, "theirs\n");
        // The queued answer picks the third custom button, and the loop below checks that this
        // button is labelled Compare.
        w.prompts->answers = {Button::Custom3};
        w->promptReloadDocument(id);
        QCOMPARE(w.prompts->asked.size(), std::size_t(1));
        bool offered = false;
        for (const prompt::ButtonSpec& button : w.prompts->asked.front().buttons)
            offered = offered || (button.button == Button::Custom3 && button.label == QStringLiteral("&Compare..."));
        QVERIFY(offered);
        DiffCompareView* view = w->currentCompareView();
        QVERIFY(view);
        QCOMPARE(view->sideTitle(true), QStringLiteral("reload.txt (on disk)"));
        QCOMPARE(view->sideText(true), std::string("theirs\n"));
        QCOMPARE(view->sideText(false), std::string("mine\n"));
        // Comparing leaves the editor text as it was and records the document in reloadDeclined.
        QCOMPARE(w.view(id)->text(), std::string("mine\n"));
        QVERIFY(w->privateState()->reloadDeclined.count(id));
    }

    // Closing a tab with unsaved copies asks through the window's prompts; Cancel keeps it.
    void closingATabWithCopiesAsks()
    {
        DocumentsWindow w;
        const QString a = file("close-a.txt");
        const QString b = file("close-b.txt");
        writeBytes(a, "1\n");
        writeBytes(b, "2\n");
        w.prompts->openPaths = {{a, b}};
        w->onFileCompareTwoFiles();
        DiffCompareView* view = w->currentCompareView();
        QVERIFY(view);
        // Copies the first hunk across, leaving the comparison with an unsaved change that closing
        // must ask about.
        view->copyHunk(0, true);
        w.prompts->answers = {Button::Cancel};
        // The queued Cancel answers the discard question, so the tab stays open.
        w->closeTab(w->activeTabs()->currentIndex());
        QCOMPARE(w.prompts->askedIds(), QStringList{"compareDiscardCopies"});
        QVERIFY(w->currentCompareView() == view);
        w.prompts->answers = {Button::Discard};
        w->closeTab(w->activeTabs()->currentIndex());
        // Closing after Discard may complete through the event loop, hence the polling check.
        QTRY_VERIFY(w->compareViews().empty());
        // Discarding leaves the file on disk untouched.
        QCOMPARE(readAll(b), QByteArray("2\n"));
    }

    // Quitting asks about a comparison's unsaved copies as it asks about documents.
    void quittingAsksAboutUnsavedCopies()
    {
        DocumentsWindow w;
        const QString a = file("quit-a.txt");
        const QString b = file("quit-b.txt");
        writeBytes(a, "1\n");
        writeBytes(b, "2\n");
        w.prompts->openPaths = {{a, b}};
        w->onFileCompareTwoFiles();
        QVERIFY(w->closeAllDocumentsForQuit());
        QVERIFY(w.prompts->asked.empty()); // nothing copied: nothing to ask
        w->currentCompareView()->copyHunk(0, false);
        w.prompts->answers = {Button::Cancel};
        // Cancel on the discard question stops the quit, so the call returns false.
        QVERIFY(!w->closeAllDocumentsForQuit());
        QCOMPARE(w.prompts->askedIds(), QStringList{"compareDiscardCopies"});
        w.prompts->answers = {Button::Discard};
        QVERIFY(w->closeAllDocumentsForQuit());
    }

    void diffAtStartOpensOneCompareTab()
    {
        const QString a = file("start-a.txt");
        const QString b = file("start-b.txt");
        writeBytes(a, "1\nsame\n2\nsame\nsame\n3\n");
        writeBytes(b, "one\nsame\ntwo\nsame\nsame\nthree\n");
        StartupOptions options;
        // A diff request in the startup options makes the window open with one comparison and no
        // document tab.
        options.diff = StartupOptions::DiffRequest{a, b};
        MainWindow window(options);
        QVERIFY(window.allTabs().empty());
        DiffCompareView* view = window.currentCompareView();
        QVERIFY(view);
        QCOMPARE(tabTitleOf(window, view), QStringLiteral("Compare: start-a.txt ↔ start-b.txt"));
        // The first, third and sixth lines differ, each set apart by unchanged lines, so they
        // count as three separate differences.
        QCOMPARE(view->summaryText(), QStringLiteral("3 differences"));
        // The path recorded for the right side is absolute.
        QCOMPARE(view->sidePath(false), QFileInfo(b).absoluteFilePath());
    }
};

// QTEST_MAIN supplies main, and the moc include adds the meta-object code for the test class
// declared in this file.
QTEST_MAIN(CompareCommandsTest)
#include "tst_compare.moc"
