#pragma once

#include <string>

namespace ZOQ::plugin_host {

// The host's description of one plug-in command. The shortcut is the
// platform-resolved default, never the user's own binding.
struct CommandInfo {
    std::string id;
    std::string title;
    std::string category;
    std::string shortcut;
    bool requiresEditor = false; // also set when only a writable editor is required
    bool requiresWritableEditor = false;

    friend bool operator==(CommandInfo const&, CommandInfo const&) = default;
};

} // namespace ZOQ::plugin_host
