#pragma once

#include <cstdint>
#include <string>

namespace ZOQ::plugin_host {

// The main window's side of the menu registry: it builds and owns the menus.
// Menu paths name menus from the top down, separated by "/".
class IMenuBridge {
public:
    virtual ~IMenuBridge() = default;
    // Creates the menus the path needs and an item that runs the command,
    // placed among its siblings by priority.
    virtual void onMenuItemAdded(std::uint64_t entryId, std::string const& path, std::string const& commandId,
                                 int priority) = 0;
    // Places a separator in the menu the path names.
    virtual void onSeparatorAdded(std::uint64_t entryId, std::string const& path, int priority) = 0;
    virtual void onMenuEntryRemoved(std::uint64_t entryId) = 0;
    // Makes the item checkable and sets its check mark.
    virtual void onMenuItemCheckedChanged(std::uint64_t entryId, bool checked) = 0;
    virtual void onMenuItemEnabledChanged(std::uint64_t entryId, bool enabled) = 0;
    // Called by the host and the main window, never by the registry.
    virtual void setTopLevelMenuPriority(std::string const& title, int priority) = 0;
    virtual void applyTopLevelMenuOrder() = 0;
};

} // namespace ZOQ::plugin_host
