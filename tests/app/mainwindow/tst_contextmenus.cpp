/*
 * Tests the editor and tab context menus of a real MainWindow. A test plug-in registers a
 * context-menu provider through the plug-in host, so the editor menu gains its items after the
 * built-in ones. A held clipboard captures what the tab menu's copy entries write. The helpers
 * flatten a menu into its entry texts, with each separator shown as a dash, and look up one entry
 * by its text.
 */
#include <QtTest>

#include <QAction>
#include <QDir>
#include <QMenu>
#include <QTemporaryDir>

#include "app/MainWindowFixture.h"
#include "documents/EditorTabWidget.h"
#include "services/IClipboard.h"
#include "mainwindow/MainWindowImpl.h"
#include "editor/IEditorView.h"
#include "plugin/IPluginContext.h"
#include "plugin/IPluginFactory.h"

using namespace ZOQ;

namespace {

// A plug-in that offers context-menu items: a separator between two entries.
class MenuPlugin final : public plugin::IPlugin, public plugin::IContextMenuProvider {
public:
    explicit MenuPlugin(std::shared_ptr<QStringList> log)
        : journal(std::move(log))
    {
    }
    plugin::PluginInfo info() const override { return {"org.test.menus", "Menus", "1.0", "Test", "Menu items."}; }
    bool initialize(plugin::IPluginContext& context) override
    {
        // Keeps the registration token while the plug-in lives; shutdown resets it.
        token = context.contextMenuRegistry().registerProvider(*this);
        return true;
    }
    void shutdown() override { token = {}; }
    std::vector<plugin::ContextMenuItem> contextMenuItems(const plugin::ContextMenuRequest& request) override
    {
        // Copies the shared log pointer into the action, so the action can still record after this
        // call returns; when triggered it logs the request's line.
        auto log = journal;
        // An item with empty text and no action becomes a separator, and one with text but no
        // action becomes an entry that does nothing, as the editor-menu test checks.
        return {{"Look Up", [log, request] { *log << QStringLiteral("look up %1").arg(request.line); }},
                {"", {}},
                {"Nothing Here", {}}};
    }

private:
    std::shared_ptr<QStringList> journal;
    plugin::ContextMenuProviderToken token;
};

class MenuPluginFactory final : public plugin::IPluginFactory {
public:
    explicit MenuPluginFactory(std::shared_ptr<QStringList> log)
        : journal(std::move(log))
    {
    }
    // Every plug-in the host creates shares the factory's log, so the test sees calls from
    // whichever instance is made.
    std::unique_ptr<plugin::IPlugin> create() override { return std::make_unique<MenuPlugin>(journal); }

private:
    std::shared_ptr<QStringList> journal;
};

// Keeps the last text set, so the test can read back what a menu entry copied; html always returns
// empty.
struct HeldClipboard final : IClipboard {
    QString held;
    QString text() const override { return held; }
    void setText(QString const& text) override { held = text; }
    QString html() const override { return {}; }
};

QStringList entries(const QMenu& menu)
{
    QStringList texts;
    for (const QAction* action : menu.actions())
        texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
    return texts;
}

// Returns the first action whose text matches exactly, ampersand included, or null when none does.
QAction* entry(const QMenu& menu, const QString& text)
{
    for (QAction* action : menu.actions()) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

} // namespace

class TestContextMenus : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    QString file;

private slots:
    void initTestCase()
    {
        useProgramSettingsIdentity();
        file = QDir(dir.path()).filePath("named.txt");
        writeTextFile(file, "text\n");
    }

    void editorMenuEndsWithSelectAllWithoutPlugins()
    {
        MainWindow window;
        // An empty request with no plug-ins loaded gives only the built-in entries.
        const std::unique_ptr<QMenu> menu = window.buildEditorContextMenu({});
        QVERIFY(!menu->actions().isEmpty());
        QCOMPARE(menu->actions().back()->objectName(), QStringLiteral("core.edit.selectAll"));
        // The built-in editor menu holds exactly two separators.
        QCOMPARE(entries(*menu).count(QStringLiteral("-")), 2);
        // The menus' own action objects, not copies.
        QCOMPARE(menu->actions().front(), window.findChild<QAction*>("core.edit.undo"));
    }

    void editorMenuAddsThePluginItems()
    {
        auto journal = std::make_shared<QStringList>();
        auto calls = std::make_shared<QStringList>();
        // Wraps the recording host maker so the menu plug-in's factory is registered in process
        // and loads with the window.
        PluginHostMaker maker = [journal, calls](MainWindow& window, plugin_host::PluginHostServices services) {
            auto host = recordingHostMaker(journal)(window, std::move(services));
            host->registerInProcessFactory(std::make_unique<MenuPluginFactory>(calls));
            return host;
        };
        MainWindow window(StartupOptions{}, maker);
        plugin::ContextMenuRequest request;
        request.doc = window.privateState()->activeDocumentId();
        // The line travels with the request into the Look Up action, which writes it to the log.
        request.line = 4;
        const std::unique_ptr<QMenu> menu = window.buildEditorContextMenu(request);
        const QStringList texts = entries(*menu);
        // The plug-in items come last, after a separator that follows Select All, in the
        // provider's order.
        QCOMPARE(texts.mid(texts.size() - 4), (QStringList{"-", "Look Up", "-", "Nothing Here"}));
        // Counting five back from the end lands on Select All, just before the plug-in part.
        QCOMPARE(menu->actions()[menu->actions().size() - 5]->objectName(), QStringLiteral("core.edit.selectAll"));
        entry(*menu, "Look Up")->trigger();
        entry(*menu, "Nothing Here")->trigger(); // no function: nothing happens
        QCOMPARE(*calls, QStringList{"look up 4"});
    }

    void tabMenuEnablesWhatTheTabAllows_data()
    {
        QTest::addColumn<bool>("named");
        QTest::addColumn<bool>("viewer");
        QTest::newRow("untitled") << false << false;
        QTest::newRow("named") << true << false;
        QTest::newRow("named in a viewer") << true << true;
    }
    void tabMenuEnablesWhatTheTabAllows()
    {
        QFETCH(bool, named);
        QFETCH(bool, viewer);
        StartupOptions options;
        options.viewer = viewer;
        if (named)
            options.files = {{file, -1, -1}};
        MainWindow window(options);
        // Builds the menu for the first tab, the only one the window has here.
        const std::unique_ptr<QMenu> menu = window.buildTabContextMenu(0);
        QVERIFY(menu);
        QCOMPARE(entries(*menu),
                 (QStringList{"Close", "Close Others", "Close to the Right", "Close All", "-", "Move to &Pane",
                              "Mer&ge Group", "-", "Save", "Save As...", "-", "Compare with File...", "-",
                              "Copy Full Path", "Copy File Name", "Open Containing Folder"}));
        // One group with one tab: nothing to close besides it, nowhere to move.
        QVERIFY(entry(*menu, "Close")->isEnabled());
        QVERIFY(!entry(*menu, "Close Others")->isEnabled());
        QVERIFY(!entry(*menu, "Close to the Right")->isEnabled());
        QVERIFY(!entry(*menu, "Move to &Pane")->isEnabled());
        QVERIFY(!entry(*menu, "Mer&ge Group")->isEnabled());
        QCOMPARE(entry(*menu, "Save")->isEnabled(), !viewer);
        QCOMPARE(entry(*menu, "Save As...")->isEnabled(), !viewer);
        QCOMPARE(entry(*menu, "Copy Full Path")->isEnabled(), named);
        QCOMPARE(entry(*menu, "Open Containing Folder")->isEnabled(), named);
        if (named) {
            // Replaces the window's clipboard so the copy entries can be read back.
            auto held = std::make_shared<HeldClipboard>();
            window.setClipboard(held);
            entry(*menu, "Copy File Name")->trigger();
            QCOMPARE(held->held, QStringLiteral("named.txt"));
            entry(*menu, "Copy Full Path")->trigger();
            // The full path is copied with the platform's native separators.
            QCOMPARE(held->held, QDir::toNativeSeparators(window.currentEditorTab()->path));
        }
    }

    void tabMenuOfSeveralTabsAndGroups()
    {
        StartupOptions options;
        options.files = {{file, -1, -1}};
        MainWindow window(options);
        // Two untitled tabs join the named file, giving three tabs in one group.
        window.addEditorTab(QString(), true);
        window.addEditorTab(QString(), true);
        std::unique_ptr<QMenu> menu = window.buildTabContextMenu(1);
        QVERIFY(entry(*menu, "Close Others")->isEnabled());
        QVERIFY(entry(*menu, "Close to the Right")->isEnabled());
        QVERIFY(entry(*menu, "Move to &Pane")->isEnabled());
        QVERIFY(!entry(*menu, "Mer&ge Group")->isEnabled());
        menu = window.buildTabContextMenu(2);
        QVERIFY(!entry(*menu, "Close to the Right")->isEnabled());
        // Index 3 is past the last tab, so no menu is built and the result is null.
        QVERIFY(!window.buildTabContextMenu(3)); // beside the tabs: no menu
        // Moves the third tab into a new pane, so the first group now has a neighbour to merge
        // with.
        window.peelTabToNewPane(2);
        menu = window.buildTabContextMenu(0);
        QVERIFY(entry(*menu, "Mer&ge Group")->isEnabled());
        entry(*menu, "Mer&ge Group")->trigger();
        // The merge may finish through the event loop, hence the polling; afterwards one group
        // holds all three tabs.
        QTRY_COMPARE(window.groupCount(), 1);
        QCOMPARE(window.activeTabs()->count(), 3);
    }
};

QTEST_MAIN(TestContextMenus)
#include "tst_contextmenus.moc"
