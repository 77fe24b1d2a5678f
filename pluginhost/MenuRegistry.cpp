/*
 * Validates plug-in menu requests, gives each entry a fresh id from a counter starting at 1 and
 * records it in liveEntries_, then passes it to the IMenuBridge with its top-level menu's
 * priority. Checked, enabled and release calls reach the bridge only for ids still live, so id 0
 * and released ids are dropped silently.
 */
#include "pluginhost/MenuRegistry.h"

#include "pluginhost/SingleQuoted.h"

namespace ZOQ::plugin_host::detail {

MenuRegistry::MenuRegistry(plugin::ILogger& logger, IMenuBridge& bridge)
    : logger_(logger)
    , bridge_(bridge)
{
}

// Live entries are forgotten without telling the bridge.
MenuRegistry::~MenuRegistry() = default;

plugin::MenuToken MenuRegistry::addItem(std::string path, std::string commandId)
{
    if (path.empty()) {
        logger_.log(plugin::LogLevel::Error, "MenuRegistry: empty menu path; ignoring.");
        return {};
    }
    if (commandId.empty()) {
        logger_.log(plugin::LogLevel::Error,
                    "MenuRegistry: empty command id for " + singleQuoted(path) + "; ignoring.");
        return {};
    }
    // The command need not exist yet, or ever.
    return addEntry(path, &commandId);
}

plugin::MenuToken MenuRegistry::addSeparator(std::string path)
{
    if (path.empty()) {
        logger_.log(plugin::LogLevel::Error, "MenuRegistry: empty menu path for separator; ignoring.");
        return {};
    }
    return addEntry(path, nullptr);
}

plugin::MenuToken MenuRegistry::addEntry(std::string const& path, std::string const* commandId)
{
    // The id is recorded as live before the bridge hears of it, and the priority comes from
    // whatever map the host has lent at this moment.
    std::uint64_t const id = nextEntryId_.fetch_add(1);
    liveEntries_.insert(id);
    int const priority = priorityForPath(path);
    if (commandId != nullptr)
        bridge_.onMenuItemAdded(id, path, *commandId, priority);
    else
        bridge_.onSeparatorAdded(id, path, priority);
    return plugin::MenuToken(this, id);
}

void MenuRegistry::setItemChecked(std::uint64_t entryId, bool checked)
{
    if (entryId == 0 || liveEntries_.count(entryId) == 0)
        return;
    bridge_.onMenuItemCheckedChanged(entryId, checked);
}

void MenuRegistry::setItemEnabled(std::uint64_t entryId, bool enabled)
{
    if (entryId == 0 || liveEntries_.count(entryId) == 0)
        return;
    bridge_.onMenuItemEnabledChanged(entryId, enabled);
}

void MenuRegistry::releaseToken(std::uint64_t entryId)
{
    // Erasing first makes a second release of the same id a no-op rather than a second removal.
    if (liveEntries_.erase(entryId) == 0)
        return;
    bridge_.onMenuEntryRemoved(entryId);
}

void MenuRegistry::setCurrentMenuPriorities(MenuPriorities const* priorities)
{
    currentPriorities_ = priorities;
}

int MenuRegistry::priorityForPath(std::string const& path) const
{
    if (currentPriorities_ == nullptr)
        return kDefaultPriority;
    // The title is everything before the first '/', or the whole path when there is none: with
    // {"&Tools": 200} lent, "&Tools/Format" gets 200 and "Tools/Format" gets 1000.
    std::string const title = path.substr(0, path.find('/'));
    auto found = currentPriorities_->find(title);
    return found == currentPriorities_->end() ? kDefaultPriority : found->second;
}

} // namespace ZOQ::plugin_host::detail
