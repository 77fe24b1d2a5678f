// The search controller on real documents: the editor service and Scintilla
// views of a real main window, started without plug-ins.
#include <QtTest>

#include <string>

#include "mainwindow/MainWindow.h"
#include "services/MainWindowEditorService.h"
#include "app/services/serviceplugin/ServiceTestSupport.h"
#include "editor/IEditorView.h"
#include "shared/search/SearchController.h"
#include "support/PeakResident.h"

using namespace ZOQ;
using plugin::MatchRange;
using plugin::SearchMode;
using plugin::SearchOptions;
using search::SearchController;
using search::SearchOutcome;

// Lets QFETCH and the data tables carry std::string columns through QVariant.
Q_DECLARE_METATYPE(std::string)

namespace {

// Builds options from a default-constructed SearchOptions and changes only three settings: the
// mode, wrap-around, and whether a regex dot also matches line breaks.
SearchOptions optionsFor(SearchMode mode, bool wrap = true, bool dotAll = false)
{
    SearchOptions options;
    options.mode = mode;
    options.wrapAround = wrap;
    options.regexMatchesNewline = dotAll;
    return options;
}

} // namespace

// Each test slot gets a fresh window and controller from init(), so no selection, query or marks
// carry over from one slot to the next.
class TestSearchController : public QObject {
    Q_OBJECT

    QTemporaryDir noPlugins;
    std::unique_ptr<MainWindow> window;
    // Holds a reference to the window's editor service, so it must not outlive the window;
    // cleanup() resets it first.
    std::unique_ptr<SearchController> controller;

    // All helpers look up the active document on each call, so after open() they refer to the
    // document it just created.
    plugin::IEditorService& editor() { return *window->privateState()->editorService; }
    std::uint64_t doc() { return editor().activeDocument(); }
    std::string text() { return editor().text(doc()); }
    MatchRange selection() { return editor().selectionRange(doc()); }

    // Collapses the caret at offset 0, so the first findNext in each test starts from the top of
    // the new document.
    void open(std::string const& content)
    {
        window->createUntitledDocument(content, "");
        editor().setSelection(doc(), {0, 0});
    }

    // Only configures the controller; nothing is searched until a find, replace or mark call. An
    // omitted replacement is the empty string.
    void search(std::string query, SearchOptions options, std::string replacement = {})
    {
        controller->setQuery(std::move(query));
        controller->setReplacement(std::move(replacement));
        controller->setOptions(options);
    }

private slots:
    // The empty temporary directory is handed over as the place plug-ins come from, so the window
    // starts with none.
    void initTestCase() { servicetest::prepareApplication(noPlugins); }

    void init()
    {
        window = servicetest::makeWindow();
        controller = std::make_unique<SearchController>(editor());
    }

    void cleanup()
    {
        controller.reset();
        window.reset();
    }

    // The query is still empty, so the find reports NothingToSearch and leaves the selection {1,
    // 2} where it was.
    void startsWithWrapAroundAndNothingToSearch()
    {
        QVERIFY(controller->options().wrapAround);
        open("abc");
        editor().setSelection(doc(), {1, 2});
        QCOMPARE(controller->findNext().outcome, SearchOutcome::NothingToSearch);
        QCOMPARE(selection(), (MatchRange{1, 2}));
    }

    void findNextWalksAndWraps()
    {
        // The matches of foo sit at 0-3, 8-11 and 12-15; the fourth findNext runs past the end and
        // wraps back to 0-3.
        open("foo bar foo\nfoo\n");
        search("foo", optionsFor(SearchMode::Normal));
        auto result = controller->findNext();
        QCOMPARE(result.outcome, SearchOutcome::Found);
        QCOMPARE(result.range, (MatchRange{0, 3}));
        QCOMPARE(controller->findNext().range, (MatchRange{8, 11}));
        QCOMPARE(controller->findNext().range, (MatchRange{12, 15}));
        result = controller->findNext();
        QCOMPARE(result.outcome, SearchOutcome::Wrapped);
        QCOMPARE(selection(), (MatchRange{0, 3}));
        // Find previous looks before the selected match, not at it.
        result = controller->findPrevious();
        QCOMPARE(result.outcome, SearchOutcome::Wrapped);
        QCOMPARE(result.range, (MatchRange{12, 15}));
        QCOMPARE(controller->findPrevious().range, (MatchRange{8, 11}));

        // With wrap-around off and the caret at 13, inside the last foo that starts at 12, nothing
        // lies ahead, so the result is NotFound rather than a wrap.
        search("foo", optionsFor(SearchMode::Normal, false));
        editor().setSelection(doc(), {13, 13});
        QCOMPARE(controller->findNext().outcome, SearchOutcome::NotFound);
        // A query with no match anywhere is NotFound even with wrap-around on.
        search("zzz", optionsFor(SearchMode::Normal));
        QCOMPARE(controller->findNext().outcome, SearchOutcome::NotFound);
    }

    // Documents that end lines with CR alone: the caret is where the editor says.
    void findNextAdvancesInEveryLineEndStyle_data()
    {
        QTest::addColumn<std::string>("content");
        QTest::newRow("LF") << std::string("x\nfoo\nfoo\nfoo\n");
        QTest::newRow("CR") << std::string("x\rfoo\rfoo\rfoo\r");
        QTest::newRow("CR LF") << std::string("x\r\nfoo\r\nfoo\r\nfoo\r\n");
    }
    void findNextAdvancesInEveryLineEndStyle()
    {
        QFETCH(std::string, content);
        open(content);
        search("foo", optionsFor(SearchMode::Normal));
        std::vector<std::int64_t> starts;
        for (int i = 0; i < 3; ++i)
            starts.push_back(controller->findNext().range.start);
        // A CR LF line end takes two bytes and a lone LF or CR takes one. For CR LF the first foo
        // follows x\r\n at 3 and each later one is five bytes on: 3, 8, 13, which is 1+2, 4+4,
        // 7+6.
        const std::int64_t eol = content[1] == '\r' && content[2] == '\n' ? 2 : 1;
        QCOMPARE(starts, (std::vector<std::int64_t>{1 + eol, 4 + 2 * eol, 7 + 3 * eol}));
        // Each style has three matches, so the fourth press must wrap whatever the line ends are.
        QCOMPARE(controller->findNext().outcome, SearchOutcome::Wrapped);
    }

    // Extended escapes are decoded once: what the user typed, not twice over.
    void extendedModeDecodesOnce_data()
    {
        QTest::addColumn<std::string>("query");
        QTest::addColumn<qint64>("start");
        QTest::addColumn<qint64>("end");
        QTest::newRow("tab") << std::string("\\t") << 2LL << 3LL;
        QTest::newRow("backslash then t") << std::string("\\\\t") << 4LL << 6LL;
        QTest::newRow("hex backslash then n") << std::string("\\x5cn") << 7LL << 9LL;
        QTest::newRow("line feed") << std::string("\\n") << 9LL << 10LL;
    }
    void extendedModeDecodesOnce()
    {
        QFETCH(std::string, query);
        QFETCH(qint64, start);
        QFETCH(qint64, end);
        // The byte offsets are: a b tab c at 0-3, backslash t at 4-5, space at 6, backslash n at
        // 7-8, line feed at 9 and z at 10. A typed double backslash then t decodes to backslash t
        // and matches 4-6; decoding it a second time would give a tab at 2.
        open("ab\tc\\t \\n\nz");
        search(query, optionsFor(SearchMode::Extended));
        QCOMPARE(controller->findNext().range, (MatchRange{start, end}));
    }

    void dotAllMatchesAcrossLineBreaks()
    {
        // The offsets are: a\nb at 1-4, a-b at 5-8 and a\r\nb at 9-13. With dot-all the single dot
        // covers \n or -, but not the two bytes of \r\n, so the third press wraps.
        open("xa\nb a-b a\r\nb");
        search("a.b", optionsFor(SearchMode::Regex, true, true));
        QCOMPARE(controller->findNext().range, (MatchRange{1, 4}));
        QCOMPARE(controller->findNext().range, (MatchRange{5, 8}));
        QCOMPARE(controller->findNext().outcome, SearchOutcome::Wrapped); // «a\r\nb» holds two characters
        // Without dot-all the dot no longer crosses the line feed, so the first match from 0 is
        // a-b at 5-8.
        search("a.b", optionsFor(SearchMode::Regex));
        editor().setSelection(doc(), {0, 0});
        QCOMPARE(controller->findNext().range, (MatchRange{5, 8}));
        search("a\\r\\nb", optionsFor(SearchMode::Regex));
        QCOMPARE(controller->findNext().range, (MatchRange{9, 13}));
        // With only one match, find previous from the selected 9-13 comes round to the same range.
        QCOMPARE(controller->findPrevious().range, (MatchRange{9, 13}));
    }

    // A search across line breaks reads the view's own buffer: a copy of a
    // 64 MiB document per press would show in the peak resident size.
    void wholeDocumentSearchDoesNotCopyTheDocument()
    {
        // Builds lines of 80 x characters, with a line feed at 80, 161 and every 81 bytes after
        // that.
        std::string content(64 << 20, 'x');
        for (std::size_t at = 80; at < content.size(); at += 81)
            content[at] = '\n';
        // Puts a\nb three bytes before the end, so the only dot-all match runs from size-4 to
        // size-1.
        content.replace(content.size() - 4, 3, "a\nb");
        open(content);
        // Drops the local copy, so the editor holds the only 64 MiB and the watch sees the search
        // alone.
        content = {};
        search("a.b", optionsFor(SearchMode::Regex, true, true));
        // Started after the document and query are set up, so only what findNext allocates can
        // raise the peak.
        const zoqtest::PeakResidentWatch watch;
        QVERIFY(watch.startKb() > 0);
        QCOMPARE(controller->findNext().range, (MatchRange{std::int64_t(64 << 20) - 4, std::int64_t(64 << 20) - 1}));
        const long long grown = watch.riseKb();
        // 16 MiB is a quarter of the document, far below what one more copy of it would add.
        QVERIFY2(grown < 16 * 1024, qPrintable(QStringLiteral("peak grew by %1 KiB").arg(grown)));
    }

    void selectAndFindTakesTheWordAtTheCaret()
    {
        open("x foo_bar1 y foo_bar1  z");
        // The caret at 5 sits inside foo_bar1 at 2-10; the word takes in the underscore and the
        // digit.
        editor().setSelection(doc(), {5, 5});
        QCOMPARE(controller->queryFromSelection(doc()), std::string("foo_bar1"));
        // Takes the word as the query and searches on past it, reaching the second copy at 13-21;
        // the next plain find then wraps to 2-10.
        const auto result = controller->selectAndFindNext();
        QCOMPARE(result.range, (MatchRange{13, 21}));
        QCOMPARE(controller->query(), std::string("foo_bar1"));
        QCOMPARE(controller->findNext().outcome, SearchOutcome::Wrapped);
        // Offset 22 lies between two spaces with no word on either side, so nothing is searched
        // and the earlier query is kept.
        editor().setSelection(doc(), {22, 22});
        QCOMPARE(controller->selectAndFindPrevious().outcome, SearchOutcome::NothingToSearch);
        QCOMPARE(controller->query(), std::string("foo_bar1"));
    }

    void volatileFindLeavesTheQueryAlone()
    {
        open("one two one two");
        search("two", optionsFor(SearchMode::Normal));
        // With the text one selected, the volatile finds search for one rather than the stored
        // query two. Forward from 0-3 reaches 8-11, and back from there returns to 0-3.
        editor().setSelection(doc(), {0, 3});
        QCOMPARE(controller->volatileFindNext().range, (MatchRange{8, 11}));
        QCOMPARE(controller->volatileFindPrevious().range, (MatchRange{0, 3}));
        QCOMPARE(controller->query(), std::string("two"));
    }

    void replaceReplacesOnlyAnExactMatch()
    {
        open("foo fooo foo");
        search("foo", optionsFor(SearchMode::Normal), "X");
        editor().setSelection(doc(), {4, 8}); // «fooo» is no match of its own
        // The selection is not an exact match, so nothing is replaced and the find goes on from
        // its end at 8 to foo at 9-12. The foo inside fooo at 4-7 lies behind that point and is
        // passed over.
        auto result = controller->replaceAndFindNext();
        QCOMPARE(text(), std::string("foo fooo foo"));
        QCOMPARE(result.range, (MatchRange{9, 12}));
        // Now 9-12 is selected and is a match, so it becomes X, and the search wraps to 0-3.
        result = controller->replaceAndFindNext();
        QCOMPARE(text(), std::string("foo fooo X"));
        QCOMPARE(result.outcome, SearchOutcome::Wrapped);
        QCOMPARE(result.range, (MatchRange{0, 3}));
    }

    // A replacement that contains the query is not found and replaced again.
    void replaceGoesOnAfterWhatItInserted()
    {
        open("foo foo");
        search("foo", optionsFor(SearchMode::Normal, false), "foobar");
        controller->findNext();
        // findNext above selects 0-3, so the first press has a match to replace. After two presses
        // the text is foobar foobar; with wrap-around off, the final text shows that no foo inside
        // an inserted foobar was replaced.
        for (int press = 0; press < 4; ++press)
            controller->replaceAndFindNext();
        QCOMPARE(text(), std::string("foobar foobar"));
    }

    void replaceExpandsGroupsInBothPaths()
    {
        open("k1=v1\nk2=v2");
        // The pattern has no line break, so the match stays within one line and k1=v1 becomes
        // v1=k1.
        search("(\\w+)=(\\w+)", optionsFor(SearchMode::Regex), "$2=$1");
        controller->findNext();
        controller->replaceAndFindNext();
        QCOMPARE(text(), std::string("v1=k1\nk2=v2"));
        // The \n makes this search run over the whole document. The match v1=k1 plus its line feed
        // at 0-6 becomes [k1], so the line break goes with it.
        search("(\\w+)=(\\w+)\\n", optionsFor(SearchMode::Regex), "[$2]");
        editor().setSelection(doc(), {0, 0});
        controller->findNext();
        controller->replaceAndFindNext();
        QCOMPARE(text(), std::string("[k1]k2=v2"));
    }

    void replaceAllCountsAndUndoesInOneStep_data()
    {
        QTest::addColumn<std::string>("content");
        QTest::addColumn<std::string>("query");
        QTest::addColumn<int>("searchMode");
        QTest::addColumn<bool>("dotAll");
        QTest::addColumn<std::string>("replacement");
        QTest::addColumn<qint64>("count");
        QTest::addColumn<std::string>("after");
        // Mode values 0, 1 and 2 are Normal, Extended and Regex. In the grows row each a becomes
        // aa exactly three times, because inserted text is not scanned again.
        QTest::newRow("normal") << std::string("foo bar foo\nfoo\n") << std::string("foo") << 0 << false
                                << std::string("baz") << 3LL << std::string("baz bar baz\nbaz\n");
        QTest::newRow("grows") << std::string("aaa") << std::string("a") << 0 << false << std::string("aa") << 3LL
                               << std::string("aaaaaa");
        QTest::newRow("nothing") << std::string("abc") << std::string("zzz") << 0 << false << std::string("y") << 0LL
                                 << std::string("abc");
        QTest::newRow("extended") << std::string("a\tb\tc") << std::string("\\t") << 1 << false << std::string("\\n")
                                  << 2LL << std::string("a\nb\nc");
        // The empty matches land before a, before b and before the two-byte character, never
        // between its bytes.
        QTest::newRow("empty matches step on") << std::string("ab\xC3\xA9") << std::string("x*") << 2 << false
                                               << std::string("-") << 3LL << std::string("-a-b-\xC3\xA9");
        QTest::newRow("dot-all over the buffer") << std::string("a1\nb a2\nb") << std::string("a(.).b") << 2 << true
                                                 << std::string("<$1>") << 2LL << std::string("<1> <2>");
        // In regex mode the replacement decodes no escapes, so each CR LF becomes a literal
        // backslash followed by n.
        QTest::newRow("line ends") << std::string("x\r\ny\r\n") << std::string("\\r\\n") << 2 << false
                                   << std::string("\\n") << 2LL << std::string("x\\ny\\n");
    }
    void replaceAllCountsAndUndoesInOneStep()
    {
        QFETCH(std::string, content);
        QFETCH(std::string, query);
        QFETCH(int, searchMode);
        QFETCH(bool, dotAll);
        QFETCH(std::string, replacement);
        QFETCH(qint64, count);
        QFETCH(std::string, after);
        open(content);
        search(query, optionsFor(static_cast<SearchMode>(searchMode), true, dotAll), replacement);
        QCOMPARE(controller->replaceAll(), count);
        QCOMPARE(text(), after);
        // Undo is checked only when something changed. A single undo must restore the whole
        // original text, so all the replacements form one undo step.
        if (count > 0) {
            window->currentEditor()->undo();
            QCOMPARE(text(), content);
        }
    }

    void replaceAllChangesNothingReadOnly()
    {
        open("foo foo");
        window->currentEditor()->setReadOnly(true);
        search("foo", optionsFor(SearchMode::Normal), "x");
        // A read-only document takes no replacement on either path, per line or whole document
        // with dot-all, and both calls report 0.
        QCOMPARE(controller->replaceAll(), 0);
        search("f.o", optionsFor(SearchMode::Regex, true, true), "x");
        QCOMPARE(controller->replaceAll(), 0);
        QCOMPARE(text(), std::string("foo foo"));
    }

    void markAllMarksEveryMatch()
    {
        // cat starts at 0, 4, 9 and 13. The one at 4 is inside cats, so it drops out once whole
        // word is set, leaving 3.
        open("cat cats cat\ncat");
        search("cat", optionsFor(SearchMode::Normal));
        QCOMPARE(controller->markAll(true), 4);
        QCOMPARE(editor().markedRanges(doc()).size(), std::size_t(4));
        SearchOptions whole = optionsFor(SearchMode::Normal);
        whole.wholeWord = true;
        search("cat", whole);
        QCOMPARE(controller->markAll(true), 3);
        QCOMPARE(editor().markedRanges(doc()).size(), std::size_t(3));
        // Without clearing, the earlier marks stay.
        search("s", optionsFor(SearchMode::Normal));
        // The s of cats at 7 is added to the three marks kept from before, giving 4 ranges.
        QCOMPARE(controller->markAll(false), 1);
        QCOMPARE(editor().markedRanges(doc()).size(), std::size_t(4));
        // The line feed sits at 12, so t\ncat spans 11-16; marking with clearing leaves just that
        // one range.
        search("t\\ncat", optionsFor(SearchMode::Regex));
        QCOMPARE(controller->markAll(true), 1);
        QCOMPARE(editor().markedRanges(doc()), (std::vector<MatchRange>{{11, 16}}));

        // An empty document and an empty query each mark nothing.
        open("");
        QCOMPARE(controller->markAll(true), 0);
        search("", optionsFor(SearchMode::Normal));
        QCOMPARE(controller->markAll(true), 0);
    }
};

QTEST_MAIN(TestSearchController)
#include "tst_controller.moc"
