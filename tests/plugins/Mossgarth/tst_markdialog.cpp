// The Mark window's rules and what the mark plug-in keeps of it.
#include <QtTest>

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QTemporaryDir>

#include "pluginhost/QSettingsStore.h"
#include "plugins/Mossgarth/MarkDialog.h"
#include "plugins/Mossgarth/MarkState.h"

using namespace ZOQ;
using mark::MarkDialog;
using plugin::SearchMode;
using plugin::SearchOptions;

class TestMarkDialog : public QObject {
    Q_OBJECT

private slots:
    // Each click runs its own callback, then the after-action callback. Mark All passes the edit
    // text and the current options even when the text is empty, and only the non-empty query
    // enters the history.
    void markPromotesAndHandsOver()
    {
        MarkDialog dialog;
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Mark"));
        dialog.setQueryHistory({"x", "y"});
        QStringList calls;
        dialog.setMarkCallback([&](QString const& query, SearchOptions const& options) {
            calls << query + (options.matchCase ? "+case" : "");
        });
        dialog.setClearCallback([&] { calls << "clear"; });
        dialog.setAfterActionCallback([&] { calls << "after"; });
        auto* box = dialog.findChild<QComboBox*>("findWhat");
        box->setEditText("y");
        dialog.findChild<QCheckBox*>("matchCase")->setChecked(true);
        dialog.findChild<QPushButton*>("markAll")->click();
        box->setEditText("");
        dialog.findChild<QPushButton*>("markAll")->click();
        dialog.findChild<QPushButton*>("clearAll")->click();
        QCOMPARE(calls, (QStringList{"y+case", "after", "+case", "after", "clear", "after"}));
        // Using "y" moves it to the front of {"x", "y"} instead of adding a second copy.
        QCOMPARE(dialog.queryHistory(), (QStringList{"y", "x"}));
    }

    // Regex mode reports whole word as off even while its box stays checked.
    void regularExpressionsRuleOutWholeWord()
    {
        MarkDialog dialog;
        dialog.findChild<QCheckBox*>("wholeWord")->setChecked(true);
        QVERIFY(dialog.currentOptions().wholeWord);
        dialog.findChild<QRadioButton*>("regexMode")->setChecked(true);
        QVERIFY(!dialog.currentOptions().wholeWord);
        QCOMPARE(dialog.currentOptions().mode, SearchMode::Regex);
        SearchOptions options;
        // An out-of-range mode falls back to normal mode, which enables the whole-word box again.
        options.mode = static_cast<SearchMode>(7);
        dialog.setOptions(options);
        QVERIFY(dialog.findChild<QRadioButton*>("normalMode")->isChecked());
        QVERIFY(dialog.findChild<QCheckBox*>("wholeWord")->isEnabled());
    }

    // Options and history pass through a QSettingsStore over a temporary INI file, under the
    // plug-in's own group.
    void theStateRoundTripsThroughTheSettingsFile()
    {
        QTemporaryDir dir;
        QSettings file(dir.filePath("s.ini"), QSettings::IniFormat);
        plugin_host::detail::QSettingsStore store(file, "plugins/org.zoq.mark");
        QVERIFY(mark::loadOptions(store).matchCase); // on unless stored otherwise
        SearchOptions options;
        options.mode = SearchMode::Regex;
        // A default-constructed SearchOptions has match case off; once stored, that overrides the
        // load default.
        mark::saveOptions(store, options);
        mark::saveHistory(store, "history/mark", {"one", "two"});
        QCOMPARE(mark::loadOptions(store).mode, SearchMode::Regex);
        QVERIFY(!mark::loadOptions(store).matchCase);
        QCOMPARE(mark::loadHistory(store, "history/mark"), (QStringList{"one", "two"}));
        // The selection is marked with exact case, no whole word and normal mode.
        const SearchOptions selection = mark::selectionMarkOptions();
        QVERIFY(selection.matchCase && !selection.wholeWord && selection.mode == SearchMode::Normal);
        // A count of zero gives a warning, while a count of 12 is written into the message.
        QCOMPARE(mark::markedMessage(0).text, std::string("No occurrences to mark."));
        QCOMPARE(mark::markedMessage(0).level, plugin::StatusLevel::Warning);
        QCOMPARE(mark::markedMessage(12).text, std::string("Marked 12 occurrence(s)."));
    }
};

QTEST_MAIN(TestMarkDialog)
#include "tst_markdialog.moc"
