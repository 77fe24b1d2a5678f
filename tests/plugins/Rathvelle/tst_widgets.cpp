// The statistics panel and the preferences page on their own: what the panel
// shows with and without a document and a selection, and the page's widgets,
// keys and clamping over a real settings file, re-translated on a language
// change.
#include <QtTest>

#include <QCheckBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QTranslator>

#include "pluginhost/QSettingsStore.h"
#include "plugins/Rathvelle/ui/DocumentStatsPage.h"
#include "plugins/Rathvelle/ui/DocumentStatsPanel.h"

using namespace ZOQ::docstats;
using ZOQ::plugin_host::detail::QSettingsStore;

namespace {

const QString kDash(QChar(0x2014));

// Returns the text of the panel's label with this object name. When no such label exists, it
// returns a "<missing name>" string instead of dereferencing null, so QCOMPARE fails with the name
// in its message.
QString value(const QWidget& panel, const char* name)
{
    const auto* label = panel.findChild<QLabel*>(QLatin1String(name));
    return label ? label->text() : QStringLiteral("<missing %1>").arg(QLatin1String(name));
}

// A label that is not found counts as disabled.
bool enabled(const QWidget& panel, const char* name)
{
    const auto* label = panel.findChild<QLabel*>(QLatin1String(name));
    return label && label->isEnabled();
}

// Object names of the labels for whole-document values; the tests loop over these to check all of
// them at once.
const char* const kDocumentValues[] = {
    "documentLines", "documentWords", "documentCharacters", "documentCharactersNoSpaces",
    "documentBytes", "readingTime",   "lineEndings"};
// Object names of the labels for selection values, which are checked separately because they stay
// enabled without a document.
const char* const kSelectionValues[] = {"selectionLines", "selectionWords", "selectionCharacters",
                                        "selectionCharactersNoSpaces", "selectionBytes"};
// Settings keys of the per-metric status-bar boxes. The page uses these keys as the boxes' object
// names, which is how box() finds them.
const char* const kMetricKeys[] = {"statusBar/showWords", "statusBar/showChars", "statusBar/showCharsNoSpaces",
                                   "statusBar/showLines", "statusBar/showBytes", "statusBar/showReadingTime"};

// A language in which a few captions differ.
class Pirate final : public QTranslator {
public:
    // Nothing is loaded into this translator, so it would report itself empty, and
    // QCoreApplication::installTranslator does not install an empty translator. Returning false
    // lets it be installed.
    bool isEmpty() const override { return false; }
    // Looks up "context|source" and ignores disambiguation and plural count. Any other key returns
    // an empty string, which Qt takes as no translation, so the source text is shown. For example,
    // tr("Words") in context QWidget gives key "QWidget|Words" and yields "Wordz".
    QString translate(const char* context, const char* source, const char*, int) const override
    {
        const QByteArray key = QByteArray(context) + '|' + source;
        if (key == "QWidget|Words")
            return QStringLiteral("Wordz");
        // The reading-time format: 600 words at 200 wpm is 3 minutes, which then renders as "3
        // mins, arr".
        if (key == "QWidget|%1 min")
            return QStringLiteral("%1 mins, arr");
        if (key == "ZOQ::docstats::DocumentStatsPage|Show statistics in the status bar")
            return QStringLiteral("Show ye statistics");
        if (key == "ZOQ::docstats::DocumentStatsPage|Reading speed:")
            return QStringLiteral("Readin' speed:");
        if (key == "ZOQ::docstats::DocumentStatsPage|Always update")
            return QStringLiteral("Always, arr");
        return {};
    }
};

} // namespace

// Each test builds its own panel or page. Page tests keep their settings in separate ini files
// inside the temporary directory, so one test never reads another's values.
class TestStatsWidgets : public QObject {
    Q_OBJECT

    QTemporaryDir dir;

    // Both helpers find page widgets by object name, which equals the settings key, and return
    // null when no widget matches.
    QCheckBox* box(QWidget* page, const char* key) { return page->findChild<QCheckBox*>(QLatin1String(key)); }
    QSpinBox* spin(QWidget* page, const char* key) { return page->findChild<QSpinBox*>(QLatin1String(key)); }

private slots:
    // Fixes the default locale so number formatting is the same on any machine. Under this locale,
    // 12345 is shown as "12,345".
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    // A fresh panel has no document. Document values are dashes and disabled, while selection
    // values are dashes but stay enabled.
    void withoutADocumentEverythingIsADash()
    {
        DocumentStatsPanel panel;
        for (const char* name : kDocumentValues) {
            QCOMPARE(value(panel, name), kDash);
            QVERIFY(!enabled(panel, name));
        }
        for (const char* name : kSelectionValues) {
            QCOMPARE(value(panel, name), kDash);
            QVERIFY(enabled(panel, name));
        }
        // Value labels must be selectable by mouse. Numbers are right-aligned, and the
        // line-endings summary is left-aligned because it is text.
        const auto* label = panel.findChild<QLabel*>("documentWords");
        QVERIFY(label->textInteractionFlags() & Qt::TextSelectableByMouse);
        QCOMPARE(label->alignment(), Qt::AlignRight | Qt::AlignVCenter);
        QCOMPARE(panel.findChild<QLabel*>("lineEndings")->alignment(), Qt::AlignLeft | Qt::AlignVCenter);
    }

    void aDocumentWithoutASelection()
    {
        DocumentStatsPanel panel;
        TextStats document{7, 250, 12345, 10000, 12400, 2, 5, 0};
        // Passing false for the selection flag leaves every selection label as a dash, even though
        // an empty TextStats is given.
        panel.setStats(document, TextStats{}, false, 200);
        QCOMPARE(value(panel, "documentLines"), QStringLiteral("7"));
        QCOMPARE(value(panel, "documentWords"), QStringLiteral("250"));
        QCOMPARE(value(panel, "documentCharacters"), QStringLiteral("12,345"));
        QCOMPARE(value(panel, "documentCharactersNoSpaces"), QStringLiteral("10,000"));
        QCOMPARE(value(panel, "documentBytes"), QStringLiteral("12,400"));
        // 250 words at 200 wpm is 1.25 minutes, which is shown as "1 min".
        QCOMPARE(value(panel, "readingTime"), QStringLiteral("1 min"));
        QCOMPARE(value(panel, "lineEndings"), QStringLiteral("CRLF 2 / LF 5 / CR 0"));
        for (const char* name : kSelectionValues)
            QCOMPARE(value(panel, name), kDash);
        QVERIFY(enabled(panel, "documentWords"));

        // With the selection flag true, the selection stats are shown next to the unchanged
        // document stats.
        panel.setStats(document, TextStats{1, 3, 11, 9, 11, 0, 0, 0}, true, 200);
        QCOMPARE(value(panel, "selectionWords"), QStringLiteral("3"));
        QCOMPARE(value(panel, "selectionBytes"), QStringLiteral("11"));

        // showNoDocument returns the panel to its initial state: dashes everywhere and document
        // labels disabled again.
        panel.showNoDocument();
        QCOMPARE(value(panel, "documentWords"), kDash);
        QCOMPARE(value(panel, "selectionWords"), kDash);
        QVERIFY(!enabled(panel, "documentWords"));
    }

    // The rows tell apart three cases: no words ("0 min"), a nonzero time under a minute (99 / 200
    // = 0.495, "< 1 min"), and whole minutes (600 / 100 = 6).
    void readingTimeAtTheGivenSpeed_data()
    {
        QTest::addColumn<qint64>("words");
        QTest::addColumn<double>("speed");
        QTest::addColumn<QString>("shown");
        QTest::newRow("250 at 200") << qint64(250) << 200.0 << "1 min";
        QTest::newRow("99 at 200") << qint64(99) << 200.0 << "< 1 min";
        QTest::newRow("none") << qint64(0) << 200.0 << "0 min";
        QTest::newRow("600 at 100") << qint64(600) << 100.0 << "6 min";
    }
    void readingTimeAtTheGivenSpeed()
    {
        QFETCH(qint64, words);
        QFETCH(double, speed);
        DocumentStatsPanel panel;
        // Reading time is read from the label, then from formatReadingTime. That call gets only
        // the word count, so the test expects it to use the speed given to setStats just before.
        panel.setStats(TextStats{1, words, 0, 0, 0, 0, 0, 0}, TextStats{}, false, speed);
        QTEST(value(panel, "readingTime"), "shown");
        QTEST(panel.formatReadingTime(words), "shown");
    }

    // A button click calls refreshHandler synchronously. scheduleRefresh instead starts a
    // single-shot debounce timer, so the second refresh arrives only after the event loop runs.
    void refreshRunsFromTheButtonAndTheTimer()
    {
        DocumentStatsPanel panel;
        int refreshes = 0;
        panel.refreshHandler = [&refreshes] { ++refreshes; };
        panel.findChild<QPushButton*>("documentstats.refresh")->click();
        QCOMPARE(refreshes, 1);
        QCOMPARE(panel.findChild<QPushButton*>("documentstats.refresh")->text(), QStringLiteral("Refresh"));
        auto* timer = panel.findChild<QTimer*>("documentstats.debounce");
        QCOMPARE(panel.debounceIntervalMs(), 300);
        // A negative interval is clamped up to 1 ms. The default before this call is 300 ms.
        panel.setDebounceInterval(-4);
        QCOMPARE(panel.debounceIntervalMs(), 1);
        panel.scheduleRefresh();
        QVERIFY(timer->isActive() && timer->isSingleShot());
        // QTRY_COMPARE spins the event loop until the 1 ms timer fires and the count reaches 2.
        QTRY_COMPARE(refreshes, 2);
        panel.setDebounceInterval(1500);
        panel.scheduleRefresh();
        // The new interval applies to the timer the next time a refresh is scheduled.
        QCOMPARE(timer->interval(), 1500);
        // cancelPendingRefresh stops the pending timer, so the 1500 ms refresh is not left
        // running.
        panel.cancelPendingRefresh();
        QVERIFY(!timer->isActive());
    }

    void thePageShowsTheStoredValuesClamped()
    {
        const QString ini = dir.filePath("clamp.ini");
        QSettings file(ini, QSettings::IniFormat);
        // The store writes under this group, so the keys end up as
        // "plugins/org.zoq.documentstats/..." in the ini file.
        QSettingsStore scope(file, "plugins/org.zoq.documentstats");
        // Both stored values are out of range. The page shows 10 wpm as 50 and -5 KB as 0, raising
        // each to its minimum.
        scope.setInt("readingWordsPerMinute", 10);
        scope.setInt("autoUpdateLimitKB", -5);
        // Only showLines is stored. The other boxes fall back to their defaults: the master box
        // and showWords come out checked, and showBytes unchecked.
        scope.setBool("statusBar/showLines", true);
        DocumentStatsPage page(scope, "plugins/org.zoq.documentstats");
        QCOMPARE(page.category(), std::string("Document Statistics"));
        QCOMPARE(page.title(), std::string("Document Statistics"));
        QCOMPARE(page.scope(), std::string("plugins/org.zoq.documentstats"));
        QWidget parent;
        QWidget* widget = page.createWidget(&parent);
        QCOMPARE(widget->parent(), &parent);
        QCOMPARE(spin(widget, "readingWordsPerMinute")->value(), 50);
        QCOMPARE(spin(widget, "readingWordsPerMinute")->suffix(), QStringLiteral(" wpm"));
        QCOMPARE(spin(widget, "autoUpdateLimitKB")->value(), 0);
        // At 0 the limit spin box shows its special text instead of a number.
        QCOMPARE(spin(widget, "autoUpdateLimitKB")->text(), QStringLiteral("Always update"));
        QCOMPARE(spin(widget, "autoUpdateLimitKB")->maximum(), 1048576);
        QVERIFY(box(widget, "statusBar/enabled")->isChecked());
        QVERIFY(box(widget, "statusBar/showWords")->isChecked());
        QVERIFY(box(widget, "statusBar/showLines")->isChecked());
        QVERIFY(!box(widget, "statusBar/showBytes")->isChecked());
        QCOMPARE(box(widget, "statusBar/enabled")->text(), QStringLiteral("Show statistics in the status bar"));

        // reset() re-reads the store into the widgets already made. Values above the maximum are
        // lowered: 5000 becomes 2000 and 99999999 becomes 1048576.
        scope.setInt("readingWordsPerMinute", 5000);
        scope.setInt("autoUpdateLimitKB", 99999999);
        page.reset();
        QCOMPARE(spin(widget, "readingWordsPerMinute")->value(), 2000);
        QCOMPARE(spin(widget, "autoUpdateLimitKB")->value(), 1048576);
    }

    // The inner block ends the first QSettings, which writes pending values to the ini file. A
    // second QSettings then reads them back as a restarted program would.
    void applyWritesEveryKeyAndSurvivesARestart()
    {
        const QString ini = dir.filePath("apply.ini");
        {
            QSettings file(ini, QSettings::IniFormat);
            QSettingsStore scope(file, "plugins/org.zoq.documentstats");
            DocumentStatsPage page(scope, "plugins/org.zoq.documentstats");
            QWidget parent;
            QWidget* widget = page.createWidget(&parent);
            box(widget, "statusBar/showWords")->setChecked(false);
            box(widget, "statusBar/showBytes")->setChecked(true);
            box(widget, "statusBar/showReadingTime")->setChecked(true);
            spin(widget, "readingWordsPerMinute")->setValue(321);
            spin(widget, "autoUpdateLimitKB")->setValue(64);

            // Unticking the first box greys out the metrics and keeps their ticks.
            box(widget, "statusBar/enabled")->setChecked(false);
            // While the master box is unticked, every metric box is disabled.
            for (const char* key : kMetricKeys)
                QVERIFY(!box(widget, key)->isEnabled());
            QVERIFY(box(widget, "statusBar/showBytes")->isChecked());
            // apply() stores the current widget values, including the master box just unticked,
            // into the scope.
            page.apply();

            // A page made again over the same scope shows the applied values.
            QWidget* again = page.createWidget(&parent);
            // A second widget from the same page reads the applied values, including the
            // greyed-out state of the metric boxes.
            QVERIFY(!box(again, "statusBar/enabled")->isChecked());
            QVERIFY(!box(again, "statusBar/showBytes")->isEnabled());

            // Without widgets, apply writes nothing and reset does nothing.
            delete again;
            delete widget;
            // 111 is written to the store after the widgets are gone. Reading 111 back proves that
            // apply did not overwrite it and reset did not fail. The value is then set back to 321
            // for the file checks below.
            scope.setInt("readingWordsPerMinute", 111);
            page.apply();
            page.reset();
            QCOMPARE(scope.getInt("readingWordsPerMinute", 0), 111);
            scope.setInt("readingWordsPerMinute", 321);
        }
        // A new QSettings on the same path reads what the first one wrote to disk.
        QSettings file(ini, QSettings::IniFormat);
        file.beginGroup("plugins/org.zoq.documentstats");
        QCOMPARE(file.value("statusBar/enabled").toBool(), false);
        QCOMPARE(file.value("statusBar/showWords").toBool(), false);
        QCOMPARE(file.value("statusBar/showChars").toBool(), false);
        QCOMPARE(file.value("statusBar/showCharsNoSpaces").toBool(), false);
        QCOMPARE(file.value("statusBar/showLines").toBool(), false);
        QCOMPARE(file.value("statusBar/showBytes").toBool(), true);
        QCOMPARE(file.value("statusBar/showReadingTime").toBool(), true);
        QCOMPARE(file.value("readingWordsPerMinute").toInt(), 321);
        QCOMPARE(file.value("autoUpdateLimitKB").toInt(), 64);
    }

    void aLanguageChangeRetranslatesPanelAndPage()
    {
        QSettings file(dir.filePath("language.ini"), QSettings::IniFormat);
        QSettingsStore scope(file, "plugins/org.zoq.documentstats");
        DocumentStatsPage page(scope, "plugins/org.zoq.documentstats");
        QWidget parent;
        QWidget* widget = page.createWidget(&parent);
        // 0 makes the spin box show its special text, so the test can check that this text is
        // translated too.
        spin(widget, "autoUpdateLimitKB")->setValue(0);
        DocumentStatsPanel panel;
        // 600 words at 200 wpm gives 3 minutes, the value checked after the language change.
        panel.setStats(TextStats{1, 600, 0, 0, 0, 0, 0, 0}, TextStats{}, false, 200);

        Pirate pirate;
        // Installing the translator leads to language-change events for the widgets. processEvents
        // lets the page and panel receive them before the checks.
        QCoreApplication::installTranslator(&pirate);
        QCoreApplication::processEvents();
        QCOMPARE(box(widget, "statusBar/enabled")->text(), QStringLiteral("Show ye statistics"));
        // The reading-speed caption is the form layout's label for that spin box, so it is reached
        // through labelForField rather than by object name.
        auto* form = widget->findChild<QFormLayout*>();
        QCOMPARE(qobject_cast<QLabel*>(form->labelForField(spin(widget, "readingWordsPerMinute")))->text(),
                 QStringLiteral("Readin' speed:"));
        QCOMPARE(spin(widget, "autoUpdateLimitKB")->text(), QStringLiteral("Always, arr"));
        bool captionChanged = false;
        // The caption label has no object name to look up, so every label of the panel is scanned
        // for the translated caption.
        for (const QLabel* label : panel.findChildren<QLabel*>())
            captionChanged = captionChanged || label->text() == QLatin1String("Wordz");
        QVERIFY(captionChanged);
        // The values are rendered again with the new translation, not only the captions.
        QCOMPARE(value(panel, "readingTime"), QStringLiteral("3 mins, arr")); // the values render again
        // Removing the translator brings back the source texts after the next round of events.
        QCoreApplication::removeTranslator(&pirate);
        QCoreApplication::processEvents();
        QCOMPARE(box(widget, "statusBar/enabled")->text(), QStringLiteral("Show statistics in the status bar"));
    }
};

QTEST_MAIN(TestStatsWidgets)
#include "tst_widgets.moc"
