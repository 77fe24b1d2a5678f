/*
 * Registers a preview's panel, its two View commands and their menu items with the host, and keeps
 * each returned token so that reset can take them back. toggleAutoOpen flips the auto-open setting
 * and keeps the checked state of its menu item in step with it. The commands only run the
 * callbacks passed to add.
 */
#include "shared/previewvisibility/PreviewRegistrations.h"

#include <string>
#include <utility>

#include "plugin/IPluginContext.h"
#include "shared/previewvisibility/PreviewVisibilityModel.h"

namespace ZOQ::mdpreview {

void PreviewRegistrations::add(plugin::IPluginContext& context, const PreviewNames& names,
                               std::unique_ptr<plugin::IDockPanelFactory> panelFactory,
                               std::function<void()> toggleShown, std::function<void()> toggleAutoOpen)
{
    // Only the pointer is kept, so the name must stay alive for as long as toggleAutoOpen may log.
    logName_ = names.logName;

    plugin::DockPanelDescriptor descriptor;
    descriptor.id = names.panelId;
    descriptor.title = names.panelTitle;
    descriptor.area = plugin::DockArea::Right;
    descriptor.initiallyVisible = false;
    descriptor.proportionalSize = 0.4;
    dock_ = context.dockRegistry().addPanel(descriptor, std::move(panelFactory));

    // Captures the context by reference and is only called within add.
    const auto viewCommand = [&context](const char* id, const char* title, std::function<void()> run) {
        plugin::CommandDescriptor command;
        command.id = id;
        command.title = title;
        command.category = "View";
        return context.commandRegistry().registerCommand(command, std::move(run));
    };
    plugin::IMenuRegistry& menus = context.menuRegistry();
    showCommand_ = viewCommand(names.showCommand, names.showTitle, std::move(toggleShown));
    showMenu_ = menus.addItem(names.showMenuPath, names.showCommand);
    toggleCommand_ = viewCommand(names.toggleCommand, names.toggleTitle, std::move(toggleAutoOpen));
    toggleMenu_ = menus.addItem(names.toggleMenuPath, names.toggleCommand);
    // Reads the setting with a default of true, the same default toggleAutoOpen uses, so the check
    // mark and the setting agree before anything has been stored.
    menus.setItemChecked(toggleMenu_.id(), context.settings().getBool(kAutoOpenKey, true));
}

void PreviewRegistrations::toggleAutoOpen(plugin::ISettings* settings, plugin::IMenuRegistry* menus,
                                          plugin::ILogger* logger) const
{
    if (!settings)
        return;
    // An unset setting counts as on, so the first toggle turns auto-open off.
    const bool on = !settings->getBool(kAutoOpenKey, true);
    settings->setBool(kAutoOpenKey, on);
    if (menus)
        menus->setItemChecked(toggleMenu_.id(), on);
    if (logger)
        logger->log(plugin::LogLevel::Info, std::string(logName_) + ": auto-open " + (on ? "enabled" : "disabled"));
}

void PreviewRegistrations::reset()
{
    toggleMenu_.reset();
    toggleCommand_.reset();
    showMenu_.reset();
    showCommand_.reset();
    dock_.reset();
}

} // namespace ZOQ::mdpreview
