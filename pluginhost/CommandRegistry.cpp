/*
 * Keeps the plug-in commands keyed by id. Each entry is tied to a token whose release removes it.
 * Registration and withdrawal are reported to an optional observer pair. invoke() runs a handler
 * through callPluginCode. Shortcuts resolve in two layers: shortcut() gives the descriptor's
 * default, preferring a non-empty entry for this platform, while effectiveShortcut() first asks an
 * optional provider for the user's binding.
 */
#include "pluginhost/CommandRegistry.h"

#include <QtGlobal>

#include <algorithm>
#include <utility>

#include "pluginhost/PluginCallGuard.h"
#include "pluginhost/SingleQuoted.h"

namespace ZOQ::plugin_host::detail {

namespace {
// Only macOS has a platform entry of its own; elsewhere a descriptor's "macos"
// shortcut (Meta there is Control, here the Super key) must not be taken.
#ifdef Q_OS_MACOS
constexpr std::string_view kPlatformKey = "macos";
#else
// An empty key makes shortcut() skip the platform table entirely.
constexpr std::string_view kPlatformKey;
#endif
} // namespace

CommandRegistry::CommandRegistry(plugin::ILogger& logger)
    : logger_(logger)
{
}

// Entries go without telling the withdrawal callback.
CommandRegistry::~CommandRegistry() = default;

plugin::CommandToken CommandRegistry::registerCommand(plugin::CommandDescriptor descriptor,
                                                      std::function<void()> handler)
{
    // Each refusal logs an error and returns a default-constructed token, and the registry stays
    // unchanged.
    if (descriptor.id.empty()) {
        logger_.log(plugin::LogLevel::Error, "CommandRegistry: refusing command with empty id.");
        return {};
    }
    if (!handler) {
        logger_.log(plugin::LogLevel::Error,
                    "CommandRegistry: refusing command " + singleQuoted(descriptor.id) + " with null handler.");
        return {};
    }
    if (entries_.count(descriptor.id) != 0) {
        logger_.log(plugin::LogLevel::Error,
                    "CommandRegistry: duplicate command id " + singleQuoted(descriptor.id) + "; ignoring.");
        return {};
    }
    std::uint64_t const tokenId = nextTokenId_.fetch_add(1);
    // The key is copied before the descriptor is moved into the entry, so it is never read from a
    // moved-from descriptor.
    std::string const id = descriptor.id;
    auto stored = entries_.emplace(id, Entry{tokenId, std::move(descriptor), std::move(handler)}).first;
    commandByToken_.emplace(tokenId, id);
    // The observer receives the default shortcut, not any user binding from the provider.
    if (onRegistered_)
        onRegistered_(stored->second.descriptor, shortcut(id));
    return plugin::CommandToken(this, tokenId);
}

void CommandRegistry::invoke(std::string_view id)
{
    Entry const* entry = find(id);
    if (entry == nullptr) {
        logger_.log(plugin::LogLevel::Warning,
                    "CommandRegistry: invoke() of unknown command " + singleQuoted(id) + ".");
        return;
    }
    // A copy: the handler may withdraw its own command, or register others,
    // while it runs.
    std::function<void()> const handler = entry->handler;
    callPluginCode(
        logger_, [id] { return "CommandRegistry: command " + singleQuoted(id); }, "ignoring it.", handler);
}

bool CommandRegistry::exists(std::string_view id) const
{
    return find(id) != nullptr;
}

std::string CommandRegistry::effectiveShortcut(std::string_view id) const
{
    if (find(id) == nullptr)
        return {};
    if (shortcutProvider_) {
        // An engaged but empty string still wins, so a provider can report a command as unbound
        // rather than fall back to the default.
        if (std::optional<std::string> bound = shortcutProvider_(id))
            return *std::move(bound);
    }
    return shortcut(id);
}

void CommandRegistry::releaseToken(std::uint64_t tokenId)
{
    auto owner = commandByToken_.find(tokenId);
    if (owner == commandByToken_.end())
        return;
    // The id is moved out first, because erasing invalidates the iterator holding it.
    std::string const id = std::move(owner->second);
    commandByToken_.erase(owner);
    // The entry is gone before onWithdrawn_ runs, so the callback already sees exists(id) as
    // false.
    entries_.erase(id);
    if (onWithdrawn_)
        onWithdrawn_(id);
}

std::string CommandRegistry::shortcut(std::string_view id) const
{
    Entry const* entry = find(id);
    if (entry == nullptr)
        return {};
    // Example on macOS: with shortcut "Ctrl+K" and a "macos" entry "Meta+K", this returns
    // "Meta+K". If that entry is empty, or on other platforms, it returns "Ctrl+K".
    if (!kPlatformKey.empty()) {
        auto const& platform = entry->descriptor.platformShortcuts;
        auto found = platform.find(std::string(kPlatformKey));
        if (found != platform.end() && !found->second.empty())
            return found->second;
    }
    return entry->descriptor.shortcut;
}

std::string CommandRegistry::title(std::string_view id) const
{
    Entry const* entry = find(id);
    return entry ? entry->descriptor.title : std::string();
}

std::string CommandRegistry::category(std::string_view id) const
{
    Entry const* entry = find(id);
    return entry ? entry->descriptor.category : std::string();
}

std::optional<CommandInfo> CommandRegistry::commandInfo(std::string_view id) const
{
    auto found = entries_.find(std::string(id));
    if (found == entries_.end())
        return std::nullopt;
    return makeInfo(found->first, found->second);
}

std::vector<CommandInfo> CommandRegistry::commands() const
{
    std::vector<CommandInfo> result;
    result.reserve(entries_.size());
    for (auto const& [id, entry] : entries_)
        result.push_back(makeInfo(id, entry));
    // std::string compares as unsigned bytes: upper case before lower case,
    // a prefix before the longer id.
    std::sort(result.begin(), result.end(), [](CommandInfo const& a, CommandInfo const& b) { return a.id < b.id; });
    return result;
}

void CommandRegistry::setEffectiveShortcutProvider(ShortcutProvider provider)
{
    shortcutProvider_ = std::move(provider);
}

void CommandRegistry::setCommandObserver(RegisteredCallback onRegistered, WithdrawnCallback onWithdrawn)
{
    // Both callbacks are replaced together; an empty one is skipped at its call site.
    onRegistered_ = std::move(onRegistered);
    onWithdrawn_ = std::move(onWithdrawn);
}

CommandRegistry::Entry const* CommandRegistry::find(std::string_view id) const
{
    auto found = entries_.find(std::string(id));
    return found == entries_.end() ? nullptr : &found->second;
}

CommandInfo CommandRegistry::makeInfo(std::string const& id, Entry const& entry) const
{
    plugin::CommandDescriptor const& d = entry.descriptor;
    // requiresEditor is true whenever either flag is set, since a writable editor is also an
    // editor.
    return CommandInfo{
        id, d.title, d.category, shortcut(id), d.requiresEditor || d.requiresWritableEditor, d.requiresWritableEditor};
}

} // namespace ZOQ::plugin_host::detail
