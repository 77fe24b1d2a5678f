// The language server plug-in: it loads the server definitions, owns the
// manager, the command runner and the compile-database assistant, and wires
// them to the window: seven commands with their menu items (four of them
// gated on the active document's server), the four providers, the
// References dock, the status segment, the settings page, the editor context
// menu, the server log and the host's document and workspace events.
#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QObject>
#include <QPointer>
#include <QString>

#include "plugin/Events.h"
#include "plugin/IPlugin.h"
#include "plugin/IPluginContext.h"
#include "plugin/IPluginFactory.h"
#include "plugins/Ostrevane/assistant/CompileDbAssistant.h"
#include "plugins/Ostrevane/discovery/HostEnvironment.h"
#include "plugins/Ostrevane/discovery/ServerConfigLoading.h"
#include "plugins/Ostrevane/manager/LspManager.h"
#include "plugins/Ostrevane/providers/LspProviders.h"
#include "plugins/Ostrevane/status/LspCommands.h"
#include "plugins/Ostrevane/status/LspContextMenu.h"
#include "plugins/Ostrevane/status/LspStatusModel.h"
#include "plugins/Ostrevane/status/MenuText.h"
#include "plugins/Ostrevane/ui/LspLogDialog.h"
#include "plugins/Ostrevane/ui/LspReferencesPanel.h"
#include "plugins/Ostrevane/ui/LspSettingsPage.h"
#include "plugins/Ostrevane/ui/ParentlessWindows.h"
#include "plugins/Ostrevane/wire/CommandRunner.h"
#include "plugins/Ostrevane/wire/QProcessTransport.h"

namespace {

using namespace ZOQ::plugin;
using namespace ZOQ::lsp;

// The identity that info() reports, returned together with the two trailing numbers given there.
constexpr const char* kId = "org.zoq.lsp";
constexpr const char* kName = "LSP Provider";
constexpr const char* kVersion = "1.0.1";
constexpr const char* kVendor = "ZOQ";
constexpr const char* kDescription =
    "Language Server Protocol client: diagnostics, hover, completion and navigation via language servers.";

// Ids of the three plain commands, registered through addPlainCommand; the References dock id and
// status segment id are the keys later passed back to the dock registry and status bar.
constexpr const char* kRestartCommand = "org.zoq.lsp.restartServers";
constexpr const char* kServerLogCommand = "org.zoq.lsp.showServerLog";
constexpr const char* kCompileDbCommand = "org.zoq.lsp.generateCompileDb";
constexpr const char* kReferencesDockId = "org.zoq.lsp.references";
constexpr const char* kStatusSegmentId = "org.zoq.lsp.status";
// Passed to addSegment when the segment is first made; kHoverPriority goes to the hover registry.
constexpr int kStatusSegmentPriority = 50;
constexpr int kHoverPriority = 100;
// Timeout passed to showMessage for the capped-problems warning only; the server-stopped messages
// pass 0 instead.
constexpr int kCappedMessageMs = 8000;
// Settings key under which LspLogDialog keeps its size between openings, passed with the settings
// object.
constexpr const char* kLogDialogSizeKey = "ui/serverLogDialogSize";

// Translates under the single "Ostrevane" context; callers convert the result with toStdString
// before it reaches the host's std::string APIs.
QString tr(const char* text)
{
    return QCoreApplication::translate("Ostrevane", text);
}

// The References dock's widget, as the host's dock holds it: the dock owns
// the panel, the adapter only watches it.
class ReferencesPanelAdapter final : public IDockPanel {
public:
    // The panel is held through a QPointer, so nativeWidget returns null rather than a dangling
    // pointer once the dock has destroyed the panel.
    explicit ReferencesPanelAdapter(LspReferencesPanel* panel)
        : panel_(panel)
    {
    }
    QWidget* nativeWidget() override { return panel_.data(); }
    std::string title() const override { return "References"; }

private:
    QPointer<LspReferencesPanel> panel_;
};

class ReferencesPanelFactory final : public IDockPanelFactory {
public:
    // Keeps the address of the plug-in's referencesPanel member and writes each panel it makes
    // into it, so that member must stay valid for as long as the dock registry may call create.
    explicit ReferencesPanelFactory(QPointer<LspReferencesPanel>* panel)
        : panel_(panel)
    {
    }
    std::unique_ptr<IDockPanel> create() override
    {
        auto* panel = new LspReferencesPanel(nullptr);
        panel->setObjectName(QStringLiteral("lspReferencesPanel"));
        *panel_ = panel; // an earlier panel is forgotten; its dock owns it
        return std::make_unique<ReferencesPanelAdapter>(panel);
    }

private:
    QPointer<LspReferencesPanel>* panel_;
};

// Owns the manager, the runner, the assistant and the providers, and holds the host's services as
// raw pointers; initialize wires them in a fixed order and shutdown undoes it. The destructor
// calls shutdown again, so every teardown step is a reset or a null check and a second run finds
// nothing left to do.
class Ostrevane final : public IPlugin {
public:
    // The environment asks the user's login shell for its search path itself.
    Ostrevane() = default;
    ~Ostrevane() override { shutdown(); }

    PluginInfo info() const override { return {kId, kName, kVersion, kVendor, kDescription, 1, 0}; }

    // Order matters here: the manager exists before any event, command or provider can reach it,
    // statusBar is set before the assistant dereferences it, and menuRegistry is only set near the
    // end so that gating requests made earlier return early.
    bool initialize(IPluginContext& context) override
    {
        // 1-3: events, definitions, editor and settings.
        IEventBus& bus = context.eventBus();
        logger = &context.logger();
        // One folder serves both purposes: the user's server definitions are loaded from it and
        // the settings page is given it.
        const std::filesystem::path userFolder = userServerDir(context);
        // Both halves of the result are moved out, the definitions into the manager and the
        // options into the settings page, so loaded is spent after step 6.
        LoadedServerConfigs loaded = loadServerConfigs(shippedServerDir(), QString::fromStdString(userFolder.native()),
                                                       context.logger());
        editor = &context.editorService();
        settings = &context.settings();

        // 4-5: the manager, and where it looks for servers.
        manager = std::make_unique<LspManager>(
            *editor, context.diagnosticsSink(), context.logger(), *settings, std::move(loaded.definitions), environment,
            []() -> std::unique_ptr<ILspServerTransport> { return std::make_unique<QProcessTransport>(); });
        // Further host services the manager uses, assigned after construction rather than passed
        // to the constructor.
        manager->dataDir = context.dataDir().native();
        manager->prompts = &context.promptService();
        manager->statusBar = &context.statusBar();
        // Logs the search path the environment computed, so a missing server can be traced to the
        // PATH it was looked for on.
        context.logger().log(LogLevel::Info, "LSP: searching for language servers on: " + environment.effectivePath());

        // 6: the settings page; a change of some languages restarts only those.
        auto page = std::make_unique<LspSettingsPage>(*settings, std::move(loaded.options), userFolder.native(),
                                                      [this] { restartAllServers(); });
        page->setOnLanguagesChanged(
            [this](const std::vector<std::string>& languages) { restartChangedLanguages(languages); });
        page->setPromptService(&context.promptService());
        // The token keeps the page registered until shutdown step 2 resets it.
        settingsPageToken = context.settingsRegistry().registerPage(std::move(page));

        // 7-8: status bar, docks and the manager's reports.
        statusBar = &context.statusBar();
        dockRegistry = &context.dockRegistry();
        // Each state report updates the status model and segment, re-gates the four server
        // commands and may post a status-bar message; see onServerStateChanged.
        manager->onStateChanged = [this](const std::string& language, ServerState state, int detail) {
            onServerStateChanged(language, state, detail);
        };
        // A language that goes idle is removed from the model entirely, so the segment stops
        // naming it.
        manager->onLanguageIdle = [this](const std::string& language) {
            statusModel.remove(language);
            updateStatusSegment();
        };
        // For example, shown 500 and total 1200 give "Showing the first 500 of 1200 problems in
        // this file." for the capped timeout.
        manager->onDiagnosticsCapped = [this](std::size_t shown, std::size_t total) {
            if (statusBar) {
                statusBar->showMessage(tr("Showing the first %1 of %2 problems in this file.")
                                           .arg(QString::number(qulonglong(shown)), QString::number(qulonglong(total)))
                                           .toStdString(),
                                       kCappedMessageMs, StatusLevel::Warning);
            }
        };
        manager->onNote = [this](const std::string& language, const std::string& note) {
            statusModel.setNote(language, note);
            updateStatusSegment();
        };

        // 9: the compile-database assistant and its runner.
        commandRunner = std::make_unique<QProcessCommandRunner>();
        compileDbAssistant = std::make_unique<CompileDbAssistant>(*statusBar, context.logger(), *commandRunner,
                                                                  describeToolchain(environment), settings);
        // These callbacks check manager because they can still fire while shutdown tears things
        // down.
        compileDbAssistant->onSuppressPrompt = [this](const std::string& root) {
            if (manager)
                manager->suppressCompileDbPrompt(root);
        };
        compileDbAssistant->onGenerated = [this] {
            if (manager)
                manager->reloadCompileDatabases();
        };
        // The manager's compile-database notices go to the assistant, guarded because shutdown
        // resets the assistant well before the manager.
        manager->onCompileDbNotice = [this](const CompileDbNotice& notice) {
            if (compileDbAssistant)
                compileDbAssistant->handle(notice);
        };

        // 10: providers.
        hoverProvider.setManager(manager.get());
        hoverToken = context.hoverRegistry().registerProvider(hoverProvider, kHoverPriority);
        signatureProvider.setManager(manager.get());
        signatureToken = context.signatureHelpRegistry().registerProvider(signatureProvider);
        symbolProvider.setManager(manager.get());
        symbolToken = context.symbolRegistry().registerProvider(symbolProvider);
        completionProvider.setManager(manager.get());
        completionProvider.setEditor(editor);
        completionToken = context.completionRegistry().registerProvider(completionProvider);

        // 11: the document and workspace events.
        namespace ev = events;
        // These handlers dereference manager without a check; that holds only because shutdown
        // drops every subscription in step 8, before the manager goes in step 9.
        subscriptions.push_back(bus.subscribe<ev::WorkspaceRootChanged>(
            [this](const ev::WorkspaceRootChanged& event) { manager->setWorkspaceRoot(event.root); }));
        subscriptions.push_back(bus.subscribe<ev::DocumentOpened>(
            [this](const ev::DocumentOpened& event) { manager->onDocumentOpened(event.doc, event.path); }));
        subscriptions.push_back(bus.subscribe<ev::TextChanged>(
            [this](const ev::TextChanged& event) { manager->onTextChanged(event.doc); }));
        subscriptions.push_back(bus.subscribe<ev::DocumentSaved>(
            [this](const ev::DocumentSaved& event) { manager->onDocumentSaved(event.doc); }));
        subscriptions.push_back(bus.subscribe<ev::DocumentClosed>(
            [this](const ev::DocumentClosed& event) { manager->onDocumentClosed(event.doc); }));

        // 12: the commands that act on the active document, with their menu items.
        ICommandRegistry& commands = context.commandRegistry();
        IMenuRegistry& menus = context.menuRegistry();
        commandRegistry = &commands;
        // The bool marks commands that change the text: true for format and rename, which then
        // require a writable editor.
        addServerCommand(
            commands, menus, LspCommand::GoToDefinition, "F12", "Code Navigation", false,
            [this] { manager->goToDefinition(); }, goToDefinitionCommand, goToDefinitionMenu);
        addServerCommand(
            commands, menus, LspCommand::FormatDocument, "Alt+Shift+F", "Language Server", true,
            [this] { manager->formatDocument(); }, formatDocumentCommand, formatDocumentMenu);
        addServerCommand(
            commands, menus, LspCommand::Rename, "Shift+F6", "Language Server", true, [this] { manager->rename(); },
            renameCommand, renameMenu);

        // 13: the References dock.
        DockPanelDescriptor dock;
        dock.id = kReferencesDockId;
        dock.title = "References";
        dock.area = DockArea::Bottom;
        dock.initiallyVisible = false;
        dock.proportionalSize = 0;
        // Made when references are first shown.
        referencesDock = dockRegistry->addPanelMadeWhenShown(
            std::move(dock), std::make_unique<ReferencesPanelFactory>(&referencesPanel));
        // The manager hands its find-references results to this callback instead of showing them
        // itself.
        manager->referencesPresenter = [this](const std::string& header, std::vector<ReferenceRow> rows) {
            showReferences(header, std::move(rows));
        };

        // 14: the commands that need no server.
        addServerCommand(
            commands, menus, LspCommand::FindReferences, "Shift+F12", "Code Navigation", false,
            [this] { manager->findReferences(); }, findReferencesCommand, findReferencesMenu);
        // Restart and the server log need no editor; compile-database generation needs one. All
        // three get no shortcut.
        addPlainCommand(
            commands, menus, kRestartCommand, "Restart Language Servers", false, [this] { restartAllServers(); },
            restartCommand, restartMenu);
        addPlainCommand(
            commands, menus, kServerLogCommand, "Show Language Server Log", false, [this] { showServerLog(); },
            serverLogCommand, serverLogMenu);
        addPlainCommand(
            commands, menus, kCompileDbCommand, "Generate compile database...", true, [this] { requestCompileDb(); },
            compileDbCommand, compileDbMenu);

        // 15-17: the gating of the four server commands.
        menuRegistry = &menus;
        // A second DocumentOpened subscription, besides the manager's, so a newly opened document
        // is re-gated as well.
        subscriptions.push_back(bus.subscribe<ev::ActiveDocumentChanged>(
            [this](const ev::ActiveDocumentChanged&) { refreshCommandGating(); }));
        subscriptions.push_back(
            bus.subscribe<ev::DocumentOpened>([this](const ev::DocumentOpened&) { refreshCommandGating(); }));
        // Gates the items for a document that is already active when the plug-in starts.
        refreshCommandGating();

        // 18: the editor context menu.
        ICommandRegistry* registry = &commands;
        contextMenu = std::make_unique<LspContextMenu>(
            *manager, *editor, [](const char* text) { return translate(text); },
            [registry](const char* commandId) { return shortcutText(*registry, commandId); });
        contextMenuToken = context.contextMenuRegistry().registerProvider(*contextMenu);

        context.logger().log(LogLevel::Info, "LSP provider plugin initialised.");
        return true;
    }

    // Steps run from the outermost users inward: the service pointers go first so that gating and
    // segment updates made during teardown return early, and the manager goes last because almost
    // everything above reaches it.
    void shutdown() override
    {
        // 1: no more gating; the windows this plug-in opened without a
        // parent go while what they reach still exists.
        editor = nullptr;
        settings = nullptr;
        menuRegistry = nullptr;
        logWindows.closeAll();
        // 2
        settingsPageToken.reset();
        contextMenuToken.reset();
        contextMenu.reset();
        // 3
        statusSegment.reset();
        statusBar = nullptr;
        // 4: the runner first: it kills a running CMake and drops its
        // callback, which would otherwise reach the assistant after it is gone.
        if (compileDbAssistant)
            compileDbAssistant->closeWindows();
        commandRunner.reset();
        compileDbAssistant.reset();
        // 5
        compileDbMenu.reset();
        compileDbCommand.reset();
        serverLogMenu.reset();
        serverLogCommand.reset();
        restartMenu.reset();
        restartCommand.reset();
        // 6
        completionToken.reset();
        completionProvider.setManager(nullptr);
        completionProvider.setEditor(nullptr);
        symbolToken.reset();
        symbolProvider.setManager(nullptr);
        signatureToken.reset();
        signatureProvider.setManager(nullptr);
        hoverToken.reset();
        hoverProvider.setManager(nullptr);
        // 7: a row activated in a panel that outlives this object does nothing.
        if (referencesPanel)
            referencesPanel->setOnActivate({});
        findReferencesMenu.reset();
        findReferencesCommand.reset();
        referencesDock.reset();
        renameMenu.reset();
        renameCommand.reset();
        formatDocumentMenu.reset();
        formatDocumentCommand.reset();
        goToDefinitionMenu.reset();
        goToDefinitionCommand.reset();
        // 8
        while (!subscriptions.empty())
            subscriptions.pop_back();
        // 9
        if (manager) {
            manager->shutdownAll();
            manager.reset();
        }
        commandRegistry = nullptr;
        logger = nullptr;
    }

private:
    // Builds a descriptor from plain fields; platformShortcuts stays empty unless the caller fills
    // it.
    static CommandDescriptor descriptor(const char* id, const char* title, const char* shortcut, const char* category,
                                        bool requiresEditor, bool requiresWritableEditor)
    {
        CommandDescriptor command;
        command.id = id;
        command.title = title;
        command.shortcut = shortcut;
        command.category = category;
        command.requiresEditor = requiresEditor;
        command.requiresWritableEditor = requiresWritableEditor;
        return command;
    }

    // Server commands always require an editor; id, title and menu path all come from the
    // LspCommand helpers. FormatDocument alone gets a macOS shortcut, "Meta+Alt+F", beside its
    // "Alt+Shift+F".
    void addServerCommand(ICommandRegistry& commands, IMenuRegistry& menus, LspCommand which, const char* shortcut,
                          const char* category, bool writes, std::function<void()> action, CommandToken& command,
                          MenuToken& menu)
    {
        CommandDescriptor described = descriptor(commandId(which), commandTitle(which), shortcut, category, true,
                                                 writes);
        if (which == LspCommand::FormatDocument)
            described.platformShortcuts["macos"] = "Meta+Alt+F";
        command = commands.registerCommand(std::move(described), std::move(action));
        menu = menus.addItem(commandMenuPath(which), commandId(which));
    }

    // The menu path is built from the title, e.g. "Search/Code Navigation/Restart Language
    // Servers".
    void addPlainCommand(ICommandRegistry& commands, IMenuRegistry& menus, const char* id, const char* title,
                         bool requiresEditor, std::function<void()> action, CommandToken& command, MenuToken& menu)
    {
        command = commands.registerCommand(descriptor(id, title, "", "Language Server", requiresEditor, false),
                                           std::move(action));
        menu = menus.addItem(std::string("Search/Code Navigation/") + title, id);
    }

    // Only Restarting with detail 1 and Failed post a message; for example, Restarting with detail
    // 2 updates only the segment and gating, and Failed with detail 3 reads "giving up after 3
    // restarts". Both messages use timeout 0.
    void onServerStateChanged(const std::string& language, ServerState state, int detail)
    {
        // A completion still waited for is gone with a server that stopped.
        completionProvider.serverStateChanged(state);
        statusModel.setState(language, state, detail);
        updateStatusSegment();
        refreshCommandGating();
        if (!statusBar)
            return;
        const QString name = QString::fromStdString(language);
        if (state == ServerState::Restarting && detail == 1) {
            statusBar->showMessage(tr("%1 language server stopped - restarting...").arg(name).toStdString(), 0,
                                   StatusLevel::Warning);
        } else if (state == ServerState::Failed) {
            statusBar->showMessage(tr("%1 language server stopped - giving up after %2 restarts. Check Preferences > "
                                      "Language Server.")
                                       .arg(name, QString::number(detail))
                                       .toStdString(),
                                   0, StatusLevel::Warning);
        }
    }

    // All four items are gated on the server status of the active document only; it does nothing
    // until menuRegistry, manager and editor are all set.
    void refreshCommandGating()
    {
        if (!menuRegistry || !manager || !editor)
            return;
        const DocumentServerStatus status = manager->statusForDocument(editor->activeDocument());
        menuRegistry->setItemEnabled(goToDefinitionMenu.id(), commandEnabled(LspCommand::GoToDefinition, status));
        menuRegistry->setItemEnabled(findReferencesMenu.id(), commandEnabled(LspCommand::FindReferences, status));
        menuRegistry->setItemEnabled(formatDocumentMenu.id(), commandEnabled(LspCommand::FormatDocument, status));
        menuRegistry->setItemEnabled(renameMenu.id(), commandEnabled(LspCommand::Rename, status));
    }

    // The segment is made lazily on the first update with a non-empty model; if addSegment returns
    // null, the next update tries again. Empty model text hides the segment rather than removing
    // it, and any text X shows as "LSP: X".
    void updateStatusSegment()
    {
        if (!statusSegment) {
            if (!statusBar || statusModel.empty())
                return;
            statusSegment = statusBar->addSegment(kStatusSegmentId, kStatusSegmentPriority);
            if (!statusSegment)
                return;
        }
        const std::string text = statusModel.segmentText();
        statusSegment->setText(text.empty() ? std::string()
                                            : tr("LSP: %1").arg(QString::fromStdString(text)).toStdString());
        statusSegment->setVisible(!text.empty());
    }

    // The model is cleared before the restart so that old states are gone before the new state
    // reports arrive.
    void restartAllServers()
    {
        if (!manager)
            return;
        statusModel.clear();
        updateStatusSegment();
        manager->restartAll();
    }

    // The settings of these languages changed: their servers start again
    // with the new values; a language switched off keeps its documents
    // tracked without a server, one switched on gets a server for them.
    void restartChangedLanguages(const std::vector<std::string>& languages)
    {
        if (!manager)
            return;
        for (const std::string& language : languages)
            statusModel.remove(language);
        updateStatusSegment();
        manager->restartLanguages(languages);
        std::vector<std::pair<std::uint64_t, std::string>> reopen;
        for (const auto& [id, doc] : manager->docs) {
            if (std::find(languages.begin(), languages.end(), doc.language) == languages.end()
                || manager->connections.count(doc.language) != 0)
                continue;
            if (const auto path = editor ? editor->filePath(id) : std::nullopt; path && !path->empty())
                reopen.emplace_back(id, *path);
        }
        // Re-opens in ascending document id, e.g. ids 7 and 3 are opened as 3 then 7.
        std::sort(reopen.begin(), reopen.end());
        for (const auto& [id, path] : reopen)
            manager->onDocumentOpened(id, path);
    }

    // The dock is made visible first; if no panel exists after that, the results are dropped. The
    // activation callback is set anew each time and checks manager, which shutdown resets.
    void showReferences(const std::string& header, std::vector<ReferenceRow> rows)
    {
        if (dockRegistry)
            dockRegistry->setPanelVisible(referencesDock.id(), true);
        if (!referencesPanel)
            return;
        referencesPanel->setHeader(QString::fromStdString(header));
        referencesPanel->setOnActivate([this](const std::string& path, int line, int column) {
            if (manager)
                manager->openReference(path, line, column);
        });
        referencesPanel->setResults(rows);
    }

    // For each language with a server, the text holds its name and " (command)" when known, then
    // its log lines or a placeholder, then a blank line. E.g. "a" with command "s" and one line
    // "x" gives "a (s)\nx\n\n". The trimmed text being empty selects the no-server header.
    void showServerLog()
    {
        if (!manager)
            return;
        std::string text;
        for (const std::string& language : manager->languagesWithServers()) {
            text += language;
            const std::string command = manager->serverCommandForLanguage(language);
            if (!command.empty())
                text += " (" + command + ")";
            text += "\n";
            const std::vector<std::string> lines = manager->serverLog(language);
            for (const std::string& line : lines)
                text += line + "\n";
            if (lines.empty())
                text += tr("(the server has written nothing)").toStdString() + "\n";
            text += "\n";
        }
        // The dialog has no parent, so logWindows closes it at shutdown.
        auto* dialog = new LspLogDialog(settings, kLogDialogSizeKey, nullptr);
        dialog->setObjectName(QStringLiteral("lspServerLogDialog"));
        dialog->setWindowTitle(tr("Language Server Log"));
        const QString trimmed = QString::fromStdString(text).trimmed();
        if (!trimmed.isEmpty()) {
            dialog->setHeaderText(tr("The most recent output from the running language servers:"));
            dialog->setLogText(trimmed);
        } else {
            dialog->setHeaderText(tr("No language server is running."));
        }
        // The dialog reaches this plug-in's settings and code: it must not
        // outlive the plug-in.
        logWindows.track(dialog);
        dialog->showRemembered();
    }

    // A non-empty project root is first allowed to prompt again; the assistant is asked for
    // generation even when the root is empty.
    void requestCompileDb()
    {
        if (!manager || !compileDbAssistant || !editor)
            return;
        const CompileDbTarget target = manager->compileDbTargetForDocument(editor->activeDocument());
        if (!target.root.empty())
            manager->allowCompileDbPrompt(target.root);
        compileDbAssistant->requestGeneration(target);
    }

    // Declared before manager, so it is destroyed after the manager that was given it in
    // initialize.
    QtLspHostEnvironment environment;
    std::unique_ptr<LspManager> manager;
    std::unique_ptr<LspContextMenu> contextMenu;
    ContextMenuProviderToken contextMenuToken;
    // Declared before the assistant that holds a reference to it; shutdown still resets both
    // explicitly, runner first.
    std::unique_ptr<QProcessCommandRunner> commandRunner;
    std::unique_ptr<CompileDbAssistant> compileDbAssistant;
    std::vector<SubscriptionToken> subscriptions;
    CommandToken goToDefinitionCommand;
    MenuToken goToDefinitionMenu;
    CommandToken formatDocumentCommand;
    MenuToken formatDocumentMenu;
    CommandToken renameCommand;
    MenuToken renameMenu;
    CommandToken findReferencesCommand;
    MenuToken findReferencesMenu;
    DockPanelToken referencesDock;
    // Written by ReferencesPanelFactory::create; it becomes null once the dock destroys the panel.
    QPointer<LspReferencesPanel> referencesPanel;
    LspHoverProvider hoverProvider;
    HoverProviderToken hoverToken;
    LspSignatureProvider signatureProvider;
    SignatureHelpProviderToken signatureToken;
    LspSymbolProvider symbolProvider;
    SymbolProviderToken symbolToken;
    LspCompletionProvider completionProvider;
    CompletionProviderToken completionToken;
    SettingsPageToken settingsPageToken;
    // Raw pointers into the host's context, valid between initialize and shutdown, which nulls
    // them.
    IStatusBar* statusBar = nullptr;
    IDockRegistry* dockRegistry = nullptr;
    // Null until the model first has content; see updateStatusSegment.
    std::unique_ptr<IStatusSegment> statusSegment;
    LspStatusModel statusModel;
    CommandToken restartCommand;
    MenuToken restartMenu;
    CommandToken serverLogCommand;
    MenuToken serverLogMenu;
    CommandToken compileDbCommand;
    MenuToken compileDbMenu;
    ISettings* settings = nullptr;
    IMenuRegistry* menuRegistry = nullptr;
    IEditorService* editor = nullptr;
    ICommandRegistry* commandRegistry = nullptr;
    ILogger* logger = nullptr;
    // Server log dialogs still open; closed when the plug-in stops.
    ParentlessWindows logWindows;
};

} // namespace

// The Qt plug-in entry point; each create call returns a new, uninitialised Ostrevane.
class LspProviderFactory final : public QObject, public ZOQ::plugin::IPluginFactory {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID ZOQ_PLUGIN_FACTORY_IID FILE "plugin.json")
    Q_INTERFACES(ZOQ::plugin::IPluginFactory)

public:
    std::unique_ptr<ZOQ::plugin::IPlugin> create() override { return std::make_unique<Ostrevane>(); }
};

#include "Ostrevane.moc"
