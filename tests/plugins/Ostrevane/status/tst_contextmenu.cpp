/*
 * Tests LspContextMenu, which turns a context menu request into language server items.
 * Per-document server status and recorded actions come from fake document actions, and read-only
 * state comes from a fake editor service. The tests cover which items appear for each server
 * state, click place, read-only flag and capability. Each item's action keeps the document and
 * position of the request that produced it. Titles go through a translate callback in the
 * "PluginMenus" context and carry a tab-separated shortcut, unless Qt is set not to show shortcuts
 * in context menus. The fakes are fields of the test object and are reset by init before each
 * test.
 */
#include <QtTest>

#include <QTranslator>

#include <string>
#include <vector>

#include "pluginhost/CommandRegistry.h"
#include "pluginhost/ContextMenuRegistry.h"
#include "plugins/Ostrevane/status/LspCommands.h"
#include "plugins/Ostrevane/status/LspContextMenu.h"
#include "plugins/Ostrevane/status/MenuText.h"
#include "tests/plugins/Ostrevane/status/LspFakes.h"

using namespace ZOQ;
using lsp::LspContextMenu;

namespace {

// Collects log messages, so the first test can assert that the registry logged nothing.
class QuietLogger final : public plugin::ILogger {
public:
    void log(plugin::LogLevel, std::string_view message) override { lines.emplace_back(message); }
    std::vector<std::string> lines;
};

// Translates the plug-in menu context only, so a title translated in another
// context would show up untranslated.
class MenuTranslator final : public QTranslator {
public:
    // Reports itself as holding translations, since it makes them up in translate instead of
    // loading any.
    bool isEmpty() const override { return false; }
    QString translate(const char* context, const char* source, const char*, int) const override
    {
        if (QByteArray(context) != "PluginMenus")
            return {};
        // Wraps the source text in angle brackets, so a translated title is visible: "Find
        // References" becomes "<Find References>". Any other context gets an empty string back,
        // which leaves that text untranslated.
        return QStringLiteral("<%1>").arg(QString::fromUtf8(source));
    }
};

QStringList titlesOf(const std::vector<plugin::ContextMenuItem>& items)
{
    QStringList titles;
    for (const plugin::ContextMenuItem& item : items)
        titles << QString::fromStdString(item.title);
    return titles;
}

// Line is fixed at 3; tests vary only the document and position. Document 0 is used as "no
// document".
plugin::ContextMenuRequest requestAt(std::uint64_t doc, std::int64_t position)
{
    plugin::ContextMenuRequest request;
    request.doc = doc;
    request.position = position;
    request.line = 3;
    return request;
}

} // namespace

class TestContextMenu : public QObject {
    Q_OBJECT

    QuietLogger logger;
    lsptest::FakeEditorService editor;
    lsptest::FakeDocumentActions manager;

private slots:
    // QtTest runs init before each test function. Document 7 starts tracked and Ready with no
    // capabilities stated, and every other document is untracked.
    void init()
    {
        editor.readOnlyDocuments.clear();
        manager.calls.clear();
        manager.statuses.clear();
        manager.statuses[7] = lsptest::readyStatus();
    }

    void itemsRunTheManagersActionsAtTheClickedPlace()
    {
        plugin_host::detail::ContextMenuRegistry registry(logger);
        // The two empty callbacks give plain titles without a shortcut, as the expected titles
        // show.
        LspContextMenu menu(manager, editor, {}, {});
        const plugin::ContextMenuProviderToken token = registry.registerProvider(menu);

        // Order is definition, references, rename, format, which is the order of
        // contextMenuCommands in the status model test.
        std::vector<plugin::ContextMenuItem> items = registry.gather(requestAt(7, 42));
        QCOMPARE(titlesOf(items),
                 (QStringList{"Go to Definition", "Find References", "Rename Symbol", "Format Document"}));
        // The actions keep the document and place of the request they came from.
        std::vector<plugin::ContextMenuItem> later = registry.gather(requestAt(7, 5));
        // These run after a second gather at position 5, so the recorded 42s show that each action
        // captured its own request rather than the latest one.
        for (const plugin::ContextMenuItem& item : items)
            item.action();
        later[0].action();
        QCOMPARE(manager.calls,
                 (std::vector<std::string>{"goToDefinitionAt 7 42", "findReferencesAt 7 42", "renameAt 7 42",
                                           "formatDocument 7", "goToDefinitionAt 7 5"}));
        QVERIFY(logger.lines.empty());
    }

    // A missing document, an untracked one, a margin click and every non-Ready state each give no
    // items. No action may run while checking.
    void nothingIsOfferedWithoutARunningServerOrPlace()
    {
        LspContextMenu menu(manager, editor, {}, {});
        QVERIFY(menu.contextMenuItems(requestAt(0, 4)).empty()); // no document
        QVERIFY(menu.contextMenuItems(requestAt(8, 4)).empty()); // not tracked
        plugin::ContextMenuRequest margin = requestAt(7, 40);
        margin.inMargin = true;
        QVERIFY(menu.contextMenuItems(margin).empty());
        for (const lsp::ServerState state : {lsp::ServerState::Starting, lsp::ServerState::Restarting,
                                             lsp::ServerState::Unavailable, lsp::ServerState::Failed}) {
            manager.statuses[7].state = state;
            QVERIFY(menu.contextMenuItems(requestAt(7, 4)).empty());
        }
        QVERIFY(manager.calls.empty());
    }

    void readOnlyDocumentsAndMissingCapabilitiesNarrowTheMenu()
    {
        LspContextMenu menu(manager, editor, {}, {});
        // Read-only drops Rename Symbol and Format Document and keeps navigation.
        editor.readOnlyDocuments.insert(7);
        QCOMPARE(titlesOf(menu.contextMenuItems(requestAt(7, 1))),
                 (QStringList{"Go to Definition", "Find References"}));
        editor.readOnlyDocuments.clear();
        // Only a capability stated false removes an item. References and formatting are unstated
        // here, so they stay, and only Rename Symbol goes.
        manager.statuses[7].capabilities = lsp::parseCapabilities("{\"renameProvider\": false}");
        QCOMPARE(titlesOf(menu.contextMenuItems(requestAt(7, 1))),
                 (QStringList{"Go to Definition", "Find References", "Format Document"}));
    }

    void titlesAreTranslatedAsPluginMenusAndCarryTheShortcut()
    {
        QuietLogger registryLog;
        // Find References uses its registered default. Go to Definition is overridden by the
        // effective shortcut provider below. Rename and format are not registered, so they get no
        // tab suffix.
        plugin_host::detail::CommandRegistry commands(registryLog);
        plugin::CommandDescriptor references;
        references.id = "org.zoq.lsp.findReferences";
        references.title = "Find References";
        references.shortcut = "Shift+F12";
        const plugin::CommandToken referencesToken = commands.registerCommand(references, [] {});
        plugin::CommandDescriptor definition;
        definition.id = "org.zoq.lsp.goToDefinition";
        definition.title = "Go to Definition";
        definition.shortcut = "F12";
        const plugin::CommandToken definitionToken = commands.registerCommand(definition, [] {});
        // The user's own binding wins over the default.
        commands.setEffectiveShortcutProvider([](std::string_view id) -> std::optional<std::string> {
            if (id == "org.zoq.lsp.goToDefinition")
                return std::string("Ctrl+Alt+D");
            return std::nullopt;
        });

        MenuTranslator translator;
        // Translation is only visible while this translator is installed. It is removed at the
        // end, and translate then returns the source text unchanged.
        QVERIFY(QCoreApplication::installTranslator(&translator));
        LspContextMenu menu(
            manager, editor, [](const char* text) { return lsp::translate(text); },
            [&commands](const char* id) { return lsp::shortcutText(commands, id); });
        QCOMPARE(titlesOf(menu.contextMenuItems(requestAt(7, 1))),
                 (QStringList{"<Go to Definition>\tCtrl+Alt+D", "<Find References>\tShift+F12", "<Rename Symbol>",
                              "<Format Document>"}));

        // With the attribute set, the shortcut part is left off but translation still applies. The
        // attribute is reset afterwards for later tests in this process.
        QCoreApplication::setAttribute(Qt::AA_DontShowShortcutsInContextMenus, true);
        QCOMPARE(titlesOf(menu.contextMenuItems(requestAt(7, 1))),
                 (QStringList{"<Go to Definition>", "<Find References>", "<Rename Symbol>", "<Format Document>"}));
        QCoreApplication::setAttribute(Qt::AA_DontShowShortcutsInContextMenus, false);
        QVERIFY(QCoreApplication::removeTranslator(&translator));
        QCOMPARE(lsp::translate("Find References"), std::string("Find References"));
        // An unregistered command id gives an empty shortcut text.
        QCOMPARE(lsp::shortcutText(commands, "org.zoq.lsp.rename"), std::string()); // not registered
        QCOMPARE(lsp::shortcutText(commands, "org.zoq.lsp.findReferences"), std::string("Shift+F12"));
    }
};

QTEST_MAIN(TestContextMenu)
#include "tst_contextmenu.moc"
