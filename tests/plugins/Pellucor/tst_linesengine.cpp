// The lines engine: byte-exact splitting and joining, each line operation as
// a table of texts before and after, and the changed span of a rework.
#include <QtTest>

#include <algorithm>
#include <functional>
#include <map>
#include <numeric>
#include <random>
#include <string>
#include <utility>

#include "plugins/Pellucor/engine/ChangedSpan.h"
#include "plugins/Pellucor/engine/LineSort.h"
#include "plugins/Pellucor/engine/Lines.h"
#include "shared/LineBreaks.h"

using namespace zoq::lines;

namespace {

using Operation = std::function<void(std::vector<Line>&)>;

// Maps each operation name used in operationsOnLines_data to a call on the split lines; the static
// table is built once, on first use. Names with "last" use l.size() - 1, which relies on
// splitLines giving at least one line, as the "empty" row of splitAndJoinAreExactInverses expects.
const std::map<QByteArray, Operation>& operations()
{
    // The QVERIFY entries also check what a move returns: true when lines moved, false at the
    // first or last line. A failing QVERIFY records the failure and returns from the lambda only.
    static const std::map<QByteArray, Operation> table = {
        {"duplicate 0-1", [](auto& l) { duplicateLines(l, 0, 1); }},
        {"duplicate last", [](auto& l) { duplicateLines(l, l.size() - 1, l.size() - 1); }},
        {"duplicate out of range", [](auto& l) { duplicateLines(l, 1, 5); }},
        {"up last", [](auto& l) { QVERIFY(moveLinesUp(l, l.size() - 1, l.size() - 1)); }},
        {"up 1-2", [](auto& l) { QVERIFY(moveLinesUp(l, 1, 2)); }},
        {"up first", [](auto& l) { QVERIFY(!moveLinesUp(l, 0, 0)); }},
        {"down 0", [](auto& l) { QVERIFY(moveLinesDown(l, 0, 0)); }},
        {"down last", [](auto& l) { QVERIFY(!moveLinesDown(l, l.size() - 1, l.size() - 1)); }},
        {"blank above 0", [](auto& l) { insertBlankAbove(l, 0); }},
        {"blank below 0", [](auto& l) { insertBlankBelow(l, 0); }},
        {"blank below 9", [](auto& l) { insertBlankBelow(l, 9); }},
        {"dedupe", [](auto& l) { removeDuplicateLines(l); }},
        {"dedupe runs", [](auto& l) { removeConsecutiveDuplicateLines(l); }},
        {"split 5", [](auto& l) { splitLongLines(l, 5); }},
        {"split 0", [](auto& l) { splitLongLines(l, 0); }},
        {"join 0-1", [](auto& l) { joinLinesRange(l, 0, 1, " "); }},
        {"join 1-3", [](auto& l) { joinLinesRange(l, 1, 3, " "); }},
        {"join 1-1", [](auto& l) { joinLinesRange(l, 1, 1, " "); }},
        {"remove empty", [](auto& l) { removeEmptyLines(l); }},
        {"remove blank", [](auto& l) { removeBlankLines(l); }},
        {"reverse", [](auto& l) { reverseLineOrder(l); }},
    };
    return table;
}

QByteArray bytes(const std::string& text)
{
    // The size is passed explicitly so embedded NUL bytes, as in the "NUL and high bytes" row, are
    // kept when comparing with QByteArray columns.
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

// Over a mebibyte of lines with every kind of ending, repeats, empty and
// blank lines and numbers, so that the new text takes several pieces.
std::string mixedDocument()
{
    // LF appears twice among the four endings, so it is chosen about half the time and CRLF and
    // lone CR a quarter each.
    static const char* const endings[] = {"\n", "\r\n", "\r", "\n"};
    static const char* const texts[] = {"", "  \t", "x", "10 apples", "9 pears", "-3,5 kg", "1.25", "B", "b", "nan"};
    // A fixed seed makes the document the same on every run, so a failure can be reproduced.
    std::mt19937 engine(3);
    std::string text;
    // 3 << 19 is 1572864 bytes, one and a half mebibytes; the loop stops at the first line that
    // reaches it.
    while (text.size() < (std::size_t{3} << 19)) {
        // Values 0 to 9 (ten in fourteen) pick a fixed text, among them empty, blank and
        // number-like ones; 10 to 13 build a numbered line with 0 to 59 'w's.
        const unsigned pick = engine() % 14;
        if (pick < 10)
            text += texts[pick];
        else
            text += std::to_string(engine() % 100000) + " line " + std::string(engine() % 60, 'w');
        text += endings[engine() % 4];
    }
    // The final line gets no ending, so the split's last Line has an empty eol.
    return text + "last without an ending";
}

} // namespace

class TestLinesEngine : public QObject {
    Q_OBJECT

private slots:
    void splitAndJoinAreExactInverses_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("lines");
        QTest::addColumn<QByteArray>("lastEol");
        // Each row gives the text, its expected line count and the last line's ending. Empty text
        // still gives one line; "a\n" and "\n" give one line, not two, since a final ending does
        // not open an empty last line.
        QTest::newRow("empty") << QByteArray() << 1 << QByteArray();
        QTest::newRow("no ending") << QByteArray("a") << 1 << QByteArray();
        QTest::newRow("LF") << QByteArray("a\n") << 1 << QByteArray("\n");
        QTest::newRow("only LF") << QByteArray("\n") << 1 << QByteArray("\n");
        QTest::newRow("CRLF") << QByteArray("a\r\nb\r\n") << 2 << QByteArray("\r\n");
        QTest::newRow("CR") << QByteArray("a\rb\r") << 2 << QByteArray("\r");
        QTest::newRow("mixed") << QByteArray("a\r\nb\nc\rd") << 4 << QByteArray();
        // A lone CR ends "a", then CRLF ends an empty line: three lines, as splitKeepsEachEnding
        // spells out.
        QTest::newRow("CR before CR LF") << QByteArray("a\r\r\nb") << 3 << QByteArray();
        // CR directly followed by LF is one ending, so "\r\n\n" gives an empty line ended by CRLF
        // and one ended by LF.
        QTest::newRow("lone CR before two LFs") << QByteArray("\r\n\n") << 2 << QByteArray("\n");
        QTest::newRow("NUL and high bytes") << QByteArray("a\0b\n\xC3\xA9", 6) << 2 << QByteArray();
    }

    void splitAndJoinAreExactInverses()
    {
        QFETCH(QByteArray, text);
        const std::vector<Line> lines = splitLines(text.toStdString());
        QTEST(int(lines.size()), "lines");
        QTEST(QByteArray::fromStdString(lines.back().eol), "lastEol");
        // Only the last line may lack an ending; every other line must carry one.
        for (std::size_t i = 0; i + 1 < lines.size(); ++i)
            QVERIFY(!lines[i].eol.empty());
        // Joining must give back the exact bytes, so no ending is normalised.
        QCOMPARE(bytes(joinLines(lines)), text);
    }

    void splitKeepsEachEnding()
    {
        const std::vector<Line> lines = splitLines("a\r\r\nb");
        QCOMPARE(lines, (std::vector<Line>{{"a", "\r"}, {"", "\r\n"}, {"b", ""}}));
    }

    void preferredEnding()
    {
        // In both mixed texts the first line's ending wins; a text with no ending at all gets
        // "\n".
        QCOMPARE(preferredEol(splitLines("a\nb\r\n")), std::string("\n"));
        QCOMPARE(preferredEol(splitLines("a\r\nb\n")), std::string("\r\n"));
        QCOMPARE(preferredEol(splitLines("a")), std::string("\n"));
    }

    void lineOfOffset_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<qint64>("offset");
        QTest::addColumn<qulonglong>("line");
        QTest::newRow("start") << QByteArray("a\nb") << 0LL << 0ULL;
        QTest::newRow("on the ending") << QByteArray("a\nb") << 1LL << 0ULL;
        QTest::newRow("next line") << QByteArray("a\nb") << 2LL << 1ULL;
        QTest::newRow("inside CR LF") << QByteArray("a\r\nb") << 2LL << 0ULL;
        QTest::newRow("after CR") << QByteArray("a\rb") << 2LL << 1ULL;
        QTest::newRow("past the end") << QByteArray("a\nb\n") << 99LL << 1ULL;
        QTest::newRow("negative") << QByteArray("a\nb") << -4LL << 0ULL;
    }

    void lineOfOffset()
    {
        QFETCH(QByteArray, text);
        QFETCH(qint64, offset);
        QTEST(qulonglong(lineIndexOf(text.toStdString(), offset)), "line");
    }

    void operationsOnLines_data()
    {
        QTest::addColumn<QByteArray>("operation");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("expected");
        // Each row names an entry of operations(), the input text and the expected joined result.
        auto row = [](const char* name, const char* operation, QByteArray text, QByteArray expected) {
            QTest::newRow(name) << QByteArray(operation) << text << expected;
        };
        row("duplicate two lines", "duplicate 0-1", "a\nb", "a\nb\na\nb");
        row("duplicate the only line", "duplicate last", "x", "x\nx");
        row("duplicate the last line", "duplicate last", "a\nb", "a\nb\nb");
        // The last line "b" has no ending; once it is no longer last it takes the first line's
        // ending, "\r\n".
        row("duplicate uses the first ending", "duplicate last", "a\r\nb", "a\r\nb\r\nb");
        row("duplicate out of range", "duplicate out of range", "a\nb", "a\nb");
        row("move the last line up", "up last", "a\nb\nc", "a\nc\nb");
        // Texts move and endings keep their positions: endings [\r\n, \n, \r] stay while texts a,
        // b, c become b, c, a.
        row("endings stay in place", "up 1-2", "a\r\nb\nc\r", "b\r\nc\na\r");
        row("the first line cannot go up", "up first", "a\nb", "a\nb");
        row("move down", "down 0", "a\nb\n", "b\na\n");
        row("the last line cannot go down", "down last", "a\nb", "a\nb");
        row("blank above with no endings", "blank above 0", "a", "\na");
        row("blank below the only line", "blank below 0", "a", "a\n");
        row("blank below takes the first ending", "blank below 0", "a\r\nb", "a\r\n\r\nb");
        row("blank below out of range", "blank below 9", "a", "a");
        // The split is b\n, a\r\n, b\r\n; the second b goes with its own "\r\n", leaving
        // "b\na\r\n".
        row("duplicates go, endings stay with their lines", "dedupe", "b\na\r\nb\r\n", "b\na\r\n");
        row("no duplicates", "dedupe", "a\nb\nc", "a\nb\nc");
        // Lines a\n, a\r\n, b\n, a\n, a: each run keeps its first line, so the last line without
        // an ending goes and the result ends with "\n".
        row("runs shrink to their first line", "dedupe runs", "a\na\r\nb\na\na", "a\nb\na\n");
        // Without a blank the line is cut every 5 bytes: abcde, fghij, kl; the added breaks are
        // "\n", the ending chosen for a text that has none.
        row("split hard at the width", "split 5", "abcdefghijkl", "abcde\nfghij\nkl");
        // The break goes at the last blank within the width and the blank itself is dropped; both
        // pieces end with the line's "\r\n".
        row("split at the last blank", "split 5", "abc defgh\r\n", "abc\r\ndefgh\r\n");
        // A blank at position 0 is not a break point, so the cut falls hard at 5: " abcd" and
        // "efg".
        row("a leading blank does not count", "split 5", " abcdefg", " abcd\nefg");
        row("exactly the width stays", "split 5", "abcde", "abcde");
        row("a tab is a blank too", "split 5", "ab\tcdefg", "ab\ncdefg");
        row("width 0 splits nothing", "split 0", "abcdefgh", "abcdefgh");
        // Lines are joined as they are, blanks included: "a " + " " + " b" gives three spaces.
        row("join keeps blanks", "join 0-1", "a \n b\nc", "a   b\nc");
        row("join takes the last line's ending", "join 1-3", "a\nb\r\nc\nd\r\ne", "a\nb c d\r\ne");
        row("join one line", "join 1-1", "a\nb\nc", "a\nb\nc");
        // "\n\n" is two empty lines, so removing them leaves no bytes at all.
        row("remove empty lines", "remove empty", "\n\n", "");
        row("remove empty keeps blank ones", "remove empty", "a\n\n \nb", "a\n \nb");
        // Tab, vertical tab and form feed count as blank along with the space.
        row("remove blank lines", "remove blank", "a\n \t\v\f\n\nb", "a\nb");
        // The two-byte no-break space is not treated as blank, so the line stays.
        row("a no-break space is not blank", "remove blank", "a\n\xC2\xA0\n", "a\n\xC2\xA0\n");
        // The endings [\r\n, \n, ""] keep their positions while texts a, b, c are reversed.
        row("reverse keeps endings in place", "reverse", "a\r\nb\nc", "c\r\nb\na");
        row("reverse one line", "reverse", "a\n", "a\n");
    }

    void operationsOnLines()
    {
        QFETCH(QByteArray, operation);
        QFETCH(QByteArray, text);
        std::vector<Line> lines = splitLines(text.toStdString());
        // at() throws std::out_of_range for a name missing from the table.
        operations().at(operation)(lines);
        QTEST(bytes(joinLines(lines)), "expected");
    }

    void shuffleMovesOnlyTextsAndFollowsTheEngine()
    {
        const std::string text = "a\r\nb\nc\rd\ne\nf\ng\nh";
        std::vector<Line> first = splitLines(text);
        std::vector<Line> second = first;
        // Two engines with the same seed must give the same order, so randomizeLineOrder draws its
        // randomness only from the engine passed in.
        std::mt19937 one(7);
        std::mt19937 two(7);
        randomizeLineOrder(first, one);
        randomizeLineOrder(second, two);
        QCOMPARE(first, second);
        // With seed 7 the eight lines do not come out in their first order.
        QVERIFY(bytes(joinLines(first)) != QByteArray::fromStdString(text));
        const std::vector<Line> original = splitLines(text);
        std::vector<std::string> before;
        std::vector<std::string> after;
        // Endings must match by position; texts are compared as sorted lists, so the shuffle only
        // permutes them.
        for (std::size_t i = 0; i < original.size(); ++i) {
            QCOMPARE(first[i].eol, original[i].eol);
            before.push_back(original[i].text);
            after.push_back(first[i].text);
        }
        std::sort(before.begin(), before.end());
        std::sort(after.begin(), after.end());
        QCOMPARE(after, before);
        // The engine goes on, so the next shuffle of the same text differs.
        std::vector<Line> third = splitLines(text);
        // one has moved on from the first shuffle, so the same text shuffles differently.
        randomizeLineOrder(third, one);
        QVERIFY(third != first);
    }

    // LineViews must cut each sample into the same texts and endings as splitLines, the large
    // mixed document included.
    void viewsCutAsSplitLinesDoes()
    {
        for (const std::string& text : {std::string(), std::string("a"), std::string("\n"), std::string("a\r\r\nb"),
                                        std::string("\r\n\n\r"), std::string("a\rb\nc\r\nd"), mixedDocument()}) {
            const std::vector<Line> lines = splitLines(text);
            const LineViews views(text);
            QCOMPARE(views.size(), lines.size());
            for (std::size_t i = 0; i < lines.size(); ++i) {
                QCOMPARE(std::string(views.text(i)), lines[i].text);
                QCOMPARE(std::string(views.eol(i)), lines[i].eol);
            }
        }
    }

    // The views of a range of lines whose starts a caller found already (the
    // plug-in cuts the whole document once) are those of the range's own text.
    void viewsOverKnownStartsMatchTheirRange()
    {
        for (const std::string& text : {std::string(), std::string("a"), std::string("\n"), std::string("a\r\r\nb"),
                                        std::string("\r\n\n\r"), std::string("a\rb\nc\r\nd"), mixedDocument()}) {
            // After this step the last entry is the text size, the end of the last line, so line i
            // spans starts[i] to starts[i + 1] and count is the number of entries before the last.
            std::vector<std::int64_t> starts = ZOQ::lineStartOffsets(text);
            if (text.empty() || starts.back() != static_cast<std::int64_t>(text.size()))
                starts.push_back(static_cast<std::int64_t>(text.size()));
            const std::size_t count = starts.size() - 1;
            for (const auto& [first, last] : {std::pair{std::size_t{0}, count - 1}, std::pair{count / 3, count / 2},
                                              std::pair{count - 1, count - 1}}) {
                const auto from = static_cast<std::size_t>(starts[first]);
                const std::string_view range = std::string_view(text).substr(
                    from, static_cast<std::size_t>(starts[last + 1]) - from);
                // known reuses the offsets found above; cut parses the range's bytes on its own.
                // They must agree line by line.
                const LineViews known(text, starts, first, last);
                const LineViews cut(range);
                QCOMPARE(known.size(), cut.size());
                for (std::size_t i = 0; i < cut.size(); ++i) {
                    QCOMPARE(std::string(known.text(i)), std::string(cut.text(i)));
                    QCOMPARE(std::string(known.eol(i)), std::string(cut.eol(i)));
                }
                QVERIFY(known.texts() == cut.texts());
                // Reversing the views over known starts must match reordering the freshly cut ones
                // by reversedOrder.
                QCOMPARE(reversed(known).joined(), reordered(cut, reversedOrder(cut.size())).joined());
            }
        }
    }

    // The commands over views into a document give the bytes the line lists
    // give, and the new text reads back the same from its pieces.
    void viewedCommandsMatchTheLists()
    {
        const std::string text = mixedDocument();
        const LineViews views(text);
        // The reference result: split into Line lists, apply the list command, join back.
        const auto listed = [&text](const std::function<void(std::vector<Line>&)>& work) {
            std::vector<Line> lines = splitLines(text);
            work(lines);
            return joinLines(lines);
        };
        std::vector<std::pair<std::string, PiecedText>> results;
        // Six keys in both directions give twelve sort results; the locale key is not among them.
        for (const SortKey key :
             {SortKey::Lex, SortKey::LexCi, SortKey::Int, SortKey::DecDot, SortKey::DecComma, SortKey::Len}) {
            for (const bool descending : {false, true}) {
                results.emplace_back(listed([&](auto& l) { sortLines(l, key, descending); }),
                                     reordered(views, sortedOrder(views.texts(), key, descending)));
            }
        }
        // Reversal is checked twice, through reordered with reversedOrder and through reversed.
        results.emplace_back(listed(reverseLineOrder), reordered(views, reversedOrder(views.size())));
        results.emplace_back(listed(reverseLineOrder), reversed(views));
        // Equal seeds let the list shuffle and shuffledOrder draw the same numbers, so their
        // results must be equal.
        std::mt19937 one(9);
        std::mt19937 two(9);
        results.emplace_back(listed([&](auto& l) { randomizeLineOrder(l, one); }),
                             reordered(views, shuffledOrder(views.size(), two)));
        results.emplace_back(listed(removeDuplicateLines), kept(views, firstOfEachText(views.texts())));
        results.emplace_back(listed(removeConsecutiveDuplicateLines), kept(views, firstOfEachRun(views.texts())));
        results.emplace_back(listed(removeEmptyLines), kept(views, nonEmpty(views.texts())));
        results.emplace_back(listed(removeBlankLines), kept(views, nonBlank(views.texts())));
        // Seed 5 drives the random read ranges below.
        std::mt19937 ranges(5);
        for (auto& [expected, pieced] : results) {
            QCOMPARE(pieced.joined(), expected);
            QCOMPARE(pieced.size(), static_cast<std::int64_t>(expected.size()));
            // The result of over 1.5 MiB must come in more than one piece, and every piece but the
            // last ends with CR or LF, so pieces split only at line ends.
            QVERIFY(pieced.pieces().size() > 1);
            for (std::size_t i = 0; i + 1 < pieced.pieces().size(); ++i) {
                const char last = pieced.pieces()[i].back();
                QVERIFY(last == '\n' || last == '\r');
            }
            for (int round = 0; round < 20; ++round) {
                // from lies inside the text, but to may lie up to 3 MiB past it; substr stops at
                // the end of the string, so read must stop there too.
                const auto from = static_cast<std::int64_t>(ranges() % expected.size());
                const auto to = from + static_cast<std::int64_t>(ranges() % (std::size_t{3} << 20));
                QCOMPARE(pieced.read(from, to),
                         expected.substr(static_cast<std::size_t>(from), static_cast<std::size_t>(to - from)));
            }
        }
    }

    // Endings stay while texts move, so a lone CR can come to stand before an
    // empty LF line: every order of every small mixed document keeps its
    // number of lines, through the lists and through the views alike.
    void reorderingNeverMergesTwoBreaksIntoOne()
    {
        // 6 × 6 × 6 = 216 documents, each ending with "\n"; every ordering of each document's
        // lines is tried.
        const std::vector<std::string> parts = {"", "a", "b\r", "\n", "\r", "c\n"};
        std::vector<std::string> documents;
        for (const std::string& one : parts)
            for (const std::string& two : parts)
                for (const std::string& three : parts)
                    documents.push_back(one + two + three + "\n");
        int mended = 0;
        for (const std::string& text : documents) {
            const LineViews views(text);
            LineOrder order(views.size());
            // The order starts as the identity; next_permutation steps through every ordering and
            // returns false after the last.
            std::iota(order.begin(), order.end(), std::size_t{0});
            do {
                std::vector<Line> lines = splitLines(text);
                applyOrder(lines, order);
                const std::string listed = joinLines(lines);
                QCOMPARE(reordered(views, order).joined(), listed);
                // Reading the joined text back must give the original line count. The message
                // percent-encodes both texts so CR and LF show.
                QVERIFY2(splitLines(listed).size() == views.size(),
                         qPrintable(QString("%1 lost a line as %2")
                                        .arg(QString::fromStdString(text).toUtf8().toPercentEncoding(),
                                             QString::fromStdString(listed).toUtf8().toPercentEncoding())));
                // Counts orderings whose joined text differs in length from the input, that is,
                // where an ending was changed to keep two breaks apart.
                mended += listed.size() != text.size();
            } while (std::next_permutation(order.begin(), order.end()));
        }
        QVERIFY(mended > 0); // the table holds the case
        // The case itself: moving "b" down puts the empty LF line after "a\r".
        std::vector<Line> lines = splitLines("a\rb\n\n");
        QVERIFY(moveLinesDown(lines, 1, 1));
        QCOMPARE(joinLines(lines), std::string("a\r\n\nb\n"));
    }

    void changedSpans_data()
    {
        // Byte offsets: the span starts at start and ends at oldEnd in the old text and at newEnd
        // in the new one.
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QByteArray>("after");
        QTest::addColumn<qint64>("start");
        QTest::addColumn<qint64>("oldEnd");
        QTest::addColumn<qint64>("newEnd");
        // Lines inserted at a line start leave the line below as it was.
        QTest::newRow("a duplicated line") << QByteArray("a\nb") << QByteArray("a\na\nb") << 2LL << 2LL << 4LL;
        QTest::newRow("a blank line below") << QByteArray("a\nb") << QByteArray("a\n\nb") << 2LL << 2LL << 3LL;
        QTest::newRow("a removed line") << QByteArray("a\n\nb\n") << QByteArray("a\nb\n") << 2LL << 3LL << 2LL;
        // A swap keeps the common ending of the pair.
        QTest::newRow("two lines swapped")
            << QByteArray("x\nfoo1\nbar1\ny") << QByteArray("x\nbar1\nfoo1\ny") << 2LL << 10LL << 10LL;
        // No shared first or last byte, so the span covers both texts whole.
        QTest::newRow("a change at the start") << QByteArray("b\na") << QByteArray("a\nb") << 0LL << 3LL << 3LL;
        // The texts share "a\r", but in the old text that CR is part of CRLF, so offset 2 is no
        // line start and start falls back to 0. The shared "\nb" tail gives ends 2 and 3.
        QTest::newRow("a CR is a line start only before no LF")
            << QByteArray("a\r\nb") << QByteArray("a\rc\nb") << 0LL << 2LL << 3LL;
        // Nothing is removed; the span is empty at offset 1 in the old text and covers the added
        // "\n".
        QTest::newRow("an ending added at the end") << QByteArray("a") << QByteArray("a\n") << 1LL << 1LL << 2LL;
        // The first differing byte is at 4 ('c' against 'b'); start moves back to the line start
        // at 3, and "ab\n" is inserted there.
        QTest::newRow("a copy of a line sharing its start")
            << QByteArray("ab\nac") << QByteArray("ab\nab\nac") << 3LL << 3LL << 6LL;
    }

    void changedSpans()
    {
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, after);
        const std::optional<ChangedSpan> span = changedSpan(before.toStdString(), after.toStdString());
        QVERIFY(span);
        QTEST(qint64(span->start), "start");
        QTEST(qint64(span->oldEnd), "oldEnd");
        QTEST(qint64(span->newEnd), "newEnd");
        // The span turns the one text into the other.
        QByteArray rebuilt = before;
        // Replacing the old span with the new span's bytes must rebuild the new text exactly.
        rebuilt.replace(span->start, span->oldEnd - span->start, after.mid(span->start, span->newEnd - span->start));
        QCOMPARE(rebuilt, after);
    }

    void sameTextsHaveNoSpan()
    {
        // Identical texts, empty ones included, give no span at all.
        QVERIFY(!changedSpan("a\nb", "a\nb"));
        QVERIFY(!changedSpan("", ""));
    }

    // Texts longer than the pieces read at a time still give the exact span.
    void spansOverLargeTexts()
    {
        std::string before;
        for (int i = 0; i < 40000; ++i)
            before += "line " + std::to_string(i) + "\n";
        std::string after = before;
        const std::size_t middle = after.find("line 20000\n");
        after.insert(middle, "new\n");
        const std::optional<ChangedSpan> span = changedSpan(before, after);
        QVERIFY(span);
        QCOMPARE(span->start, std::int64_t(middle));
        QCOMPARE(span->oldEnd, std::int64_t(middle));
        // The span is empty in the old text and covers the four bytes "new\n" in the new one.
        QCOMPARE(span->newEnd, std::int64_t(middle + 4));
    }
};

QTEST_APPLESS_MAIN(TestLinesEngine)
#include "tst_linesengine.moc"
