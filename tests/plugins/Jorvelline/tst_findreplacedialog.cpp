// The Find and Replace window's rules on their own: what its controls hand
// over, how its histories grow, and what the plug-in keeps of it.
#include <QtTest>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTranslator>

#include "pluginhost/QSettingsStore.h"
#include "plugins/Jorvelline/FindReplaceDialog.h"
#include "plugins/Jorvelline/FindReplaceState.h"

using namespace ZOQ;
using findreplace::FindReplaceDialog;
using plugin::SearchMode;
using plugin::SearchOptions;

namespace {

// Looks a control up by object name with findChild, which searches all descendants and yields
// nullptr when no widget of type T has that name; the tests dereference the result at once, so
// each name they pass has to exist in the dialog.
template <typename T>
T* child(QWidget& dialog, const char* name)
{
    return dialog.findChild<T*>(QLatin1String(name));
}

// Says every text of one context in capitals, to show that all are set again.
class Shouting final : public QTranslator {
public:
    // A QTranslator with nothing loaded reports itself empty; answering false makes this one count
    // as holding translations once it is installed.
    bool isEmpty() const override { return false; }
    // An empty QString means "no translation", so texts of other contexts keep their source; for
    // the dialog's own context "Find &Next" comes back as "FIND &NEXT", the mnemonic marker left
    // in place.
    QString translate(const char* context, const char* source, const char*, int) const override
    {
        if (QLatin1String(context) != QLatin1String("ZOQ::findreplace::FindReplaceDialog"))
            return {};
        return QString::fromUtf8(source).toUpper();
    }
};

} // namespace

// Each slot builds its own dialog, so no state is shared between them.
class TestFindReplaceDialog : public QObject {
    Q_OBJECT

private slots:
    void regularExpressionsRuleOutWholeWordAndAllowDotAll()
    {
        FindReplaceDialog dialog;
        auto* wholeWord = child<QCheckBox>(dialog, "wholeWord");
        auto* dotAll = child<QCheckBox>(dialog, "dotMatchesNewline");
        wholeWord->setChecked(true);
        dotAll->setChecked(true);
        // Dot-all is still checked here; disabling it only stops it counting, as the Regex case
        // below shows when it comes back as set.
        QVERIFY(!dotAll->isEnabled());
        QVERIFY(dialog.currentOptions().wholeWord);
        QVERIFY(!dialog.currentOptions().regexMatchesNewline); // dot-all means nothing in Normal
        child<QRadioButton>(dialog, "regexMode")->setChecked(true);
        QVERIFY(!wholeWord->isEnabled());
        QVERIFY(dotAll->isEnabled());
        // Both boxes keep their checked state while disabled; currentOptions reports each flag
        // only in the modes where it applies.
        SearchOptions options = dialog.currentOptions();
        QCOMPARE(options.mode, SearchMode::Regex);
        QVERIFY(!options.wholeWord);
        QVERIFY(options.regexMatchesNewline);
        child<QRadioButton>(dialog, "extendedMode")->setChecked(true);
        options = dialog.currentOptions();
        QCOMPARE(options.mode, SearchMode::Extended);
        // Whole word was checked before the switch to Regex and counts again once out of it, while
        // dot-all drops out.
        QVERIFY(options.wholeWord);
        QVERIFY(!options.regexMatchesNewline);
    }

    // The options are set as a whole and read back unchanged, including direction and the wrap and
    // case flags.
    void optionsGoInAndComeOutAsSet()
    {
        FindReplaceDialog dialog;
        SearchOptions options;
        options.mode = SearchMode::Regex;
        options.direction = plugin::SearchDirection::Backward;
        options.matchCase = true;
        options.wrapAround = false;
        options.regexMatchesNewline = true;
        dialog.setOptions(options);
        const SearchOptions back = dialog.currentOptions();
        QCOMPARE(back.mode, SearchMode::Regex);
        QCOMPARE(back.direction, plugin::SearchDirection::Backward);
        QVERIFY(back.matchCase && !back.wrapAround && back.regexMatchesNewline);
        // An integer with no named SearchMode behind it is cast in; the dialog falls back to
        // checking the Normal button.
        options.mode = static_cast<SearchMode>(7);
        dialog.setOptions(options);
        QVERIFY(child<QRadioButton>(dialog, "normalMode")->isChecked());
    }

    // The first Find Next moves the existing "b" to the front instead of adding it again, so {a,
    // b, c} becomes {b, a, c}.
    void buttonsHandOverAndPromote()
    {
        FindReplaceDialog dialog;
        dialog.setQueryHistory({"a", "b", "c"});
        QCOMPARE(dialog.queryHistory(), (QStringList{"a", "b", "c"}));
        QStringList calls;
        // Both action callbacks and the after-action callback write into one list, so the expected
        // list checks their order as well: each action is followed by "after".
        dialog.setFindNextCallback([&](QString const& query, QString const& replacement, SearchOptions const&) {
            calls << "next:" + query + "/" + replacement;
        });
        dialog.setReplaceAllCallback([&](QString const& query, QString const& replacement, SearchOptions const&) {
            calls << "all:" + query + "/" + replacement;
        });
        dialog.setAfterActionCallback([&] { calls << "after"; });
        auto* query = child<QComboBox>(dialog, "findWhat");
        auto* replacement = child<QComboBox>(dialog, "replaceWith");
        query->setEditText("b");
        replacement->setEditText("r");
        child<QPushButton>(dialog, "findNext")->click();
        QCOMPARE(dialog.queryHistory(), (QStringList{"b", "a", "c"}));
        QVERIFY(dialog.replacementHistory().isEmpty()); // find does not keep the replacement
        // Replace All is pressed only after switching to Replace mode, the mode in which its
        // button is shown.
        dialog.showMode(FindReplaceDialog::Mode::Replace);
        child<QPushButton>(dialog, "replaceAll")->click();
        QCOMPARE(dialog.replacementHistory(), QStringList{"r"});
        // An empty query is still handed to the callback, giving "next:/r", but is not added to
        // the history.
        query->setEditText("");
        child<QPushButton>(dialog, "findNext")->click();
        QCOMPARE(calls, (QStringList{"next:b/r", "after", "all:b/r", "after", "next:/r", "after"}));
        QCOMPARE(dialog.queryHistory(), (QStringList{"b", "a", "c"}));

        // Enter in the box presses Find Next; it adds no item of its own.
        query->setEditText("typed");
        QTest::keyClick(query->lineEdit(), Qt::Key_Return);
        // The last entry is the "after" that follows each action, so the find call sits one before
        // it.
        QCOMPARE(calls.at(calls.size() - 2), QStringLiteral("next:typed/r"));
        // The history grows from three items to four, with "typed" in front.
        QCOMPARE(dialog.queryHistory(), (QStringList{"typed", "b", "a", "c"}));
    }

    // Unlike a button press, setQuery with a text already in the history selects that item where
    // it is, here index 2, and leaves the order alone.
    void setQuerySelectsAnExistingItemInPlace()
    {
        FindReplaceDialog dialog;
        dialog.setQueryHistory({"a", "b", "c"});
        dialog.setQuery("c");
        QCOMPARE(dialog.queryHistory(), (QStringList{"a", "b", "c"}));
        QCOMPARE(child<QComboBox>(dialog, "findWhat")->currentIndex(), 2);
    }

    // The title and the replace controls follow the mode, whether it is set by showMode or by the
    // findMode radio button.
    void modesShowAndTitleTheWindow()
    {
        FindReplaceDialog dialog;
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Find"));
        dialog.showMode(FindReplaceDialog::Mode::Replace);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Replace"));
        QVERIFY(child<QComboBox>(dialog, "replaceWith")->isVisible());
        child<QRadioButton>(dialog, "findMode")->setChecked(true);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Find"));
        QVERIFY(!child<QComboBox>(dialog, "replaceWith")->isVisible());
        QVERIFY(!child<QPushButton>(dialog, "replaceAll")->isVisible());
        // Disabling replace is checked on the replacement box while it is hidden.
        dialog.setReplaceEnabled(false);
        QVERIFY(!child<QComboBox>(dialog, "replaceWith")->isEnabled());

        Shouting shouting;
        QCoreApplication::installTranslator(&shouting);
        // QTRY_COMPARE polls until the title changes, so the test does not depend on exactly when
        // the dialog handles the language change.
        QTRY_COMPARE(dialog.windowTitle(), QStringLiteral("FIND"));
        QCOMPARE(child<QPushButton>(dialog, "findNext")->text(), QStringLiteral("FIND &NEXT"));
        QCoreApplication::removeTranslator(&shouting);
        // Once the translator is removed, the texts are set again from their source strings.
        QTRY_COMPARE(dialog.windowTitle(), QStringLiteral("Find"));
    }

    // A QSettingsStore over an INI file in a temporary folder lets options and histories be saved
    // and read back as the plug-in stores them.
    void theStateRoundTripsThroughTheSettingsFile()
    {
        QTemporaryDir dir;
        QSettings file(dir.filePath("s.ini"), QSettings::IniFormat);
        plugin_host::detail::QSettingsStore store(file, "plugins/org.zoq.findreplace");
        SearchOptions fresh = findreplace::loadOptions(store);
        // Nothing has been saved yet, so these are the defaults: wrap around on, match case off,
        // Normal mode.
        QVERIFY(fresh.wrapAround && !fresh.matchCase && fresh.mode == SearchMode::Normal);
        SearchOptions options;
        options.mode = SearchMode::Extended;
        options.matchCase = true;
        options.wholeWord = true;
        options.wrapAround = false;
        options.direction = plugin::SearchDirection::Backward;
        findreplace::saveOptions(store, options);
        const SearchOptions back = findreplace::loadOptions(store);
        QCOMPARE(back.mode, SearchMode::Extended);
        QVERIFY(back.matchCase && back.wholeWord && !back.wrapAround);
        // Backward was saved but Forward comes back, so direction does not survive a save and
        // load.
        QCOMPARE(back.direction, plugin::SearchDirection::Forward);
        // A stored mode with no named value loads as Normal.
        store.setInt("options/searchMode", 7);
        QCOMPARE(findreplace::loadOptions(store).mode, SearchMode::Normal);
        // The literal is split because a hex escape takes every hex digit after it: "\x1Fb" would
        // be read as one escape. The two separators enclose an empty entry, which loading drops,
        // so the result is {a, b}.
        store.setString("history/find", "a\x1F\x1F"
                                        "b");
        QCOMPARE(findreplace::loadHistory(store, "history/find"), (QStringList{"a", "b"}));
    }

    // Found clears the status line, Wrapped shows an Info message, NotFound a Warning, and
    // NothingToSearch neither clears nor shows, so the line keeps what it had.
    void reportsFollowTheOutcome()
    {
        using search::SearchOutcome;
        QVERIFY(findreplace::reportFor(SearchOutcome::Found).clear);
        const auto wrapped = findreplace::reportFor(SearchOutcome::Wrapped);
        QCOMPARE(wrapped.text, std::string("Search wrapped."));
        QCOMPARE(wrapped.level, plugin::StatusLevel::Info);
        const auto missing = findreplace::reportFor(SearchOutcome::NotFound);
        QCOMPARE(missing.text, std::string("No matches found."));
        QCOMPARE(missing.level, plugin::StatusLevel::Warning);
        const auto nothing = findreplace::reportFor(SearchOutcome::NothingToSearch);
        QVERIFY(!nothing.clear && !nothing.show);
        // A count of zero still uses the same "occurrence(s)" wording.
        QCOMPARE(findreplace::replacedMessage(0), std::string("Replaced 0 occurrence(s)."));
    }
};

// QTEST_MAIN supplies main, and the moc include is needed because the Q_OBJECT class is declared
// in this .cpp file.
QTEST_MAIN(TestFindReplaceDialog)
#include "tst_findreplacedialog.moc"
