// Thistlevane loaded by the real plug-in host into the real main window:
// Ctrl+] and Ctrl+[ typed into real Scintilla views, the "auto" mode, and
// EditorConfig rules that keep their indentation through tab switches.
#include "plugins/PluginWindow.h"

#include "services/MainWindowEditorService.h"

using namespace ZOQ;

class TestIndentationPlugin : public QObject {
    Q_OBJECT

    plugintest::Session session;
    // A reference to the session's window, so assigning or resetting it replaces the session's own
    // pointer.
    std::unique_ptr<MainWindow>& window = session.window;

    plugin::IEditorService& editor() const { return *window->privateState()->editorService; }

    void start(const QString& mode)
    {
        QSettings settings;
        // The plug-in's whole settings group is dropped and the file is synced before the window
        // exists, so each test starts from only the mode it asks for; an empty mode stores none.
        settings.remove(QStringLiteral("plugins/org.zoq.indentation"));
        if (!mode.isEmpty())
            settings.setValue(QStringLiteral("plugins/org.zoq.indentation/mode"), mode);
        settings.sync();
        window = plugintest::makeWindow();
        QVERIFY(plugintest::pluginIsActive(*window, "org.zoq.indentation"));
        window->show();
        // Key events are sent only after the window is on screen.
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }

    static void press(IEditorView& view, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::ControlModifier)
    {
        // Focus goes to the native host first so the key click reaches the editor; the default
        // Control modifier turns ] and [ into the shortcuts.
        view.nativeHost()->setFocus();
        QTest::keyClick(view.nativeHost(), key, modifiers);
        // Queued events run before the caller checks the text and selection.
        QCoreApplication::processEvents();
    }

private slots:
    void initTestCase()
    {
        session.menu = QStringList{"Edit", "Indent"};
        plugintest::prepareEnvironment(session.sandbox, ZOQ_PLUGIN_FILE);
    }

    // Each test destroys its window, so the next start builds a new one that reads fresh settings.
    void cleanup() { window.reset(); }

    // The touched lines move by one level and the selection moves with them.
    void shortcutsIndentTheTouchedLines()
    {
        start(QString());
        IEditorView* view = session.open("a\nb\nc\nd\n", "lines.txt");
        QVERIFY(view);
        QVERIFY(view->indentUsesTabs());
        // The range 0 to 6 ends at the start of "d", so only three lines change. The start moves
        // by one tab to 1, and the end moves by three tabs to 9.
        view->setSelection({0, 6});
        press(*view, Qt::Key_BracketRight);
        QCOMPARE(plugintest::textOf(*view), QByteArray("\ta\n\tb\n\tc\nd\n"));
        QCOMPARE(view->selectionRange(), (plugin::MatchRange{1, 9}));
        press(*view, Qt::Key_BracketLeft);
        QCOMPARE(plugintest::textOf(*view), QByteArray("a\nb\nc\nd\n"));
        QCOMPARE(view->selectionRange(), (plugin::MatchRange{0, 6}));

        // A caret inside a line indents that line alone and moves along.
        view->setSelection({3, 3});
        press(*view, Qt::Key_BracketRight);
        QCOMPARE(plugintest::textOf(*view), QByteArray("a\n\tb\nc\nd\n"));
        QCOMPARE(view->selectionRange(), (plugin::MatchRange{4, 4}));
        // Nothing to remove: nothing changes, the caret stays.
        view->setSelection({0, 0});
        press(*view, Qt::Key_BracketLeft);
        QCOMPARE(plugintest::textOf(*view), QByteArray("a\n\tb\nc\nd\n"));
        QCOMPARE(view->selectionRange(), (plugin::MatchRange{0, 0}));

        session.runMenu("Increase Indent");
        QCOMPARE(plugintest::textOf(*view), QByteArray("\ta\n\tb\nc\nd\n"));
    }

    void autoDetectsTwoSpaces()
    {
        start(QStringLiteral("auto"));
        // Auto mode takes two spaces from "  return 1", so ] inserts two spaces in the caret's
        // line only.
        IEditorView* view = session.open("def f():\n  return 1\n", "two.txt");
        QVERIFY(view);
        QVERIFY(!view->indentUsesTabs());
        QCOMPARE(view->indentWidth(), 2);
        view->setSelection({0, 0});
        press(*view, Qt::Key_BracketRight);
        QCOMPARE(plugintest::textOf(*view), QByteArray("  def f():\n  return 1\n"));

        IEditorView* tabbed = session.open("a\n\tb\n", "tabbed.txt");
        QVERIFY(tabbed);
        QVERIFY(tabbed->indentUsesTabs());
        // The tab-indented document reports width 4, the default width.
        QCOMPARE(tabbed->indentWidth(), 4);
    }

    // A document under an EditorConfig rule keeps it: switching tabs does not
    // put the plug-in's tabs back, and the shortcuts indent by the rule.
    void editorConfigStaysInForce()
    {
        start(QString());
        QTemporaryDir project;
        QVERIFY(project.isValid());
        {
            QFile config(project.filePath(".editorconfig"));
            QVERIFY(config.open(QIODevice::WriteOnly));
            // The rule applies to every file in the folder: spaces, three wide.
            config.write("root = true\n\n[*]\nindent_style = space\nindent_size = 3\n");
        }
        const QString ruled = project.filePath("ruled.txt");
        {
            QFile file(ruled);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("x\ny\n");
        }
        // A returned id of 0 means the file did not open.
        QVERIFY(window->openFileAsDocument(ruled) != 0);
        const std::uint64_t ruledDoc = editor().activeDocument();
        IEditorView* view = window->currentEditor();
        QVERIFY(!view->indentUsesTabs());
        QCOMPARE(view->indentWidth(), 3);

        IEditorView* other = session.open("p\n", "other.txt");
        QVERIFY(other);
        QVERIFY(other->indentUsesTabs());
        // Switching back to the ruled document must keep its three spaces, not the plug-in's tabs.
        editor().setActiveDocument(ruledDoc);
        QCOMPARE(editor().activeDocument(), ruledDoc);
        QVERIFY(!view->indentUsesTabs());
        QCOMPARE(view->indentWidth(), 3);
        // The range 0 to 3 reaches into "y", which starts at 2, so both lines get three spaces and
        // the empty last line does not.
        view->setSelection({0, 3});
        press(*view, Qt::Key_BracketRight);
        QCOMPARE(plugintest::textOf(*view), QByteArray("   x\n   y\n"));
        press(*view, Qt::Key_BracketLeft);
        QCOMPARE(plugintest::textOf(*view), QByteArray("x\ny\n"));
    }

    void settingsChangeReachesTheActiveDocument()
    {
        start(QString());
        IEditorView* view = session.open("a\n", "later.txt");
        QVERIFY(view);
        QVERIFY(view->indentUsesTabs());
        QSettings settings;
        settings.setValue(QStringLiteral("plugins/org.zoq.indentation/mode"), QStringLiteral("spaces"));
        settings.setValue(QStringLiteral("plugins/org.zoq.indentation/spacesPerIndent"), 40);
        settings.sync();
        // An event for another scope leaves the view unchanged; only the plug-in's own scope makes
        // it reread, and then 40 is capped at 16.
        window->privateState()->pluginHost->eventBus().publish(plugin::events::SettingsChanged{"plugins/other"});
        QVERIFY(view->indentUsesTabs());
        window->privateState()->pluginHost->eventBus().publish(
            plugin::events::SettingsChanged{"plugins/org.zoq.indentation"});
        QVERIFY(!view->indentUsesTabs());
        QCOMPARE(view->indentWidth(), 16);
    }
};

QTEST_MAIN(TestIndentationPlugin)
#include "tst_plugin.moc"
