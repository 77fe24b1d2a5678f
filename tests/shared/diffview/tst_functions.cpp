/*
 * Table-driven checks for the diff view's helper functions: each row writes hunks as compact text
 * that hunksFromText parses, runs one helper and flattens its result to a string, so one QCOMPARE
 * checks it. A hunk is a letter and four numbers such as C{2,2,2,1}, read by the navigation test's
 * comment as left start, left count, right start and right count, and a trailing #1 changes the
 * kind the helpers report. Rows cover per-side markers and fillers, scroll mapping, navigation,
 * offsets to lines, copying a hunk across, intra-line spans, the ruler and the Esc setting.
 */
#include "shared/diff/HunkText.h"

#include "shared/diffview/DiffViewFunctions.h"

#include <QtTest>

#include <string>

using namespace ZOQ::diffview;
using ZOQ::difftest::hunksFromText;

namespace {

std::string u8(QString const& s)
{
    return s.toStdString();
}

// Formats any range of two-field pairs as "first:second" joined by spaces; an empty range gives
// "", which the rows use for none.
template <typename Pairs>
QString pairText(Pairs const& pairs)
{
    QStringList parts;
    for (auto const& [first, second] : pairs)
        parts << QStringLiteral("%1:%2").arg(first).arg(second);
    return parts.join(QLatin1Char(' '));
}

// All left spans come before any right span; ends are exclusive, so L5-6 is the one byte at offset
// 5.
QString spanText(IntraLineSpans const& spans)
{
    QStringList parts;
    for (auto const& r : spans.left)
        parts << QStringLiteral("L%1-%2").arg(r.start).arg(r.end);
    for (auto const& r : spans.right)
        parts << QStringLiteral("R%1-%2").arg(r.start).arg(r.end);
    return parts.join(QLatin1Char(' '));
}

QString tickText(std::vector<RulerTick> const& ticks)
{
    QStringList parts;
    for (RulerTick const& t : ticks)
        parts << QStringLiteral("%1:%2").arg(t.y).arg(t.kind);
    return parts.join(QLatin1Char(' '));
}

} // namespace

class TestDiffViewFunctions : public QObject {
    Q_OBJECT

private slots:
    void markersAndFillers_data()
    {
        QTest::addColumn<QString>("hunks");
        QTest::addColumn<bool>("left");
        QTest::addColumn<QString>("markers");
        QTest::addColumn<QString>("fillers");
        QTest::newRow("insert at top, left") << "I{0,0,0,3}" << true << ""
                                             << "0:3";
        QTest::newRow("insert at top, right") << "I{0,0,0,3}" << false << "0:0 1:0 2:0"
                                              << "";
        QTest::newRow("insert after line 0") << "I{1,0,1,2}" << true << ""
                                             << "0:2";
        QTest::newRow("insert further down") << "I{4,0,6,2}" << true << ""
                                             << "3:2";
        QTest::newRow("longer change, left") << "C{5,2,5,4}" << true << "5:2 6:2"
                                             << "6:2";
        QTest::newRow("longer change, right") << "C{5,2,5,4}" << false << "5:2 6:2 7:2 8:2"
                                              << "";
        QTest::newRow("deletion, right") << "D{3,2,3,0}" << false << ""
                                         << "2:2";
        QTest::newRow("moved kind wins") << "C{1,2,1,1} D{5,1,4,0} I{7,0,5,2}#1" << false << "1:2 5:3 6:3"
                                         << "1:1 3:1";
        QTest::newRow("moved kind wins, left") << "C{1,2,1,1} D{5,1,4,0} I{7,0,5,2}#1" << true << "1:2 2:2 5:1"
                                               << "6:2";
    }

    void markersAndFillers()
    {
        QFETCH(QString, hunks);
        QFETCH(bool, left);
        QFETCH(QString, markers);
        QFETCH(QString, fillers);
        QCOMPARE(pairText(sideLineMarkers(hunksFromText(hunks), left)), markers);
        QCOMPARE(pairText(fillersFromHunks(hunksFromText(hunks), left)), fillers);
    }

    // A line maps across by adding each earlier hunk's count difference; a line inside a block
    // keeps its offset in the other block, held at its last line, or goes to its start when that
    // block is empty. In the last row, 20 + 3 - 2 + 2 = 23.
    void mapTopLine_data()
    {
        QTest::addColumn<QString>("hunks");
        QTest::addColumn<qint64>("line");
        QTest::addColumn<bool>("fromLeft");
        QTest::addColumn<qint64>("mapped");
        QTest::newRow("no hunks") << "" << qint64(7) << true << qint64(7);
        QTest::newRow("no hunks, negative") << "" << qint64(-3) << true << qint64(0);
        QTest::newRow("inside a deletion") << "D{10,5,10,0}" << qint64(12) << true << qint64(10);
        QTest::newRow("after a deletion") << "D{10,5,10,0}" << qint64(20) << true << qint64(15);
        QTest::newRow("before a deletion") << "D{10,5,10,0}" << qint64(9) << true << qint64(9);
        QTest::newRow("right side past a deletion") << "D{10,5,10,0}" << qint64(10) << false << qint64(15);
        QTest::newRow("inside a change") << "C{5,2,5,4}" << qint64(6) << true << qint64(6);
        QTest::newRow("inside a change, held at its end") << "C{5,2,5,4}" << qint64(8) << false << qint64(6);
        QTest::newRow("after a change, from the right") << "C{5,2,5,4}" << qint64(9) << false << qint64(7);
        QTest::newRow("insertion at the top") << "I{0,0,0,3}" << qint64(0) << true << qint64(3);
        QTest::newRow("offsets add up") << "I{0,0,0,3} D{4,2,7,0} C{9,1,10,3}" << qint64(20) << true << qint64(23);
    }

    void mapTopLine()
    {
        QFETCH(QString, hunks);
        QFETCH(qint64, line);
        QFETCH(bool, fromLeft);
        QFETCH(qint64, mapped);
        QCOMPARE(ZOQ::diffview::mapTopLine(hunksFromText(hunks), line, fromLeft), mapped);
    }

    void navigation_data()
    {
        QTest::addColumn<QString>("function");
        QTest::addColumn<qint64>("line");
        QTest::addColumn<bool>("left");
        QTest::addColumn<int>("index");
        QTest::newRow("next from a hunk's first line") << "next" << qint64(6) << true << 2;
        QTest::newRow("previous from a hunk's first line") << "previous" << qint64(6) << true << 0;
        QTest::newRow("next past the last") << "next" << qint64(8) << true << -1;
        QTest::newRow("previous before the first") << "previous" << qint64(2) << true << -1;
        QTest::newRow("next from the top") << "next" << qint64(-1) << true << 0;
        QTest::newRow("previous from far below") << "previous" << qint64(100) << true << 2;
        QTest::newRow("at, left") << "at" << qint64(3) << true << 0;
        QTest::newRow("at, right side is shorter") << "at" << qint64(3) << false << -1;
        QTest::newRow("near, nothing") << "near" << qint64(3) << false << -1;
        QTest::newRow("at, empty block") << "at" << qint64(6) << true << -1;
        QTest::newRow("near, empty block") << "near" << qint64(6) << true << 1;
        QTest::newRow("at, right") << "at" << qint64(6) << false << 1;
        QTest::newRow("near, empty block on the right") << "near" << qint64(10) << false << 2;
        QTest::newRow("near prefers a block holding the line") << "near" << qint64(8) << true << 2;
    }

    void navigation()
    {
        QFETCH(QString, function);
        QFETCH(qint64, line);
        QFETCH(bool, left);
        QFETCH(int, index);
        // Left blocks [2,4), empty at 6, [8,9); right blocks [2,3), [5,8), empty at 10.
        const auto hunks = hunksFromText(QStringLiteral("C{2,2,2,1} I{6,0,5,3} D{8,1,10,0}"));
        int got = -2;
        if (function == QLatin1String("next"))
            got = nextHunkIndex(hunks, line);
        else if (function == QLatin1String("previous"))
            got = previousHunkIndex(hunks, line);
        else if (function == QLatin1String("at"))
            got = hunkAtLine(hunks, line, left);
        else
            got = hunkNearLine(hunks, line, left);
        QCOMPARE(got, index);
    }

    void lineFromOffset_data()
    {
        QTest::addColumn<qint64>("offset");
        QTest::addColumn<qint64>("line");
        QTest::newRow("start") << qint64(0) << qint64(0);
        QTest::newRow("negative") << qint64(-5) << qint64(0);
        QTest::newRow("just after LF") << qint64(2) << qint64(1);
        QTest::newRow("on the CR of CR LF") << qint64(3) << qint64(1);
        QTest::newRow("between CR and LF") << qint64(4) << qint64(2);
        QTest::newRow("after CR LF") << qint64(5) << qint64(2);
        QTest::newRow("after lone CR") << qint64(7) << qint64(3);
        QTest::newRow("past the end") << qint64(100) << qint64(3);
    }

    void lineFromOffset()
    {
        QFETCH(qint64, offset);
        QFETCH(qint64, line);
        QCOMPARE(ZOQ::diffview::lineFromOffset("a\nb\r\nc\rd", offset), line);
    }

    // The result is the destination text, the right one when leftToRight, with the hunk's block
    // replaced by the source block. Copied lines take the destination's break style, CR LF beating
    // LF in a tie and LF for an empty text, and a source last line without a break gets one when
    // other lines follow.
    void applyHunkCopy_data()
    {
        QTest::addColumn<QString>("leftText");
        QTest::addColumn<QString>("rightText");
        QTest::addColumn<QString>("hunk");
        QTest::addColumn<bool>("leftToRight");
        QTest::addColumn<QString>("result");
        QTest::newRow("LF lines into a CR LF text") << "a\nX\nY\nb\n"
                                                    << "a\r\nb\r\n"
                                                    << "D{1,2,1,0}" << true << "a\r\nX\r\nY\r\nb\r\n";
        QTest::newRow("last line without break into the middle") << "a\nb\nz"
                                                                 << "a\nb\nq\nc\n"
                                                                 << "C{2,1,2,1}" << true << "a\nb\nz\nc\n";
        QTest::newRow("insert copied right removes the lines") << "a\nb\n"
                                                               << "a\nX\nb\n"
                                                               << "I{1,0,1,1}" << true << "a\nb\n";
        QTest::newRow("insert copied left adds them") << "a\nb\n"
                                                      << "a\nX\nb\n"
                                                      << "I{1,0,1,1}" << false << "a\nX\nb\n";
        QTest::newRow("after a last line without break") << "a"
                                                         << "a\nb\n"
                                                         << "I{1,0,1,1}" << false << "a\nb\n";
        QTest::newRow("into an empty text: LF") << ""
                                                << "x\r\ny\r\n"
                                                << "I{0,0,0,2}" << false << "x\ny\n";
        QTest::newRow("into a CR text") << "a\rb\r"
                                        << "a\nX\nb\n"
                                        << "I{1,0,1,1}" << false << "a\rX\rb\r";
        QTest::newRow("CR LF wins a tie") << "p\r\nq\n"
                                          << "p\nN\nq\n"
                                          << "I{1,0,1,1}" << false << "p\r\nN\r\nq\n";
        QTest::newRow("every source break converted") << "a\r\nb\rc\n"
                                                      << "x\n"
                                                      << "C{0,3,0,1}" << true << "a\nb\nc\n";
        QTest::newRow("change at the end keeps no extra break") << "a\nb"
                                                                << "a\nc"
                                                                << "C{1,1,1,1}" << true << "a\nb";
        // Right start 9 lies past the one-line text, so the block goes at its end.
        QTest::newRow("block past the end is the text end") << "a\nb\n"
                                                            << "a\n"
                                                            << "D{1,1,9,0}" << true << "a\nb\n";
    }

    void applyHunkCopy()
    {
        QFETCH(QString, leftText);
        QFETCH(QString, rightText);
        QFETCH(QString, hunk);
        QFETCH(bool, leftToRight);
        QFETCH(QString, result);
        const std::string copied = ZOQ::diffview::applyHunkCopy(u8(leftText), u8(rightText),
                                                                hunksFromText(hunk).front(), leftToRight);
        QCOMPARE(QString::fromStdString(copied), result);
    }

    // Spans are byte offsets into the whole text: in "abc\nhello\n" the differing e sits at 5.
    // Changed lines pair in order, so the third right line of C{0,2,0,3} gets no span; insertions,
    // deletions and hunks past the text give none.
    void intraLineRanges_data()
    {
        QTest::addColumn<QString>("leftText");
        QTest::addColumn<QString>("rightText");
        QTest::addColumn<QString>("hunks");
        QTest::addColumn<bool>("ignoreCase");
        QTest::addColumn<QString>("spans");
        QTest::newRow("one byte differs") << "abc\nhello\n"
                                          << "abc\nhallo\n"
                                          << "C{1,1,1,1}" << false << "L5-6 R5-6";
        QTest::newRow("insertion inside a line") << "x\r\nfoo bar\r\n"
                                                 << "x\r\nfoo xyz bar\r\n"
                                                 << "C{1,1,1,1}" << false << "R7-11";
        QTest::newRow("lines paired from the start") << "a1\na2\n"
                                                     << "b1\nb2\nb3\n"
                                                     << "C{0,2,0,3}" << false << "L0-1 L3-4 R0-1 R3-4";
        QTest::newRow("case ignored") << "ABC\n"
                                      << "abc\n"
                                      << "C{0,1,0,1}" << true << "";
        QTest::newRow("case counts") << "ABC\n"
                                     << "abC\n"
                                     << "C{0,1,0,1}" << false << "L0-2 R0-2";
        QTest::newRow("insertions and deletions have none") << "a\n"
                                                            << "a\nb\n"
                                                            << "I{1,0,1,1}" << false << "";
        QTest::newRow("hunk past the text") << "a\n"
                                            << "b\n"
                                            << "C{5,1,5,1}" << false << "";
    }

    void intraLineRanges()
    {
        QFETCH(QString, leftText);
        QFETCH(QString, rightText);
        QFETCH(QString, hunks);
        QFETCH(bool, ignoreCase);
        QFETCH(QString, spans);
        const ZOQ::diff::DiffOptions options{true, ignoreCase, 50000};
        QCOMPARE(spanText(ZOQ::diffview::intraLineRanges(hunksFromText(hunks), u8(leftText), u8(rightText), options)),
                 spans);
    }

    // The 5000-byte lines have equal length and differ in one byte, so only length keeps spans
    // away; the first QCOMPARE makes sure the empty result does not come from a missing hunk.
    void longLinesGetNoSpans()
    {
        const std::string left = "x\n" + std::string(5000, 'a') + "\n";
        const std::string right = "x\n" + std::string(2500, 'a') + "b" + std::string(2499, 'a') + "\n";
        const auto hunks = ZOQ::diff::diff(left, right);
        QCOMPARE(ZOQ::difftest::hunkText(hunks), "C{1,1,1,1}");
        QCOMPARE(spanText(ZOQ::diffview::intraLineRanges(hunks, left, right, {})), "");
        // At the limit the line still gets its spans.
        const std::string shortLeft(4096, 'a');
        std::string shortRight = shortLeft;
        shortRight[100] = 'b';
        QCOMPARE(spanText(ZOQ::diffview::intraLineRanges(hunksFromText(QStringLiteral("C{0,1,0,1}")), shortLeft,
                                                         shortRight, {})),
                 "L100-101 R100-101");
    }

    // A tick's y is its hunk's old start scaled by height over total lines: 100 lines on 200
    // pixels put starts 0, 50 and 99 at 0, 100 and 198. Start 100 would reach 200 and clamps to
    // 199; zero height or zero lines give no ticks.
    void ruler_data()
    {
        QTest::addColumn<QString>("hunks");
        QTest::addColumn<qint64>("totalLines");
        QTest::addColumn<int>("height");
        QTest::addColumn<QString>("ticks");
        QTest::newRow("placed by old start")
            << "C{0,1,0,1} I{50,0,50,2} D{99,1,101,0}#1" << qint64(100) << 200 << "0:2 100:0 198:3";
        QTest::newRow("clamped to the last pixel") << "I{100,0,100,1}" << qint64(100) << 200 << "199:0";
        QTest::newRow("height 0") << "C{0,1,0,1}" << qint64(100) << 0 << "";
        QTest::newRow("no lines") << "C{0,1,0,1}" << qint64(0) << 200 << "";
        // 4000000000000 of 8000000000000 lines is half of 100 pixels, so 50.
        QTest::newRow("huge line numbers")
            << "C{4000000000000,1,4000000000000,1}" << qint64(8000000000000) << 100 << "50:2";
    }

    void ruler()
    {
        QFETCH(QString, hunks);
        QFETCH(qint64, totalLines);
        QFETCH(int, height);
        QFETCH(QString, ticks);
        QCOMPARE(tickText(rulerTicks(hunksFromText(hunks), totalLines, height)), ticks);
    }

    // Hunks sit at 0, 100 and 198 as in the ruler rows. At y 60 the distances are 60, 40 and 138,
    // so hunk 1; at 50, hunks 0 and 1 are both 50 away and the earlier wins; no hunks gives -1.
    void rulerHunkAt_data()
    {
        QTest::addColumn<QString>("hunks");
        QTest::addColumn<int>("y");
        QTest::addColumn<int>("index");
        QTest::newRow("nearest") << "C{0,1,0,1} I{50,0,50,2} D{99,1,101,0}" << 60 << 1;
        QTest::newRow("tie: the earliest") << "C{0,1,0,1} I{50,0,50,2} D{99,1,101,0}" << 50 << 0;
        QTest::newRow("far below the last") << "C{0,1,0,1} I{50,0,50,2}" << 199 << 1;
        QTest::newRow("above the top") << "I{50,0,50,2}" << -40 << 0;
        QTest::newRow("no hunks") << "" << 10 << -1;
    }

    void rulerHunkAt()
    {
        QFETCH(QString, hunks);
        QFETCH(int, y);
        QFETCH(int, index);
        QCOMPARE(ZOQ::diffview::rulerHunkAt(hunksFromText(hunks), 100, 200, y), index);
    }

    // Keys match exactly, with case counted: ask, double and single give modes 0, 1 and 2, and
    // anything else gives 0, like ask.
    void escClose_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("firstPress");
        QTest::addColumn<int>("pendingPress");
        QTest::newRow("ask") << "ask" << 0 << 0 << 0;
        QTest::newRow("double") << "double" << 1 << 2 << 1;
        QTest::newRow("single") << "single" << 2 << 1 << 1;
        QTest::newRow("empty") << "" << 0 << 0 << 0;
        QTest::newRow("other case") << "Single" << 0 << 0 << 0;
        QTest::newRow("unknown") << "triple" << 0 << 0 << 0;
    }

    void escClose()
    {
        QFETCH(QString, key);
        QFETCH(int, mode);
        QFETCH(int, firstPress);
        QFETCH(int, pendingPress);
        const EscCloseMode parsed = escCloseModeFromKey(u8(key));
        QCOMPARE(int(parsed), mode);
        QCOMPARE(escCloseDecision(parsed, false), firstPress);
        QCOMPARE(escCloseDecision(parsed, true), pendingPress);
        const char* keys[] = {"ask", "double", "single"};
        // Each parsed mode converts back to its key, so unknown input reads back as ask.
        QCOMPARE(escCloseModeKey(parsed), std::string(keys[mode]));
    }
};

QTEST_APPLESS_MAIN(TestDiffViewFunctions)
#include "tst_functions.moc"
