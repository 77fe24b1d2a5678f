/*
 * Checks regexFind over byte strings for direction, case folding, line anchors and range limits,
 * then checks capture groups, replacement expansion with expandRegexReplacement, invalid UTF-8 and
 * very large inputs. The local find helper fills a RegexQuery and searches a byte range of the
 * subject, which defaults to the whole string. Each test checks the byte offsets of the returned
 * match, or that none was found.
 */
#include <QtTest>

#include <string>

#include "editor/RegexSearch.h"

using namespace ZOQ::editor;

namespace {
// A negative to stands for the end of the subject; from and to are byte offsets.
std::optional<RegexMatch> find(std::string_view subject, std::string_view pattern, bool backward = false,
                               bool matchCase = true, std::int64_t from = 0, std::int64_t to = -1)
{
    RegexQuery query;
    query.pattern = pattern;
    query.matchCase = matchCase;
    query.backward = backward;
    return regexFind(subject, from, to < 0 ? static_cast<std::int64_t>(subject.size()) : to, query);
}
} // namespace

class TestRegexSearch : public QObject {
    Q_OBJECT
private slots:
    // A start and end of -1 mean that no match is expected.
    void matches_data()
    {
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<bool>("backward");
        QTest::addColumn<bool>("matchCase");
        QTest::addColumn<qint64>("start");
        QTest::addColumn<qint64>("end");
        QTest::newRow("first") << "ab12cd34"
                               << "[0-9]+" << false << true << qint64(2) << qint64(4);
        // Searching backward returns the last match in the range, "34" at bytes 6 to 8.
        QTest::newRow("last") << "ab12cd34"
                              << "[0-9]+" << true << true << qint64(6) << qint64(8);
        QTest::newRow("caseless") << "xABC"
                                  << "abc" << false << false << qint64(1) << qint64(4);
        QTest::newRow("case kept") << "xABC"
                                   << "abc" << false << true << qint64(-1) << qint64(-1);
        // ^ and $ match at line starts and ends, so "two" is found at 4 to 7.
        QTest::newRow("line anchors") << "one\ntwo\n"
                                      << "^t\\w+$" << false << true << qint64(4) << qint64(7);
        // $ matches before a CRLF break, so the match covers only bytes 1 to 2.
        QTest::newRow("crlf dollar") << "ab\r\ncd"
                                     << "b$" << false << true << qint64(1) << qint64(2);
        QTest::newRow("dot stops at eol") << "a\nb"
                                          << "a.b" << false << true << qint64(-1) << qint64(-1);
        // The non-ASCII letters fold case too, and offsets count bytes: the match starts after the
        // one-byte x and ends at byte 6.
        QTest::newRow("unicode caseless")
            << QString::fromUtf8("x\xc3\x89t\xc3\xa9") << QString::fromUtf8("\xc3\xa9T\xc3\x89") << false << false
            << qint64(1) << qint64(6);
        // A pattern that fails to compile yields no match rather than an error.
        QTest::newRow("invalid pattern") << "abc"
                                         << "(" << false << true << qint64(-1) << qint64(-1);
        // An empty match at the start is returned as a zero-length match.
        QTest::newRow("empty match") << "abc"
                                     << "x*" << false << true << qint64(0) << qint64(0);
    }
    void matches()
    {
        QFETCH(QString, subject);
        QFETCH(QString, pattern);
        QFETCH(bool, backward);
        QFETCH(bool, matchCase);
        QFETCH(qint64, start);
        QFETCH(qint64, end);
        const auto match = find(subject.toStdString(), pattern.toStdString(), backward, matchCase);
        QCOMPARE(match ? match->start : -1, start);
        QCOMPARE(match ? match->end : -1, end);
    }

    void rangeLimitsTheSearch()
    {
        const std::string subject = "cat cat cat";
        // Starting at byte 1 skips the cat at 0, so the first match is the one at 4.
        auto m = find(subject, "cat", false, true, 1, 11);
        QVERIFY(m);
        QCOMPARE(m->start, 4);
        // A match may not run past the end of the range.
        QVERIFY(!find(subject, "cat", false, true, 4, 6));
        // $ does not match at a range end inside a line.
        QVERIFY(!find(subject, "ca$", false, true, 0, 2));
        // Backward within 0 to 7 returns the cat at 4, since the one at 8 would run past the range
        // end.
        m = find(subject, "cat", true, true, 0, 7);
        QVERIFY(m);
        QCOMPARE(m->start, 4);
    }

    void groupsAndReplacement()
    {
        const auto m = find("key = value;", "(\\w+) = (\\w+)");
        QVERIFY(m);
        // The match carries ten group slots even though the pattern defines only two.
        QCOMPARE(m->groups.size(), std::size_t(10));
        QCOMPARE(m->groups[1], std::string("key"));
        QCOMPARE(m->groups[2], std::string("value"));
        QCOMPARE(expandRegexReplacement("\\2=\\1\\t\\\\\\q\\9", m->groups), std::string("value=key\t\\\\q"));
        // A lone trailing backslash is kept literally.
        QCOMPARE(expandRegexReplacement("end\\", m->groups), std::string("end\\"));
        // $n expands like \n and $$ gives one dollar, while $x and a final $ stay literal.
        QCOMPARE(expandRegexReplacement("$2=$1 $$ $x$", m->groups), std::string("value=key $ $x$"));
    }

    void invalidUtf8NeverMatches()
    {
        const std::string subject = std::string("a\xff\xfe") + "b";
        const auto m = find(subject, "b");
        QVERIFY(m);
        // b is found at byte offset 3, after the two invalid bytes, while a pattern that has to
        // cross them finds nothing.
        QCOMPARE(m->start, 3);
        QVERIFY(!find(subject, "a.b"));
    }

    // Neither a long single line nor a large document may exhaust the stack.
    void largeSubjectsDoNotOverflow()
    {
        // A line of 1 << 20 a's: (a|b)*c has to fail and (?:a|b)+ has to match all of it, without
        // overflowing.
        const std::string line(1 << 20, 'a');
        auto m = find(line, "(a|b)*c");
        QVERIFY(!m);
        m = find(line, "(?:a|b)+");
        QVERIFY(m);
        QCOMPARE(m->end, static_cast<std::int64_t>(line.size()));

        std::string document;
        for (int i = 0; i < 200'000; ++i)
            document += "line " + std::to_string(i) + " of the document\n";
        // The anchored search reaches the last line, and the backward search finds the final
        // "document", which ends just before the closing newline, hence size minus one.
        m = find(document, "^line 199999 .*$", false);
        QVERIFY(m);
        m = find(document, "document", true);
        QVERIFY(m);
        QCOMPARE(m->end, static_cast<std::int64_t>(document.size() - 1));
    }
};

// No QApplication is needed, since only free functions are exercised.
QTEST_APPLESS_MAIN(TestRegexSearch)
#include "tst_regex_search.moc"
