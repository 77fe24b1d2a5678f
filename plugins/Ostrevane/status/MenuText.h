#pragma once

#include <string>

#include "plugin/ICommandRegistry.h"

namespace ZOQ::lsp {

// The text functions the plug-in hands to its context menu, both UTF-8.

// An English menu title in the user's language, translated where the host
// translates plug-in menu items ("PluginMenus").
std::string translate(const char* text);

// The command's current shortcut in the platform's own key text, e.g.
// "Shift+F12"; empty for a command without one, and whenever the
// application hides shortcuts in context menus.
std::string shortcutText(const plugin::ICommandRegistry& registry, const char* commandId);

} // namespace ZOQ::lsp
