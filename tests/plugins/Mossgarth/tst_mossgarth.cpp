// Marking as a user has it: the plug-in loaded from the build's plug-in folder
// into a real main window, driven with real keys, menu entries and clicks.
#include "plugins/SearchPluginWindow.h"

#include <QDialog>

using namespace searchplugins;
using ZOQ::plugin::MatchRange;

namespace {

// Finds the Mark window among the top-level widgets by its object name, so a test can reach it
// without a pointer from the plug-in.
QDialog* dialog()
{
    return topLevel<QDialog>(QStringLiteral("markDialog"));
}

} // namespace

class TestMossgarth : public QObject {
    Q_OBJECT

    QTemporaryDir sandbox;
    // Built anew for each test in init and destroyed in cleanup.
    std::unique_ptr<Window> window;

    // The ranges currently marked in the window's document, as start and end offsets.
    std::vector<MatchRange> marks() const { return window->editor().markedRanges(window->doc()); }

    // Triggers each Search menu entry that reads "Mark..." once its mnemonic is stripped, then
    // looks the dialog up. Returns nullptr when there is no Search menu.
    QDialog* openDialog()
    {
        QMenu* search = window->menu("Search");
        if (!search)
            return nullptr;
        for (QAction* action : search->actions()) {
            if (ZOQ::MainWindowMenuBridge::stripMnemonic(action->text()) == QLatin1String("Mark..."))
                action->trigger();
        }
        return dialog();
    }

private slots:
    // Sets the application up once, with the temporary folder.
    void initTestCase() { prepareApplication(sandbox); }

    void init()
    {
        window = std::make_unique<Window>();
        QVERIFY(QTest::qWaitForWindowExposed(&**window));
    }

    void cleanup()
    {
        window.reset();
        // Clearing the stored settings keeps one test's dialog options and history out of the next
        // test.
        QSettings().clear();
    }

    void itLoadsAndAddsItsEntriesAfterFindAndReplace()
    {
        // The first seven entries belong to find and replace. The shortcuts are looked up by
        // command id through the window's plug-in host.
        QVERIFY(window->isLoaded("org.zoq.mark"));
        const QStringList texts = window->menuTexts("Search");
        // Find in files (item priority 200) sits between find and replace and
        // mark; the language server's navigation submenu comes last.
        QCOMPARE(texts.mid(7), (QStringList{"Find in Files...", "Show Find Results", "-", "Mark...",
                                            "Mark All Selection", "Clear All Marks", "-", "Code Navigation"}));
        ZOQ::plugin_host::IPluginHost& host = *(*window)->privateState()->pluginHost;
        QCOMPARE(host.commandShortcut("mark.markAllSelection"), std::string("Ctrl+Alt+M"));
        QCOMPARE(host.commandShortcut("mark.clearAll"), std::string("Ctrl+Alt+Shift+M"));
    }

    // In "Cat cat cat.\ncat\n" the selection {4, 7} is "cat". Exact case passes over "Cat" at 0
    // and marks 4, 8 and 13, the last one after the newline at 12.
    void markAllSelectionMarksEveryExactOccurrence()
    {
        window->open("Cat cat cat.\ncat\n");
        window->editor().setSelection(window->doc(), {4, 7});
        window->press(Qt::Key_M, Qt::ControlModifier | Qt::AltModifier);
        QCOMPARE(window->status(), QStringLiteral("Marked 3 occurrence(s)."));
        QCOMPARE(marks(), (std::vector<MatchRange>{{4, 7}, {8, 11}, {13, 16}}));

        // Nothing selected: a warning, and the marks stay.
        window->editor().setSelection(window->doc(), {2, 2});
        // An empty selection gives nothing to search for.
        window->press(Qt::Key_M, Qt::ControlModifier | Qt::AltModifier);
        QCOMPARE(window->status(), QStringLiteral("No occurrences to mark."));
        QCOMPARE(marks().size(), std::size_t(3));

        // Clearing the status proves the next message comes from this press. Selecting "Cat" at
        // {0, 3} replaces the three marks with one.
        window->clearStatus();
        window->editor().setSelection(window->doc(), {0, 3});
        window->press(Qt::Key_M, Qt::ControlModifier | Qt::AltModifier);
        QCOMPARE(window->status(), QStringLiteral("Marked 1 occurrence(s)."));
        QCOMPARE(marks(), (std::vector<MatchRange>{{0, 3}}));

        window->press(Qt::Key_M, Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
        QCOMPARE(window->status(), QStringLiteral("All marks cleared."));
        QVERIFY(marks().empty());
    }

    // In "ab ab\nAB a\nb", with match case off, "ab" is found at 0, 3 and 6. The regex a\nb then
    // matches only the span 9 to 12, across the second newline.
    void theDialogMarksWithItsOptionsAndRemembersThemAcrossARestart()
    {
        window->open("ab ab\nAB a\nb");
        QDialog* box = openDialog();
        QVERIFY(box && box->isVisible());
        QVERIFY(checked(box, "matchCase")); // stored default with a settings store
        click(box, "markAll");              // empty query: nothing marked
        QVERIFY(marks().empty());
        typeInto(box, "findWhat", "ab");
        box->findChild<QAbstractButton*>("matchCase")->setChecked(false);
        click(box, "markAll");
        QCOMPARE(window->status(), QStringLiteral("Marked 3 occurrence(s)."));
        QTest::mouseClick(box->findChild<QAbstractButton*>("regexMode"), Qt::LeftButton);
        typeInto(box, "findWhat", "a\\nb");
        click(box, "markAll");
        QCOMPARE(marks(), (std::vector<MatchRange>{{9, 12}}));
        click(box, "clearAll");
        QVERIFY(marks().empty());
        QCOMPARE(window->status(), QStringLiteral("All marks cleared."));

        // Replacing the window destroys the first one; the second reads what the first stored: the
        // history newest first, match case off and regex mode on.
        window = std::make_unique<Window>();
        window->open("");
        box = openDialog();
        QVERIFY(box);
        QCOMPARE(items(box, "findWhat"), (QStringList{"a\\nb", "ab"}));
        QVERIFY(!checked(box, "matchCase"));
        QVERIFY(checked(box, "regexMode"));
    }
};

QTEST_MAIN(TestMossgarth)
#include "tst_mossgarth.moc"
