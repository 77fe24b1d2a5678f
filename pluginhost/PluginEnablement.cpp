// Enabling, quarantine, the pending lists and the plug-in listings of a
// PluginHost, kept under its "pluginManager" settings scope.

#include <algorithm>
#include <ctime>

#include "pluginhost/PluginHost.h"
#include "pluginhost/SingleQuoted.h"
#include "pluginhost/UtcDate.h"

namespace ZOQ::plugin_host::detail {

namespace {

// Builds a per-plug-in settings key: key("demo", "enabled") gives "demo/enabled".
std::string key(std::string_view id, char const* name)
{
    return std::string(id) + "/" + name;
}

} // namespace

// Returns the first match. The pointer refers into discovered_ and stays valid only until that
// vector is resized or replaced.
DiscoveredPluginInfo* PluginHost::findDiscovered(std::string_view id)
{
    for (DiscoveredPluginInfo& info : discovered_) {
        if (info.id == id)
            return &info;
    }
    return nullptr;
}

// Only slots with a plug-in object are listed. The flag is true when the slot was initialized and
// its id is not marked failed.
std::vector<LoadedPluginInfo> PluginHost::loadedPlugins() const
{
    std::vector<LoadedPluginInfo> result;
    for (auto const& slot : slots_) {
        if (slot->plugin)
            result.push_back(LoadedPluginInfo{slot->info, slot->initialized && !hasFailed(slot->info.id)});
    }
    return result;
}

std::vector<DiscoveredPluginInfo> PluginHost::discoveredPlugins() const
{
    return discovered_;
}

// A plug-in with no stored value counts as enabled.
bool PluginHost::isPluginEnabled(std::string_view id) const
{
    return pluginManagerSettings_->getBool(key(id, "enabled"), true);
}

// The value is stored and synced first, then mirrored into every listed entry with that id.
// Turning a plug-in on also lifts any quarantine; turning it off leaves one in place.
void PluginHost::setPluginEnabled(std::string_view id, bool enabled)
{
    pluginManagerSettings_->setBool(key(id, "enabled"), enabled);
    pluginManagerSettings_->sync();
    for (DiscoveredPluginInfo& info : discovered_) {
        if (info.id == id)
            info.enabled = enabled;
    }
    if (enabled)
        clearQuarantine(id);
}

void PluginHost::quarantinePlugin(std::string_view id, std::string_view reason)
{
    // The version is captured before anything changes; an unlisted id records an empty version.
    DiscoveredPluginInfo const* listed = findDiscovered(id);
    std::string const version = listed ? listed->version : std::string();
    setPluginEnabled(id, false);
    std::string const date = utcDate(std::time(nullptr));
    pluginManagerSettings_->setString(key(id, "quarantineReason"), reason);
    pluginManagerSettings_->setString(key(id, "quarantineDate"), date);
    pluginManagerSettings_->setString(key(id, "quarantineVersion"), version);
    pluginManagerSettings_->sync();
    // Only the reason and the date are mirrored into the listing; the version is kept in settings
    // alone.
    for (DiscoveredPluginInfo& info : discovered_) {
        if (info.id == id) {
            info.quarantineReason = reason;
            info.quarantineDate = date;
        }
    }
    services_.logger->log(plugin::LogLevel::Info,
                          "PluginHost: quarantined plugin " + singleQuoted(id) + " (" + std::string(reason) + ").");
}

void PluginHost::clearQuarantine(std::string_view id)
{
    // The reason key alone decides whether there is a quarantine to clear.
    if (!pluginManagerSettings_->contains(key(id, "quarantineReason")))
        return;
    pluginManagerSettings_->remove(key(id, "quarantineReason"));
    pluginManagerSettings_->remove(key(id, "quarantineDate"));
    pluginManagerSettings_->remove(key(id, "quarantineVersion"));
    pluginManagerSettings_->sync();
    for (DiscoveredPluginInfo& info : discovered_) {
        if (info.id == id) {
            info.quarantineReason.clear();
            info.quarantineDate.clear();
        }
    }
}

// Checks in order. Any incompatibility gives Unavailable, and having no factory entry with this id
// gives Disabled. Being not loaded or failed then gives Unavailable; otherwise the result is
// Available.
PluginNodeState PluginHost::planStateOf(DiscoveredPluginInfo const& info) const
{
    if (!info.apiCompatible || !info.minorCompatible || !info.buildCompatible)
        return PluginNodeState::Unavailable;
    bool const hasEntry = std::any_of(factoryEntries_.begin(), factoryEntries_.end(),
                                      [&info](FactoryEntry const& entry) { return entry.id == info.id; });
    if (!hasEntry)
        return PluginNodeState::Disabled;
    if (notLoadedIds_.contains(info.id) || failedIds_.contains(info.id))
        return PluginNodeState::Unavailable;
    return PluginNodeState::Available;
}

// Splits on newlines and drops empty pieces, so "a\n\nb\n" gives {"a", "b"}. An empty or missing
// value gives an empty list.
std::vector<std::string> PluginHost::readIdList(std::string_view listKey) const
{
    std::string const text = pluginManagerSettings_->getString(listKey, "");
    std::vector<std::string> ids;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        if (end > start)
            ids.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return ids;
}

void PluginHost::writeIdList(std::string_view listKey, std::vector<std::string> const& ids)
{
    std::string text;
    for (std::string const& id : ids) {
        // A newline goes before every element but the first, so {"a", "b"} is written as "a\nb".
        // An empty id still gets its separator, but readIdList drops empty pieces.
        if (!text.empty() || &id != &ids.front())
            text += '\n';
        text += id;
    }
    pluginManagerSettings_->setString(listKey, text);
    pluginManagerSettings_->sync();
}

// The two pending lists live under the keys "pendingUninstall" and "pendingInstall" in the plug-in
// manager settings.
std::vector<std::string> PluginHost::pendingUninstallIds() const
{
    return readIdList("pendingUninstall");
}

std::vector<std::string> PluginHost::pendingInstallIds() const
{
    return readIdList("pendingInstall");
}

// Each setter replaces the whole stored list and syncs it.
void PluginHost::setPendingUninstallIds(std::vector<std::string> const& ids)
{
    writeIdList("pendingUninstall", ids);
}

void PluginHost::setPendingInstallIds(std::vector<std::string> const& ids)
{
    writeIdList("pendingInstall", ids);
}

} // namespace ZOQ::plugin_host::detail
