// The language server entries of the editor context menu in the real window:
// the window's editor service says whether the document is read-only, its
// command registry gives the shortcut text.
#include <QtTest>

#include <QAction>
#include <QDir>
#include <QMenu>
#include <QTemporaryDir>

#include "app/MainWindowFixture.h"
#include "editor/IEditorView.h"
#include "mainwindow/MainWindowImpl.h"
#include "plugin/IPluginContext.h"
#include "plugin/IPluginFactory.h"
#include "plugins/Ostrevane/status/LspContextMenu.h"
#include "plugins/Ostrevane/status/MenuText.h"
#include "tests/plugins/Ostrevane/status/LspFakes.h"

using namespace ZOQ;

namespace {

// The plugin is created through a factory without arguments, so it reaches the test's fake through
// this pointer. A test must set it before building the window, because initialize dereferences it,
// and clears it afterwards.
lsptest::FakeDocumentActions* g_manager = nullptr;

// Registers only Find References, with a shortcut, so only that entry carries a tab suffix. The
// menu is wired to the window's editor service and command registry, so read-only state and
// shortcuts come from the real window.
class ContextMenuPlugin final : public plugin::IPlugin {
public:
    plugin::PluginInfo info() const override
    {
        return {"org.test.lspcontextmenu", "Server context menu", "1.0", "Test", "Language server menu entries."};
    }
    bool initialize(plugin::IPluginContext& context) override
    {
        plugin::CommandDescriptor references;
        references.id = "org.zoq.lsp.findReferences";
        references.title = "Find References";
        references.shortcut = "Shift+F12";
        references.category = "Code Navigation";
        command = context.commandRegistry().registerCommand(references, [] {});
        // The lambda copies this pointer, so it holds no reference to the local variable or to
        // context after initialize returns.
        plugin::ICommandRegistry* commands = &context.commandRegistry();
        menu = std::make_unique<lsp::LspContextMenu>(
            *g_manager, context.editorService(), [](const char* text) { return lsp::translate(text); },
            [commands](const char* id) { return lsp::shortcutText(*commands, id); });
        token = context.contextMenuRegistry().registerProvider(*menu);
        return true;
    }
    // Drops the provider registration before destroying the menu it points at, then drops the
    // command registration.
    void shutdown() override
    {
        token = {};
        menu.reset();
        command = {};
    }

private:
    plugin::CommandToken command;
    std::unique_ptr<lsp::LspContextMenu> menu;
    plugin::ContextMenuProviderToken token;
};

class ContextMenuPluginFactory final : public plugin::IPluginFactory {
public:
    std::unique_ptr<plugin::IPlugin> create() override { return std::make_unique<ContextMenuPlugin>(); }
};

// Builds the recording host used by the window fixtures, discarding its record, and adds this
// test's factory as an in-process plugin.
PluginHostMaker contextMenuHost()
{
    return [](MainWindow& window, plugin_host::PluginHostServices services) {
        auto host = recordingHostMaker(std::make_shared<QStringList>())(window, std::move(services));
        host->registerInProcessFactory(std::make_unique<ContextMenuPluginFactory>());
        return host;
    };
}

// The entries after the window's own Select All.
QList<QAction*> serverEntries(const QMenu& menu)
{
    QList<QAction*> entries;
    // The flag turns on only after Select All has been seen, so that action and everything before
    // it are left out. Separators after it are skipped as well.
    bool after = false;
    for (QAction* action : menu.actions()) {
        if (after && !action->isSeparator())
            entries << action;
        if (action->objectName() == QLatin1String("core.edit.selectAll"))
            after = true;
    }
    return entries;
}

QStringList textsOf(const QList<QAction*>& actions)
{
    QStringList texts;
    for (const QAction* action : actions)
        texts << action->text();
    return texts;
}

} // namespace

class TestContextMenuWindow : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    // Both tests open the same file, written once in initTestCase into the temporary directory.
    QString file;

private slots:
    void initTestCase()
    {
        useProgramSettingsIdentity();
        file = QDir(dir.path()).filePath("main.cpp");
        writeTextFile(file, "int main() { return 0; }\n");
    }

    void entriesFollowTheServerAndRunAtTheClickedPlace()
    {
        lsptest::FakeDocumentActions manager;
        g_manager = &manager;
        MainWindow window(openingFiles({file}), contextMenuHost());
        // A zero id would mean no document is active, and the menu would offer nothing for it.
        const std::uint64_t doc = window.privateState()->activeDocumentId();
        QVERIFY(doc != 0);
        plugin::ContextMenuRequest request;
        request.doc = doc;
        request.position = 4;

        // A document whose server is not running yet: the window's entries only.
        QVERIFY(serverEntries(*window.buildEditorContextMenu(request)).isEmpty());

        manager.statuses[doc] = lsptest::readyStatus();
        std::unique_ptr<QMenu> menu = window.buildEditorContextMenu(request);
        const QList<QAction*> entries = serverEntries(*menu);
        QCOMPARE(textsOf(entries),
                 (QStringList{"Go to Definition", "Find References\tShift+F12", "Rename Symbol", "Format Document"}));
        // Entries 1 and 3 are Find References and Format Document. The calls they record must
        // carry this document and the request's position 4.
        entries[1]->trigger();
        entries[3]->trigger();
        QCOMPARE(manager.calls, (std::vector<std::string>{"findReferencesAt " + std::to_string(doc) + " 4",
                                                          "formatDocument " + std::to_string(doc)}));

        // A margin click on the same document removes the server entries again.
        request.inMargin = true;
        QVERIFY(serverEntries(*window.buildEditorContextMenu(request)).isEmpty());
        g_manager = nullptr;
    }

    void aReadOnlyDocumentOffersOnlyNavigation()
    {
        lsptest::FakeDocumentActions manager;
        g_manager = &manager;
        MainWindow window(openingFiles({file}), contextMenuHost());
        const std::uint64_t doc = window.privateState()->activeDocumentId();
        // Read-only is set on the editor view, and the window's editor service must report it, so
        // Rename Symbol and Format Document drop out.
        window.currentEditor()->setReadOnly(true);
        manager.statuses[doc] = lsptest::readyStatus();
        plugin::ContextMenuRequest request;
        request.doc = doc;
        request.position = 4;
        QCOMPARE(textsOf(serverEntries(*window.buildEditorContextMenu(request))),
                 (QStringList{"Go to Definition", "Find References\tShift+F12"}));
        g_manager = nullptr;
    }
};

QTEST_MAIN(TestContextMenuWindow)
#include "tst_contextmenuwindow.moc"
