#pragma once

#include <functional>
#include <string>
#include <vector>

#include "plugin/BasicToken.h"

namespace ZOQ::plugin {
class IPluginContext;
}

namespace ZOQ::search {

// One command of a search plug-in with its entry in a menu.
struct CommandEntry {
    const char* id;
    const char* title;    // also the text of its menu entry
    const char* shortcut; // empty for none
    const char* macos;    // the macOS shortcut, or null for the same
    std::function<void()> run;
};

// The commands, menu entries and closing separator a search plug-in
// registers, released in the reverse order: entries last to first, the
// separator, then the commands last to first.
class CommandSet {
public:
    CommandSet() = default;
    CommandSet(CommandSet const&) = delete;
    CommandSet& operator=(CommandSet const&) = delete;
    ~CommandSet() { release(); }

    // Registers every command (category, requiring an editor), then adds an
    // entry "<menu>/<title>" for each and a separator at the end of the menu.
    void registerAll(plugin::IPluginContext& context, std::string const& category, std::string const& menu,
                     std::vector<CommandEntry> entries);
    void release();

private:
    std::vector<plugin::CommandToken> commands_;
    std::vector<plugin::MenuToken> items_;
    plugin::MenuToken separator_;
};

} // namespace ZOQ::search
