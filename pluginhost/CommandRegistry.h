#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "plugin/ICommandRegistry.h"
#include "plugin/ILogger.h"
#include "plugin/ITokenSink.h"
#include "pluginhost/CommandInfo.h"

namespace ZOQ::plugin_host::detail {

// Every command contributed by plug-ins, keyed by command id. The application
// reaches the same table through the host to run, describe and list commands.
class CommandRegistry final : public plugin::ICommandRegistry, public plugin::detail::ITokenSink {
public:
    // The user's own key binding for a command id, or nothing.
    using ShortcutProvider = std::function<std::optional<std::string>(std::string_view)>;
    using RegisteredCallback = std::function<void(plugin::CommandDescriptor const&, std::string const&)>;
    using WithdrawnCallback = std::function<void(std::string const&)>;

    struct Entry {
        std::uint64_t tokenId = 0;
        plugin::CommandDescriptor descriptor;
        std::function<void()> handler;
    };

    explicit CommandRegistry(plugin::ILogger& logger);
    ~CommandRegistry() override;
    CommandRegistry(CommandRegistry const&) = delete;
    CommandRegistry& operator=(CommandRegistry const&) = delete;

    plugin::CommandToken registerCommand(plugin::CommandDescriptor descriptor, std::function<void()> handler) override;
    // A handler that throws is logged and the call ends as if it had returned.
    void invoke(std::string_view id) override;
    bool exists(std::string_view id) const override;
    std::string effectiveShortcut(std::string_view id) const override;

    void releaseToken(std::uint64_t tokenId) override;

    // The default key sequence, the "macos" platform entry taking precedence.
    std::string shortcut(std::string_view id) const;
    std::string title(std::string_view id) const;
    std::string category(std::string_view id) const;
    std::optional<CommandInfo> commandInfo(std::string_view id) const;
    // Sorted by id, comparing bytes.
    std::vector<CommandInfo> commands() const;

    void setEffectiveShortcutProvider(ShortcutProvider provider);
    // Replaces both callbacks; commands already registered are not replayed.
    void setCommandObserver(RegisteredCallback onRegistered, WithdrawnCallback onWithdrawn);

private:
    Entry const* find(std::string_view id) const;
    CommandInfo makeInfo(std::string const& id, Entry const& entry) const;

    plugin::ILogger& logger_;
    ShortcutProvider shortcutProvider_;
    RegisteredCallback onRegistered_;
    WithdrawnCallback onWithdrawn_;
    std::atomic<std::uint64_t> nextTokenId_{1};
    std::unordered_map<std::string, Entry> entries_;
    std::unordered_map<std::uint64_t, std::string> commandByToken_;
};

} // namespace ZOQ::plugin_host::detail
