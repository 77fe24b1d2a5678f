/*
 * Registers a search plug-in's commands, one menu entry per command and a closing separator
 * through the plug-in context, keeping each returned token; release resets them in reverse order,
 * and the destructor calls it.
 */
#include "shared/search/CommandSet.h"

#include "plugin/IPluginContext.h"

namespace ZOQ::search {

void CommandSet::registerAll(plugin::IPluginContext& context, std::string const& category, std::string const& menu,
                             std::vector<CommandEntry> entries)
{
    for (CommandEntry& entry : entries) {
        plugin::CommandDescriptor descriptor;
        descriptor.id = entry.id;
        descriptor.title = entry.title;
        descriptor.shortcut = entry.shortcut;
        descriptor.category = category;
        if (entry.macos)
            descriptor.platformShortcuts["macos"] = entry.macos;
        descriptor.requiresEditor = true;
        commands_.push_back(context.commandRegistry().registerCommand(std::move(descriptor), std::move(entry.run)));
    }
    // This second pass reads only id and title, which the first loop left in place; only each run
    // callable was moved out.
    for (const CommandEntry& entry : entries)
        items_.push_back(context.menuRegistry().addItem(menu + "/" + entry.title, entry.id));
    separator_ = context.menuRegistry().addSeparator(menu);
}

void CommandSet::release()
{
    while (!items_.empty()) {
        items_.back().reset();
        items_.pop_back();
    }
    separator_.reset();
    while (!commands_.empty()) {
        commands_.back().reset();
        commands_.pop_back();
    }
}

} // namespace ZOQ::search
