/*
 * Creates the plug-in host and brings plug-ins up. createPluginHost fills the services record,
 * makes the host and, only if one was made, hooks it into shortcuts, event subscriptions and tab
 * types. initializePlugins runs later: it runs the safe-mode crash triage, processes pending
 * uninstalls and installs, discovers and initializes plug-ins, and records what loaded. A minute
 * later it notes a healthy run. Open documents are announced to plug-ins in every case, so that
 * plug-ins learn of tabs opened before they started.
 */
#include "mainwindow/MainWindow.h"

#include <map>
#include <set>
#include <system_error>

#include <QElapsedTimer>
#include <QTimer>

#include "commands/ShortcutRegistry.h"
#include "crash/CrashTriage.h"
#include "shell/HostPaths.h"
#include "mainwindow/MainWindowImpl.h"
#include "crash/PreCrashRecord.h"
#include "prompts/PromptProvider.h"
#include "fileio/EditorConfigResolve.h"
#include "plugin/Events.h"
#include "pluginhost/PluginFolders.h"
#include "pluginhost/PluginHostFactory.h"
#include "pluginhost/QSettingsStore.h"
#include "shared/ResourceDir.h"
#include "syntax/Theme.h"

namespace ZOQ {

namespace {

// Tab types whose tabs the window makes itself ("editor") or that have no
// tab to offer in this build ("diff-compare" until the compare tab is built
// in): registering them keeps the ids from plug-ins, and an open request
// through the registry yields no tab.
class NoTabFactory final : public plugin::IDocumentTabFactory {
public:
    // Always null: no tab is made through the registry for these types.
    std::unique_ptr<plugin::IDocumentTab> create(plugin::DocumentTabOpenParams const&) override { return nullptr; }
};

} // namespace

void MainWindow::createPluginHost(PluginHostMaker& makeHost)
{
    plugin_host::PluginHostServices services;
    services.logger = &d->logger;
    services.pluginDataRoot = hostpaths::pluginDataRoot();
    services.diagnosticsDir = hostpaths::diagnosticsFolder();
    services.userPluginsDir = hostpaths::userPluginsFolder();
    // No Python runtime yet: an empty script path means no Python plug-ins.
    fillPluginServices(services);
    fillUiServices(services);
    ensureSnippetController();
    if (!services.snippets)
        services.snippets = d->snippetController.get();
    // Without EditorConfig honoured, or without a path for the document, the overlay is empty.
    // Otherwise it holds the raw name and value pairs resolved for that file's path.
    services.documentOverlay = [this](std::uint64_t document) {
        std::vector<std::pair<std::string, std::string>> overlay;
        if (!d || !honorEditorConfig())
            return overlay;
        const std::optional<std::string> path = d->pathOfDocument(document);
        if (!path || path->empty())
            return overlay;
        for (const auto& [name, value] : zoq::editorconfig::resolveForPath(*path, &d->logger).raw)
            overlay.emplace_back(name, value);
        return overlay;
    };
    // The window is the timer's context: a task whose window is gone never runs.
    services.timerScheduler = [this](int delayMs, std::function<void()> task) {
        QTimer::singleShot(delayMs, this, std::move(task));
    };
    d->nullServices = std::make_unique<MainWindowNullServices>();
    d->nullServices->fillMissing(services);
    // Both are read after fillMissing and before services is moved into the host, because
    // initializePlugins needs them afterwards.
    d->hostSettingsBackend = services.settingsBackend;
    d->hostMenuBridge = services.menuBridge;
    std::error_code ignored;
    // The error_code overload reports failure without throwing, and a failure here is ignored.
    std::filesystem::create_directories(services.userPluginsDir, ignored);

    // A given maker takes precedence over the factory.
    d->pluginHost = makeHost ? makeHost(*this, std::move(services))
                             : plugin_host::PluginHostFactory::create(std::move(services));
    // With no host, no settings page, shortcut link, event subscriptions or tab types are set up.
    if (!d->pluginHost)
        return;
    createPluginsSettingsPage();
    connectHostToShortcuts();
    subscribeToHostEvents();
    registerBuiltinTabTypes();
}

// Plug-in commands take the user's key bindings, window-wide commands become
// rebindable shortcuts, and plug-ins hear of every changed binding.
void MainWindow::connectHostToShortcuts()
{
    plugin_host::IPluginHost& host = *d->pluginHost;
    // Commands the registry has no target for give no sequence.
    host.setEffectiveShortcutProvider([this](std::string_view id) -> std::optional<std::string> {
        const std::string command(id);
        if (!d || !d->shortcutRegistry || !d->shortcutRegistry->hasTarget(command))
            return std::nullopt;
        return d->shortcutRegistry->effectiveSequence(command).toStdString();
    });
    host.setCommandObserver(
        [this](plugin::CommandDescriptor const& descriptor, std::string const& shortcut) {
            // Only descriptors scoped "pluginWindow" are enrolled as shortcuts, but a removal
            // withdraws by id for any command.
            if (d && d->shortcutRegistry && descriptor.scope == "pluginWindow")
                MainWindowMenuBridge::enrolPluginWindowCommand(*d->shortcutRegistry, descriptor, shortcut);
        },
        [this](std::string const& id) {
            if (d && d->shortcutRegistry)
                d->shortcutRegistry->withdrawPluginCommand(id);
        });
    if (d->shortcutRegistry)
        connect(d->shortcutRegistry.get(), &ShortcutRegistry::bindingChanged, this,
                [this](const QString& id, const QString& sequence) {
                    publish(plugin::events::CommandShortcutChanged{id.toStdString(), sequence.toStdString()});
                });
}

void MainWindow::subscribeToHostEvents()
{
    namespace ev = plugin::events;
    plugin::IEventBus& bus = d->pluginHost->eventBus();
    // The tokens are kept in d alongside the subscriptions they were returned for.
    d->themeChangedToken = bus.subscribe<ev::ThemeChanged>([this](ev::ThemeChanged const&) {
        if (d)
            onHostThemeChanged();
    });
    d->workspaceFilesToken = bus.subscribe<ev::WorkspaceFilesChanged>([this](ev::WorkspaceFilesChanged const& event) {
        // This list is what paletteFileEntries offers as workspace rows.
        if (d)
            d->workspaceFiles = event.files;
    });
    d->workspaceRootToken = bus.subscribe<ev::WorkspaceRootChanged>([this](ev::WorkspaceRootChanged const& event) {
        if (d)
            d->workspaceRoot = event.root;
    });
}

// Services that colour with the host's theme palette follow its changes.
void MainWindow::onHostThemeChanged()
{
    refreshLineMarkerColours();
    reapplyChromeToCompareTabs();
}

void MainWindow::registerBuiltinTabTypes()
{
    plugin::IDocumentTypeRegistry& registry = d->pluginHost->documentTypeRegistry();
    // Registering "editor" under a factory that makes nothing reserves the id for the window's own
    // tabs.
    d->editorTabTypeToken = registry.registerType({"editor", "Editor", 0}, std::make_unique<NoTabFactory>());
    registerBuiltinCompareType();
}

void MainWindow::initializePlugins()
{
    // In viewer mode, or with no host, plug-ins are neither discovered nor started. Existing
    // documents are still announced at the end.
    if (d->pluginHost && !viewerMode) {
        plugin_host::IPluginHost& host = *d->pluginHost;
        const std::filesystem::path diagnostics = hostpaths::diagnosticsFolder();
        // Safe mode is on unless the setting says otherwise.
        if (d->settings && d->settings->value(QStringLiteral("app/safeMode/enabled"), true).toBool()) {
            d->pluginManagerSettings = d->hostSettingsBackend ? d->hostSettingsBackend->createScoped("pluginManager")
                                                              : nullptr;
            // Falls back to a store over the window's own settings when the host backend is
            // missing or gives no scope.
            if (!d->pluginManagerSettings)
                d->pluginManagerSettings = std::make_unique<plugin_host::detail::QSettingsStore>(*d->settings,
                                                                                                 "pluginManager");
            d->safeMode = std::make_unique<SafeModeController>(diagnostics, *d->pluginManagerSettings, &d->logger);
            const triage::TriageDecision decision = d->safeMode->runStartupTriage(
                [&host](const std::string& id) { return host.isPluginEnabled(id); });
            // Culprits are quarantined only when the triage chose an action, named at least one
            // plug-in, and the user accepted. A DisableAll decision with no culprits quarantines
            // nothing.
            if (decision.action != triage::Action::None && !decision.culprits.empty()
                && confirmSafeModeAction(decision)) {
                for (const triage::Culprit& culprit : decision.culprits)
                    host.quarantinePlugin(culprit.id, triage::reasonKey(culprit.reason));
            }
            // Marked whatever the user answered. noteHealthyRun later records the run as good.
            d->safeMode->markStartupPending();
        }

        // Uninstalls are processed before installs, and both before discovery.
        host.processPendingUninstalls();
        host.processPendingInstalls();
        const QString resources = resourceDir();
        for (const std::filesystem::path& folder :
             plugin_host::pluginFoldersFromEnvironment(resources.toStdString(), hostpaths::userPluginsFolder()))
            host.discoverPlugins(folder);

        if (d->syntaxController) {
            const syntax::Theme* theme = d->syntaxController->activeTheme();
            // With no active theme, plug-ins get an empty variant and an empty colour map.
            host.setActiveThemePalette(theme ? theme->variant : std::string(),
                                       theme ? theme->pluginColors : std::map<std::string, std::uint32_t>());
        }

        const bool timing = d->debugFlags.is("pluginLoadTiming", false);
        QElapsedTimer clock;
        clock.start();
        {
            // The plug-ins' commands get their keys once, after the last one started.
            const ShortcutRegistry::Hold keys(d->shortcutRegistry.get());
            host.initializeAll();
        }
        if (timing)
            d->logger.log(plugin::LogLevel::Info, "pluginLoadTiming: initialized "
                                                      + std::to_string(host.loadedPlugins().size()) + " plugins in "
                                                      + std::to_string(clock.elapsed()) + " ms");
        if (d->hostMenuBridge)
            d->hostMenuBridge->applyTopLevelMenuOrder();

        std::map<std::string, std::string> modules;
        // Maps each plug-in id to its module's file name. For example, a path of "a/b/libx.so"
        // gives "libx.so".
        for (const plugin_host::DiscoveredPluginInfo& found : host.discoveredPlugins())
            modules.emplace(found.id, std::filesystem::path(found.path).filename().string());
        std::vector<precrash::LoadedPlugin> loaded;
        for (const plugin_host::LoadedPluginInfo& plugin : host.loadedPlugins()) {
            if (!plugin.active)
                continue;
            const auto module = modules.find(plugin.info.id);
            // A plug-in that is active but was not discovered is recorded with an empty module
            // name.
            loaded.push_back(
                {plugin.info.id, plugin.info.version, module == modules.end() ? std::string() : module->second});
        }
        refreshPreCrashRecord(std::move(loaded));

        if (d->safeMode)
            QTimer::singleShot(60000, Qt::CoarseTimer, this, [this] { noteHealthyRun(); });
    }
    announceExistingDocumentsToPlugins();
}

bool MainWindow::confirmSafeModeAction(const triage::TriageDecision& decision)
{
    QString header;
    QString recommended;
    switch (decision.action) {
    // No action: false, and no prompt is shown.
    case triage::Action::None:
        return false;
    case triage::Action::DisableCulprits:
        header = tr("Tarnwick crashed the last time it ran. These plugins are the likely cause:");
        recommended = tr("Disable them (recommended)");
        break;
    case triage::Action::RestoreLastGood:
        header = tr("Tarnwick keeps crashing. Restore the last working plugin configuration by disabling these "
                    "plugins?");
        recommended = tr("Restore last working configuration (recommended)");
        break;
    case triage::Action::DisableAll:
        header = tr("Tarnwick keeps crashing and no single plugin could be identified. Start with all plugins "
                    "disabled?");
        recommended = tr("Disable all plugins (recommended)");
        break;
    }
    QStringList lines;
    // Each line reads "• id", then the version if present, then a reason for the two known
    // reasons.
    for (const triage::Culprit& culprit : decision.culprits) {
        QString line = QStringLiteral("\u2022 ") + QString::fromStdString(culprit.id);
        if (!culprit.version.empty())
            line += QLatin1Char(' ') + QString::fromStdString(culprit.version);
        if (culprit.reason == triage::Reason::inCrashStack)
            line += tr(" - appears in the crash stack");
        else if (culprit.reason == triage::Reason::changedSinceLastGood)
            line += tr(" - installed or updated since the last successful start");
        lines << line;
    }
    prompt::Request request;
    request.id = "safeMode";
    request.kind = prompt::Kind::Warning;
    request.title = tr("Plugin Safe Mode");
    request.text = header + QStringLiteral("\n\n") + lines.join(QLatin1Char('\n')) + QStringLiteral("\n\n")
                   + tr("Disabled plugins can be re-enabled at any time under Edit > Preferences > Plugins.");
    request.buttons = {{prompt::Button::Custom1, recommended}, {prompt::Button::Cancel, tr("Load anyway")}};
    request.defaultButton = prompt::Button::Custom1;
    // Only the recommended button gives true. "Load anyway", or any other answer, gives false.
    return prompts()->ask(this, request) == prompt::Button::Custom1;
}

void MainWindow::announceExistingDocumentsToPlugins()
{
    if (!d || !d->pluginHost)
        return;
    std::set<std::uint64_t> announced;
    for (const EditorTab* tab : allTabs()) {
        // Skips null tabs, document id 0, and documents already announced from another group.
        if (!tab || tab->documentId == 0 || !announced.insert(tab->documentId).second)
            continue;
        publish(plugin::events::DocumentOpened{tab->documentId, tab->path.toStdString()});
    }
    // The active document is published only when at least one document was announced.
    if (!announced.empty())
        publishActiveDocumentChanged();
}

void MainWindow::noteHealthyRun()
{
    if (!d || !d->safeMode || !d->pluginHost)
        return;
    // Only active plug-ins, by id and version, are recorded as the last good set.
    std::vector<safemode::LastGoodEntry> plugins;
    for (const plugin_host::LoadedPluginInfo& plugin : d->pluginHost->loadedPlugins()) {
        if (plugin.active)
            plugins.push_back({plugin.info.id, plugin.info.version});
    }
    d->safeMode->noteHealthy(plugins);
}

} // namespace ZOQ
