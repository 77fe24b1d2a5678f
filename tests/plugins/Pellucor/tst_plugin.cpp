// Pellucor loaded by the real plug-in host into the real main window: the 27
// Edit › Lines commands over real files in real Scintilla views, from their
// menu entries and from the command palette.
#include "plugins/PluginWindow.h"
#include "plugins/UndoRounds.h"

#include <QLocale>

#include <random>

#include "plugins/Pellucor/engine/LineSort.h"
#include "plugins/Pellucor/engine/Lines.h"

using namespace ZOQ;

class TestLinesPlugin : public QObject {
    Q_OBJECT

    plugintest::Session session;
    // An alias for the window the session owns, so that the tests and cleanup reach it directly;
    // it stays empty until init builds it.
    std::unique_ptr<MainWindow>& window = session.window;

    // Returns null when the file cannot be written or opened as a document, which is why every
    // test checks the view before using it.
    IEditorView* open(const QByteArray& bytes, const QString& name = "lines.txt") { return session.open(bytes, name); }
    QStringList entry(const QString& title) const { return session.entry(title); }
    void runMenu(const QString& title) { session.runMenu(title); }

private slots:
    void initTestCase()
    {
        // entry() appends a command title to this path, so it must be set before any test looks up
        // an entry.
        session.menu = QStringList{"Edit", "Lines"};
        // Must run before the first window is created, so that the plug-in host finds only the
        // copied plug-in library.
        plugintest::prepareEnvironment(session.sandbox, ZOQ_PLUGIN_FILE);
    }

    void init()
    {
        // A new window for every test function keeps documents, bookmarks and undo history from
        // leaking between tests.
        window = plugintest::makeWindow();
        QVERIFY(plugintest::pluginIsActive(*window, "org.zoq.lines"));
        // The window sets the user's locale; the locale sort's collator is
        // made from the default locale at its first use, after this.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    }

    // Destroys the window before the next init builds a new one.
    void cleanup() { window.reset(); }

    void commands_data()
    {
        QTest::addColumn<bool>("fromPalette");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<qint64>("start");
        QTest::addColumn<qint64>("end");
        QTest::addColumn<QByteArray>("expected");
        struct Case {
            const char* title;
            QByteArray text;
            qint64 start;
            qint64 end;
            QByteArray expected;
        };
        // An 85-byte line: the Split Lines case expects it to be cut into 80 bytes and 5 bytes,
        // each line keeping an LF ending.
        const QByteArray longLine = QByteArray(85, 'x') + "\n";
        const Case cases[] = {
            {"Duplicate Current Line", "a\nb", 3, 3, "a\nb\nb"},
            {"Remove Duplicate Lines", "b\na\nb\n", 0, 0, "b\na\n"},
            {"Remove Consecutive Duplicate Lines", "a\na\nb\na", 0, 0, "a\nb\na"},
            {"Split Lines", longLine, 0, 0, QByteArray(80, 'x') + "\nxxxxx\n"},
            {"Join Lines", "a\nb\nc\nd", 2, 7, "a\nb c d"},
            {"Move Up Current Line", "a\nb\nc", 4, 4, "a\nc\nb"},
            {"Move Down Current Line", "a\nb\nc", 0, 0, "b\na\nc"},
            {"Remove Empty Lines", "a\n\n \nb", 0, 0, "a\n \nb"},
            {"Remove Empty Lines (Containing Blank characters)", "a\n\n \nb", 0, 0, "a\nb"},
            {"Insert Blank Line Above Current", "a\nb", 2, 2, "a\n\nb"},
            {"Insert Blank Line Below Current", "a\nb\n", 0, 0, "a\n\nb\n"},
            {"Reverse Line Order", "a\nb\nc", 0, 0, "c\nb\na"},
            {"Sort Lines Lexicographically Ascending", "b\nB\na\n", 0, 0, "B\na\nb\n"},
            {"Sort Lines Lex. Ascending Ignoring Case", "b\nB\na\n", 0, 0, "a\nb\nB\n"},
            {"Sort Lines In Locale Order Ascending", "b\n\xC3\xA4\na\n", 0, 0, "a\n\xC3\xA4\nb\n"},
            {"Sort Lines As Integers Ascending", "10\n9\nx\n", 0, 0, "x\n9\n10\n"},
            {"Sort Lines As Decimals (Comma) Ascending", "2,5\n2,25\n10\n", 0, 0, "2,25\n2,5\n10\n"},
            {"Sort Lines As Decimals (Dot) Ascending", "1.5\n1.25\n10\n", 0, 0, "1.25\n1.5\n10\n"},
            {"Sort Lines By Length Ascending", "ccc\nb\naa\n", 0, 0, "b\naa\nccc\n"},
            {"Sort Lines Lexicographically Descending", "b\nB\na\n", 0, 0, "b\na\nB\n"},
            {"Sort Lines Lex. Descending Ignoring Case", "a\nB\nb\n", 0, 0, "B\nb\na\n"},
            {"Sort Lines In Locale Order Descending", "a\nb\n\xC3\xA4\n", 0, 0, "b\n\xC3\xA4\na\n"},
            {"Sort Lines As Integers Descending", "9\n10\nx\n", 0, 0, "10\n9\nx\n"},
            {"Sort Lines As Decimals (Comma) Descending", "2,25\n10\n2,5\n", 0, 0, "10\n2,5\n2,25\n"},
            {"Sort Lines As Decimals (Dot) Descending", "1.25\n10\n1.5\n", 0, 0, "10\n1.5\n1.25\n"},
            {"Sort Lines By Length Descending", "b\nccc\naa\n", 0, 0, "ccc\naa\nb\n"},
        };
        // Every case is added twice, once per route, so each command is checked from both its menu
        // entry and the palette.
        for (bool palette : {false, true}) {
            for (const Case& c : cases)
                QTest::addRow("%s, %s", c.title, palette ? "palette" : "menu")
                    << palette << QString(c.title) << c.text << c.start << c.end << c.expected;
        }
    }

    void commands()
    {
        QFETCH(bool, fromPalette);
        QFETCH(QString, title);
        QFETCH(QByteArray, text);
        QFETCH(qint64, start);
        QFETCH(qint64, end);
        IEditorView* view = open(text);
        QVERIFY(view);
        // The commands act on the lines that the selection or caret touches, so the selection is
        // set before the command runs.
        view->setSelection({start, end});
        plugintest::run(*window, entry(title), fromPalette);
        QTEST(plugintest::textOf(*view), "expected");
        // One command, one undo step.
        view->undo();
        QCOMPARE(plugintest::textOf(*view), text);
    }

    void randomizeShufflesTheLinesAndGoesOn_data()
    {
        QTest::addColumn<bool>("fromPalette");
        QTest::newRow("menu") << false;
        QTest::newRow("palette") << true;
    }

    void randomizeShufflesTheLinesAndGoesOn()
    {
        QFETCH(bool, fromPalette);
        QByteArray text;
        // Forty distinct lines "0\n" to "39\n", so a shuffle that returns the same order by chance
        // is negligibly unlikely.
        for (int i = 0; i < 40; ++i)
            text += QByteArray::number(i) + "\n";
        IEditorView* view = open(text);
        QVERIFY(view);
        plugintest::run(*window, entry("Randomize Line Order"), fromPalette);
        const QByteArray first = plugintest::textOf(*view);
        // The first shuffle has to change the order.
        QVERIFY(first != text);
        QList<QByteArray> lines = first.split('\n');
        // Sorting both lists makes the comparison ignore order, so it only checks that no line was
        // lost, added or changed. Both lists end in the same empty piece after the final LF.
        std::sort(lines.begin(), lines.end());
        QList<QByteArray> original = text.split('\n');
        std::sort(original.begin(), original.end());
        QCOMPARE(lines, original);
        // Restores the original text, so the second run shuffles the same input; a different
        // result shows the order does not repeat from run to run.
        view->setText(text.toStdString());
        plugintest::run(*window, entry("Randomize Line Order"), fromPalette);
        QVERIFY(plugintest::textOf(*view) != first);
    }

    // A CR LF line and an LF line change places; every ending stays where
    // it was, also on disk.
    void sortIsByteExactAfterSave()
    {
        IEditorView* view = open("b\r\na\nc", "mixed.txt");
        QVERIFY(view);
        runMenu("Sort Lines Lexicographically Ascending");
        QCOMPARE(plugintest::textOf(*view), QByteArray("a\r\nb\nc"));
        QCOMPARE(window->saveDocumentChecked(window->privateState()->activeDocumentId()).status,
                 SaveOutcome::Status::Saved);
        QFile saved(session.files.filePath("mixed.txt"));
        QVERIFY(saved.open(QIODevice::ReadOnly));
        // Reading the file back shows that saving keeps the mixed endings exactly as they are in
        // the view.
        QCOMPARE(saved.readAll(), QByteArray("a\r\nb\nc"));
    }

    // A document of several mebibytes goes back into the view a piece at a
    // time: the bytes are the engine's, one undo step takes it all back, and
    // the lines after the changed ones keep their bookmarks.
    void largeDocumentsAreWrittenBackWhole_data()
    {
        QTest::addColumn<QByteArray>("tail");
        QTest::addColumn<bool>("tailStays");
        // Every generated line starts with a digit, so both "zz" lines sort after all of them and
        // the tail stays at the end. The final LF leaves an empty last line, so "zz tail" is the
        // second line from the end.
        QTest::newRow("a final line ending") << QByteArray("zz sorted last\nzz tail\n") << true;
        // The sort changes the first byte and the last one.
        QTest::newRow("no final line ending") << QByteArray("zz sorted last\nzz tail\n\n0") << false;
    }

    void largeDocumentsAreWrittenBackWhole()
    {
        QFETCH(QByteArray, tail);
        QFETCH(bool, tailStays);
        // The fixed seed makes the document the same on every run.
        std::mt19937 engine(17);
        const char* const endings[] = {"\n", "\r\n", "\r"};
        QByteArray text;
        // 3 << 20 is 3 MiB. Each line is a number below 50000, " entry ", 0 to 69 'q' bytes, and
        // one of LF, CR LF or CR picked at random.
        while (text.size() < (3 << 20))
            text += QByteArray::number(engine() % 50000) + " entry " + QByteArray(int(engine() % 70), 'q')
                    + endings[engine() % 3];
        text += tail;
        IEditorView* view = open(text);
        QVERIFY(view);
        // With the final LF this is "zz tail". In the other row it is the empty line before "0",
        // whose bookmark is never checked.
        const std::int64_t tailLine = view->lineCount() - 2;
        view->toggleBookmark(tailLine);
        // The two commands run one after the other on the same document, so Remove Duplicate Lines
        // works on the sorted text that redo brings back.
        for (const char* title : {"Sort Lines Lexicographically Ascending", "Remove Duplicate Lines"}) {
            const QByteArray before = plugintest::textOf(*view);
            // The expected bytes come from running the engine directly on the view's current
            // bytes, so the check is that the plug-in writes back exactly the engine's result.
            std::vector<zoq::lines::Line> lines = zoq::lines::splitLines(before.toStdString());
            // rfind from position 0 is a prefix test: "Sort" at the start selects the sort.
            if (std::string(title).rfind("Sort", 0) == 0)
                zoq::lines::sortLines(lines, zoq::lines::SortKey::Lex, false);
            else
                zoq::lines::removeDuplicateLines(lines);
            const std::string expected = zoq::lines::joinLines(lines);
            view->setSelection({0, 0});
            runMenu(title);
            // QVERIFY on == reports only pass or fail, so a failure does not print several
            // megabytes of text.
            QVERIFY(plugintest::textOf(*view) == QByteArray::fromStdString(expected));
            if (tailStays) {
                QVERIFY(plugintest::textOf(*view).endsWith(tail));
                QCOMPARE(view->bookmarkedLines(), (std::vector<std::int64_t>{view->lineCount() - 2}));
            }
            view->undo();
            QVERIFY(plugintest::textOf(*view) == before);
            // Redo puts the command's result back, so the next command in the loop starts from it.
            view->redo();
        }
    }

    // The old bytes go as the new ones come in: a result much shorter than
    // the lines it replaces (most of them duplicates) and one much longer
    // (all lines but the last duplicated) come out as the engine's bytes, the
    // line after them keeps its bookmark, and one undo step brings the
    // document back.
    void largeResultsOfAnotherLength_data()
    {
        QTest::addColumn<QString>("title");
        QTest::newRow("shorter") << "Remove Duplicate Lines";
        QTest::newRow("longer") << "Duplicate Current Line";
    }

    void largeResultsOfAnotherLength()
    {
        QFETCH(QString, title);
        std::mt19937 engine(23);
        QByteArray text;
        while (text.size() < (3 << 20))
            text += (engine() % 20 == 0 ? QByteArray::number(engine()) : QByteArray("the same line")) + "\n";
        // The byte offset where the last line, "tail", begins.
        const qint64 tailStart = text.size();
        text += "tail";
        IEditorView* view = open(text);
        QVERIFY(view);
        std::vector<zoq::lines::Line> lines = zoq::lines::splitLines(text.toStdString());
        const bool longer = title == "Duplicate Current Line";
        if (longer)
            zoq::lines::duplicateLines(lines, 0, lines.size() - 2, "\n");
        else
            zoq::lines::removeDuplicateLines(lines);
        const std::string expected = zoq::lines::joinLines(lines);
        // 2 << 20 is 2 MiB: the result has to differ from the input by more than that in the
        // expected direction, so the test really covers results of another length.
        QVERIFY(longer ? expected.size() > std::size_t(text.size()) + (2 << 20)
                       : expected.size() + (2 << 20) < std::size_t(text.size()));
        // The bookmark sits on "tail", which must still be the last line after the command.
        view->toggleBookmark(view->lineCount() - 1);
        view->setSelection({0, longer ? tailStart : 0});
        runMenu(title);
        QVERIFY(plugintest::textOf(*view) == QByteArray::fromStdString(expected));
        QCOMPARE(view->bookmarkedLines(), (std::vector<std::int64_t>{view->lineCount() - 1}));
        view->undo();
        QVERIFY(plugintest::textOf(*view) == text);
        // Undoing once empties the undo history, so the command made exactly one undo step.
        QVERIFY(!view->canUndo());
    }

    // The view's undo record takes the text of an insertion from the document
    // only when the insertion is undone: undo and redo of a reversal over
    // several mebibytes, and of typing after it, bring back each state byte
    // for byte, however often they go back and forth.
    void undoAndRedoAreByteExact()
    {
        std::mt19937 engine(29);
        const char* const endings[] = {"\n", "\r\n", "\r"};
        QByteArray text;
        while (text.size() < (3 << 20))
            text += QByteArray::number(engine()) + " caf\xC3\xA9 " + QByteArray(int(engine() % 90), 'r')
                    + endings[engine() % 3];
        text += "last";
        IEditorView* view = open(text);
        QVERIFY(view);
        std::vector<zoq::lines::Line> lines = zoq::lines::splitLines(text.toStdString());
        zoq::lines::reverseLineOrder(lines);
        const QByteArray reversed = QByteArray::fromStdString(zoq::lines::joinLines(lines));
        view->setSelection({0, 0});
        runMenu("Reverse Line Order");
        QVERIFY(plugintest::textOf(*view) == reversed);
        // Inserts five bytes at offset 5 of the reversed text; the expected 10 is that offset plus
        // the five bytes.
        QCOMPARE(view->replaceTarget({5, 5}, "typed", plugin::SearchOptions{}), 10);
        const QByteArray typed = reversed.left(5) + "typed" + reversed.mid(5);
        QVERIFY(plugintest::textOf(*view) == typed);
        // Returns an empty string when moving back and forth through the three states gives each
        // one byte for byte, and otherwise a description of the failure.
        const QString failed = plugintest::undoAndRedoThrough(*view, {text, reversed, typed});
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
    }

    void crOnlyLinesAreLines()
    {
        // Lines ending in a lone CR count as separate lines, and each keeps its CR.
        IEditorView* view = open("b\ra\rc");
        QVERIFY(view);
        runMenu("Sort Lines Lexicographically Ascending");
        QCOMPARE(plugintest::textOf(*view), QByteArray("a\rb\rc"));
    }

    void aSelectionSortsOnlyItsLines()
    {
        IEditorView* view = open("z\nc\nb\na\ny");
        QVERIFY(view);
        // From inside line 1 to the very start of line 4: lines 1 to 3.
        view->setSelection({3, 8});
        runMenu("Sort Lines Lexicographically Ascending");
        QCOMPARE(plugintest::textOf(*view), QByteArray("z\na\nb\nc\ny"));
        QCOMPARE(view->selectionRange(), (plugin::MatchRange{2, 8}));
    }

    void nothingToChangeLeavesTheDocumentUnmodified_data()
    {
        QTest::addColumn<QString>("title");
        QTest::newRow("no duplicates") << "Remove Duplicate Lines";
        QTest::newRow("sorted already") << "Sort Lines Lexicographically Ascending";
        QTest::newRow("no empty lines") << "Remove Empty Lines";
    }

    void nothingToChangeLeavesTheDocumentUnmodified()
    {
        QFETCH(QString, title);
        // The text has no duplicates, is already sorted and has no empty lines, so each of the
        // three commands finds nothing to change.
        IEditorView* view = open("a\nb\nc\n");
        QVERIFY(view);
        runMenu(title);
        QCOMPARE(plugintest::textOf(*view), QByteArray("a\nb\nc\n"));
        QVERIFY(!view->isModified());
        // No undo step was recorded, so the command did not write the text back unchanged.
        QVERIFY(!view->canUndo());
    }

    // The caret or the selection moves with its lines, so the next move
    // takes the same lines again.
    void movesFollowTheirLines_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<qint64>("start");
        QTest::addColumn<qint64>("end");
        QTest::addColumn<QByteArray>("once");
        QTest::addColumn<QByteArray>("twice");
        QTest::addColumn<qint64>("finalStart");
        QTest::addColumn<qint64>("finalEnd");
        // "a\nb\nc\nd\n": line 3 starts at 6.
        QTest::newRow("caret up") << "Move Up Current Line" << 7LL << 7LL << QByteArray("a\nb\nd\nc\n")
                                  << QByteArray("a\nd\nb\nc\n") << 3LL << 3LL;
        QTest::newRow("two lines up") << "Move Up Current Line" << 4LL << 8LL << QByteArray("a\nc\nd\nb\n")
                                      << QByteArray("c\nd\na\nb\n") << 0LL << 4LL;
        QTest::newRow("caret down") << "Move Down Current Line" << 1LL << 1LL << QByteArray("b\na\nc\nd\n")
                                    << QByteArray("b\nc\na\nd\n") << 5LL << 5LL;
        QTest::newRow("partial selection down") << "Move Down Current Line" << 0LL << 3LL << QByteArray("c\na\nb\nd\n")
                                                << QByteArray("c\nd\na\nb\n") << 4LL << 7LL;
    }

    void movesFollowTheirLines()
    {
        QFETCH(QString, title);
        QFETCH(qint64, start);
        QFETCH(qint64, end);
        IEditorView* view = open("a\nb\nc\nd\n");
        QVERIFY(view);
        view->setSelection({start, end});
        runMenu(title);
        QTEST(plugintest::textOf(*view), "once");
        runMenu(title);
        QTEST(plugintest::textOf(*view), "twice");
        QTEST(qint64(view->selectionRange().start), "finalStart");
        QTEST(qint64(view->selectionRange().end), "finalEnd");
    }

    void duplicateSelectsTheCopies()
    {
        IEditorView* view = open("a\nb\nc");
        QVERIFY(view);
        view->setSelection({0, 4});
        runMenu("Duplicate Current Line");
        QCOMPARE(plugintest::textOf(*view), QByteArray("a\nb\na\nb\nc"));
        QCOMPARE(view->selectionRange(), (plugin::MatchRange{4, 8}));
        // Offset 9 is the end of the last line, which has no ending. Its copy adds "\n" + "c", and
        // the caret moves two bytes, to the same column in the copy.
        view->setSelection({9, 9});
        runMenu("Duplicate Current Line");
        QCOMPARE(plugintest::textOf(*view), QByteArray("a\nb\na\nb\nc\nc"));
        QCOMPARE(view->selectionRange(), (plugin::MatchRange{11, 11}));
    }

    void insertBelowTakesTheFirstSelectedLine()
    {
        IEditorView* view = open("0\n1\n2\n3\n4\n5\n6\n");
        QVERIFY(view);
        view->setSelection({6, 11}); // lines 3 to 5
        runMenu("Insert Blank Line Below Current");
        QCOMPARE(plugintest::textOf(*view), QByteArray("0\n1\n2\n3\n\n4\n5\n6\n"));
        view->setSelection({2, 2});
        runMenu("Insert Blank Line Above Current");
        QCOMPARE(plugintest::textOf(*view), QByteArray("0\n\n1\n2\n3\n\n4\n5\n6\n"));
        // The caret stays at offset 2, which is now the start of the new blank line.
        QCOMPARE(view->selectionRange(), (plugin::MatchRange{2, 2}));
    }

    // Bookmarks outside the changed lines stay; moved lines take theirs along.
    void bookmarksStayMeaningful()
    {
        IEditorView* view = open("a\nd\nc\nb\ne\n");
        QVERIFY(view);
        view->toggleBookmark(0);
        view->toggleBookmark(2);
        view->toggleBookmark(4);
        view->setSelection({2, 8});
        runMenu("Sort Lines Lexicographically Ascending");
        QCOMPARE(plugintest::textOf(*view), QByteArray("a\nb\nc\nd\ne\n"));
        QCOMPARE(view->bookmarkedLines(), (std::vector<std::int64_t>{0, 2, 4}));
        view->setSelection({4, 4});
        runMenu("Move Up Current Line");
        QCOMPARE(plugintest::textOf(*view), QByteArray("a\nc\nb\nd\ne\n"));
        QCOMPARE(view->bookmarkedLines(), (std::vector<std::int64_t>{0, 1, 4}));
        view->setSelection({2, 2});
        runMenu("Insert Blank Line Above Current");
        QCOMPARE(view->bookmarkedLines(), (std::vector<std::int64_t>{0, 2, 5}));
    }

    void refusals_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<qint64>("caret");
        QTest::addColumn<QString>("message");
        QTest::newRow("top") << "Move Up Current Line" << 0LL << "Cannot move up: already at top.";
        // Offset 4 is on the last line of "a\nb\nc".
        QTest::newRow("bottom") << "Move Down Current Line" << 4LL << "Cannot move down: already at bottom.";
        QTest::newRow("join a caret") << "Join Lines" << 2LL << "Join Lines requires a multi-line selection.";
    }

    void refusals()
    {
        QFETCH(QString, title);
        QFETCH(qint64, caret);
        IEditorView* view = open("a\nb\nc");
        QVERIFY(view);
        view->setSelection({caret, caret});
        runMenu(title);
        QTEST(plugintest::statusMessage(*window), "message");
        QCOMPARE(plugintest::textOf(*view), QByteArray("a\nb\nc"));
        // A refused command must leave the document untouched, not just report the message.
        QVERIFY(!view->isModified());
    }

    void joinWithinOneLineDoesNothing()
    {
        IEditorView* view = open("abc\nd");
        QVERIFY(view);
        view->setSelection({0, 2});
        // Clearing the status first means the empty-message check below reflects only this Join
        // run.
        plugintest::clearStatus(*window);
        runMenu("Join Lines");
        QVERIFY(!view->isModified());
        QVERIFY(plugintest::statusMessage(*window).isEmpty());
    }

    void linesHaveNoDefaultShortcut()
    {
        for (const ShortcutRegistry::Row& row : window->shortcutRegistry()->rows()) {
            // rfind from position 0 tests whether the id begins with "lines."; every such command
            // must have no effective shortcut.
            if (row.id.rfind("lines.", 0) == 0)
                QVERIFY2(row.effective.isEmpty(), row.id.c_str());
        }
    }
};

QTEST_MAIN(TestLinesPlugin)
#include "tst_plugin.moc"
