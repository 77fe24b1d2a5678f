/*
 * Tests that a MainWindow builds its editor aids (completion, smart highlight, pair highlight and
 * snippet sessions) and wires them to settings, focus, shortcuts and the plugin host. Each slot
 * builds its own window, mostly over the two temporary files written once in initTestCase, and
 * inspects the private Impl state through privateState(). init clears QSettings before every slot,
 * so a window sees only what its own slot stored. Slots that depend on focus or key delivery first
 * show the window and wait until it is exposed.
 */
#include <QtTest>

#include <QDir>
#include <QDockWidget>
#include <QLineEdit>
#include <QShortcut>
#include <QTabBar>
#include <QTemporaryDir>

#include "app/MainWindowFixture.h"
#include "documents/EditorTabWidget.h"
#include "mainwindow/MainWindowImpl.h"
#include "mainwindow/MainWindowPluginHost.h"
#include "commands/ShortcutRegistry.h"
#include "editor/IEditorView.h"
#include "editor/PairHighlightController.h"
#include "editor/SnippetSessionController.h"
#include "pluginhost/PluginHostServices.h"
#include "support/TestPaths.h"

using namespace ZOQ;

class TestEditorAids : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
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

    // Clearing before each slot, not once, keeps settings written by one window from reaching the
    // next test's window.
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
        // init has just cleared the settings, so these are the values a window uses when nothing
        // is stored.
        QVERIFY(d.pairHighlight->options().enabled);
        QCOMPARE(d.pairHighlight->options().debounceMs, 120);
        QCOMPARE(d.pairHighlight->options().windowLines, 1000);
    }

    void storedSettingsReachTheAids()
    {
        {
            // The settings object lives in its own scope so it is destroyed before the window
            // reads the keys.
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
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.activateWindow();
        // The ids are taken before the split, so ids[0] and ids[1] still name the two documents
        // once they sit in different panes.
        const auto ids = window.privateState()->openDocumentIds();
        window.peelTabToNewPane(-1); // two goes right and becomes active
        QCOMPARE(window.privateState()->groupModel.active, 1);

        // Focus into the left pane's editor: the left group and its document become current.
        window.groupAt(0)->editorTabs.front()->view->grabFocus();
        // Focus changes reach the window through events, so the group switch is polled rather than
        // checked at once.
        QTRY_COMPARE(window.privateState()->groupModel.active, 0);
        QCOMPARE(window.privateState()->activeDocumentId(), ids[0]);

        // A widget outside every pane leaves the active group as it was.
        outside->setFocus();
        QTRY_VERIFY(outside->hasFocus());
        // The dock belongs to the window but to no pane, so the last active group stays active.
        QCOMPARE(window.privateState()->groupModel.active, 0);
        // Focus on a pane's tab bar, not only on its editor, is enough to activate that pane.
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
        window.triggerCompletionFor(ids[0]);
        // Asking for the background document opens nothing; only the view of the current document,
        // ids[1], gets a list.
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
        // Meta is the Super key outside macOS: the default there is Ctrl+Space.
#ifdef Q_OS_MACOS
        const QKeySequence expected(Qt::META | Qt::Key_Space);
#else
        const QKeySequence expected(Qt::CTRL | Qt::Key_Space);
#endif
        QCOMPARE(shortcut->key(), expected);
        QCOMPARE(shortcut->context(), Qt::WindowShortcut);
        // The registry may be absent; when present, its sequence is compared in portable text
        // form.
        if (ShortcutRegistry* registry = window.privateState()->shortcutRegistry.get())
            QCOMPARE(registry->effectiveSequence("core.edit.triggerCompletion"),
                     expected.toString(QKeySequence::PortableText));
        IEditorView* view = window.currentEditor();
        view->setCaretPosition({1, 1, 0}); // prefix "a", below the typing minimum
        QVERIFY(!view->isCompletionActive());
        emit shortcut->activated();
        // Through the shortcut, a one-letter prefix still opens the list.
        QVERIFY(view->isCompletionActive());
    }

    void completionKeyPressedInTheEditorOpensTheList()
    {
        MainWindow window(openingFiles(files));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.activateWindow();
        IEditorView* view = window.currentEditor();
        view->grabFocus();
        // Keys go to the widget that actually holds focus, which may be an inner widget of the
        // view.
        QWidget* focused = QApplication::focusWidget();
        QVERIFY(focused);
        view->setCaretPosition({1, 1, 0});
        QVERIFY(!view->isCompletionActive());
#ifdef Q_OS_MACOS
        QTest::keyClick(focused, Qt::Key_Space, Qt::MetaModifier);
#else
        QTest::keyClick(focused, Qt::Key_Space, Qt::ControlModifier);
#endif
        QTRY_VERIFY(view->isCompletionActive());
    }

    void completionOffersWordsOfOtherOpenDocuments()
    {
        QTemporaryDir local;
        const QString words = QDir(local.path()).filePath("words.txt");
        const QString typing = QDir(local.path()).filePath("typing.txt");
        writeTextFile(words, QByteArray("zebrafish\n"));
        writeTextFile(typing, QByteArray("zeb"));
        MainWindow window(openingFiles({words, typing}));
        const auto ids = window.privateState()->openDocumentIds();
        QCOMPARE(ids.size(), std::size_t(2));
        IEditorView* other = window.privateState()->viewForDocument(ids[0]);
        IEditorView* current = window.currentEditor();
        QCOMPARE(window.privateState()->viewForDocument(ids[1]), current);
        current->setCaretPosition({0, 3, 0});
        window.triggerCompletionFor(ids[1]);
        QVERIFY(current->isCompletionActive());
        current->cancelCompletion();

        // The words kept between keystrokes follow an edit of the other document,
        // also one that keeps its length.
        other->setText("elephants\n");
        current->setCaretPosition({0, 3, 0});
        window.triggerCompletionFor(ids[1]);
        // "zebrafish\n" and "elephants\n" are both ten characters, so the closed list shows the
        // word store was renewed even though the length did not change.
        QVERIFY(!current->isCompletionActive());
        other->setText("zebu\n");
        window.triggerCompletionFor(ids[1]);
        // "zebu" is again a word starting with "zeb", so the list opens once the other document is
        // edited.
        QVERIFY(current->isCompletionActive());
    }

    void pairRulesAreReadAgainAfterACatalogueChange()
    {
        // The shipped languages, for this window only.
        qputenv("ZOQ_RESOURCE_DIR", zoqtest::sourcePathBytes("/resources"));
        const auto restore = qScopeGuard([] { qunsetenv("ZOQ_RESOURCE_DIR"); });
        int asked = 0;
        QTemporaryDir local;
        const QString source = QDir(local.path()).filePath("pairs.cpp");
        writeTextFile(source, QByteArray("int main() { return 0; }\n"));
        MainWindow window(openingFiles({source}));
        IEditorView* view = window.currentEditor();
        const QString language = QString::fromStdString(view->colorizerId());
        QVERIFY(!language.isEmpty());
        MainWindow::Impl& d = *window.privateState();
        // The controller is replaced with one whose rules callback counts its calls and whose
        // match callback finds nothing.
        d.pairHighlight = std::make_unique<PairHighlightController>(
            [&asked](IEditorView&) -> std::optional<PairHighlightController::Rules> {
                ++asked;
                return PairHighlightController::Rules{};
            },
            [](const PairHighlightController::Window&) { return std::vector<plugin::MatchRange>{}; }, &window);
        d.pairHighlight->refresh(*view);
        d.pairHighlight->refresh(*view);
        // The second refresh reuses the cached rules for this language, so the callback ran once.
        QCOMPARE(asked, 1);

        // Same language id, new definition: the cached rules must go.
        window.onLanguageCatalogChanged(language);
        d.pairHighlight->refresh(*view);
        // After the catalogue change the first refresh asks again and the next one uses the new
        // cache.
        QCOMPARE(asked, 2);
        d.pairHighlight->refresh(*view);
        QCOMPARE(asked, 2);
    }

    void pluginHostIsLentTheWindowsSnippetSessions()
    {
        auto journal = std::make_shared<QStringList>();
        plugin::ISnippetSessionService* lent = nullptr;
        PluginHostMaker maker = [journal, &lent](MainWindow& window, plugin_host::PluginHostServices services) {
            // The snippets service is captured from the services handed to the maker, which then
            // defers to the recording maker.
            lent = services.snippets;
            return recordingHostMaker(journal)(window, std::move(services));
        };
        MainWindow window(StartupOptions{}, maker);
        SnippetSessionController* own = window.privateState()->snippetController.get();
        QVERIFY(own);
        // The controller is compared through the interface pointer type, the form the host
        // receives.
        QCOMPARE(lent, static_cast<plugin::ISnippetSessionService*>(own));
        // Completion expands snippets through the same sessions.
        QVERIFY(window.privateState()->completionController->snippetExpander);
    }

    void smartHighlightCountReachesTheWindow()
    {
        StartupOptions options;
        options.files = {{files[0], -1, -1}};
        MainWindow window(options);
        IEditorView* view = window.currentEditor();
        view->setText("word other word\nword");
        // Offsets 0 to 4 select "word", which occurs three times in "word other word\nword".
        view->setSelection({0, 4});
        window.refreshSmartHighlight();
        QCOMPARE(window.shownOccurrenceCount(), 3LL);
        // A refresh ask from the controller's own timer ends in the same place.
        view->setSelection({5, 10});
        // Emitting the controller's signal directly stands in for its timer firing.
        emit window.privateState()->smartHighlight->refreshRequested();
        QCOMPARE(window.shownOccurrenceCount(), 1LL);
    }
};

QTEST_MAIN(TestEditorAids)
#include "tst_editoraids.moc"
