#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <string>
#include <unordered_set>

#include "plugin/ILogger.h"
#include "plugin/IMenuRegistry.h"
#include "plugin/ITokenSink.h"
#include "pluginhost/IMenuBridge.h"

namespace ZOQ::plugin_host::detail {

// Hands out menu entry ids and tokens and forwards every change to the
// bridge. Entry ids and token ids are the same numbers.
class MenuRegistry final : public plugin::IMenuRegistry, public plugin::detail::ITokenSink {
public:
    // Top-level menu title to the item priority of the plug-in being initialised.
    using MenuPriorities = std::map<std::string, int>;
    static constexpr int kDefaultPriority = 1000;

    MenuRegistry(plugin::ILogger& logger, IMenuBridge& bridge);
    ~MenuRegistry() override;
    MenuRegistry(MenuRegistry const&) = delete;
    MenuRegistry& operator=(MenuRegistry const&) = delete;

    plugin::MenuToken addItem(std::string path, std::string commandId) override;
    plugin::MenuToken addSeparator(std::string path) override;
    void setItemChecked(std::uint64_t entryId, bool checked) override;
    void setItemEnabled(std::uint64_t entryId, bool enabled) override;

    void releaseToken(std::uint64_t entryId) override;

    // The host lends the priorities of the plug-in whose initialize() is
    // running and takes them back (null) right after; the map stays the host's.
    void setCurrentMenuPriorities(MenuPriorities const* priorities);
    // The priority of the path's top-level title (case and "&" significant),
    // 1000 when it has none or no priorities are lent.
    int priorityForPath(std::string const& path) const;

private:
    plugin::MenuToken addEntry(std::string const& path, std::string const* commandId);

    plugin::ILogger& logger_;
    IMenuBridge& bridge_;
    std::atomic<std::uint64_t> nextEntryId_{1};
    std::unordered_set<std::uint64_t> liveEntries_;
    MenuPriorities const* currentPriorities_ = nullptr;
};

} // namespace ZOQ::plugin_host::detail
