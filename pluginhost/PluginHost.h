#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "plugin/IPlugin.h"
#include "plugin/IPluginFactory.h"
#include "plugin/ISettings.h"
#include "pluginhost/IArchiveExtractor.h"
#include "pluginhost/ActivationPlan.h"
#include "pluginhost/CommandRegistry.h"
#include "pluginhost/CompletionRegistry.h"
#include "pluginhost/ContextMenuRegistry.h"
#include "pluginhost/DockRegistry.h"
#include "pluginhost/DocumentTypeRegistry.h"
#include "pluginhost/EventBus.h"
#include "pluginhost/HoverRegistry.h"
#include "pluginhost/IPluginHost.h"
#include "pluginhost/IPluginLoaderBackend.h"
#include "pluginhost/LanguageRegistry.h"
#include "pluginhost/MenuRegistry.h"
#include "pluginhost/NullLanguageBridge.h"
#include "pluginhost/NullServices.h"
#include "pluginhost/PluginContext.h"
#include "pluginhost/PluginHostServices.h"
#include "pluginhost/SettingsRegistry.h"
#include "pluginhost/SignatureHelpRegistry.h"
#include "pluginhost/SymbolRegistry.h"
#include "pluginhost/ThemePalette.h"

namespace ZOQ::plugin_host::detail {

// The application-side half of the plug-in interface: owns the registries,
// the event bus, the do-nothing services and every plug-in with its context;
// discovers, plans, activates and shuts plug-ins down, and keeps their
// enabling and quarantine under "pluginManager/".
class PluginPackages;

class PluginHost final : public IPluginHost {
public:
    explicit PluginHost(PluginHostServices services);
    ~PluginHost() override;

    PluginHost(PluginHost const&) = delete;
    PluginHost& operator=(PluginHost const&) = delete;

    void registerInProcessFactory(std::unique_ptr<plugin::IPluginFactory> factory) override;
    int discoverPlugins(std::filesystem::path const& dir) override;
    void initializeAll() override;
    void shutdownAll() override;
    std::vector<LoadedPluginInfo> loadedPlugins() const override;
    std::vector<DiscoveredPluginInfo> discoveredPlugins() const override;
    bool isPluginEnabled(std::string_view id) const override;
    void setPluginEnabled(std::string_view id, bool enabled) override;
    void quarantinePlugin(std::string_view id, std::string_view reason) override;
    void clearQuarantine(std::string_view id) override;
    PluginInstallResult installPlugin(std::filesystem::path const& packagePath) override;
    PluginPackageInfo inspectPackage(std::filesystem::path const& packagePath) const override;
    void requestUninstall(std::string_view id) override;
    void cancelUninstall(std::string_view id) override;
    int processPendingUninstalls() override;
    int processPendingInstalls() override;
    std::vector<plugin::ISettingsPage*> settingsPages() const override;
    void invokeCommand(std::string_view id) override;
    std::string commandShortcut(std::string_view id) const override;
    std::string commandTitle(std::string_view id) const override;
    std::string commandCategory(std::string_view id) const override;
    std::vector<CommandInfo> commands() const override;
    std::optional<CommandInfo> commandInfo(std::string_view id) const override;
    void setEffectiveShortcutProvider(ShortcutProvider provider) override;
    void setCommandObserver(CommandRegistered onRegistered, CommandWithdrawn onWithdrawn) override;
    std::vector<plugin::CompletionItem> gatherCompletions(plugin::CompletionRequest const& request) const override;
    std::vector<plugin::ContextMenuItem> gatherContextMenuItems(
        plugin::ContextMenuRequest const& request) const override;
    void requestHover(plugin::HoverRequest const& request, std::function<void(std::string)> reply) override;
    void requestSignatureHelp(plugin::SignatureHelpRequest const& request,
                              std::function<void(plugin::SignatureHelp)> reply) override;
    void requestDocumentSymbols(plugin::DocumentSymbolRequest const& request, plugin::SymbolReply reply) override;
    void requestWorkspaceSymbols(plugin::WorkspaceSymbolRequest const& request, plugin::SymbolReply reply) override;
    void publishRaw(std::type_index type, void const* event) override;
    plugin::IEventBus& eventBus() override;
    plugin::IDocumentTypeRegistry& documentTypeRegistry() override;
    plugin::IThemePalette& themePalette() override;
    void setActiveThemePalette(std::string variant, std::map<std::string, std::uint32_t> overrides) override;

    // Substituting parts of the host (tests, later backends).
    void setLoaderBackend(std::unique_ptr<IPluginLoaderBackend> backend);
    // The backend for Python plug-in folders; until the Python runtime is
    // built in, the application may supply one here.
    void setPythonBackend(std::unique_ptr<IPluginLoaderBackend> backend);
    void setEnabledFilter(EnabledFilter filter);
    void ensureBackend();
    // The zip reader behind package installation; a libzip one unless set.
    void setArchiveExtractor(std::unique_ptr<IArchiveExtractor> extractor);
    std::filesystem::path stagingRoot() const;
    void ensurePythonBackend();

    PluginOrigin originFor(std::filesystem::path const& path) const;
    // A failure a plug-in reports after it was created (a Python worker that
    // died): logged once, and the id is never activated again in this run.
    void recordPluginFailure(std::string_view id, std::string_view reason);
    bool hasFailed(std::string_view id) const;
    PluginNodeState planStateOf(DiscoveredPluginInfo const& info) const;

    std::vector<std::string> pendingUninstallIds() const;
    std::vector<std::string> pendingInstallIds() const;
    void setPendingUninstallIds(std::vector<std::string> const& ids);
    void setPendingInstallIds(std::vector<std::string> const& ids);

    plugin::ISettings& pluginManagerSettings() { return *pluginManagerSettings_; }

private:
    // The package operations over this host, for one call.
    PluginPackages packages();
    struct Slot {
        std::unique_ptr<plugin::IPluginFactory> factory;
        std::unique_ptr<PluginContext> context;
        // Declared after the context so that it is destroyed before it.
        std::unique_ptr<plugin::IPlugin> plugin;
        plugin::PluginInfo info; // apiVersion preset to 1, minor to 0
        bool initialized = false;
    };

    struct FactoryEntry {
        std::string id;
        std::unique_ptr<plugin::IPluginFactory> factory;
        FactoryLoader loadFactory;
    };

    void activateDiscovered();
    // expectedId: the discovered id, for messages before the plug-in names itself.
    void initializeSlot(Slot& slot, std::string const& expectedId);
    // Destroys the slot's plug-in object, then its context.
    void releasePlugin(Slot& slot);
    std::unique_ptr<plugin::ISettings> makeSettingsFor(std::string const& id);
    std::filesystem::path makeDataDirFor(std::string const& id) const;
    std::unique_ptr<PluginContext> makeContext(std::string const& id);
    DiscoveredPluginInfo* findDiscovered(std::string_view id);
    std::vector<std::string> readIdList(std::string_view key) const;
    void writeIdList(std::string_view key, std::vector<std::string> const& ids);

    // Bookkeeping and the services copy go last.
    PluginHostServices services_;
    std::map<std::string, std::int32_t, std::less<>> orderById_;
    std::set<std::string, std::less<>> handledIds_;
    std::set<std::string, std::less<>> notLoadedIds_;
    std::set<std::string, std::less<>> failedIds_;

    NullStatusBar nullStatusBar_;
    NullCompareService nullCompare_;
    NullDiagnosticsSink nullDiagnostics_;
    NullLineMarkerService nullLineMarkers_;
    NullSnippetSessionService nullSnippets_;
    NullPromptService nullPrompts_;
    NullThemeService nullThemes_;
    NullLanguageBridge nullLanguageBridge_;

    CommandRegistry commandRegistry_;
    CompletionRegistry completionRegistry_;
    ContextMenuRegistry contextMenuRegistry_;
    HoverRegistry hoverRegistry_;
    SignatureHelpRegistry signatureHelpRegistry_;
    SymbolRegistry symbolRegistry_;
    MenuRegistry menuRegistry_;
    DockRegistry dockRegistry_;
    LanguageRegistry languageRegistry_;
    DocumentTypeRegistry documentTypeRegistry_;
    EventBus eventBus_;
    SettingsRegistry settingsRegistry_;
    ThemePalette themePalette_;

    std::unique_ptr<plugin::ISettings> appSettings_;
    std::unique_ptr<plugin::ISettings> pluginManagerSettings_;

    bool initialized_ = false;
    std::vector<std::unique_ptr<Slot>> slots_;
    std::map<std::string, std::vector<MenuPlacement>, std::less<>> menusById_;
    EnabledFilter enabledFilter_;
    std::vector<DiscoveredPluginInfo> discovered_;
    bool reportedNoPythonRuntime_ = false;

    // The backends go first: the plug-in libraries are unloaded only after
    // every plug-in object and factory above is gone.
    std::unique_ptr<IPluginLoaderBackend> nativeBackend_;
    std::unique_ptr<IArchiveExtractor> archiveExtractor_;
    std::unique_ptr<IPluginLoaderBackend> pythonBackend_;
    std::vector<FactoryEntry> factoryEntries_;
};

} // namespace ZOQ::plugin_host::detail
