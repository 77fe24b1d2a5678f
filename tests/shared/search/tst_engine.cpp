// The search engine's rules, one table per rule.
#include <QtTest>

#include <string>
#include <thread>

#include "shared/search/SearchEngine.h"

using namespace ZOQ::search;
using ZOQ::plugin::MatchRange;
using ZOQ::plugin::SearchDirection;
using ZOQ::plugin::SearchMode;
using ZOQ::plugin::SearchOptions;

// Lets the data tables carry std::string columns.
Q_DECLARE_METATYPE(std::string)

namespace {

// Builds regex options that are case-sensitive and forward by default; all other fields keep their
// defaults.
SearchOptions regex(bool matchCase = true, bool wholeWord = false, bool backward = false)
{
    SearchOptions options;
    options.mode = SearchMode::Regex;
    options.matchCase = matchCase;
    options.wholeWord = wholeWord;
    options.direction = backward ? SearchDirection::Backward : SearchDirection::Forward;
    return options;
}

// Only the mode and dot-all are set; matchCase and the rest stay at their defaults.
SearchOptions mode(SearchMode value, bool dotAll = false)
{
    SearchOptions options;
    options.mode = value;
    options.regexMatchesNewline = dotAll;
    return options;
}

// The explicit size keeps an embedded NUL, where the const char* constructor of std::string would
// stop.
std::string bytes(const char* text, std::size_t size)
{
    return std::string(text, size);
}

} // namespace

class TestSearchEngine : public QObject {
    Q_OBJECT

private slots:
    void decodesExtendedEscapes_data()
    {
        QTest::addColumn<std::string>("typed");
        QTest::addColumn<std::string>("decoded");
        // Several inputs stay exactly as typed: an unknown escape, a hex escape with fewer than
        // two hex digits, an upper-case X and a trailing backslash. A hex escape takes two digits
        // in either case.
        QTest::newRow("unknown escape stays") << std::string("a\\qb") << std::string("a\\qb");
        QTest::newRow("hex") << std::string("\\x41") << std::string("A");
        QTest::newRow("hex lower") << std::string("\\x4a") << std::string("J");
        QTest::newRow("hex upper") << std::string("\\x4A") << std::string("J");
        QTest::newRow("hex cut short") << std::string("\\x4") << std::string("\\x4");
        QTest::newRow("hex not hex") << std::string("\\x4g") << std::string("\\x4g");
        QTest::newRow("upper X") << std::string("\\X41") << std::string("\\X41");
        QTest::newRow("nul") << std::string("\\0") << bytes("\0", 1);
        // An escaped backslash yields one backslash and is not paired again with the n that
        // follows it.
        QTest::newRow("escaped backslash then n") << std::string("\\\\n") << std::string("\\n");
        QTest::newRow("trailing backslash") << std::string("ab\\") << std::string("ab\\");
        QTest::newRow("line ends and tab") << std::string("\\r\\n\\t") << std::string("\r\n\t");
        QTest::newRow("backslash before escape") << std::string("\\q\\t") << std::string("\\q\t");
    }
    void decodesExtendedEscapes()
    {
        QFETCH(std::string, typed);
        QFETCH(std::string, decoded);
        QCOMPARE(decodeExtendedEscapes(typed), decoded);
    }

    void preparesPatterns_data()
    {
        QTest::addColumn<std::string>("query");
        QTest::addColumn<int>("searchMode");
        QTest::addColumn<bool>("dotAll");
        QTest::addColumn<std::string>("prepared");
        // With dot-all, an unescaped dot outside brackets becomes [\s\S], while dots inside a
        // class or after a backslash stay. A closing bracket ends the class, and an escaped
        // bracket never opens one.
        QTest::newRow("dot-all dot") << std::string("a.b") << 2 << true << std::string("a[\\s\\S]b");
        QTest::newRow("dot in brackets") << std::string("[.]") << 2 << true << std::string("[.]");
        QTest::newRow("escaped dot") << std::string("\\.") << 2 << true << std::string("\\.");
        QTest::newRow("dot among brackets") << std::string("[a.]") << 2 << true << std::string("[a.]");
        QTest::newRow("after brackets") << std::string("[a].b") << 2 << true << std::string("[a][\\s\\S]b");
        QTest::newRow("escaped bracket") << std::string("\\[.") << 2 << true << std::string("\\[[\\s\\S]");
        QTest::newRow("regex without dot-all") << std::string("a.b") << 2 << false << std::string("a.b");
        // Normal mode returns the query untouched and Extended decodes its escapes. A mode value
        // outside the known ones, 7 here, returns the query as it is even with dot-all set.
        QTest::newRow("normal keeps escapes") << std::string("\\n") << 0 << false << std::string("\\n");
        QTest::newRow("extended decodes") << std::string("a\\tb") << 1 << false << std::string("a\tb");
        QTest::newRow("unknown mode") << std::string("\\t.") << 7 << true << std::string("\\t.");
    }
    void preparesPatterns()
    {
        QFETCH(std::string, query);
        QFETCH(int, searchMode);
        QFETCH(bool, dotAll);
        QFETCH(std::string, prepared);
        QCOMPARE(preparePattern(query, mode(static_cast<SearchMode>(searchMode), dotAll)), prepared);
    }

    void decidesWhatNeedsTheWholeDocument_data()
    {
        QTest::addColumn<std::string>("pattern");
        QTest::addColumn<int>("searchMode");
        QTest::addColumn<bool>("dotAll");
        QTest::addColumn<bool>("whole");
        // Regex patterns that name \n or \r, use [\s\S], or run with dot-all need the whole
        // document; Normal and Extended never do, whatever the text.
        QTest::newRow("line feed in regex") << std::string("a\\nb") << 2 << false << true;
        QTest::newRow("carriage return in regex") << std::string("a\\rb") << 2 << false << true;
        QTest::newRow("any character class") << std::string("[\\s\\S]+") << 2 << false << true;
        QTest::newRow("dot-all") << std::string("a.b") << 2 << true << true;
        QTest::newRow("plain regex") << std::string("a.b") << 2 << false << false;
        QTest::newRow("normal") << std::string("a\\nb") << 0 << false << false;
        QTest::newRow("extended") << std::string("[\\s\\S]+") << 1 << false << false;
    }
    void decidesWhatNeedsTheWholeDocument()
    {
        QFETCH(std::string, pattern);
        QFETCH(int, searchMode);
        QFETCH(bool, dotAll);
        QFETCH(bool, whole);
        QCOMPARE(patternNeedsWholeDocument(pattern, mode(static_cast<SearchMode>(searchMode), dotAll)), whole);
    }

    void wordCharactersAreAsciiOnly()
    {
        // Iterating the string skips its terminating NUL, so only these seven bytes are checked.
        // Only ASCII letters, digits and underscore count as word characters.
        for (unsigned char c : std::string("azAZ09_"))
            QVERIFY(isWordChar(c));
        for (unsigned char c : std::string(" .-\t\xC3\xA9\x80\xFF"))
            QVERIFY(!isWordChar(c));
    }

    void findsInRange_data()
    {
        QTest::addColumn<std::string>("text");
        QTest::addColumn<std::string>("pattern");
        QTest::addColumn<qint64>("start");
        QTest::addColumn<qint64>("end");
        QTest::addColumn<bool>("wholeWord");
        QTest::addColumn<bool>("backward");
        QTest::addColumn<qint64>("foundStart");
        QTest::addColumn<qint64>("foundEnd");
        // The columns are the text, the pattern, the search range, whole word and backward, then
        // the expected match, or -1, -1 for none.
        QTest::newRow("first match") << std::string("xx ab ab") << std::string("ab") << 0LL << 8LL << false << false
                                     << 3LL << 5LL;
        // Backward returns the last match that a forward scan yields. In aaa the scan finds 0-2
        // and resumes at 2, so 1-3 is never a candidate.
        QTest::newRow("backward is the last of the forward scan")
            << std::string("aaa") << std::string("aa") << 0LL << 3LL << false << true << 0LL << 2LL;
        QTest::newRow("bad pattern") << std::string("(((") << std::string("(") << 0LL << 3LL << false << false << -1LL
                                     << -1LL;
        // An empty range yields no match, even for a pattern that matches the empty string.
        QTest::newRow("empty range") << std::string("abc") << std::string("x*") << 1LL << 1LL << false << false << -1LL
                                     << -1LL;
        // cde sits at 2-5, past the range end of 4, so it does not count.
        QTest::newRow("match past the range end")
            << std::string("abcdef") << std::string("cde") << 0LL << 4LL << false << false << -1LL << -1LL;
        // A start of -5 and an end of 99 are clamped to 0 and 3.
        QTest::newRow("clamped range") << std::string("abc") << std::string("c") << -5LL << 99LL << false << false
                                       << 2LL << 3LL;
        // The bytes before the start still feed \b and ^. An o precedes bar at 3, so there is no
        // boundary, and ^ holds only at offset 0 of the text, not of the range.
        QTest::newRow("text before the start stays visible")
            << std::string("foobar") << std::string("\\bbar") << 3LL << 6LL << false << false << -1LL << -1LL;
        QTest::newRow("anchor sees the start of the text")
            << std::string("abab") << std::string("^ab") << 2LL << 4LL << false << false << -1LL << -1LL;
        // $ matches only at the end of the text, not before a line feed, so the first ab at 0-2
        // fails.
        QTest::newRow("dollar only at the very end")
            << std::string("ab\nab") << std::string("ab$") << 0LL << 5LL << false << false << 3LL << 5LL;
        // The dot excludes \r as well as \n, so a\rb fails and a-b at 4-7 is found.
        QTest::newRow("dot stops at carriage return")
            << std::string("a\rb a-b") << std::string("a.b") << 0LL << 7LL << false << false << 4LL << 7LL;
        // Whole word needs a non-word byte or a text end on both sides; an underscore counts as a
        // word character.
        QTest::newRow("whole word in a sentence")
            << std::string("a cat.") << std::string("cat") << 0LL << 6LL << true << false << 2LL << 5LL;
        QTest::newRow("whole word not in cats")
            << std::string("cats") << std::string("cat") << 0LL << 4LL << true << false << -1LL << -1LL;
        QTest::newRow("whole word not after underscore")
            << std::string("_cat") << std::string("cat") << 0LL << 4LL << true << false << -1LL << -1LL;
        QTest::newRow("whole word not after a multi-byte letter")
            << std::string("\xC3\xA9"
                           "cat")
            << std::string("cat") << 0LL << 5LL << true << false << -1LL << -1LL;
        QTest::newRow("whole word at both text ends")
            << std::string("cat") << std::string("cat") << 0LL << 3LL << true << false << 0LL << 3LL;
        QTest::newRow("whole word skips to the next")
            << std::string("cats cat") << std::string("cat") << 0LL << 8LL << true << false << 5LL << 8LL;
        QTest::newRow("ECMAScript escapes")
            << std::string("x\tyA") << std::string("\\x09y\\u0041") << 0LL << 4LL << false << false << 1LL << 4LL;
    }
    void findsInRange()
    {
        QFETCH(std::string, text);
        QFETCH(std::string, pattern);
        QFETCH(qint64, start);
        QFETCH(qint64, end);
        QFETCH(bool, wholeWord);
        QFETCH(bool, backward);
        QFETCH(qint64, foundStart);
        QFETCH(qint64, foundEnd);
        // Case is always matched here; wholeWord and backward come from the row.
        const MatchRange found = regexFindInRange(text, pattern, start, end, regex(true, wholeWord, backward));
        QCOMPARE(found.start, foundStart);
        QCOMPARE(found.end, foundEnd);
    }

    void caseIsFoldedOnlyWhenAsked()
    {
        const std::string text = "One ONE \xC3\x89t\xC3\xA9";
        QCOMPARE(regexFindInRange(text, "one", 0, 20, regex(true)).start, -1);
        QCOMPARE(regexFindInRange(text, "one", 0, 20, regex(false)).start, 0);
        // Starting at 1 skips One at 0 and finds ONE at 4.
        QCOMPARE(regexFindInRange(text, "one", 1, 20, regex(false)).start, 4);
        // Folding covers letters beyond ASCII.
        QCOMPARE(regexFindInRange(text, "\xC3\xA9t\xC3\x89", 0, 20, regex(false)).start, 8);
    }

    void expandsTemplates_data()
    {
        QTest::addColumn<std::string>("text");
        QTest::addColumn<std::string>("pattern");
        QTest::addColumn<std::string>("replacementTemplate");
        QTest::addColumn<std::string>("expanded");
        // $0 is the whole match. A group that took no part and a group number beyond the pattern
        // both expand to nothing.
        QTest::newRow("whole match") << std::string("abc") << std::string("b") << std::string("[$0]")
                                     << std::string("[b]");
        QTest::newRow("group that took no part")
            << std::string("b") << std::string("(a)?b") << std::string("[$1]") << std::string("[]");
        QTest::newRow("group beyond the expression")
            << std::string("b") << std::string("(b)") << std::string("$9") << std::string("");
        // $ takes one digit only, so $12 is group 1 followed by a literal 2.
        QTest::newRow("one digit only") << std::string("b") << std::string("(b)") << std::string("$12")
                                        << std::string("b2");
        // $$ and an escaped backslash each yield one character; a trailing backslash stays.
        QTest::newRow("doubled dollar") << std::string("b") << std::string("b") << std::string("$$")
                                        << std::string("$");
        QTest::newRow("doubled backslash")
            << std::string("b") << std::string("b") << std::string("\\\\") << std::string("\\");
        QTest::newRow("trailing backslash")
            << std::string("b") << std::string("b") << std::string("a\\") << std::string("a\\");
        QTest::newRow("backslash group") << std::string("xy") << std::string("(x)(y)") << std::string("\\2\\1")
                                         << std::string("yx");
        // Backslash digits are groups too, but \n and \t are not escapes here and stay as typed. A
        // backslash before $1 is kept as a literal, and $1 still expands.
        QTest::newRow("no escapes") << std::string("b") << std::string("b") << std::string("\\n\\t")
                                    << std::string("\\n\\t");
        QTest::newRow("backslash before a group")
            << std::string("b") << std::string("(b)") << std::string("\\$1") << std::string("\\b");
    }
    void expandsTemplates()
    {
        QFETCH(std::string, text);
        QFETCH(std::string, pattern);
        QFETCH(std::string, replacementTemplate);
        QFETCH(std::string, expanded);
        // Each row's text has exactly one match, so the single-match expansion and regexFindAll
        // must agree.
        const MatchRange found = regexFindInRange(text, pattern, 0, static_cast<qint64>(text.size()), regex());
        QVERIFY(found.start >= 0);
        QCOMPARE(regexExpandReplacement(text, pattern, found.start, found.end, replacementTemplate, regex()), expanded);
        const auto all = regexFindAll(text, pattern, replacementTemplate, regex());
        QCOMPARE(all.size(), std::size_t(1));
        QCOMPARE(all.front().replacement, expanded);
    }

    void expansionNeedsAMatchAtExactlyThatRange()
    {
        const std::string text = "say foo";
        // In say foo, f is at 4 and o at 5 and 6; o+ from 5 to 7 gives oo.
        QCOMPARE(regexExpandReplacement(text, "o+", 5, 7, "<$0>", regex()), std::string("<oo>"));
        // The match must begin at the start, and sees nothing past the end.
        QCOMPARE(regexExpandReplacement(text, "foo", 5, 7, "<$0>", regex()), std::string("<$0>"));
        // The end at 6 cuts the match to fo, and \bfoo at 4 still sees the space before f.
        QCOMPARE(regexExpandReplacement(text, "fo+", 4, 6, "<$0>", regex()), std::string("<fo>"));
        QCOMPARE(regexExpandReplacement(text, "\\bfoo", 4, 7, "<$0>", regex()), std::string("<foo>"));
        // A reversed range, a negative start, an end past the text and an invalid pattern each
        // give back the template as it is.
        QCOMPARE(regexExpandReplacement(text, "o", 6, 5, "T", regex()), std::string("T"));
        QCOMPARE(regexExpandReplacement(text, "o", -1, 5, "T", regex()), std::string("T"));
        QCOMPARE(regexExpandReplacement(text, "o", 6, 99, "T", regex()), std::string("T"));
        QCOMPARE(regexExpandReplacement(text, "(", 5, 6, "T", regex()), std::string("T"));
    }

    void findsAll()
    {
        // Empty matches never fall between the bytes of one character.
        auto hits = regexFindAll("\xC3\xA9", "x*", {}, regex());
        // The hits are at 0 and 2 only, because offset 1 is inside the two-byte character.
        QCOMPARE(hits.size(), std::size_t(2));
        QCOMPARE(hits[0].start, 0);
        QCOMPARE(hits[1].start, 2);

        // After an empty match a non-empty one may start at the same place.
        hits = regexFindAll("ab", "b*", {}, regex());
        QCOMPARE(hits.size(), std::size_t(3));
        QCOMPARE((std::pair{hits[1].start, hits[1].end}), (std::pair<std::int64_t, std::int64_t>{1, 2}));

        // Whole word drops cats at 4 and keeps 0 and 9.
        hits = regexFindAll("cat cats cat", "cat", {}, regex(true, true));
        QCOMPARE(hits.size(), std::size_t(2));
        QCOMPARE(hits[1].start, 9);

        // Each hit carries its own expanded replacement.
        hits = regexFindAll("k1=v1\nk2=v2", "(\\w+)=(\\w+)", "$2=$1", regex());
        QCOMPARE(hits.size(), std::size_t(2));
        QCOMPARE(hits[0].replacement, std::string("v1=k1"));
        QCOMPARE(hits[1].replacement, std::string("v2=k2"));

        // Empty text, an empty pattern and an invalid pattern each yield no hits, even where x*
        // could match the empty string.
        QVERIFY(regexFindAll("", "x*", {}, regex()).empty());
        QVERIFY(regexFindAll("abc", "", {}, regex()).empty());
        QVERIFY(regexFindAll("abc", "(", {}, regex()).empty());
        // Invalid UTF-8 in the text does not stop the scan.
        QCOMPARE(regexFindAll("a\xFF"
                              "a",
                              "a", {}, regex())
                     .size(),
                 std::size_t(2));
    }

    void dotAllMatchesAcrossLineEnds()
    {
        const std::string text = "xa\r\nb a\nb";
        // preparePattern turns the dot into [\s\S], so the options passed below need no dot-all.
        // The greedy .+ runs from the a at 1 to the last b, ending at 9.
        const std::string pattern = preparePattern("a.+b", mode(SearchMode::Regex, true));
        const MatchRange found = regexFindInRange(text, pattern, 0, 9, regex());
        QCOMPARE(found.start, 1);
        QCOMPARE(found.end, 9);
    }

    // A pattern that backtracks without end, or repeats a group over a very
    // long line, ends without a match instead of taking the stack or hanging.
    void pathologicalPatternsEndWithoutAMatch()
    {
        // Builds 10 MiB of a with no c anywhere.
        const std::string line(10 * 1024 * 1024, 'a');
        std::thread worker([&] {
            // A small stack shows that the search does not live on it.
            QCOMPARE(regexFindInRange(line, "(a|b)*c", 0, static_cast<qint64>(line.size()), regex()).start, -1);
        });
        worker.join();
        // regexFindAll over the same line also ends with nothing.
        QVERIFY(regexFindAll(line, "(a|b)*c", {}, regex()).empty());
        // With a c at the end, the repeated group still succeeds over 200 000 characters and ends
        // at the text end.
        const std::string alternating = std::string(200'000, 'a') + "c";
        QCOMPARE(regexFindInRange(alternating, "(a|b)*c", 0, static_cast<qint64>(alternating.size()), regex()).end,
                 static_cast<qint64>(alternating.size()));
        // Nested stars over 30 a with no b could backtrack through exponentially many splits; the
        // search gives up with -1.
        QCOMPARE(regexFindInRange(std::string(30, 'a'), "(a*)*b", 0, 30, regex()).start, -1);
    }
};

QTEST_APPLESS_MAIN(TestSearchEngine)
#include "tst_engine.moc"
