/*
 * Drives a real MainWindow through its private Impl state to check the editor aids. It checks that
 * completion, smart highlight, pair highlight and snippets exist and read stored settings. It
 * checks that focus moves pick the active pane group and that completion reaches only the current
 * editor. It also checks that the completion shortcut and a smart-highlight refresh reach the
 * view. Two temporary text files, written once, back every window that opens files, and settings
 * are cleared before each test so one test's stored values never reach the next.
 */
#include <QtTest>

#include <QDir>
#include <QDockWidget>
#include <QLineEdit>
#include <QShortcut>
#include <QTabBar>
#include <QTemporaryDir>

#include "MainWindowFixture.h"
#include "app/EditorTabWidget.h"
#include "app/MainWindowImpl.h"
#include "app/ShortcutRegistry.h"
#include "editor/IEditorView.h"

using namespace ZOQ;

class TestEditorAids : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    // Paths of the two files written in initTestCase; both hold the same text, whose second line
    // "al" is the prefix the completion tests place the caret after.
    QStringList files;

private slots:
    void initTestCase()
    {
        useProgramSettingsIdentity();
        for (const char* name : {"one.txt", "two.txt"}) {
            files << QDir(dir.path()).filePath(name);
            writeTextFile(files.back(), QByteArray("alphabet alpine apple\nal"));
        }
    }

    // Runs before each test: clearing the settings keeps the values stored by
    // storedSettingsReachTheAids from switching the aids off in later windows, and lets
    // everyAidExistsAfterConstruction see the defaults.
    void init() { QSettings().clear(); }

    void everyAidExistsAfterConstruction()
    {
        MainWindow window;
        MainWindow::Impl& d = *window.privateState();
        QVERIFY(d.completionController);
        QVERIFY(d.completionPage);
        QVERIFY(d.smartHighlight);
        QVERIFY(d.smartHighlightPage);
        QVERIFY(d.pairHighlight);
        QVERIFY(d.snippetController);
        QVERIFY(d.completionController->snippetExpander);
        QVERIFY(d.pairHighlight->options().enabled);
        QCOMPARE(d.pairHighlight->options().debounceMs, 120);
        QCOMPARE(d.pairHighlight->options().windowLines, 1000);
    }

    void storedSettingsReachTheAids()
    {
        {
            // Kept in its own scope so the QSettings object is destroyed, writing its values out,
            // before the window below reads them.
            QSettings settings;
            settings.setValue("view/pairHighlight", false);
            settings.setValue("smartHighlight/enabled", false);
        }
        MainWindow window;
        QVERIFY(!window.privateState()->pairHighlight->options().enabled);
        QVERIFY(!window.privateState()->smartHighlight->options().enabled);
    }

    void focusInAnotherPaneMakesItActive()
    {
        MainWindow window(openingFiles(files));
        auto* dock = new QDockWidget(&window);
        auto* outside = new QLineEdit(dock);
        dock->setWidget(outside);
        window.addDockWidget(Qt::BottomDockWidgetArea, dock);
        window.show();
        // Focus changes need an exposed, active window, so the window is shown and activated
        // before any focus check.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.activateWindow();
        const auto ids = window.privateState()->openDocumentIds();
        window.peelTabToNewPane(-1); // two goes right and becomes active
        QCOMPARE(window.privateState()->groupModel.active, 1);

        // Focus into the left pane's editor: the left group and its document become current.
        window.groupAt(0)->editorTabs.front()->view->grabFocus();
        // QTRY_COMPARE polls because the focus change reaches the group model through delivered
        // events.
        QTRY_COMPARE(window.privateState()->groupModel.active, 0);
        QCOMPARE(window.privateState()->activeDocumentId(), ids[0]);

        // A widget outside every pane leaves the active group as it was.
        outside->setFocus();
        QTRY_VERIFY(outside->hasFocus());
        QCOMPARE(window.privateState()->groupModel.active, 0);
        // The tab bar belongs to the right group, so focusing it counts as focus inside that pane
        // and makes group 1 active again.
        window.groupAt(1)->tabWidget->tabBar()->setFocus();
        QTRY_COMPARE(window.privateState()->groupModel.active, 1);
        QCOMPARE(window.privateState()->activeDocumentId(), ids[1]);
    }

    void completionIsOnlyForTheCurrentEditor()
    {
        MainWindow window(openingFiles(files));
        const auto ids = window.privateState()->openDocumentIds();
        IEditorView* background = window.privateState()->viewForDocument(ids[0]);
        IEditorView* current = window.currentEditor();
        QVERIFY(background != current);
        background->setCaretPosition({1, 2, 0});
        // The caret is placed in the background view, but that document is not the current editor,
        // so no list opens there.
        window.triggerCompletionFor(ids[0]);
        QVERIFY(!background->isCompletionActive());
        current->setCaretPosition({1, 2, 0});
        window.triggerCompletionFor(ids[1]);
        QVERIFY(current->isCompletionActive());
    }

    void completionShortcutOpensTheListForAShortPrefix()
    {
        MainWindow window(openingFiles(files));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto* shortcut = window.findChild<QShortcut*>("core.edit.triggerCompletion");
        QVERIFY(shortcut);
        QCOMPARE(shortcut->key(), QKeySequence(Qt::META | Qt::Key_Space));
        QCOMPARE(shortcut->context(), Qt::WindowShortcut);
        // The registry is optional here: only when present must its effective sequence for the id
        // match the shortcut's key.
        if (ShortcutRegistry* registry = window.privateState()->shortcutRegistry.get())
            QCOMPARE(registry->effectiveSequence("core.edit.triggerCompletion"), QStringLiteral("Meta+Space"));
        IEditorView* view = window.currentEditor();
        view->setCaretPosition({1, 1, 0}); // prefix "a", below the typing minimum
        QVERIFY(!view->isCompletionActive());
        // Emitting activated directly stands in for the key press; the list opens even though a
        // one-letter prefix would not open it while typing.
        emit shortcut->activated();
        QVERIFY(view->isCompletionActive());
    }

    void smartHighlightCountReachesTheWindow()
    {
        StartupOptions options;
        options.files = {{files[0], -1, -1}};
        MainWindow window(options);
        IEditorView* view = window.currentEditor();
        view->setText("word other word\nword");
        // {0, 4} selects "word"; the text holds it three times (twice on the first line, once on
        // the second), so 3 occurrences are shown.
        view->setSelection({0, 4});
        window.refreshSmartHighlight();
        QCOMPARE(window.shownOccurrenceCount(), 3LL);
        // A refresh ask from the controller's own timer ends in the same place.
        view->setSelection({5, 10});
        emit window.privateState()->smartHighlight->refreshRequested();
        QCOMPARE(window.shownOccurrenceCount(), 1LL);
    }
};

QTEST_MAIN(TestEditorAids)
#include "tst_editoraids.moc"
