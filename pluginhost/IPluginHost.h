/*
 * Declares, as pure virtual members, the application's single interface to the plug-in host. It
 * covers discovery and life cycle, enabled and quarantine state, package install and uninstall,
 * command lookup and invocation, and forwarding requests to the language-feature registries.
 * Hover, signature help and symbol requests take a reply callable instead of returning a value,
 * while completions and context menu items are returned directly. The three aliases let the
 * application supply the shortcut string it uses for a command id and follow commands as they are
 * registered and withdrawn.
 */
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "plugin/ICommandRegistry.h"
#include "plugin/ICompletionRegistry.h"
#include "plugin/IContextMenuRegistry.h"
#include "plugin/IDocumentTypeRegistry.h"
#include "plugin/IEventBus.h"
#include "plugin/IHoverRegistry.h"
#include "plugin/IPluginFactory.h"
#include "plugin/ISettingsRegistry.h"
#include "plugin/ISignatureHelpRegistry.h"
#include "plugin/ISymbolRegistry.h"
#include "plugin/IThemePalette.h"
#include "pluginhost/CommandInfo.h"
#include "pluginhost/DiscoveredPluginInfo.h"
#include "pluginhost/PluginPackageTypes.h"

namespace ZOQ::plugin_host {

// What the application sees of the plug-in host: plug-in life cycle, enabling
// and quarantine, and the registries' application-side operations.
class IPluginHost {
public:
    using ShortcutProvider = std::function<std::optional<std::string>(std::string_view)>;
    using CommandRegistered = std::function<void(plugin::CommandDescriptor const&, std::string const&)>;
    using CommandWithdrawn = std::function<void(std::string const&)>;

    // A virtual destructor, so that an implementation can be destroyed through this interface, for
    // example from a unique_ptr<IPluginHost>.
    virtual ~IPluginHost() = default;

    // The unique_ptr passes ownership of the factory to the host.
    virtual void registerInProcessFactory(std::unique_ptr<plugin::IPluginFactory> factory) = 0;
    // The number of candidates of this folder that came with a factory or a
    // factory loader, duplicates of known ids included.
    virtual int discoverPlugins(std::filesystem::path const& dir) = 0;
    virtual void initializeAll() = 0;
    virtual void shutdownAll() = 0;
    virtual std::vector<LoadedPluginInfo> loadedPlugins() const = 0;
    virtual std::vector<DiscoveredPluginInfo> discoveredPlugins() const = 0;
    virtual bool isPluginEnabled(std::string_view id) const = 0;
    // Takes effect at the next start; loads and unloads nothing now.
    virtual void setPluginEnabled(std::string_view id, bool enabled) = 0;
    virtual void quarantinePlugin(std::string_view id, std::string_view reason) = 0;
    virtual void clearQuarantine(std::string_view id) = 0;
    virtual PluginInstallResult installPlugin(std::filesystem::path const& packagePath) = 0;
    // Declared const, unlike installPlugin, so reading a package cannot change the host's state.
    virtual PluginPackageInfo inspectPackage(std::filesystem::path const& packagePath) const = 0;
    virtual void requestUninstall(std::string_view id) = 0;
    virtual void cancelUninstall(std::string_view id) = 0;
    virtual int processPendingUninstalls() = 0;
    virtual int processPendingInstalls() = 0;
    virtual std::vector<plugin::ISettingsPage*> settingsPages() const = 0;
    virtual void invokeCommand(std::string_view id) = 0;
    virtual std::string commandShortcut(std::string_view id) const = 0;
    virtual std::string commandTitle(std::string_view id) const = 0;
    virtual std::string commandCategory(std::string_view id) const = 0;
    virtual std::vector<CommandInfo> commands() const = 0;
    // The optional lets a lookup report that no command has this id; the string accessors above
    // return a plain string instead.
    virtual std::optional<CommandInfo> commandInfo(std::string_view id) const = 0;
    // The provider maps a command id to an optional shortcut string.
    virtual void setEffectiveShortcutProvider(ShortcutProvider provider) = 0;
    // The first callable receives the descriptor and a string; the second receives only a string.
    virtual void setCommandObserver(CommandRegistered onRegistered, CommandWithdrawn onWithdrawn) = 0;
    // Const and returned by value: the results are gathered into a new vector on each call.
    virtual std::vector<plugin::CompletionItem> gatherCompletions(plugin::CompletionRequest const& request) const = 0;
    virtual std::vector<plugin::ContextMenuItem> gatherContextMenuItems(
        plugin::ContextMenuRequest const& request) const = 0;
    // The reply has the same type as HoverRegistry::Reply.
    virtual void requestHover(plugin::HoverRequest const& request, std::function<void(std::string)> reply) = 0;
    virtual void requestSignatureHelp(plugin::SignatureHelpRequest const& request,
                                      std::function<void(plugin::SignatureHelp)> reply) = 0;
    virtual void requestDocumentSymbols(plugin::DocumentSymbolRequest const& request, plugin::SymbolReply reply) = 0;
    virtual void requestWorkspaceSymbols(plugin::WorkspaceSymbolRequest const& request, plugin::SymbolReply reply) = 0;
    // The same pair of a type_index and an untyped pointer that EventBus::publishRaw takes; the
    // pointer must point to an object of that type.
    virtual void publishRaw(std::type_index type, void const* event) = 0;
    // The accessors hand out references, not ownership.
    virtual plugin::IEventBus& eventBus() = 0;
    virtual plugin::IDocumentTypeRegistry& documentTypeRegistry() = 0;
    virtual plugin::IThemePalette& themePalette() = 0;
    // Both arguments are taken by value; the overrides map a string name to a 32-bit value.
    virtual void setActiveThemePalette(std::string variant, std::map<std::string, std::uint32_t> overrides) = 0;
};

} // namespace ZOQ::plugin_host
