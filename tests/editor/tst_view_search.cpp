/*
 * Tests searching and replacing in an editor view. A table of cases drives findInRange through the
 * normal, extended-escape and regex modes with their case, whole-word, direction and dot-all
 * options. Other slots check what replaceTarget returns and how it rejects bad, past-the-end or
 * read-only ranges. They also cover reusing the last regex match for group references, incremental
 * search from a saved anchor, and regex searches on very large text and very long lines. Results
 * are [start, end) byte ranges, and {-1, -1} means no match or a refused request.
 */
#include <QtTest>

#include "ViewFixture.h"

using namespace ZOQ;
using ZOQ::plugin::MatchRange;
using ZOQ::plugin::SearchDirection;
using ZOQ::plugin::SearchMode;
using ZOQ::plugin::SearchOptions;
using ZOQ::test::makeView;

namespace {
// Builds options from positional flags. By default the search goes forward, ignores case, matches
// partial words, and does not let "." match a newline.
SearchOptions options(SearchMode mode, bool backward = false, bool matchCase = false, bool wholeWord = false,
                      bool dotAll = false)
{
    SearchOptions o;
    o.mode = mode;
    o.direction = backward ? SearchDirection::Backward : SearchDirection::Forward;
    o.matchCase = matchCase;
    o.wholeWord = wholeWord;
    o.regexMatchesNewline = dotAll;
    return o;
}
} // namespace

// Registers SearchOptions with the Qt meta-type system so that it can be a data column read back
// by QFETCH.
Q_DECLARE_METATYPE(SearchOptions)

class TestViewSearch : public QObject {
    Q_OBJECT
private slots:
    void findInRange_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<qint64>("from");
        QTest::addColumn<qint64>("to");
        QTest::addColumn<SearchOptions>("opts");
        QTest::addColumn<qint64>("start");
        QTest::addColumn<qint64>("end");
        const QString words = "cat Cat concat cat";
        // Starting at 1 skips the "cat" at 0, so without case matching the next hit is "Cat" at
        // 4..7.
        QTest::newRow("normal") << words << "cat" << qint64(1) << qint64(100) << options(SearchMode::Normal)
                                << qint64(4) << qint64(7);
        QTest::newRow("match case") << words << "Cat" << qint64(0) << qint64(100)
                                    << options(SearchMode::Normal, false, true) << qint64(4) << qint64(7);
        // From 5, the "cat" inside "concat" at 11 is not a whole word, so the match is the last
        // word at 15..18.
        QTest::newRow("whole word") << words << "cat" << qint64(5) << qint64(100)
                                    << options(SearchMode::Normal, false, true, true) << qint64(15) << qint64(18);
        // Searching backward in 0..14 returns the match nearest the end of the range, the "cat"
        // ending at 14.
        QTest::newRow("backward nearest") << words << "cat" << qint64(0) << qint64(14)
                                          << options(SearchMode::Normal, true) << qint64(11) << qint64(14);
        // An empty pattern finds nothing instead of matching at the start.
        QTest::newRow("empty pattern") << words << "" << qint64(0) << qint64(100) << options(SearchMode::Normal)
                                       << qint64(-1) << qint64(-1);
        QTest::newRow("none") << words << "dog" << qint64(0) << qint64(100) << options(SearchMode::Normal) << qint64(-1)
                              << qint64(-1);
        // "\x41" is decoded to one byte and matched case-sensitively at 3..4.
        QTest::newRow("extended hex") << "xyzA"
                                      << "\\x41" << qint64(0) << qint64(10)
                                      << options(SearchMode::Extended, false, true) << qint64(3) << qint64(4);
        // An unknown escape stays as written, so the two bytes "\q" are matched at 1..3.
        QTest::newRow("extended unknown escape")
            << "a\\qb"
            << "\\q" << qint64(0) << qint64(10) << options(SearchMode::Extended) << qint64(1) << qint64(3);
        QTest::newRow("extended newline tab")
            << "a\n\tb"
            << "\\n\\t" << qint64(0) << qint64(10) << options(SearchMode::Extended) << qint64(1) << qint64(3);
        // A hex escape with only one digit is kept as the literal three bytes.
        QTest::newRow("extended short hex")
            << "\\x4"
            << "\\x4" << qint64(0) << qint64(10) << options(SearchMode::Extended) << qint64(0) << qint64(3);
        QTest::newRow("regex") << "ab12cd345"
                               << "[0-9]+" << qint64(0) << qint64(100) << options(SearchMode::Regex) << qint64(2)
                               << qint64(4);
        // Backward regex search returns the last run of digits, 6..9.
        QTest::newRow("regex backward") << "ab12cd345"
                                        << "[0-9]+" << qint64(0) << qint64(100) << options(SearchMode::Regex, true)
                                        << qint64(6) << qint64(9);
        QTest::newRow("regex dot all") << "a\nb"
                                       << "a.b" << qint64(0) << qint64(10)
                                       << options(SearchMode::Regex, false, false, false, true) << qint64(0)
                                       << qint64(3);
        QTest::newRow("regex dot no newline")
            << "a\nb"
            << "a.b" << qint64(0) << qint64(10) << options(SearchMode::Regex) << qint64(-1) << qint64(-1);
        // With dot-all on, a bracketed or escaped dot still matches only a literal ".", so the
        // match is "a.b" at 4..7.
        QTest::newRow("regex bracket dot")
            << "a\nb a.b"
            << "a[.]b" << qint64(0) << qint64(10) << options(SearchMode::Regex, false, false, false, true) << qint64(4)
            << qint64(7);
        QTest::newRow("regex escaped dot")
            << "a\nb a.b"
            << "a\\.b" << qint64(0) << qint64(10) << options(SearchMode::Regex, false, false, false, true) << qint64(4)
            << qint64(7);
        // An invalid pattern gives no match rather than an error.
        QTest::newRow("regex invalid") << "abc"
                                       << "a(" << qint64(0) << qint64(10) << options(SearchMode::Regex) << qint64(-1)
                                       << qint64(-1);
        // Positions count bytes, so two two-byte UTF-8 characters after "x" span 1..5, and the
        // match ignores case.
        QTest::newRow("regex multibyte") << QString::fromUtf8("x\xc3\xa9\xc3\xa9y") << QString::fromUtf8("\xc3\x89+")
                                         << qint64(0) << qint64(10) << options(SearchMode::Regex) << qint64(1)
                                         << qint64(5);
    }
    void findInRange()
    {
        QFETCH(QString, text);
        QFETCH(QString, pattern);
        QFETCH(qint64, from);
        QFETCH(qint64, to);
        QFETCH(SearchOptions, opts);
        QFETCH(qint64, start);
        QFETCH(qint64, end);
        auto view = makeView(text.toStdString());
        QCOMPARE(view->findInRange(pattern.toStdString(), from, to, opts), (MatchRange{start, end}));
    }

    void replaceTarget()
    {
        auto view = makeView("0123456789abcdef");
        // Returns the end of the inserted text: "XY" replacing 10..13 ends at 10 + 2 = 12.
        QCOMPARE(view->replaceTarget({10, 13}, "XY", options(SearchMode::Normal)), 12);
        QCOMPARE(view->text(), std::string("0123456789XYdef"));
        // In extended mode the replacement is decoded into a tab and one more byte, so it ends at
        // 2.
        QCOMPARE(view->replaceTarget({0, 1}, "\\t\\x41", options(SearchMode::Extended)), 2);
        QCOMPARE(view->text(), std::string("\tA123456789XYdef"));
        // A negative start, a reversed range and a read-only document are each refused with -1,
        // and the text is left unchanged.
        QCOMPARE(view->replaceTarget({-1, 2}, "z", options(SearchMode::Normal)), -1);
        QCOMPARE(view->replaceTarget({5, 2}, "z", options(SearchMode::Normal)), -1);
        view->setReadOnly(true);
        QCOMPARE(view->replaceTarget({0, 1}, "z", options(SearchMode::Normal)), -1);
        QCOMPARE(view->text(), std::string("\tA123456789XYdef"));
    }

    // A range beyond the end would otherwise be clamped and replace other text.
    void replaceTargetRefusesRangesPastTheEnd()
    {
        auto view = makeView("short");
        // {3,10} runs past the end of "short" and {9,12} starts past it. Both are refused.
        QCOMPARE(view->replaceTarget({3, 10}, "X", options(SearchMode::Normal)), -1);
        QCOMPARE(view->replaceTarget({9, 12}, "X", options(SearchMode::Normal)), -1);
        QCOMPARE(view->text(), std::string("short"));
        // An empty range at the very end is a plain insertion, which ends at 6.
        QCOMPARE(view->replaceTarget({5, 5}, "!", options(SearchMode::Normal)), 6);
        QCOMPARE(view->text(), std::string("short!"));
    }

    // A literal replacement is taken where the caller holds it; one that lies
    // in the document's own text, which the replacement moves, still comes
    // out as the bytes it was.
    void replacementFromTheDocumentsOwnText()
    {
        std::string text;
        for (int i = 0; i < 20000; ++i)
            text += "line " + std::to_string(i) + "\n";
        auto view = makeView(text);
        // textInPlace exposes the document's own storage, so tail and head point into the text
        // being replaced.
        const std::string_view whole = view->textInPlace();
        const std::string_view tail = whole.substr(whole.size() - 4096);
        const std::string expected = std::string(tail) + text.substr(10, text.size() - 10);
        // Replacing the first 10 bytes with the last 4096 returns 4096. The inserted bytes must be
        // those that tail held before the edit.
        QCOMPARE(view->replaceTarget({0, 10}, tail, options(SearchMode::Normal)), 4096);
        QVERIFY(view->text() == expected);
        const std::string_view head = view->textInPlace().substr(0, 3000);
        const std::string again = std::string(head) + expected;
        // Inserting the first 3000 bytes at position 0 must likewise copy them before the text
        // moves.
        QCOMPARE(view->replaceTarget({0, 0}, head, options(SearchMode::Normal)), 3000);
        QVERIFY(view->text() == again);
    }

    void regexReplacementUsesTheLastMatch()
    {
        auto view = makeView("name = value;");
        const auto regex = options(SearchMode::Regex);
        const auto found = view->findInRange("(\\w+) = (\\w+)", 0, view->length(), regex);
        QCOMPARE(found, (MatchRange{0, 12}));
        // "\2" and "\1" are taken from the match that findInRange just found, and "\n" becomes a
        // newline. "value: name\n" is 12 bytes, which gives the returned end.
        QCOMPARE(view->replaceTarget(found, "\\2: \\1\\n", regex), 12);
        QCOMPARE(view->text(), std::string("value: name\n;"));
    }

    void incrementalSearch()
    {
        auto view = makeView("one two one two");
        // The anchor is the current selection, and every later incremental call searches from it,
        // not from the previous hit.
        view->setSelection({0, 0});
        view->setIncrementalSearchAnchor();
        // A hit also becomes the selection, as the next line checks.
        QCOMPARE(view->incrementalSearch("two", options(SearchMode::Normal)), (MatchRange{4, 7}));
        QCOMPARE(view->selectionRange(), (MatchRange{4, 7}));
        // An empty pattern and a pattern that does not occur both return {-1, -1}.
        QCOMPARE(view->incrementalSearch("", options(SearchMode::Normal)), (MatchRange{-1, -1}));
        QCOMPARE(view->incrementalSearch("zzz", options(SearchMode::Normal)), (MatchRange{-1, -1}));
        view->setSelection({12, 12});
        view->setIncrementalSearchAnchor();
        // From an anchor at 12, a backward search finds the "one" at 8..11.
        QCOMPARE(view->incrementalSearch("one", options(SearchMode::Normal, true)), (MatchRange{8, 11}));
        view->setSelection({0, 0});
        view->setIncrementalSearchAnchor();
        QCOMPARE(view->incrementalSearch("t\\w+", options(SearchMode::Regex)), (MatchRange{4, 7}));
        QCOMPARE(view->selectionRange(), (MatchRange{4, 7}));
    }

    // Neither a multi-megabyte document nor a 1 MB line may crash the search.
    void regexOnLargeText()
    {
        std::string document;
        // About 150,000 lines make a text of several megabytes. The anchored pattern must find the
        // last entry, and the backward alternation must not crash.
        for (int i = 0; i < 150'000; ++i)
            document += "entry " + std::to_string(i) + ": some text to search through\n";
        auto view = makeView(document);
        const auto regex = options(SearchMode::Regex);
        auto found = view->findInRange("^entry 149999: (.*)$", 0, view->length(), regex);
        QVERIFY(found.start > 0);
        found = view->findInRange("(some|text|to|\\s)+through", 0, view->length(), options(SearchMode::Regex, true));
        QVERIFY(found.start > 0);

        // One line of 1 MiB of "a" followed by "b". The repeated group must match the whole line,
        // fail cleanly when there is no "c", and ".*b" must reach the end.
        std::string line(1 << 20, 'a');
        line += "b";
        auto single = makeView(line);
        found = single->findInRange("(a|x)+b", 0, single->length(), regex);
        QCOMPARE(found, (MatchRange{0, single->length()}));
        found = single->findInRange("(a|x)+c", 0, single->length(), regex);
        QCOMPARE(found, (MatchRange{-1, -1}));
        found = single->findInRange(".*b", 0, single->length(), regex);
        QCOMPARE(found.end, single->length());
    }
};

QTEST_MAIN(TestViewSearch)
#include "tst_view_search.moc"
