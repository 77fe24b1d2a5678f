/*
 * Tests the status bar in two layers. StatusMessagePolicy is a timing model driven by explicit
 * millisecond clocks passed to submit, tick and nextWakeMs. MainWindowStatusBar shows messages,
 * document labels and plug-in segments in a real QMainWindow. The policy cases trace when a
 * lower-level message may replace a higher one. The widget cases check colours, label texts,
 * segment order, width growth and compaction, and hiding labels on narrow bars, each on a fresh
 * Shown window.
 */
#include <QtTest>

#include <QLabel>
#include <QMainWindow>
#include <QStatusBar>

#include <memory>

#include "services/MainWindowStatusBar.h"

using namespace ZOQ;
using plugin::StatusLevel;

namespace {

// Shows a window of the given width with the bar attached and waits for exposure, so widget
// geometry is real. The status bar is then resized to the full width, so the layout cases do not
// depend on the window manager.
struct Shown {
    QMainWindow window;
    std::unique_ptr<MainWindowStatusBar> bar;
    explicit Shown(int width = 1400)
    {
        window.resize(width, 300);
        bar = std::make_unique<MainWindowStatusBar>(window);
        window.show();
        QVERIFY2(QTest::qWaitForWindowExposed(&window), "window not exposed");
        window.statusBar()->resize(width, window.statusBar()->height());
    }
};

// Returns an empty string when no message is current, so the cases can compare without a null
// check.
QString current(const StatusMessagePolicy& policy)
{
    return policy.current() ? QString::fromStdString(policy.current()->text) : QString();
}

} // namespace

class TestStatusBar : public QObject {
    Q_OBJECT

private slots:
    void lowerLevelsWaitForTheDwell()
    {
        StatusMessagePolicy policy;
        // Error at time 1000 with a 10000 ms time-out; Info arrives at 2000 and is held as
        // pending. The Info may only take over once the Error has been shown for 3000 ms, at 4000,
        // so nextWakeMs(2000) reports 2000 ms to wait.
        policy.submit("error", StatusLevel::Error, 10000, 1000);
        policy.submit("info", StatusLevel::Info, 500, 2000);
        QCOMPARE(current(policy), QStringLiteral("error"));
        QCOMPARE(policy.nextWakeMs(2000), 2000);
        policy.tick(3999);
        QCOMPARE(current(policy), QStringLiteral("error"));
        policy.tick(4000);
        QCOMPARE(current(policy), QStringLiteral("info"));
        policy.tick(4499);
        QCOMPARE(current(policy), QStringLiteral("info")); // its own time-out counts from 4000
        policy.tick(4500);
        QVERIFY(!policy.current());
    }

    void anErrorThatTimesOutEarlyHandsOver()
    {
        StatusMessagePolicy policy;
        // The Error ends by its own 1000 ms time-out before its 3000 ms dwell is over, and the
        // pending Info shows at once.
        policy.submit("error", StatusLevel::Error, 1000, 0);
        policy.submit("info", StatusLevel::Info, 1000, 100);
        policy.tick(1000);
        QCOMPARE(current(policy), QStringLiteral("info"));
    }

    void sameOrHigherLevelsReplaceAtOnce()
    {
        StatusMessagePolicy policy;
        policy.submit("one", StatusLevel::Info, 0, 0);
        // An equal level replaces at once, regardless of dwell.
        policy.submit("two", StatusLevel::Info, 0, 1);
        QCOMPARE(current(policy), QStringLiteral("two"));
        policy.submit("warn", StatusLevel::Warning, 0, 2);
        // Lower levels queue behind "warn", and a newer one replaces the older, so only "i2" stays
        // pending.
        policy.submit("i1", StatusLevel::Info, 0, 100);
        policy.submit("i2", StatusLevel::Info, 0, 200);
        QCOMPARE(QString::fromStdString(policy.pending()->text), QStringLiteral("i2"));
        // A higher level replaces the current message and also drops the pending one.
        policy.submit("err", StatusLevel::Error, 0, 300);
        QCOMPARE(current(policy), QStringLiteral("err"));
        QVERIFY(!policy.pending());
    }

    void aZeroTimeOutMeansTheDefault()
    {
        StatusMessagePolicy policy;
        // A time-out of 0 means the default of 4000 ms: the message is still current at 3999 and
        // gone at 4000.
        policy.submit("short", StatusLevel::Info, 0, 0);
        policy.tick(3999);
        QVERIFY(policy.current());
        policy.tick(4000);
        QVERIFY(!policy.current());
        // -1 means nothing is current or pending, so no wake-up is needed.
        QCOMPARE(policy.nextWakeMs(5000), -1);
    }

    void messagesShowWithTheirLevelAndClear()
    {
        Shown shown;
        MainWindowStatusBar& bar = *shown.bar;
        // Each level sets its own colour in the label's style sheet, and even a 0 time-out starts
        // the message timer, since 0 means the default.
        bar.showMessage("Careful", 0, StatusLevel::Warning);
        QCOMPARE(bar.messageLabel()->text(), QStringLiteral("Careful"));
        QVERIFY(bar.messageLabel()->styleSheet().contains(QStringLiteral("#d68910")));
        QVERIFY(bar.messageTimerActive());
        bar.showMessage("Broken", 0, StatusLevel::Error);
        QVERIFY(bar.messageLabel()->styleSheet().contains(QStringLiteral("#e74c3c")));
        // Clearing empties both the text and the style sheet and stops the timer.
        bar.clearMessage();
        QVERIFY(bar.messageLabel()->text().isEmpty());
        QVERIFY(bar.messageLabel()->styleSheet().isEmpty());
        QVERIFY(!bar.messageTimerActive());

        // QTRY_VERIFY polls until the 50 ms timer has cleared the label.
        bar.showMessage("gone later", 50, StatusLevel::Info);
        QTRY_VERIFY(bar.messageLabel()->text().isEmpty());
    }

    void documentLabels()
    {
        Shown shown;
        MainWindowStatusBar& bar = *shown.bar;
        QCOMPARE(bar.caretLabel()->text(), QStringLiteral("Ln 1, Col 1, Pos 0"));
        QCOMPARE(bar.lengthLabel()->text(), QStringLiteral("Length: 0, Lines: 1"));
        QCOMPARE(bar.encodingLabel()->text(), QStringLiteral("UTF-8"));
        QCOMPARE(bar.lineEndingLabel()->text(), QStringLiteral("Windows (CR LF)"));
        bar.setZoom(0);
        QCOMPARE(bar.zoomLabel()->text(), QStringLiteral("Zoom: 100%"));
        // Line and column are shown one-based, while the position is shown unchanged: (4, 2, 77)
        // becomes "Ln 5, Col 3, Pos 77".
        bar.setCaretPosition(4, 2, 77);
        QCOMPARE(bar.caretLabel()->text(), QStringLiteral("Ln 5, Col 3, Pos 77"));
        bar.setEolStyle(MainWindowStatusBar::EolStyle::Lf);
        // A value outside the enum leaves the last valid label in place.
        bar.setEolStyle(static_cast<MainWindowStatusBar::EolStyle>(7));
        QCOMPARE(bar.lineEndingLabel()->text(), QStringLiteral("Unix (LF)"));
        bar.setOccurrenceCount(0);
        QVERIFY(!bar.occurrenceLabel()->isVisible());
        bar.setOccurrenceCount(3);
        QVERIFY(bar.occurrenceLabel()->isVisible());
        QCOMPARE(bar.occurrenceLabel()->text(), QStringLiteral("3 occurrence(s)"));
        // Counts of zero or less hide the occurrence label.
        bar.setOccurrenceCount(-4);
        QVERIFY(!bar.occurrenceLabel()->isVisible());
        // Overtype mode must not add a new QLabel to the status bar.
        const int labels = shown.window.statusBar()->findChildren<QLabel*>().size();
        bar.setOvertypeMode(true);
        QVERIFY(bar.overtypeMode());
        QCOMPARE(shown.window.statusBar()->findChildren<QLabel*>().size(), labels);
    }

    void segmentsAreOrderedByPriority()
    {
        Shown shown;
        MainWindowStatusBar& bar = *shown.bar;
        // Segments are ordered by ascending priority, and equal priorities keep their order of
        // addition: B (1), A (5), C (5).
        auto five = bar.addSegment("five", 5);
        auto one = bar.addSegment("one", 1);
        auto fiveAgain = bar.addSegment("five-again", 5);
        five->setText("A");
        one->setText("B");
        fiveAgain->setText("C");
        bar.setOccurrenceCount(2);
        // Positions only settle after the layout pass, hence processEvents and the QTRY_VERIFY
        // below.
        QCoreApplication::processEvents();
        const std::vector<QLabel*> labels = bar.segmentLabels();
        QCOMPARE(labels.size(), std::size_t(3));
        QCOMPARE(labels[0]->text(), QStringLiteral("B"));
        QCOMPARE(labels[1]->text(), QStringLiteral("A"));
        QCOMPARE(labels[2]->text(), QStringLiteral("C"));
        QTRY_VERIFY(labels[0]->x() < labels[1]->x());
        QVERIFY(labels[1]->x() < labels[2]->x());
        // Plug-in segments sit left of the occurrence label, which sits left of the length label.
        QVERIFY(labels[2]->x() < bar.occurrenceLabel()->x());
        QVERIFY(bar.occurrenceLabel()->x() < bar.lengthLabel()->x());

        fiveAgain->setVisible(false);
        QVERIFY(!labels[2]->isVisible());
        // Destroying the segment handle removes its label from the bar.
        fiveAgain.reset();
        QCOMPARE(bar.segmentLabels().size(), std::size_t(2));
    }

    void widthsOnlyGrowUntilTheBarIsIdle()
    {
        Shown shown;
        MainWindowStatusBar& bar = *shown.bar;
        // A very long idle interval keeps automatic compaction from running during the first half.
        bar.setIdleCompactIntervalMs(100000);
        bar.setLengthAndLines(123456789, 98765);
        const int wide = bar.lengthLabel()->width();
        bar.setLengthAndLines(1, 1);
        // After the text shrinks, the label is pinned at its widest size (minimum equals maximum),
        // so the bar does not jitter.
        QCOMPARE(bar.lengthLabel()->minimumWidth(), bar.lengthLabel()->maximumWidth());
        QCOMPARE(bar.lengthLabel()->maximumWidth(), wide);
        bar.compactWidths();
        // An explicit compaction lets the label shrink to fit the short text.
        QVERIFY(bar.lengthLabel()->maximumWidth() < wide);

        // With a 30 ms interval, the idle timer compacts on its own, which QTRY_VERIFY waits for.
        bar.setIdleCompactIntervalMs(30);
        bar.setLengthAndLines(123456789, 98765);
        bar.setLengthAndLines(2, 2);
        QCOMPARE(bar.lengthLabel()->maximumWidth(), wide);
        QTRY_VERIFY(bar.lengthLabel()->maximumWidth() < wide);
    }

    void segmentsShareTheRoomLeft()
    {
        Shown shown(900);
        MainWindowStatusBar& bar = *shown.bar;
        auto left = bar.addSegment("left", 1);
        auto right = bar.addSegment("right", 2);
        // 400 and 200 characters cannot fit a 900-pixel bar, so both segments must share the free
        // room.
        const QString longText(400, QLatin1Char('x'));
        left->setText(longText.toStdString());
        right->setText(longText.left(200).toStdString());
        const std::vector<QLabel*> labels = bar.segmentLabels();
        QVERIFY(labels[0]->text() != longText);
        // The shown text is elided, while the tooltip keeps the full text.
        QCOMPARE(labels[0]->toolTip(), longText);
        QVERIFY(labels[0]->width() > labels[1]->width());
        QVERIFY(labels[0]->width() < 900);
    }

    void narrowBarsHideLabelsByPrecedence()
    {
        Shown shown(1400);
        MainWindowStatusBar& bar = *shown.bar;
        auto segment = bar.addSegment("seg", 1);
        segment->setText("segment");
        bar.setOccurrenceCount(5);
        QTRY_VERIFY(bar.segmentLabels()[0]->isVisible());
        QVERIFY(bar.zoomLabel()->isVisible());

        // At 420 pixels, the segment and zoom labels are hidden while the caret label stays.
        // Widening again brings them back.
        shown.window.resize(420, 300);
        shown.window.statusBar()->resize(420, shown.window.statusBar()->height());
        QTRY_VERIFY(!bar.segmentLabels()[0]->isVisible());
        QVERIFY(bar.caretLabel()->isVisible());
        QVERIFY(!bar.zoomLabel()->isVisible());

        shown.window.resize(1400, 300);
        shown.window.statusBar()->resize(1400, shown.window.statusBar()->height());
        QTRY_VERIFY(bar.segmentLabels()[0]->isVisible());
        QVERIFY(bar.zoomLabel()->isVisible());
    }
};

QTEST_MAIN(TestStatusBar)
#include "tst_statusbar.moc"
