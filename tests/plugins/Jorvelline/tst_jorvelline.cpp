// Find and replace as a user has it: the plug-in loaded from the build's
// plug-in folder into a real main window, driven with real keys and clicks.
#include "plugins/SearchPluginWindow.h"

#include <QDialog>

using namespace searchplugins;
using ZOQ::plugin::MatchRange;

namespace {

// The object name by which the plug-in's dialog is found among the top-level widgets.
const QString kDialog = QStringLiteral("findReplaceDialog");

// Tests check the result for null before they use it.
QDialog* dialog()
{
    return topLevel<QDialog>(kDialog);
}

} // namespace

// Each slot gets a fresh Window from init, and cleanup wipes the settings, so no search state or
// history carries over between slots.
class TestJorvelline : public QObject {
    Q_OBJECT

    QTemporaryDir sandbox;
    // Held in a unique_ptr so it can be replaced in the middle of a test to go through a shutdown
    // and a restart.
    std::unique_ptr<Window> window;

    // Opens the dialog with its shortcut, types the query and presses Enter
    // (Find Next is the default button).
    void findFromTheDialog(QString const& query, const char* modeButton = "normalMode", bool dotAll = false)
    {
        // Ctrl+F is the find command's shortcut, checked in itLoadsAndFillsTheSearchMenu.
        window->press(Qt::Key_F, Qt::ControlModifier);
        QDialog* box = dialog();
        QVERIFY(box && box->isVisible());
        // The mode is chosen with a real mouse click on the radio button, so the dialog sees it
        // the way a user's choice arrives.
        QTest::mouseClick(box->findChild<QAbstractButton*>(QLatin1String(modeButton)), Qt::LeftButton);
        // Dot-all is touched only while it is enabled, which the dialog allows only in Regex mode;
        // in other modes the box is left as it is.
        if (auto* dotAllBox = box->findChild<QAbstractButton*>("dotMatchesNewline"); dotAllBox->isEnabled())
            dotAllBox->setChecked(dotAll);
        typeInto(box, "findWhat", query);
        auto* edit = box->findChild<QComboBox*>("findWhat")->lineEdit();
        QTest::keyClick(edit, Qt::Key_Return);
    }

private slots:
    // The sandbox is a member, so the folder prepared here stays for the whole run.
    void initTestCase() { prepareApplication(sandbox); }

    void init()
    {
        window = std::make_unique<Window>();
        // The window must be exposed before keys sent to it reach its widgets.
        QVERIFY(QTest::qWaitForWindowExposed(&**window));
    }

    void cleanup()
    {
        // The window is reset first so its shutdown writes its settings before they are cleared;
        // in the other order those writes would reach the next slot.
        window.reset();
        QSettings().clear();
    }

    // The Search menu's first seven entries end with a separator, shown as "-".
    void itLoadsAndFillsTheSearchMenu()
    {
        QVERIFY(window->isLoaded("org.zoq.findreplace"));
        const QStringList texts = window->menuTexts("Search");
        QCOMPARE(texts.mid(0, 7), (QStringList{"Find...", "Replace...", "Find Next", "Find Previous",
                                               "Select and Find Next", "Select and Find Previous", "-"}));
        ZOQ::plugin_host::IPluginHost& host = *(*window)->privateState()->pluginHost;
        QCOMPARE(host.commandShortcut("findreplace.find"), std::string("Ctrl+F"));
        QCOMPARE(host.commandShortcut("findreplace.replace"), std::string("Ctrl+H"));
        QCOMPARE(host.commandShortcut("findreplace.selectFindPrevious"), std::string("Ctrl+Shift+F3"));
        QCOMPARE(host.commandCategory("findreplace.findNext"), std::string("Search"));
    }

    void f3BeforeAnySearchDoesNothing()
    {
        window->open("foo foo");
        window->editor().setSelection(window->doc(), {1, 2});
        window->clearStatus(); // the encoding plug-in names the opened document's encoding
        window->press(Qt::Key_F3);
        QCOMPARE(window->selection(), (MatchRange{1, 2}));
        QVERIFY2(window->status().isEmpty(), qPrintable(window->status()));
    }

    // In "foo bar foo\nfoo\n" the matches are [0,3), [8,11) and [12,15); the fourth F3 runs past
    // the last one, returns to 0 and reports the wrap.
    void findNextWalksTheMatchesAndWraps()
    {
        window->open("foo bar foo\nfoo\n");
        findFromTheDialog("foo");
        QCOMPARE(window->selection(), (MatchRange{0, 3}));
        window->press(Qt::Key_F3);
        QCOMPARE(window->selection(), (MatchRange{8, 11}));
        window->press(Qt::Key_F3);
        QCOMPARE(window->selection(), (MatchRange{12, 15}));
        QVERIFY(window->status().isEmpty());
        window->press(Qt::Key_F3);
        QCOMPARE(window->selection(), (MatchRange{0, 3}));
        QCOMPARE(window->status(), QStringLiteral("Search wrapped."));
        // Shift+F3 searches backward from [0,3), so it wraps round to the last match at [12,15).
        window->press(Qt::Key_F3, Qt::ShiftModifier);
        QCOMPARE(window->selection(), (MatchRange{12, 15}));
        window->press(Qt::Key_F3, Qt::ShiftModifier);
        QCOMPARE(window->selection(), (MatchRange{8, 11}));
        QVERIFY(window->status().isEmpty()); // a plain find clears the message

        // A search that fails reports it and leaves the selection on the previous match.
        findFromTheDialog("zzz");
        QCOMPARE(window->status(), QStringLiteral("No matches found."));
        QCOMPARE(window->selection(), (MatchRange{8, 11}));
    }

    // In "x\rfoo\rfoo\r" each lone carriage return takes one position, so the matches are [2,5)
    // and [6,9), and F3 has to move from the first to the second.
    void findNextAdvancesInACarriageReturnDocument()
    {
        window->open("x\rfoo\rfoo\r");
        findFromTheDialog("foo");
        QCOMPARE(window->selection(), (MatchRange{2, 5}));
        window->press(Qt::Key_F3);
        QCOMPARE(window->selection(), (MatchRange{6, 9}));
    }

    // The document is x y z, tab at 3, space, backslash at 5, t at 6, space, a at 8, line break at
    // 9, b at 10, space, then "a-b" at 12–15. Extended turns the typed backslash-t into a tab
    // [3,4); a doubled backslash in Extended and a backslash in Normal both find the literal pair
    // [5,7); "a.b" with dot-all spans the line break [8,11), and without it matches "a-b" [12,15).
    void searchModesFindWhatWasTyped_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("modeButton");
        QTest::addColumn<bool>("dotAll");
        QTest::addColumn<qint64>("start");
        QTest::addColumn<qint64>("end");
        QTest::newRow("extended tab") << "\\t"
                                      << "extendedMode" << false << 3LL << 4LL;
        QTest::newRow("extended backslash t") << "\\\\t"
                                              << "extendedMode" << false << 5LL << 7LL;
        QTest::newRow("normal backslash t") << "\\t"
                                            << "normalMode" << false << 5LL << 7LL;
        QTest::newRow("dot-all across a line break") << "a.b"
                                                     << "regexMode" << true << 8LL << 11LL;
        QTest::newRow("dot without dot-all") << "a.b"
                                             << "regexMode" << false << 12LL << 15LL;
    }
    // The mode button's name arrives as a QString column and is passed on as a C string.
    void searchModesFindWhatWasTyped()
    {
        QFETCH(QString, query);
        QFETCH(QString, modeButton);
        QFETCH(bool, dotAll);
        QFETCH(qint64, start);
        QFETCH(qint64, end);
        window->open("xyz\t \\t a\nb a-b");
        findFromTheDialog(query, modeButton.toLatin1().constData(), dotAll);
        QCOMPARE(window->selection(), (MatchRange{start, end}));
    }

    // Replace All reports its count, 3 here, and one Ctrl+Z brings back the whole original text.
    void replaceAllReportsTheCountAndUndoesInOneStep()
    {
        const std::string original = "foo bar foo\nfoo\n";
        window->open(original);
        window->press(Qt::Key_H, Qt::ControlModifier);
        QDialog* box = dialog();
        QVERIFY(box && box->isVisible());
        QCOMPARE(box->windowTitle(), QStringLiteral("Replace"));
        typeInto(box, "findWhat", "foo");
        typeInto(box, "replaceWith", "baz");
        click(box, "replaceAll");
        QCOMPARE(window->text(), std::string("baz bar baz\nbaz\n"));
        QCOMPARE(window->status(), QStringLiteral("Replaced 3 occurrence(s)."));
        window->press(Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(window->text(), original);

        // The dialog stays open after Replace All, so the same box is used again; a search that
        // finds nothing still reports a count of zero.
        typeInto(box, "findWhat", "nowhere");
        click(box, "replaceAll");
        QCOMPARE(window->status(), QStringLiteral("Replaced 0 occurrence(s)."));
    }

    // With wrap around off, five presses on Replace for two matches must leave "foobar foobar":
    // the search goes on after the inserted text, so the "foo" inside each "foobar" is not
    // replaced again.
    void replaceStepsPastWhatItInserted()
    {
        window->open("foo foo");
        window->press(Qt::Key_H, Qt::ControlModifier);
        QDialog* box = dialog();
        QVERIFY(box);
        box->findChild<QAbstractButton*>("wrapAround")->setChecked(false);
        typeInto(box, "findWhat", "foo");
        typeInto(box, "replaceWith", "foobar");
        for (int press = 0; press < 5; ++press)
            click(box, "replace");
        QCOMPARE(window->text(), std::string("foobar foobar"));
    }

    // The selected [6,10) is "beta" and becomes the query; Find Next then goes on from the
    // selection to the second "beta" at [17,21).
    void theSelectionBecomesTheQuery()
    {
        window->open("alpha beta gamma beta");
        window->editor().setSelection(window->doc(), {6, 10});
        window->press(Qt::Key_F, Qt::ControlModifier);
        QDialog* box = dialog();
        QVERIFY(box);
        QCOMPARE(box->findChild<QComboBox*>("findWhat")->currentText(), QStringLiteral("beta"));
        QCOMPARE(box->windowTitle(), QStringLiteral("Find"));
        QVERIFY(!box->findChild<QComboBox*>("replaceWith")->isVisible());
        click(box, "findNext");
        QCOMPARE(window->selection(), (MatchRange{17, 21}));
    }

    // The caret at 6 lies inside "foo_bar1" [4,12), underscore and digit included, and Ctrl+F3
    // jumps to the next copy at [17,25); F3 then wraps back to [4,12), and Ctrl+Shift+F3 goes
    // backward from there, wrapping round to [17,25) again.
    void ctrlF3SearchesForTheWordAtTheCaret()
    {
        window->open("one foo_bar1 two foo_bar1");
        window->editor().setSelection(window->doc(), {6, 6});
        window->press(Qt::Key_F3, Qt::ControlModifier);
        QCOMPARE(window->selection(), (MatchRange{17, 25}));
        window->press(Qt::Key_F3);
        QCOMPARE(window->selection(), (MatchRange{4, 12}));
        QCOMPARE(window->status(), QStringLiteral("Search wrapped."));
        window->clearStatus();
        window->press(Qt::Key_F3, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(window->selection(), (MatchRange{17, 25}));
    }

    // A read-only editor leaves every replace control disabled in the dialog.
    void aReadOnlyDocumentCannotBeReplacedIn()
    {
        window->open("foo");
        (*window)->currentEditor()->setReadOnly(true);
        window->press(Qt::Key_H, Qt::ControlModifier);
        QDialog* box = dialog();
        QVERIFY(box && box->isVisible());
        QVERIFY(!box->findChild<QPushButton*>("replaceAll")->isEnabled());
        QVERIFY(!box->findChild<QPushButton*>("replace")->isEnabled());
        QVERIFY(!box->findChild<QComboBox*>("replaceWith")->isEnabled());
    }

    // A pattern that backtracks over a 10 MB line ends the search with no
    // match, and the window goes on working.
    void aRunawayPatternNeitherCrashesNorHangs()
    {
        // The document is 10 MiB of 'a' with no line break and no 'c'.
        window->open(std::string(10 * 1024 * 1024, 'a'));
        findFromTheDialog("(a|b)*c", "regexMode");
        QCOMPARE(window->status(), QStringLiteral("No matches found."));
        window->clearStatus();
        findFromTheDialog("a{3}$", "regexMode");
        // "a{3}$" can only match at the end of the text, so the selection ends at 10 × 1024 × 1024
        // = 10485760.
        QCOMPARE(window->selection().end, 10LL * 1024 * 1024);
    }

    // The options and histories set before the restart have to come back in a new window read from
    // the same settings.
    void historiesAndOptionsSurviveARestart()
    {
        window->open("one two one");
        window->press(Qt::Key_H, Qt::ControlModifier);
        QDialog* box = dialog();
        QVERIFY(box);
        box->findChild<QAbstractButton*>("matchCase")->setChecked(true);
        QTest::mouseClick(box->findChild<QAbstractButton*>("regexMode"), Qt::LeftButton);
        box->findChild<QAbstractButton*>("dotMatchesNewline")->setChecked(true);
        typeInto(box, "findWhat", "one");
        click(box, "findNext");
        typeInto(box, "findWhat", "two");
        typeInto(box, "replaceWith", "2");
        click(box, "replaceAll");

        // make_unique builds the new Window before the assignment destroys the old one, so the old
        // window shuts down after the new one exists.
        window = std::make_unique<Window>(); // shutdown writes the settings file
        QSettings file;
        QCOMPARE(file.value("plugins/org.zoq.findreplace/options/searchMode").toInt(), 2);
        // The find history is stored newest first, its entries joined by the 0x1F character.
        QCOMPARE(file.value("plugins/org.zoq.findreplace/history/find").toString(), QStringLiteral("two\x1F"
                                                                                                   "one"));

        window->open("");
        window->press(Qt::Key_F, Qt::ControlModifier);
        box = dialog();
        QVERIFY(box);
        QCOMPARE(items(box, "findWhat"), (QStringList{"two", "one"}));
        QCOMPARE(items(box, "replaceWith"), QStringList{"2"});
        QVERIFY(checked(box, "matchCase"));
        QVERIFY(checked(box, "regexMode"));
        QVERIFY(checked(box, "dotMatchesNewline"));
        // Whole word is disabled because Regex mode came back from the settings.
        QVERIFY(!box->findChild<QAbstractButton*>("wholeWord")->isEnabled());
        // Wrap around was never changed, so its default is restored.
        QVERIFY(checked(box, "wrapAround"));
    }
};

// QTEST_MAIN supplies main; the moc include is needed for the Q_OBJECT class in this file.
QTEST_MAIN(TestJorvelline)
#include "tst_jorvelline.moc"
