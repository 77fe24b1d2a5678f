/*
 * Tests smart highlighting of a selected token through three layers: the free scanOccurrences
 * function, a SmartHighlightController driven against a real editor view from the fixture, and the
 * settings store and page. On refresh, the controller counts the occurrences, caps how many are
 * highlighted and emits occurrenceCountChanged. nextOccurrence and previousOccurrence step beyond
 * that cap, wrap around and move the selection. scheduleRefresh debounces calls into a single
 * refreshRequested signal. loadOptions reads the options from QSettings and clamps out-of-range
 * values, and the settings page mirrors them in widgets between reset and apply.
 */
#include <QtTest>

#include <QCheckBox>
#include <QSettings>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>

#include "TurkishLocale.h"
#include "ViewFixture.h"
#include "editor/SmartHighlightController.h"
#include "editor/SmartHighlightSettingsPage.h"

using namespace ZOQ;
using Ranges = std::vector<plugin::MatchRange>;

class SmartHighlightTest : public QObject {
    Q_OBJECT
private slots:
    // Case is folded for ASCII letters only, whatever the locale: under a
    // Turkish one, tolower('I') is the dotless i. First of all, before any
    // scan has built the folding table.
    void scanIgnoresCaseWhateverTheLocale()
    {
        const test::TurkishLocale turkish;
        QVERIFY2(turkish.active(), "the Turkish locale could not be built with localedef");
        // Case ignored, no whole-word check, a minimum token length of 2 and a cap of 2000.
        smarthl::OccurrenceOptions options{false, false, 2, 2000};
        std::vector<std::int64_t> got;
        for (const auto& r : smarthl::scanOccurrences("INFO info Info", "info", options))
            got.push_back(r.start);
        QCOMPARE(got, (std::vector<std::int64_t>{0, 5, 10}));
    }

    void scan_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("token");
        QTest::addColumn<bool>("wholeWord");
        QTest::addColumn<std::vector<std::int64_t>>("starts");
        // Without the whole-word check the "ab" inside "xab" counts at 4; with it, that match is
        // dropped because x precedes it.
        QTest::newRow("ignores case") << QByteArray("ab xab aB") << QByteArray("ab") << false
                                      << std::vector<std::int64_t>{0, 4, 7};
        QTest::newRow("whole word") << QByteArray("ab xab aB") << QByteArray("ab") << true
                                    << std::vector<std::int64_t>{0, 7};
        // Scanning resumes after a match, so "aa" in "aaa" matches at 0 only, not again at 1.
        QTest::newRow("no overlap") << QByteArray("aaa") << QByteArray("aa") << false << std::vector<std::int64_t>{0};
        // The candidate at 1 fails the whole-word check because x precedes it, and scanning
        // resumes after it at 4, so the "a-a" at 3 is never tried and nothing is found.
        QTest::newRow("rejected hides") << QByteArray("xa-a-a") << QByteArray("a-a") << true
                                        << std::vector<std::int64_t>{};
        // The multibyte bytes on both sides count as non-word characters, so "ab" at byte 2 passes
        // the whole-word check.
        QTest::newRow("accent is no word char") << QByteArray("\xc3\xa9"
                                                              "ab\xc3\xa9")
                                                << QByteArray("ab") << true << std::vector<std::int64_t>{2};
        // A token spanning a line break finds nothing.
        QTest::newRow("line end") << QByteArray("a\nb a\nb") << QByteArray("a\nb") << false
                                  << std::vector<std::int64_t>{};
        // A token made only of blanks finds nothing.
        QTest::newRow("blanks only") << QByteArray("a  b  ") << QByteArray("  ") << false
                                     << std::vector<std::int64_t>{};
        // A one-byte token is below the minimum length of 2.
        QTest::newRow("too short") << QByteArray("a a") << QByteArray("a") << false << std::vector<std::int64_t>{};
    }
    void scan()
    {
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, token);
        QFETCH(bool, wholeWord);
        QFETCH(std::vector<std::int64_t>, starts);
        smarthl::OccurrenceOptions options{false, wholeWord, 2, 2000};
        std::vector<std::int64_t> got;
        for (const auto& r : smarthl::scanOccurrences(text.toStdString(), token.toStdString(), options)) {
            // Each range spans exactly the token's bytes.
            QCOMPARE(r.end - r.start, std::int64_t(token.size()));
            got.push_back(r.start);
        }
        QCOMPARE(got, starts);
    }

    void refreshCountsAndCaps()
    {
        std::string text;
        // 5000 copies of "foo " make a 20000-byte document with 5000 matches, well over the cap of
        // 2000.
        for (int i = 0; i < 5000; ++i)
            text += "foo ";
        auto view = test::makeView(text);
        SmartHighlightController controller;
        QSignalSpy counts(&controller, &SmartHighlightController::occurrenceCountChanged);
        // With nothing selected, refresh highlights nothing and emits no count change.
        QCOMPARE(controller.refresh(*view), std::int64_t(0)); // no selection
        QCOMPARE(counts.count(), 0);
        view->setSelection({0, 3});
        // Selecting "foo" highlights 2000 occurrences and emits that capped count once.
        QCOMPARE(controller.refresh(*view), std::int64_t(2000));
        QCOMPARE(counts.count(), 1);
        QCOMPARE(counts.at(0).at(0).toLongLong(), 2000LL);
        // A one-byte selection is below the minimum length, so nothing is highlighted.
        view->setSelection({0, 1});
        QCOMPARE(controller.refresh(*view), std::int64_t(0));

        // Stepping goes past the 2000 highlighted occurrences and wraps.
        view->setSelection({4 * 4999, 4 * 4999 + 3});
        // From the last occurrence at 19996, next wraps to 0, previous wraps back to 19996 and
        // then steps to 19992.
        QCOMPARE(controller.nextOccurrence(*view), (plugin::MatchRange{0, 3}));
        QCOMPARE(controller.previousOccurrence(*view), (plugin::MatchRange{4 * 4999, 4 * 4999 + 3}));
        QCOMPARE(controller.previousOccurrence(*view), (plugin::MatchRange{4 * 4998, 4 * 4998 + 3}));
        view->setSelection({4 * 2500, 4 * 2500 + 3});
        // From byte 10000, next reaches 10004, far beyond the 2000 highlighted occurrences, and
        // moves the selection there.
        QCOMPARE(controller.nextOccurrence(*view), (plugin::MatchRange{4 * 2501, 4 * 2501 + 3}));
        QCOMPARE(view->selectionRange(), (plugin::MatchRange{4 * 2501, 4 * 2501 + 3}));
    }

    void wordAtCaretAndLargeDocuments()
    {
        auto view = test::makeView("alpha beta alpha");
        SmartHighlightController controller;
        // An empty selection inside "alpha" highlights nothing, but nextOccurrence uses the word
        // at the caret, jumps to the second alpha at 11 and leaves a count of 2.
        view->setSelection({1, 1});
        QCOMPARE(controller.refresh(*view), std::int64_t(0));
        QCOMPARE(controller.nextOccurrence(*view), (plugin::MatchRange{11, 16}));
        QCOMPARE(controller.occurrenceCount(), std::int64_t(2));

        // Apart from the size limit, the options keep their defaults; the 16-byte document is over
        // the 10-byte limit.
        SmartHighlightController::Options small;
        small.maxDocumentBytes = 10;
        controller.setOptions(small);
        view->setSelection({0, 5});
        QCOMPARE(controller.refresh(*view), std::int64_t(0));                     // too long to highlight
        QCOMPARE(controller.nextOccurrence(*view), (plugin::MatchRange{11, 16})); // still navigable
        // With highlighting disabled, scheduleRefresh emits no request within 50 ms.
        SmartHighlightController::Options off;
        off.enabled = false;
        controller.setOptions(off);
        QSignalSpy requests(&controller, &SmartHighlightController::refreshRequested);
        controller.scheduleRefresh();
        QTest::qWait(50);
        QCOMPARE(requests.count(), 0);
    }

    // A caret move in a document over the size limit starts no timer while
    // nothing is highlighted; highlights left from before still get cleared.
    void noTimerOverTheSizeLimitWithNothingShown()
    {
        auto view = test::makeView("alpha beta alpha");
        SmartHighlightController controller;
        view->setSelection({0, 5});
        // Two occurrences are highlighted before the limit is lowered.
        QCOMPARE(controller.refresh(*view), std::int64_t(2));
        SmartHighlightController::Options small;
        small.maxDocumentBytes = 10;
        controller.setOptions(small);
        // The timer still starts, because the two highlights on screen have to be cleared.
        controller.scheduleRefresh(*view);
        QVERIFY(controller.refreshPending());
        QSignalSpy requests(&controller, &SmartHighlightController::refreshRequested);
        QVERIFY(requests.wait(2000));
        // The refresh that follows clears them and returns 0; with nothing shown, a later schedule
        // starts no timer.
        QCOMPARE(controller.refresh(*view), std::int64_t(0));
        controller.scheduleRefresh(*view);
        QVERIFY(!controller.refreshPending());
        // Raising the limit above the document's 16 bytes lets the timer start again.
        small.maxDocumentBytes = 1000;
        controller.setOptions(small);
        controller.scheduleRefresh(*view);
        QVERIFY(controller.refreshPending());
    }

    void debounceGivesOneRequest()
    {
        SmartHighlightController controller;
        SmartHighlightController::Options quick;
        quick.debounceMs = 10;
        controller.setOptions(quick);
        QSignalSpy requests(&controller, &SmartHighlightController::refreshRequested);
        // Five calls inside the 10 ms window collapse into one request, and the extra 30 ms wait
        // shows that no late request follows.
        for (int i = 0; i < 5; ++i)
            controller.scheduleRefresh();
        QVERIFY(requests.wait(2000));
        QTest::qWait(30);
        QCOMPARE(requests.count(), 1);
    }

    void optionsAndPageRoundTrip()
    {
        // A fresh INI file in a temporary directory has nothing stored, so loadOptions returns the
        // defaults.
        QTemporaryDir dir;
        QSettings settings(dir.filePath("s.ini"), QSettings::IniFormat);
        auto defaults = smarthl::loadOptions(settings);
        QVERIFY(defaults.enabled && !defaults.matchCase && !defaults.wholeWord);
        QCOMPARE(defaults.minLength, std::int64_t(2));
        QCOMPARE(defaults.debounceMs, 150);
        QCOMPARE(defaults.maxMatches, std::int64_t(2000));
        QCOMPARE(defaults.maxDocumentBytes, std::int64_t(4194304));
        // Values out of range are clamped on load: a minLength of 0 becomes 1 and a debounce of
        // -20 becomes 0.
        settings.setValue("smartHighlight/minLength", 0);
        settings.setValue("smartHighlight/debounceMs", -20);
        QCOMPARE(smarthl::loadOptions(settings).minLength, std::int64_t(1));
        QCOMPARE(smarthl::loadOptions(settings).debounceMs, 0);

        // These values exceed the widget ranges: the page shows 250 as 100 and 5000 as 2000, and
        // apply later writes those clamped values back.
        settings.setValue("smartHighlight/minLength", 250);
        settings.setValue("smartHighlight/debounceMs", 5000);
        settings.setValue("smartHighlight/matchCase", true);
        SmartHighlightSettingsPage page(settings);
        // The page uses its title as its category and has an empty scope.
        QCOMPARE(page.category(), page.title());
        QCOMPARE(page.title(), std::string("Smart Highlight"));
        QVERIFY(page.scope().empty());
        QWidget parent;
        QWidget* widget = page.createWidget(&parent);
        auto spins = widget->findChildren<QSpinBox*>();
        QCOMPARE(spins.size(), 2);
        QCOMPARE(spins[0]->value(), 100);
        QCOMPARE(spins[1]->value(), 2000);
        auto boxes = widget->findChildren<QCheckBox*>();
        QCOMPARE(boxes.size(), 3);
        // The second check box reflects the stored matchCase; the third controls whole word.
        QVERIFY(boxes[1]->isChecked());
        QCOMPARE(boxes[0]->text(), QString("Enable smart highlighting"));
        boxes[2]->setChecked(true);
        page.reset(); // nothing written, widgets back to the store
        QVERIFY(!boxes[2]->isChecked());
        boxes[2]->setChecked(true);
        // Apply writes every widget value, including the clamped spin values and whole word now
        // switched on.
        page.apply();
        QCOMPARE(settings.value("smartHighlight/debounceMs").toInt(), 2000);
        QCOMPARE(settings.value("smartHighlight/minLength").toLongLong(), 100LL);
        QVERIFY(smarthl::loadOptions(settings).wholeWord);
        delete widget;
        page.apply(); // widgets gone: the starting values are written
        // 150 is the default debounce, not the 2000 applied just before.
        QCOMPARE(settings.value("smartHighlight/debounceMs").toInt(), 150);
    }
};

// QTEST_MAIN creates the QApplication that the view and the widgets need.
QTEST_MAIN(SmartHighlightTest)
#include "tst_smart_highlight.moc"
