/*
 * These tests cover the diff engine: splitting text into lines, line and byte diffs under the
 * whitespace, case, bound and cancel options, the sliding of lone hunks toward blank neighbours,
 * and the marking of moved blocks. Rows give the expected hunks in hunkText's form, for example
 * "C{1,1,1,1}" for old start, old count, new start and new count, followed by "#n" when a move id
 * is set. Random rounds compare results against a textbook longest-common-subsequence length:
 * every hunk list must keep the ordering and pairing invariants and change exactly size(a) +
 * size(b) − 2·LCS elements, which is the size of a shortest edit script. Small helpers turn flag
 * strings into DiffOptions and string storage into Lines.
 */
#include "shared/diff/HunkText.h"

#include "shared/diff/Diff.h"

#include <QtTest>

#include <algorithm>
#include <atomic>
#include <random>
#include <string>
#include <vector>

using namespace ZOQ::diff;
using ZOQ::difftest::hunkText;

namespace {

std::string u8(QString const& s)
{
    // Qt's toStdString gives UTF-8, so the escaped bytes in the rows reach the engine as written.
    return s.toStdString();
}

DiffOptions optionsFrom(QString const& flags, qint64 bound = 0)
{
    // "w" sets the first option and "i" the second, and the bound is passed through. Rows use a
    // bound of 0 for an unbounded search.
    return DiffOptions{flags.contains(QLatin1Char('w')), flags.contains(QLatin1Char('i')), bound};
}

Lines linesOf(std::vector<std::string> const& storage)
{
    return Lines(storage.begin(), storage.end());
}

std::int64_t changedTotal(std::vector<Hunk> const& hunks)
{
    // The sum counts every element that is not paired. For a shortest result this equals size(a) +
    // size(b) − 2·LCS.
    std::int64_t total = 0;
    for (Hunk const& h : hunks)
        total += h.oldCount + h.newCount;
    return total;
}

// Length of a longest common subsequence, by the textbook table.
template <typename Sequence, typename Equal>
std::int64_t lcsLength(Sequence const& a, Sequence const& b, Equal equal)
{
    // A single row is used: row[j] holds the LCS of a[0, i) and b[0, j). Before row[j] is
    // overwritten, diagonal keeps the previous row's value at j−1. For a = "ab" and b = "ba" the
    // result is 1.
    std::vector<std::int64_t> row(b.size() + 1, 0);
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::int64_t diagonal = 0;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::int64_t above = row[j];
            row[j] = equal(a[i - 1], b[j - 1]) ? diagonal + 1 : std::max(row[j], row[j - 1]);
            // The value saved in above becomes the diagonal for the next j, because it is the
            // previous row's entry at column j.
            diagonal = above;
        }
    }
    return row[b.size()];
}

// Every result's invariants: ordered, apart, counts and kinds consistent, and
// the elements outside all hunks pair up one to one and equal.
template <typename Sequence, typename Equal>
void verifyInvariants(std::vector<Hunk> const& hunks, Sequence const& a, Sequence const& b, Equal equal)
{
    // These hold the first old and new element after the last hunk seen so far.
    std::int64_t oldNext = 0;
    std::int64_t newNext = 0;
    // The gap before the next hunk, or before the end, must be equally long on both sides and
    // equal element by element.
    auto pairedUpTo = [&](std::int64_t oldEnd, std::int64_t newEnd) {
        QCOMPARE(oldEnd - oldNext, newEnd - newNext);
        for (std::int64_t t = 0; t < oldEnd - oldNext; ++t)
            QVERIFY(equal(a[std::size_t(oldNext + t)], b[std::size_t(newNext + t)]));
    };
    for (Hunk const& h : hunks) {
        // A hunk must change something, and no hunk may start before the previous one ends on
        // either side.
        QVERIFY(h.oldCount > 0 || h.newCount > 0);
        QVERIFY(h.oldStart >= oldNext && h.newStart >= newNext);
        // The kind must follow from the counts: Insert when the old count is 0, Delete when the
        // new count is 0, Change otherwise.
        const HunkKind kind = h.oldCount == 0   ? HunkKind::Insert
                              : h.newCount == 0 ? HunkKind::Delete
                                                : HunkKind::Change;
        QCOMPARE(int(h.kind), int(kind));
        pairedUpTo(h.oldStart, h.newStart);
        oldNext = h.oldStart + h.oldCount;
        newNext = h.newStart + h.newCount;
    }
    // The last hunk must fit inside both sequences, and whatever follows it must pair up to the
    // end.
    QVERIFY(oldNext <= std::int64_t(a.size()) && newNext <= std::int64_t(b.size()));
    pairedUpTo(std::int64_t(a.size()), std::int64_t(b.size()));
}

bool insideUtf8Character(std::string const& text, std::int64_t at)
{
    // This is true for a UTF-8 continuation byte, one whose top bits are 10. Offsets 0 and size()
    // are always character boundaries.
    return at > 0 && at < std::int64_t(text.size())
           && (static_cast<unsigned char>(text[std::size_t(at)]) & 0xC0) == 0x80;
}

} // namespace

class TestDiffEngine : public QObject {
    Q_OBJECT

private slots:
    void splitLines_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("lines");
        // Lines break at LF, CR LF and a lone CR. A final break adds no empty line, while blank
        // lines in the middle are kept.
        QTest::newRow("empty") << "" << QStringList{};
        QTest::newRow("only a break") << "\n" << QStringList{""};
        QTest::newRow("no final break") << "abc" << QStringList{"abc"};
        QTest::newRow("final break adds no line") << "a\nb\n" << QStringList{"a", "b"};
        QTest::newRow("lone CR between letters") << "a\rb" << QStringList{"a", "b"};
        QTest::newRow("CR LF is one break") << "a\r\nb\r\n" << QStringList{"a", "b"};
        QTest::newRow("CR then CR LF") << "a\r\r\n" << QStringList{"a", ""};
        QTest::newRow("LF CR is two breaks") << "a\n\rb" << QStringList{"a", "", "b"};
        QTest::newRow("blank lines kept") << "\n\nx" << QStringList{"", "", "x"};
    }

    void splitLines()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, lines);
        const std::string bytes = u8(text);
        QStringList got;
        for (std::string_view line : ZOQ::diff::splitLines(bytes)) {
            // Each line must be a view into the input bytes rather than a copy.
            QVERIFY(line.data() >= bytes.data() && line.data() + line.size() <= bytes.data() + bytes.size());
            got << QString::fromStdString(std::string(line));
        }
        QCOMPARE(got, lines);
    }

    void lineDiff_data()
    {
        QTest::addColumn<QString>("oldText");
        QTest::addColumn<QString>("newText");
        QTest::addColumn<QString>("flags");
        QTest::addColumn<qint64>("bound");
        QTest::addColumn<QString>("hunks");
        QTest::newRow("two empty texts") << ""
                                         << ""
                                         << "" << qint64(0) << "";
        QTest::newRow("equal texts") << "a\nb\n"
                                     << "a\nb\n"
                                     << "" << qint64(0) << "";
        // "a\n" and "a" both split into the single line "a", so they compare equal.
        QTest::newRow("final break alone") << "a\n"
                                           << "a"
                                           << "" << qint64(0) << "";
        QTest::newRow("line added after last") << "a"
                                               << "a\nb"
                                               << "" << qint64(0) << "I{1,0,1,1}";
        QTest::newRow("everything inserted") << ""
                                             << "a\nb\n"
                                             << "" << qint64(0) << "I{0,0,0,2}";
        QTest::newRow("everything deleted") << "a\nb\n"
                                            << ""
                                            << "" << qint64(0) << "D{0,2,0,0}";
        // Without "w" both lines differ, and being adjacent they form one change of two lines.
        QTest::newRow("trailing spaces differ") << "a  \nb\n"
                                                << "a\nb \n"
                                                << "" << qint64(0) << "C{0,2,0,2}";
        QTest::newRow("trailing spaces, ignored") << "a  \nb\n"
                                                  << "a\nb \n"
                                                  << "w" << qint64(0) << "";
        // With "w", white space is ignored anywhere in the line, not only at its ends.
        QTest::newRow("tab, VT, FF and CR ignored") << "a\tb\v\fc\n"
                                                    << "abc\n"
                                                    << "w" << qint64(0) << "";
        QTest::newRow("ASCII case ignored") << "Hello World\n"
                                            << "hello world\n"
                                            << "i" << qint64(0) << "";
        // "i" folds ASCII letters only, so the two accented lead letters still differ.
        QTest::newRow("accented case is not folded") << "\xC3\x89t\xC3\xA9\n"
                                                     << "\xC3\xA9t\xC3\xA9\n"
                                                     << "i" << qint64(0) << "C{0,1,0,1}";
        QTest::newRow("case counts without the option") << "A\n"
                                                        << "a\n"
                                                        << "w" << qint64(0) << "C{0,1,0,1}";
        // The bound stops the search: the lines between the common "a" and "e" become one block of
        // 3.
        QTest::newRow("bound 1 gives one block") << "a\nb\nc\nd\ne\n"
                                                 << "a\nB\nc\nD\ne\n"
                                                 << "" << qint64(1) << "C{1,3,1,3}";
        QTest::newRow("no bound gives two blocks") << "a\nb\nc\nd\ne\n"
                                                   << "a\nB\nc\nD\ne\n"
                                                   << "" << qint64(0) << "C{1,1,1,1} C{3,1,3,1}";
        // The exact result costs 4, two deletions and two insertions, and a bound of 4 allows it.
        QTest::newRow("bound just enough") << "a\nb\nc\nd\ne\n"
                                           << "a\nB\nc\nD\ne\n"
                                           << "" << qint64(4) << "C{1,1,1,1} C{3,1,3,1}";
        // The search meets cost 2 in its first sweep, which a bound of 1 allows.
        QTest::newRow("cost one above an odd bound") << "x\na\nb\ny\n"
                                                     << "x\nb\na\ny\n"
                                                     << "" << qint64(1) << "D{1,1,1,0} I{3,0,2,1}";
        // Reversing a, b and c costs 4. A bound of 2 gives the block over the three middle lines,
        // while a bound of 3 already yields the exact hunks.
        QTest::newRow("search gives up at the bound") << "x\na\nb\nc\ny\n"
                                                      << "x\nc\nb\na\ny\n"
                                                      << "" << qint64(2) << "C{1,3,1,3}";
        QTest::newRow("search ends within the bound") << "x\na\nb\nc\ny\n"
                                                      << "x\nc\nb\na\ny\n"
                                                      << "" << qint64(3) << "D{1,2,1,0} I{4,0,2,2}";
        QTest::newRow("bound above the size is no bound") << "a\nb\n"
                                                          << "a\nc\n"
                                                          << "" << qint64(1000) << "C{1,1,1,1}";
        // After the common first line, the new side is empty, so the rest of the old side is
        // deleted without a search even under a bound of 1.
        QTest::newRow("an empty side needs no search, whatever the bound") << "x\nq\nx\n"
                                                                           << "x\n"
                                                                           << "" << qint64(1) << "D{1,2,1,0}";
        QTest::newRow("insertion with blank neighbours") << "int f;\n\nint h;\n"
                                                         << "int f;\n\nint g;\n\nint h;\n"
                                                         << "" << qint64(0) << "I{2,0,2,2}";
        // The deleted pair and the inserted pair hold the same lines, so both carry move id 1.
        QTest::newRow("moved block") << "a\nb1\nb2\nc\nd\ne\n"
                                     << "a\nc\nd\nb1\nb2\ne\n"
                                     << "" << qint64(0) << "D{1,2,1,0}#1 I{5,0,3,2}#1";
        // Leading spaces and tabs are ignored when matching a move, even without "w".
        QTest::newRow("moved and re-indented") << "a\nb1\nb2\nc\nd\ne\n"
                                               << "a\nc\nd\n  b1\n\tb2\ne\n"
                                               << "" << qint64(0) << "D{1,2,1,0}#1 I{5,0,3,2}#1";
        // A move of one line gets no id, so hunkText writes no "#" suffix.
        QTest::newRow("moved single line keeps 0") << "a\nb\nc\nd\n"
                                                   << "a\nc\nd\nb\n"
                                                   << "" << qint64(0) << "D{1,1,1,0} I{4,0,3,1}";
        // Only one line of the block, "b1", is not blank, so it counts as a single line and gets
        // no id.
        QTest::newRow("blank lines around a move are not counted") << "a\n\nb1\n\nc\nd\ne\nf\ng\n"
                                                                   << "a\nc\nd\ne\nf\n\nb1\n\ng\n"
                                                                   << "" << qint64(0) << "D{1,3,1,0} I{8,0,5,3}";
        // The blank lines between b1 and b2 count as part of the block, so it gets id 1.
        QTest::newRow("inner blank lines are counted") << "a\n\nb1\n\nb2\n\nc\nd\ne\nf\ng\nh\ni\nz\n"
                                                       << "a\nc\nd\ne\nf\ng\nh\ni\n\nb1\n\nb2\n\nz\n"
                                                       << "" << qint64(0) << "D{1,5,1,0}#1 I{13,0,8,5}#1";
        QTest::newRow("two moves numbered from 1")
            << "A1\nA2\nm1\nm2\nm3\nm4\ns1\ns2\ns3\nB1\nB2\nn1\nn2\nn3\nn4\n"
            << "m1\nm2\nm3\nm4\nB1\nB2\ns1\ns2\ns3\nn1\nn2\nn3\nn4\nA1\nA2\n"
            << "" << qint64(0) << "D{0,2,0,0}#2 I{6,0,4,2}#1 D{9,2,9,0}#1 I{15,0,13,2}#2";
    }

    void lineDiff()
    {
        QFETCH(QString, oldText);
        QFETCH(QString, newText);
        QFETCH(QString, flags);
        QFETCH(qint64, bound);
        QFETCH(QString, hunks);
        const std::string a = u8(oldText);
        const std::string b = u8(newText);
        // The text entry point and the diffLines entry point on pre-split lines must give the same
        // hunks.
        const std::vector<Hunk> result = diff(a, b, optionsFrom(flags, bound));
        QCOMPARE(hunkText(result), hunks);
        QCOMPARE(hunkText(diffLines(ZOQ::diff::splitLines(a), ZOQ::diff::splitLines(b), optionsFrom(flags, bound))),
                 hunks);
    }

    // Shifts of a lone insertion (new side) or deletion (old side), scored by
    // blank neighbours; ties go to the smaller shift, then upwards.
    void slide_data()
    {
        QTest::addColumn<QStringList>("oldLines");
        QTest::addColumn<QStringList>("newLines");
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        // The inserted "b a" could start at 2 or 3. At 3 it touches the end of the text, which
        // scores higher than the nearer position.
        QTest::newRow("text end beats the nearer position")
            << QStringList{"a", "b", "a"} << QStringList{"a", "b", "a", "b", "a"} << "I{2,0,2,2}"
            << "I{3,0,3,2}";
        QTest::newRow("equal scores: upwards")
            << QStringList{"", "a", "a", ""} << QStringList{"", "a", "a", "a", ""} << "I{2,0,2,1}"
            << "I{1,0,1,1}";
        // A line holding a space is not blank, so the upward position loses its blank neighbour
        // and the insertion goes to 3, next to "".
        QTest::newRow("a line of spaces is not blank")
            << QStringList{" ", "a", "a", ""} << QStringList{" ", "a", "a", "a", ""} << "I{2,0,2,1}"
            << "I{3,0,3,1}";
        QTest::newRow("deletion slides over old lines")
            << QStringList{"x", "", "k", "", "k", "y"} << QStringList{"x", "", "k", "y"} << "D{3,2,3,0}"
            << "D{2,2,2,0}";
        QTest::newRow("no room: stays") << QStringList{"a", "c"} << QStringList{"a", "b", "c"} << "I{1,0,1,1}"
                                        << "I{1,0,1,1}";
        QTest::newRow("change hunks stay") << QStringList{"a", "a", "b"} << QStringList{"a", "c", "b"} << "C{1,1,1,1}"
                                           << "C{1,1,1,1}";
        // Unbounded, both would reach the text's end over the other hunk.
        QTest::newRow("stopped by the previous hunk")
            << QStringList{"q", "k", "x"} << QStringList{"k", "k", "k", "x"} << "C{0,1,0,1} I{2,0,2,1}"
            << "C{0,1,0,1} I{2,0,2,1}";
        // Here the next hunk caps the shift, just as the previous hunk did in the row above.
        QTest::newRow("stopped by the next hunk")
            << QStringList{"a", "k", "Q"} << QStringList{"a", "k", "k", "k"} << "I{1,0,1,1} C{2,1,3,1}"
            << "I{1,0,1,1} C{2,1,3,1}";
        QTest::newRow("two blank neighbours win")
            << QStringList{"q", "", "", "x"} << QStringList{"Q", "", "", "", "x"} << "C{0,1,0,1} I{3,0,3,1}"
            << "C{0,1,0,1} I{2,0,2,1}";
    }

    void slide()
    {
        QFETCH(QStringList, oldLines);
        QFETCH(QStringList, newLines);
        QFETCH(QString, before);
        QFETCH(QString, after);
        std::vector<std::string> oldStore;
        std::vector<std::string> newStore;
        for (QString const& l : oldLines)
            oldStore.push_back(u8(l));
        for (QString const& l : newLines)
            newStore.push_back(u8(l));
        const std::vector<Hunk> hunks = ZOQ::difftest::hunksFromText(before);
        // The parsed input is checked by writing it back out first, so a parsing slip cannot pass
        // as a slide result.
        QCOMPARE(hunkText(hunks), before);
        QCOMPARE(hunkText(slideHunkBoundaries(hunks, linesOf(oldStore), linesOf(newStore))), after);
    }

    void charDiff_data()
    {
        QTest::addColumn<QString>("oldText");
        QTest::addColumn<QString>("newText");
        QTest::addColumn<QString>("flags");
        QTest::addColumn<QString>("hunks");
        QTest::newRow("inserted word") << "foo bar"
                                       << "foo xyz bar"
                                       << ""
                                       << "I{4,0,4,4}";
        QTest::newRow("equal") << "same"
                               << "same"
                               << ""
                               << "";
        QTest::newRow("both empty") << ""
                                    << ""
                                    << ""
                                    << "";
        QTest::newRow("one letter") << "cat"
                                    << "cut"
                                    << ""
                                    << "C{1,1,1,1}";
        QTest::newRow("capitals, case ignored") << "HELLO"
                                                << "hello"
                                                << "i"
                                                << "";
        QTest::newRow("capitals, case counts") << "HELLO"
                                               << "hello"
                                               << ""
                                               << "C{0,5,0,5}";
        // "w" has no effect on character diffs, so the removed space is reported.
        QTest::newRow("white space is never ignored") << "a b"
                                                      << "ab"
                                                      << "w"
                                                      << "D{1,1,1,0}";
        // The inserted space could go at byte 1, 2 or 3; the row expects 2.
        QTest::newRow("slides between spaces") << "x  y"
                                               << "x   y"
                                               << ""
                                               << "I{2,0,2,1}";
        // Letters sharing their lead byte: the whole character is the change.
        QTest::newRow("two-byte letters") << "a\xC3\xA9z"
                                          << "a\xC3\xA8z"
                                          << ""
                                          << "C{1,2,1,2}";
        QTest::newRow("four-byte characters") << "\xF0\x9F\x98\x80"
                                              << "\xF0\x9F\x98\x81"
                                              << ""
                                              << "C{0,4,0,4}";
        // Both characters begin with the same lead byte, yet the whole new two-byte character is
        // the insertion.
        QTest::newRow("inserted character shares a lead byte") << "\xC3\xA8"
                                                               << "\xC3\xA9\xC3\xA8"
                                                               << ""
                                                               << "I{0,0,0,2}";
    }

    void charDiff()
    {
        QFETCH(QString, oldText);
        QFETCH(QString, newText);
        QFETCH(QString, flags);
        QFETCH(QString, hunks);
        QCOMPARE(hunkText(ZOQ::diff::charDiff(u8(oldText), u8(newText), optionsFrom(flags))), hunks);
    }

    void charDiffBoundedIsOneBlock()
    {
        const std::string a(300, 'a');
        const std::string b(300, 'b');
        // After the common "<" and ">" are set aside, a bound of 200 on 300 versus 300 differing
        // bytes gives one block over the middle.
        QCOMPARE(hunkText(ZOQ::diff::charDiff("<" + a + ">", "<" + b + ">", {false, false, 200})), "C{1,300,1,300}");
    }

    // Random sequences over a few symbols, where many alignments tie: the
    // result is a shortest edit script and keeps every invariant.
    void shortestAndConsistent()
    {
        // A fixed seed makes a failing round reproducible from its printed number.
        std::mt19937 random(36);
        auto equalViews = [](std::string_view x, std::string_view y) { return x == y; };
        auto equalBytes = [](char x, char y) { return x == y; };
        for (int round = 0; round < 3000; ++round) {
            // Between 1 and 4 symbols are used, and about one line in five is empty. The byte
            // strings mirror the lines, with a space for each empty line, so both diffs see
            // sequences of the same shape.
            const int symbols = 1 + int(random() % 4);
            std::vector<std::string> oldStore(random() % 40);
            std::vector<std::string> newStore(random() % 40);
            std::string oldBytes;
            std::string newBytes;
            for (std::string& line : oldStore) {
                line = std::string(1, char('a' + random() % symbols));
                if (random() % 5 == 0)
                    line.clear();
                oldBytes += line.empty() ? ' ' : line[0];
            }
            for (std::string& line : newStore) {
                line = std::string(1, char('a' + random() % symbols));
                if (random() % 5 == 0)
                    line.clear();
                newBytes += line.empty() ? ' ' : line[0];
            }
            const Lines a = linesOf(oldStore);
            const Lines b = linesOf(newStore);
            const std::vector<Hunk> lines = diffLines(a, b);
            verifyInvariants(lines, a, b, equalViews);
            QCOMPARE(changedTotal(lines), std::int64_t(a.size() + b.size()) - 2 * lcsLength(a, b, equalViews));
            const std::vector<Hunk> bytes = ZOQ::diff::charDiff(oldBytes, newBytes);
            verifyInvariants(bytes, oldBytes, newBytes, equalBytes);
            QCOMPARE(changedTotal(bytes),
                     std::int64_t(oldBytes.size() + newBytes.size()) - 2 * lcsLength(oldBytes, newBytes, equalBytes));
            // A failed check inside verifyInvariants returns only from that helper, so the loop
            // carries on. The warning names the round for reproduction.
            if (QTest::currentTestFailed())
                qWarning("round %d", round);
        }
    }

    // Random text made of one- to four-byte characters: no hunk edge falls
    // between the bytes of a character, and the result stays consistent.
    void charDiffKeepsCharactersWhole()
    {
        const char* alphabet[] = {"a",
                                  " ",
                                  "\xC3\xA9",
                                  "\xC3\xA8",
                                  "\xC3\x89",
                                  "\xE2\x82\xAC",
                                  "\xE2\x82\xAD",
                                  "\xF0\x9F\x98\x80",
                                  "\xF0\x9F\x98\x81"};
        std::mt19937 random(7);
        auto equalBytes = [](char x, char y) { return x == y; };
        for (int round = 0; round < 3000; ++round) {
            std::string a;
            std::string b;
            // Side a gets up to 11 characters. Side b keeps each of them with a 2-in-3 chance,
            // swaps a quarter of those it keeps, and after about one character in six adds an
            // extra one.
            const int length = int(random() % 12);
            for (int i = 0; i < length; ++i) {
                const char* c = alphabet[random() % std::size(alphabet)];
                a += c;
                if (random() % 3 != 0)
                    b += random() % 4 == 0 ? alphabet[random() % std::size(alphabet)] : c;
                if (random() % 6 == 0)
                    b += alphabet[random() % std::size(alphabet)];
            }
            for (bool ignoreCase : {false, true}) {
                // Odd rounds use a bound of 3, so cut-off searches must keep characters whole as
                // well.
                const std::vector<Hunk> hunks = ZOQ::diff::charDiff(a, b, {false, ignoreCase, round % 2 ? 3 : 0});
                for (Hunk const& h : hunks) {
                    QVERIFY2(!insideUtf8Character(a, h.oldStart) && !insideUtf8Character(a, h.oldStart + h.oldCount)
                                 && !insideUtf8Character(b, h.newStart)
                                 && !insideUtf8Character(b, h.newStart + h.newCount),
                             qPrintable(QString::fromStdString(a + " | " + b) + " " + hunkText(hunks)));
                }
                // The invariants are checked only without ignoreCase, because equalBytes compares
                // bytes with case counting.
                if (!ignoreCase)
                    verifyInvariants(hunks, a, b, equalBytes);
            }
        }
    }

    // Hunks index the lines and never keep views: they outlive the texts.
    void resultsOutliveTheTexts()
    {
        std::vector<Hunk> hunks;
        {
            std::string a = "one\ntwo\nthree\n";
            std::string b = "one\n2\nthree\n";
            // Both texts go out of scope at the end of this block, and the hunks are used after
            // that.
            hunks = diff(a, b);
        }
        QCOMPARE(hunkText(hunks), "C{1,1,1,1}");
    }

    // A pair far apart at the compare view's bound ends as one block, with
    // memory for the bound's diagonals only.
    void largeDifferentPairEndsAsOneBlock()
    {
        std::string a;
        std::string b;
        for (int i = 0; i < 200000; ++i) {
            a += "left " + std::to_string(i) + "\n";
            b += "right " + std::to_string(i) + "\n";
        }
        // Every one of the 200000 lines differs, and the bound of 50000 ends the search as a
        // single change over both whole texts.
        QCOMPARE(hunkText(diff(a, b, {false, false, 50000})), "C{0,200000,0,200000}");
    }

    // A caller that no longer wants the answer stops the search: one block
    // over the middle, as at the bound. An unset flag changes nothing.
    void aCancelledSearchEndsAsOneBlock()
    {
        const std::string a = "keep\nx\na\nb\nkeep\n";
        const std::string b = "keep\na\ny\nb\nkeep\n";
        std::atomic<bool> cancel{false};
        DiffOptions options;
        options.cancel = &cancel;
        // While the flag is false, passing it must give the same hunks as the default options.
        QCOMPARE(hunkText(diff(a, b, options)), hunkText(diff(a, b)));
        cancel = true;
        // With the shared "keep" first line and the shared "b", "keep" ending set aside, the two
        // middle lines on each side form the block.
        QCOMPARE(hunkText(diff(a, b, options)), "C{1,2,1,2}");
    }
};

QTEST_APPLESS_MAIN(TestDiffEngine)
#include "tst_engine.moc"
