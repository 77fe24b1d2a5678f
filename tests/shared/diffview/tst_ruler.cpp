/*
 * Checks the diff overview ruler widget: its fixed look, the ticks it paints for a list of hunks,
 * and the hunk index it emits on a click. Each test builds hunks from the compact text form read
 * by hunksFromText and passes them to setData with a total line count. It then either grabs the
 * widget into an image and reads pixel colours, or sends synthetic mouse clicks and watches
 * hunkClicked. The pixel checks assume a 14-pixel-wide ruler with a 1-pixel frame, where a tick's
 * row is its first line × height ÷ lines.
 */
#include "shared/diff/HunkText.h"

#include "shared/diffview/DiffOverviewRuler.h"

#include <QSignalSpy>
#include <QtTest>

using ZOQ::DiffOverviewRuler;
using ZOQ::difftest::hunksFromText;

namespace {

// The tick colour at each pixel row down the ruler's middle, runs merged:
// "y:colour" for every run of one tick colour.
QStringList tickRuns(QImage const& image, QColor const& background)
{
    QStringList runs;
    QRgb previous = background.rgb();
    // Rows 0 and height-1 are the frame's top and bottom lines, so the scan skips them. previous
    // starts as the background so that a tick on row 1 still opens a run.
    for (int y = 1; y < image.height() - 1; ++y) {
        const QRgb pixel = image.pixel(image.width() / 2, y);
        // A run is recorded only where the colour changes to a non-background colour. Two ticks of
        // one colour are listed twice only when background separates them, as at rows 150 and 180
        // below.
        if (pixel != previous && pixel != background.rgb())
            runs << QStringLiteral("%1:%2").arg(y).arg(QColor(pixel).name());
        previous = pixel;
    }
    return runs;
}

} // namespace

class TestDiffOverviewRuler : public QObject {
    Q_OBJECT

private slots:
    void looks()
    {
        DiffOverviewRuler ruler;
        // The width is fixed at 14 pixels, and the pixel checks below rely on it.
        QCOMPARE(ruler.minimumWidth(), 14);
        QCOMPARE(ruler.maximumWidth(), 14);
        QCOMPARE(ruler.cursor().shape(), Qt::PointingHandCursor);
        QCOMPARE(ruler.toolTip(), QStringLiteral("Differences overview \u2014 click to jump"));
    }

    // One 4-pixel tick per hunk in its kind's colour, inside a 1-pixel frame.
    void paintsOneTickPerHunk()
    {
        DiffOverviewRuler ruler;
        ruler.resize(14, 200);
        ruler.setData(
            hunksFromText(QStringLiteral("C{0,1,0,1} I{25,0,25,2} D{50,3,52,0} I{75,0,74,3}#1 D{90,2,92,0}#1")), 100);
        const QImage image = ruler.grab().toImage();
        // The expected background and frame are read from the same palette roles, so the checks do
        // not depend on the style in use.
        const QColor background = ruler.palette().color(QPalette::Window).darker(110);
        const QColor frame = ruler.palette().color(QPalette::Mid);
        // Ticks are painted over the frame; the scan starts below its top line.
        QCOMPARE(tickRuns(image, background),
                 QStringList({"1:#e0a000", "50:#00c000", "100:#e02020", "150:#2060e0", "180:#2060e0"}));
        auto at = [&image](int x, int y) { return QColor(image.pixel(x, y)).name(); };
        // A tick is 4 rows tall, rows 50 to 53, and starts at column 1 just inside the frame; row
        // 54 is already background.
        for (int y : {50, 53})
            QCOMPARE(at(1, y), QStringLiteral("#00c000"));
        QCOMPARE(at(7, 54), background.name());
        // The tick reaches column 12, the last one inside the frame. Columns 0 and 13 and the
        // bottom row 199 stay frame colour.
        QCOMPARE(at(12, 100), QStringLiteral("#e02020"));
        QCOMPARE(at(13, 100), frame.name());
        QCOMPARE(at(0, 100), frame.name());
        QCOMPARE(at(7, 199), frame.name());
        QCOMPARE(at(7, 120), background.name());
    }

    void colourProvider()
    {
        DiffOverviewRuler ruler;
        ruler.resize(14, 100);
        // With 100 lines on 100 pixels, each tick's row equals its hunk's first line.
        ruler.setData(hunksFromText(QStringLiteral("I{10,0,10,1} D{30,1,31,0} C{50,1,50,1} C{70,1,70,2}#4")), 100);
        // The provider's four colours replace the defaults. Here insertions take the first entry,
        // deletions the second, changes the third, and the hunk tagged #4 the fourth.
        ruler.setTickColorProvider([] { return std::array<std::uint32_t, 4>{0x111111, 0x222222, 0x333333, 0x444444}; });
        const QImage image = ruler.grab().toImage();
        QCOMPARE(tickRuns(image, ruler.palette().color(QPalette::Window).darker(110)),
                 QStringList({"10:#111111", "30:#222222", "50:#333333", "70:#444444"}));
    }

    void noTicksWithoutHunksOrLines()
    {
        DiffOverviewRuler ruler;
        ruler.resize(14, 100);
        const QColor background = ruler.palette().color(QPalette::Window).darker(110);
        QVERIFY(tickRuns(ruler.grab().toImage(), background).isEmpty());
        // A total line count of zero paints no tick, even with a hunk present.
        ruler.setData(hunksFromText(QStringLiteral("C{10,1,10,1}")), 0);
        QVERIFY(tickRuns(ruler.grab().toImage(), background).isEmpty());
    }

    // A left click anywhere selects the nearest tick's hunk; other buttons
    // and an empty ruler emit nothing.
    void clickSelectsNearestHunk()
    {
        DiffOverviewRuler ruler;
        ruler.resize(14, 200);
        // The ruler is shown and waited on so that the synthesised clicks reach an exposed window.
        ruler.show();
        QVERIFY(QTest::qWaitForWindowExposed(&ruler));
        QSignalSpy clicked(&ruler, &DiffOverviewRuler::hunkClicked);
        // Before any data there is no tick to choose from, so a click emits nothing.
        QTest::mouseClick(&ruler, Qt::LeftButton, {}, QPoint(7, 20));
        QCOMPARE(clicked.count(), 0);

        // On 200 pixels for 100 lines, the three hunks lie near rows 0, 100 and 198.
        ruler.setData(hunksFromText(QStringLiteral("C{0,1,0,1} I{50,0,50,2} D{99,1,101,0}")), 100);
        // Row 60 is nearer 100 than 0, so it picks hunk 1. Rows 149 and 151 lie around the
        // midpoint between the ticks of hunks 1 and 2 and pick 1 and 2 respectively.
        const QList<int> ys{2, 60, 149, 151, 199};
        const QList<int> expected{0, 1, 1, 2, 2};
        for (int i = 0; i < ys.size(); ++i) {
            QTest::mouseClick(&ruler, Qt::LeftButton, {}, QPoint(7, ys[i]));
            QCOMPARE(clicked.count(), i + 1);
            // The signal's first argument is the hunk's index in the list given to setData.
            QCOMPARE(clicked.last().at(0).toInt(), expected[i]);
        }
        // Only the left button selects, so these two clicks must leave the count unchanged.
        QTest::mouseClick(&ruler, Qt::RightButton, {}, QPoint(7, 60));
        QTest::mouseClick(&ruler, Qt::MiddleButton, {}, QPoint(7, 60));
        QCOMPARE(clicked.count(), ys.size());
    }
};

QTEST_MAIN(TestDiffOverviewRuler)
#include "tst_ruler.moc"
