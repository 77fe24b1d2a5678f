/*
 * Tests the bridge that places plug-in menu items, separators and top-level menus into a real main
 * window's menu bar. Items are given as slash-separated paths whose segments are matched to menus
 * by logical key, so "&File" reaches the built-in File menu and two plug-ins share a single Tools
 * menu. Entries within a menu are ordered by priority. Each test uses the bridge owned by a
 * freshly made window and takes entry ids from a rising counter. Further tests cover enabled and
 * checked state, shortcut withdrawal, bar order and retranslation.
 */
#include <QtTest>

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QTranslator>

#include "services/MainWindowMenuBridge.h"
#include "serviceplugin/ServiceTestSupport.h"

using namespace ZOQ;

namespace {

// Lists a menu's entries with mnemonics stripped and separators shown as "--", so ordering checks
// can compare plain strings.
QStringList titlesOf(const QMenu* menu)
{
    QStringList out;
    for (const QAction* action : menu->actions())
        out << (action->isSeparator() ? QStringLiteral("--") : MainWindowMenuBridge::stripMnemonic(action->text()));
    return out;
}

// Lists the logical keys of the bar's entries, so ordering checks ignore mnemonics and translated
// titles.
QStringList barTitles(const QMenuBar* bar)
{
    QStringList out;
    for (const QAction* action : bar->actions())
        out << MainWindowMenuBridge::logicalKeyOf(action);
    return out;
}

// Returns the first bar menu whose logical key matches, or null when there is none.
QMenu* topMenu(const QMenuBar* bar, const QString& key)
{
    for (QAction* action : bar->actions()) {
        if (action->menu() && MainWindowMenuBridge::logicalKeyOf(action) == key)
            return action->menu();
    }
    return nullptr;
}

// Translates the plug-in menu texts into upper case, as a language change would.
class ShoutingTranslator final : public QTranslator {
public:
    // Upper-cases the source only in the "PluginMenus" context and returns an empty string
    // everywhere else, which Qt treats as no translation, so built-in texts stay as they are.
    QString translate(const char* context, const char* source, const char*, int) const override
    {
        return QByteArray(context) == "PluginMenus" ? QString::fromUtf8(source).toUpper() : QString();
    }
    // Reports itself as holding translations even though no translation file is loaded.
    bool isEmpty() const override { return false; }
};

} // namespace

class TestMenuBridge : public QObject {
    Q_OBJECT

    QTemporaryDir noPlugins;
    std::unique_ptr<MainWindow> window;
    MainWindowMenuBridge* bridge = nullptr;
    // Starts at 1000 and rises with each add, so ids within a test never repeat.
    std::uint64_t nextEntry = 1000;

    // Adds an item under the next free id and returns it, so tests can refer to the entry later.
    std::uint64_t add(const std::string& path, const std::string& command, int priority)
    {
        const std::uint64_t id = nextEntry++;
        bridge->onMenuItemAdded(id, path, command, priority);
        return id;
    }

private slots:
    void initTestCase() { servicetest::prepareApplication(noPlugins); }

    void init()
    {
        window = servicetest::makeWindow();
        // Non-owning; the window's private state holds the bridge, so the pointer is valid until
        // cleanup resets the window.
        bridge = window->privateState()->menuBridge.get();
        QVERIFY(bridge);
    }

    void cleanup() { window.reset(); }

    // Two plug-ins adding under "Tools" still leave a single Tools menu in the bar, with items in
    // add order at equal priority.
    void pluginsShareMenusFoundByLogicalId()
    {
        add("Tools/First", "a.first", 100);
        add("Tools/Second", "b.second", 100);
        add("&File/Export Thing", "c.export", 1000);
        QMenuBar* bar = window->menuBar();
        QCOMPARE(barTitles(bar).count(QStringLiteral("Tools")), 1);
        QCOMPARE(titlesOf(topMenu(bar, "Tools")), (QStringList{"First", "Second"}));
        QVERIFY(titlesOf(topMenu(bar, "File")).contains("Export Thing"));
    }

    // The empty segment in "Tools//Export/X" is skipped, so X lands in the same Export submenu as
    // Y, and Y (100) stands before X (300).
    void emptySegmentsAreSkippedAndSubmenusMadeOnce()
    {
        add("Tools//Export/X", "x", 300);
        add("Tools/Export/Y", "y", 100);
        QMenu* tools = topMenu(window->menuBar(), "Tools");
        QCOMPARE(titlesOf(tools), QStringList{"Export"});
        QMenu* exportMenu = tools->actions().front()->menu();
        QCOMPARE(titlesOf(exportMenu), (QStringList{"Y", "X"}));
    }

    // Lower priority comes first; the two items at 200 keep their add order, b before b2.
    void itemsStandInPriorityOrder()
    {
        add("Tools/c", "c", 300);
        add("Tools/a", "a", 100);
        add("Tools/b", "b", 200);
        add("Tools/b2", "b2", 200);
        QCOMPARE(titlesOf(topMenu(window->menuBar(), "Tools")), (QStringList{"a", "b", "b2", "c"}));
    }

    // In File, priorities 5 and 10 go right after New, in that order (New+1 and New+2), while 1000
    // goes right after Open....
    void fileMenuItemsStandAfterTheirAnchors()
    {
        QMenu* file = topMenu(window->menuBar(), "File");
        QVERIFY(file);
        const QStringList before = titlesOf(file);
        const qsizetype newAt = before.indexOf("New");
        const qsizetype openAt = before.indexOf("Open...");
        QVERIFY2(newAt >= 0 && openAt > newAt, qPrintable(before.join(", ")));
        add("File/Early", "early", 10);
        add("File/Late", "late", 1000);
        add("File/Earlier", "earlier", 5);
        const QStringList after = titlesOf(file);
        QCOMPARE(after.indexOf("Earlier"), newAt + 1);
        QCOMPARE(after.indexOf("Early"), newAt + 2);
        QCOMPARE(after.indexOf("Late"), after.indexOf("Open...") + 1);
    }

    // With the first context flag false, items needing an editor or a writable editor are disabled
    // and the free one is enabled. Setting that flag enables the editor item, the writable one
    // stays off, and the item the plug-in disabled stays off. Setting checked makes the action
    // checkable.
    void enabledStateFollowsTheEditorAndThePlugin()
    {
        bridge->requirementsOf = [](const std::string& command) {
            CommandEditorRequirements needs;
            needs.requiresEditor = command == "needs.editor";
            needs.requiresWritableEditor = command == "needs.writable";
            return needs;
        };
        const std::uint64_t editor = add("Tools/Editor", "needs.editor", 1);
        const std::uint64_t writable = add("Tools/Writable", "needs.writable", 2);
        const std::uint64_t free = add("Tools/Free", "free", 3);
        const std::uint64_t off = add("Tools/Off", "needs.editor", 4);
        bridge->onMenuItemEnabledChanged(off, false);
        bridge->setEditorContext({false, false, false});
        QVERIFY(!bridge->entry(editor)->action->isEnabled());
        QVERIFY(!bridge->entry(writable)->action->isEnabled());
        QVERIFY(bridge->entry(free)->action->isEnabled());
        bridge->setEditorContext({true, false, false});
        QVERIFY(bridge->entry(editor)->action->isEnabled());
        QVERIFY(!bridge->entry(writable)->action->isEnabled());
        QVERIFY(!bridge->entry(off)->action->isEnabled());
        bridge->onMenuItemCheckedChanged(free, true);
        QVERIFY(bridge->entry(free)->action->isCheckable());
        QVERIFY(bridge->entry(free)->action->isChecked());
    }

    // The priority is set with the "&Plugin Menu" form and still matches the "Plugin Menu" key. At
    // 700 it stands after Window and before About, a menu with no priority goes last, and File
    // stays first.
    void topLevelMenusFollowTheirPriorities()
    {
        add("Plugin Menu/Item", "p", 1);
        add("Unranked/Item", "u", 1);
        bridge->setTopLevelMenuPriority("&Plugin Menu", 700);
        // The dock bridge's Window menu, as plug-in docks would make it.
        QMenu* windowMenu = window->menuBar()->addMenu("&Window");
        // A menu added straight to the bar has no logical key until this call, so the ordering
        // could not find it as "Window".
        MainWindowMenuBridge::setMenuLogicalId(windowMenu, "Window");
        bridge->applyTopLevelMenuOrder();
        const QStringList order = barTitles(window->menuBar());
        QVERIFY(order.indexOf("Window") < order.indexOf("Plugin Menu"));
        QVERIFY(order.indexOf("Plugin Menu") < order.indexOf("About"));
        QCOMPARE(order.back(), QStringLiteral("Unranked"));
        QCOMPARE(order.front(), QStringLiteral("File"));
    }

    // Removal deletes the action, which the QPointer shows, and calls the withdraw hook once. A
    // second removal of the same id does nothing, and the emptied Tools menu stays in the bar.
    void removingAnEntryWithdrawsItsShortcut()
    {
        QStringList withdrawn;
        bridge->shortcutHooks.withdraw = [&withdrawn](const std::string& command, QAction*) {
            withdrawn << QString::fromStdString(command);
        };
        const std::uint64_t id = add("Tools/Gone", "gone.command", 1);
        QPointer<QAction> action = bridge->entry(id)->action.data();
        bridge->onMenuEntryRemoved(id);
        QVERIFY(!action);
        QCOMPARE(withdrawn, QStringList{"gone.command"});
        QVERIFY(!bridge->entry(id));
        bridge->onMenuEntryRemoved(id);
        QCOMPARE(withdrawn.size(), 1);
        QVERIFY(topMenu(window->menuBar(), "Tools"));
    }

    // A separator at priority 2 falls between items at 1 and 3; the path "//" has no usable
    // segment, so no entry is created.
    void separatorsAndFailedPaths()
    {
        add("Tools/A", "a", 1);
        bridge->onSeparatorAdded(nextEntry++, "Tools", 2);
        add("Tools/B", "b", 3);
        QCOMPARE(titlesOf(topMenu(window->menuBar(), "Tools")), (QStringList{"A", "--", "B"}));
        const std::uint64_t bad = add("//", "never", 1);
        QVERIFY(!bridge->entry(bad));
    }

    // retranslateUi runs while the translator is installed, so the translated texts stay after it
    // is removed. The submenu keeps its mnemonic ("&EXPORT") while the item text comes back as
    // "ITEM".
    void languageChangeRetranslatesWhatTheBridgeMade()
    {
        add("Tools/&Export/Item", "i", 1);
        ShoutingTranslator translator;
        QCoreApplication::installTranslator(&translator);
        bridge->retranslateUi();
        QCoreApplication::removeTranslator(&translator);
        QMenu* tools = topMenu(window->menuBar(), "Tools");
        QCOMPARE(tools->title(), QStringLiteral("TOOLS"));
        QMenu* exportMenu = tools->actions().front()->menu();
        QCOMPARE(exportMenu->title(), QStringLiteral("&EXPORT"));
        QCOMPARE(exportMenu->actions().front()->text(), QStringLiteral("ITEM"));
    }

    // A doubled ampersand stands for a literal "&" and survives stripping as a single one.
    void mnemonicsAreStripped()
    {
        QCOMPARE(MainWindowMenuBridge::stripMnemonic("&File"), QStringLiteral("File"));
        QCOMPARE(MainWindowMenuBridge::stripMnemonic("Save && &Close"), QStringLiteral("Save & Close"));
    }
};

QTEST_MAIN(TestMenuBridge)
#include "tst_menubridge.moc"
