#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "plugin/BasicToken.h"

namespace ZOQ::plugin {

struct CommandDescriptor {
    std::string id;       // unique in the registry
    std::string title;    // shown in menus and the command palette
    std::string shortcut; // default key sequence as text; may be empty
    std::string category; // group in the palette and the shortcut editor
    std::string scope;    // "pluginWindow" for a command acting in a plug-in's own window
    std::map<std::string, std::string> platformShortcuts; // key "macos" is the one read
    bool requiresEditor = false;
    bool requiresWritableEditor = false;
};

class ICommandRegistry {
public:
    virtual ~ICommandRegistry() = default;
    virtual CommandToken registerCommand(CommandDescriptor descriptor, std::function<void()> handler) = 0;
    virtual void invoke(std::string_view id) = 0;
    virtual bool exists(std::string_view id) const = 0;
    virtual std::string effectiveShortcut(std::string_view id) const = 0;
};

} // namespace ZOQ::plugin
