/*
 * Builds a PluginHost from its services and forwards the host's command, completion, hover,
 * symbol, event and theme calls to the registries it owns. The constructor wires each registry to
 * the logger and bridges, substituting do-nothing objects and in-memory settings where a service
 * is absent. makeContext then hands each plug-in these shared registries plus its own settings,
 * document settings and data folder. The Qt loader backend is created on first use, while a Python
 * backend exists only when set from outside.
 */
#include "pluginhost/PluginHost.h"

#include <system_error>
#include <utility>

#include "pluginhost/InMemorySettings.h"
#include "pluginhost/PackageValidation.h"
#include "pluginhost/QtPluginLoaderBackend.h"

namespace ZOQ::plugin_host::detail {

// The registries take their references from services_, not from the moved-from parameter, which
// works because services_ and the null objects are declared before the registries. The logger and
// the menu, dock and document tab bridges are dereferenced without checks, so they must be set.
PluginHost::PluginHost(PluginHostServices services)
    : services_(std::move(services))
    , commandRegistry_(*services_.logger)
    , completionRegistry_(*services_.logger)
    , contextMenuRegistry_(*services_.logger)
    , hoverRegistry_(*services_.logger)
    , signatureHelpRegistry_(*services_.logger)
    , symbolRegistry_(*services_.logger)
    , menuRegistry_(*services_.logger, *services_.menuBridge)
    , dockRegistry_(*services_.logger, *services_.dockBridge)
    , languageRegistry_(*services_.logger, services_.languageBridge
                                               ? *services_.languageBridge
                                               : static_cast<ILanguageBridge&>(nullLanguageBridge_))
    , documentTypeRegistry_(*services_.logger, *services_.documentTabBridge)
    , settingsRegistry_(*services_.logger)
{
    hoverRegistry_.setTimerScheduler(services_.timerScheduler);
    themePalette_.setEventBus(&eventBus_);
    // Each store is scoped by a prefix. With no backend, or when createScoped returns null, an
    // InMemorySettings stands in.
    if (services_.settingsBackend) {
        appSettings_ = services_.settingsBackend->createScoped("app");
        pluginManagerSettings_ = services_.settingsBackend->createScoped("pluginManager");
    }
    if (!appSettings_)
        appSettings_ = std::make_unique<InMemorySettings>();
    if (!pluginManagerSettings_)
        pluginManagerSettings_ = std::make_unique<InMemorySettings>();
    // The default filter asks this host's own enabled state. It captures this, so it is only valid
    // while the host lives; setEnabledFilter replaces it.
    enabledFilter_ = [this](std::string_view id) { return isPluginEnabled(id); };
}

PluginHost::~PluginHost()
{
    // shutdownAll empties slots_ and factoryEntries_ here, so no plug-in object or factory is left
    // when the other members, including the loader backends, are destroyed.
    shutdownAll();
}

void PluginHost::setLoaderBackend(std::unique_ptr<IPluginLoaderBackend> backend)
{
    nativeBackend_ = std::move(backend);
}

void PluginHost::setPythonBackend(std::unique_ptr<IPluginLoaderBackend> backend)
{
    pythonBackend_ = std::move(backend);
}

void PluginHost::setEnabledFilter(EnabledFilter filter)
{
    enabledFilter_ = std::move(filter);
}

void PluginHost::ensureBackend()
{
    if (!nativeBackend_)
        nativeBackend_ = std::make_unique<QtPluginLoaderBackend>(*services_.logger);
}

void PluginHost::ensurePythonBackend()
{
    // Without a supplied backend but with a host script configured, this logs once per host and
    // leaves pythonBackend_ null, so discoverPlugins scans with the native backend only.
    if (pythonBackend_ || services_.pythonHostScript.empty() || reportedNoPythonRuntime_)
        return;
    // The worker and its provisioning are not built into this program yet.
    reportedNoPythonRuntime_ = true;
    services_.logger->log(plugin::LogLevel::Info,
                          "PluginHost: the Python plugin backend is not available in this build; Python plugins "
                          "disabled.");
}

PluginOrigin PluginHost::originFor(std::filesystem::path const& path) const
{
    if (services_.userPluginsDir.empty())
        return PluginOrigin::BuiltIn;
    std::filesystem::path base = services_.userPluginsDir.lexically_normal();
    // lexically_normal keeps a trailing separator as an empty filename: "/u/Plugins/" stays as it
    // is, and dropping the empty element gives "/u/Plugins" to compare against.
    if (base.has_relative_path() && base.filename().empty())
        base = base.parent_path(); // a trailing separator
    std::string const relative = path.lexically_normal().lexically_relative(base).string();
    // A path inside the folder yields something like "Foo/lib.so". A path outside yields one
    // starting with "..", the folder itself yields ".", and lexically_relative returns empty when
    // no relative path exists; all of these count as BuiltIn.
    return !relative.empty() && relative.front() != '.' ? PluginOrigin::User : PluginOrigin::BuiltIn;
}

std::unique_ptr<plugin::ISettings> PluginHost::makeSettingsFor(std::string const& id)
{
    std::unique_ptr<plugin::ISettings> settings;
    // Each plug-in's settings live under "plugins/<id>". A missing backend or a null result gives
    // a fresh in-memory store instead.
    if (services_.settingsBackend)
        settings = services_.settingsBackend->createScoped("plugins/" + id);
    if (!settings)
        settings = std::make_unique<InMemorySettings>();
    return settings;
}

std::filesystem::path PluginHost::makeDataDirFor(std::string const& id) const
{
    // Without a root the plug-in gets no folder rather than one in the
    // current directory.
    if (services_.pluginDataRoot.empty())
        return {};
    // The id names the folder: the rule package installation applies keeps
    // it one element inside the root ("..", "a/b" and "/etc" would not be).
    if (!detail::isUsableFolderName(id)) {
        // The plug-in still loads; only its data folder path is empty.
        services_.logger->log(plugin::LogLevel::Warning,
                              "PluginHost: plugin id '" + id
                                  + "' cannot name a folder; the plugin gets no data folder.");
        return {};
    }
    std::filesystem::path dir = services_.pluginDataRoot / id;
    std::error_code ec;
    // Errors are ignored, so the intended path is returned even when the folder could not be
    // created.
    std::filesystem::create_directories(dir, ec);
    return dir;
}

std::unique_ptr<PluginContext> PluginHost::makeContext(std::string const& id)
{
    auto settings = makeSettingsFor(id);
    // DocumentSettings is built from *settings before settings is moved into the context; moving
    // the unique_ptr does not move the store it points to.
    auto documentSettings = std::make_unique<DocumentSettings>(*settings, id, services_.documentOverlay);
    std::filesystem::path dataDir = makeDataDirFor(id);
    // Every optional service that is null is replaced by the host's matching do-nothing object, so
    // the context always receives references; the editor is dereferenced directly.
    return std::make_unique<PluginContext>(
        *services_.editor, services_.compare ? *services_.compare : nullCompare_,
        services_.diagnostics ? *services_.diagnostics : nullDiagnostics_,
        services_.lineMarkers ? *services_.lineMarkers : nullLineMarkers_, commandRegistry_, menuRegistry_,
        dockRegistry_, documentTypeRegistry_, eventBus_, completionRegistry_, contextMenuRegistry_, hoverRegistry_,
        signatureHelpRegistry_, symbolRegistry_, languageRegistry_,
        services_.snippets ? *services_.snippets : nullSnippets_, *services_.logger,
        services_.statusBar ? *services_.statusBar : nullStatusBar_, settingsRegistry_, themePalette_, *appSettings_,
        std::move(settings), std::move(documentSettings), std::move(dataDir), services_.diagnosticsDir,
        services_.promptService ? *services_.promptService : nullPrompts_,
        services_.themeService ? *services_.themeService : nullThemes_);
}

std::vector<plugin::ISettingsPage*> PluginHost::settingsPages() const
{
    return settingsRegistry_.pages();
}

void PluginHost::invokeCommand(std::string_view id)
{
    commandRegistry_.invoke(id);
}

std::string PluginHost::commandShortcut(std::string_view id) const
{
    return commandRegistry_.shortcut(id);
}

std::string PluginHost::commandTitle(std::string_view id) const
{
    return commandRegistry_.title(id);
}

std::string PluginHost::commandCategory(std::string_view id) const
{
    return commandRegistry_.category(id);
}

std::vector<CommandInfo> PluginHost::commands() const
{
    return commandRegistry_.commands();
}

std::optional<CommandInfo> PluginHost::commandInfo(std::string_view id) const
{
    return commandRegistry_.commandInfo(id);
}

void PluginHost::setEffectiveShortcutProvider(ShortcutProvider provider)
{
    commandRegistry_.setEffectiveShortcutProvider(std::move(provider));
}

void PluginHost::setCommandObserver(CommandRegistered onRegistered, CommandWithdrawn onWithdrawn)
{
    commandRegistry_.setCommandObserver(std::move(onRegistered), std::move(onWithdrawn));
}

std::vector<plugin::CompletionItem> PluginHost::gatherCompletions(plugin::CompletionRequest const& request) const
{
    return completionRegistry_.gather(request);
}

std::vector<plugin::ContextMenuItem> PluginHost::gatherContextMenuItems(plugin::ContextMenuRequest const& request) const
{
    return contextMenuRegistry_.gather(request);
}

void PluginHost::requestHover(plugin::HoverRequest const& request, std::function<void(std::string)> reply)
{
    hoverRegistry_.requestHover(request, std::move(reply));
}

void PluginHost::requestSignatureHelp(plugin::SignatureHelpRequest const& request,
                                      std::function<void(plugin::SignatureHelp)> reply)
{
    signatureHelpRegistry_.requestSignatureHelp(request, std::move(reply));
}

void PluginHost::requestDocumentSymbols(plugin::DocumentSymbolRequest const& request, plugin::SymbolReply reply)
{
    symbolRegistry_.requestDocumentSymbols(request, std::move(reply));
}

void PluginHost::requestWorkspaceSymbols(plugin::WorkspaceSymbolRequest const& request, plugin::SymbolReply reply)
{
    symbolRegistry_.requestWorkspaceSymbols(request, std::move(reply));
}

void PluginHost::publishRaw(std::type_index type, void const* event)
{
    eventBus_.publishRaw(type, event);
}

plugin::IEventBus& PluginHost::eventBus()
{
    return eventBus_;
}

plugin::IDocumentTypeRegistry& PluginHost::documentTypeRegistry()
{
    return documentTypeRegistry_;
}

plugin::IThemePalette& PluginHost::themePalette()
{
    return themePalette_;
}

void PluginHost::setActiveThemePalette(std::string variant, std::map<std::string, std::uint32_t> overrides)
{
    themePalette_.setActiveTheme(std::move(variant), std::move(overrides));
}

} // namespace ZOQ::plugin_host::detail
