#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "plugin/BasicToken.h"
#include "plugin/IDockRegistry.h"

namespace ZOQ::plugin {
class ILogger;
class IMenuRegistry;
class IPluginContext;
class ISettings;
} // namespace ZOQ::plugin

namespace ZOQ::mdpreview {

// The ids, titles and menu paths a preview plug-in registers under.
struct PreviewNames {
    const char* panelId;
    const char* panelTitle;
    const char* showCommand;
    const char* showTitle;
    const char* showMenuPath;
    const char* toggleCommand;
    const char* toggleTitle;
    const char* toggleMenuPath;
    // Starts the log line of an auto-open change ("<logName>: auto-open enabled").
    const char* logName;
};

// What a preview plug-in registers with the host: its panel, in a dock on the
// right that is hidden until asked for and takes 0.4 of the window, the View
// command (with its menu item) that shows or hides the preview, and the one
// that turns auto-open on and off, whose menu item is checked while the
// setting is on.
class PreviewRegistrations {
public:
    void add(plugin::IPluginContext& context, const PreviewNames& names,
             std::unique_ptr<plugin::IDockPanelFactory> panelFactory, std::function<void()> toggleShown,
             std::function<void()> toggleAutoOpen);
    // Turns the auto-open setting over, checks the menu item to match and logs it.
    void toggleAutoOpen(plugin::ISettings* settings, plugin::IMenuRegistry* menus, plugin::ILogger* logger) const;
    // Takes the menu items, the commands and the panel back, in that order.
    void reset();

private:
    const char* logName_ = "";
    plugin::DockPanelToken dock_;
    plugin::CommandToken showCommand_;
    plugin::MenuToken showMenu_;
    plugin::CommandToken toggleCommand_;
    plugin::MenuToken toggleMenu_;
};

} // namespace ZOQ::mdpreview

namespace ZOQ::htmlpreview {
using mdpreview::PreviewNames;
using mdpreview::PreviewRegistrations;
} // namespace ZOQ::htmlpreview
