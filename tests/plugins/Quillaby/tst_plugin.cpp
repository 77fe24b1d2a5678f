// Quillaby loaded by the real plug-in host into the real main window: the
// five Edit › Comment commands over real files in real Scintilla views, from
// their menu entries, the command palette and the keyboard.
#include "plugins/PluginWindow.h"
#include "plugins/UndoRounds.h"

using namespace ZOQ;

// Drives the comment commands end to end through a plugintest::Session, which holds the window,
// the sandbox and the menu path.
class TestCommentPlugin : public QObject {
    Q_OBJECT

    plugintest::Session session;
    // A reference, so assigning or resetting the window here acts on session.window itself.
    std::unique_ptr<MainWindow>& window = session.window;

    // The session takes the bytes before the name; the name's extension picks the comment syntax,
    // as the .py and .cpp cases show.
    IEditorView* open(const QString& name, const QByteArray& bytes) { return session.open(bytes, name); }
    QStringList entry(const QString& title) const { return session.entry(title); }

private slots:
    void initTestCase()
    {
        // Set once for the whole test case, before any entry(title) lookup below.
        session.menu = QStringList{"Edit", "Comment"};
        // The sandbox is prepared once for every test, with the plug-in named by ZOQ_PLUGIN_FILE.
        plugintest::prepareEnvironment(session.sandbox, ZOQ_PLUGIN_FILE);
    }

    void init()
    {
        // Each test function, and each of its data rows, gets a new window.
        window = plugintest::makeWindow();
        // Without the plug-in active under this id the commands are absent, so the test stops
        // here.
        QVERIFY(plugintest::pluginIsActive(*window, "org.zoq.comment"));
    }

    // Destroying the window between rows keeps one row's documents and undo history out of the
    // next.
    void cleanup() { window.reset(); }

    // Every case runs twice, once from the menu and once from the command palette, with the route
    // added to the row name.
    void commands_data()
    {
        QTest::addColumn<bool>("fromPalette");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<qint64>("start");
        QTest::addColumn<qint64>("end");
        QTest::addColumn<QByteArray>("expected");
        struct Case {
            const char* name;
            const char* title;
            const char* file;
            QByteArray text;
            qint64 start;
            qint64 end;
            QByteArray expected;
        };
        const Case cases[] = {
            {"toggle a python line", "Toggle Single Line Comment", "s.py", "x = 1\n", 0, 0, "# x = 1\n"},
            {"toggle back", "Toggle Single Line Comment", "s.py", "# x = 1\n", 3, 3, "x = 1\n"},
            {"comment a C++ selection", "Single Line Comment", "a.cpp", "int a;\n  int b;\nint c;", 2, 12,
             "// int a;\n//   int b;\nint c;"},
            {"comment the caret line", "Single Line Comment", "a.cpp", "int a;\nint b;", 9, 9, "int a;\n// int b;"},
            {"a selection ending at column 0 leaves that line", "Single Line Comment", "a.cpp", "a\nb\nc", 0, 4,
             "// a\n// b\nc"},
            {"uncomment a C++ selection", "Single Line Uncomment", "a.cpp", "// a\n  //b\nc", 0, 11, "a\n  b\nc"},
            {"block comment a C++ selection", "Block Comment", "a.cpp", "int a = 1;", 8, 9, "int a = /* 1 */;"},
            {"block uncomment", "Block Uncomment", "a.cpp", "x /* y */ z", 0, 11, "x y z"},
            {"html block comment", "Block Comment", "page.html", "<p>hi</p>\n", 0, 9, "<!-- <p>hi</p> -->\n"},
            {"CR-only lines count one by one", "Toggle Single Line Comment", "a.c", "a\rb\rc", 0, 5,
             "// a\r// b\r// c"},
            {"the caret line of CR LF lines", "Toggle Single Line Comment", "a.c", "a\r\nb\r\nc", 4, 4,
             "a\r\n// b\r\nc"},
            {"a caret between CR and LF is on the line the break ends", "Toggle Single Line Comment", "a.c",
             "a\r\nb\r\nc", 5, 5, "a\r\n// b\r\nc"},
            {"a selection ending at column 0 of a CR LF line", "Toggle Single Line Comment", "a.c", "a\r\nb\r\nc", 0, 6,
             "// a\r\n// b\r\nc"},
            {"the last line without a break", "Toggle Single Line Comment", "a.c", "a\nb", 3, 3, "a\n// b"},
        };
        for (bool palette : {false, true}) {
            for (const Case& c : cases)
                QTest::addRow("%s, %s", c.name, palette ? "palette" : "menu")
                    << palette << QString(c.title) << QString(c.file) << c.text << c.start << c.end << c.expected;
        }
    }

    void commands()
    {
        QFETCH(bool, fromPalette);
        QFETCH(QString, title);
        QFETCH(QString, file);
        QFETCH(QByteArray, text);
        QFETCH(qint64, start);
        QFETCH(qint64, end);
        IEditorView* view = open(file, text);
        QVERIFY(view);
        view->setSelection({start, end});
        // fromPalette picks the route; both routes use the same entry.
        plugintest::run(*window, entry(title), fromPalette);
        QTEST(plugintest::textOf(*view), "expected");
        // The command must also mark the document modified, not only change its bytes.
        QVERIFY(view->isModified());
        // One command, one undo step, however many lines it touched.
        view->undo();
        QCOMPARE(plugintest::textOf(*view), text);
    }

    // Each refusal leaves the text alone and reports its reason in the status bar.
    void refusals_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("file");
        QTest::addColumn<qint64>("start");
        QTest::addColumn<qint64>("end");
        QTest::addColumn<QString>("message");
        // Python has a line token but no block pair, so both block commands refuse.
        QTest::newRow("python has no block comment")
            << "Block Comment"
            << "s.py" << 0LL << 3LL << "No block comment syntax known for this file.";
        QTest::newRow("nor block uncomment") << "Block Uncomment"
                                             << "s.py" << 0LL << 3LL << "No block comment syntax known for this file.";
        // HTML has block tokens only.
        QTest::newRow("html has no line comment")
            << "Toggle Single Line Comment"
            << "page.html" << 0LL << 0LL << "No line comment syntax known for this file.";
        // A caret, with start equal to end, is not enough for either block command.
        QTest::newRow("block comment needs a selection")
            << "Block Comment"
            << "a.cpp" << 1LL << 1LL << "Block comment requires a selection.";
        QTest::newRow("so does block uncomment") << "Block Uncomment"
                                                 << "a.cpp" << 1LL << 1LL << "Block comment requires a selection.";
    }

    void refusals()
    {
        QFETCH(QString, title);
        QFETCH(QString, file);
        QFETCH(qint64, start);
        QFETCH(qint64, end);
        // Every refusal runs on the same four-byte text, so the check below can compare it byte
        // for byte.
        IEditorView* view = open(file, "abc\n");
        QVERIFY(view);
        view->setSelection({start, end});
        // Refusals are run from the menu only.
        plugintest::runFromMenu(*window, entry(title));
        QTEST(plugintest::statusMessage(*window), "message");
        QCOMPARE(plugintest::textOf(*view), QByteArray("abc\n"));
        QVERIFY(!view->isModified());
    }

    void blankLinesChangeNothingAndSayNothing()
    {
        // Toggle over lines that are all blank makes no edit and writes no status message.
        IEditorView* view = open("a.cpp", "\n  \n");
        QVERIFY(view);
        view->selectAll();
        // Cleared first, so an empty message after the command proves that none was written.
        plugintest::clearStatus(*window);
        plugintest::runFromMenu(*window, entry("Toggle Single Line Comment"));
        QVERIFY(!view->isModified());
        QVERIFY(plugintest::statusMessage(*window).isEmpty());
    }

    void untitledDocumentsCommentTheCWay()
    {
        // The starting document has no file name, and without one the C tokens apply to both the
        // line and the block commands.
        IEditorView* view = window->currentEditor();
        QVERIFY(view);
        view->setText("x");
        view->selectAll();
        plugintest::runFromMenu(*window, entry("Toggle Single Line Comment"));
        QCOMPARE(plugintest::textOf(*view), QByteArray("// x"));
        view->selectAll();
        // The block wraps the whole "// x" left by the first command.
        plugintest::runFromMenu(*window, entry("Block Comment"));
        QCOMPARE(plugintest::textOf(*view), QByteArray("/* // x */"));
    }

    // Bookmarks stay on their lines: each marker goes in by itself.
    void commentingKeepsBookmarks()
    {
        IEditorView* view = open("a.cpp", "a\nb\nc\n");
        QVERIFY(view);
        view->toggleBookmark(1);
        view->toggleBookmark(2);
        view->selectAll();
        plugintest::runFromMenu(*window, entry("Single Line Comment"));
        QCOMPARE(plugintest::textOf(*view), QByteArray("// a\n// b\n// c\n"));
        QCOMPARE(view->bookmarkedLines(), (std::vector<std::int64_t>{1, 2}));
    }

    // Many small insertions and removals in one step each: undo and redo
    // bring back every state byte for byte, back and forth.
    void manyLinesUndoAndRedoByteExact()
    {
        QByteArray text;
        for (int i = 0; i < 20000; ++i)
            text += (i % 7 == 0 ? QByteArray("\n") : "    int v" + QByteArray::number(i) + " = 1;\n");
        IEditorView* view = open("many.cpp", text);
        QVERIFY(view);
        view->selectAll();
        plugintest::runFromMenu(*window, entry("Toggle Single Line Comment"));
        const QByteArray commented = plugintest::textOf(*view);
        // The token goes at column 4, the shared indentation, after the leading blank line.
        QVERIFY(commented.startsWith("\n    // int v1 = 1;\n"));
        // Blank lines get no token: 2858 of the 20000 lines are multiples of 7 (0 to 19998), which
        // is what (20000 + 6) / 7 gives, leaving 17142 tokens.
        QCOMPARE(commented.count("// "), 20000 - (20000 + 6) / 7);
        view->selectAll();
        plugintest::runFromMenu(*window, entry("Toggle Single Line Comment"));
        // A second toggle finds every non-blank line commented and removes every token, giving
        // back the original bytes.
        QVERIFY(plugintest::textOf(*view) == text);
        // The helper returns an empty string on success, otherwise a message that QVERIFY2 prints.
        const QString failed = plugintest::undoAndRedoThrough(*view, {text, commented, text});
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
    }

    // Ctrl+Q quits on Linux; the toggle answers Ctrl+/ there, typed into the view.
    void toggleAnswersCtrlSlash()
    {
        ShortcutRegistry* shortcuts = window->shortcutRegistry();
        QVERIFY(shortcuts);
        // The toggle must be bound to Ctrl+/ and the block comment to Ctrl+Shift+Q.
        QCOMPARE(shortcuts->effectiveSequence("comment.toggle"), QStringLiteral("Ctrl+/"));
        QCOMPARE(shortcuts->effectiveSequence("comment.block"), QStringLiteral("Ctrl+Shift+Q"));
        for (const ShortcutRegistry::Row& row : shortcuts->rows()) {
            // rfind at position 0 tests for the "comment." prefix; no row with that prefix may be
            // suppressed.
            if (row.id.rfind("comment.", 0) == 0)
                QVERIFY2(!row.suppressed, row.id.c_str());
        }
        window->show();
        // Shortcuts fire only in an active window, so the window is shown and the test waits until
        // it is active.
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        IEditorView* view = open("s.py", "x\n");
        QVERIFY(view);
        // Keys go to the Scintilla widget itself, as a user's typing would.
        QWidget* editor = view->nativeHost();
        editor->setFocus();
        QTRY_VERIFY(editor->hasFocus());
        // Two presses toggle the Python line to commented and back.
        QTest::keyClick(editor, Qt::Key_Slash, Qt::ControlModifier);
        QCOMPARE(plugintest::textOf(*view), QByteArray("# x\n"));
        QTest::keyClick(editor, Qt::Key_Slash, Qt::ControlModifier);
        QCOMPARE(plugintest::textOf(*view), QByteArray("x\n"));
    }
};

// Widgets need a full application object, unlike the engine tests.
QTEST_MAIN(TestCommentPlugin)
#include "tst_plugin.moc"
