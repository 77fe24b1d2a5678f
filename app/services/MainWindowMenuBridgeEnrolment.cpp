// Kept apart from the bridge so that only callers of the window-command
// enrolment link the shortcut registry.
#include "services/MainWindowMenuBridge.h"

#include "commands/ShortcutRegistry.h"
#include "plugin/ICommandRegistry.h"

namespace ZOQ {

void MainWindowMenuBridge::enrolPluginWindowCommand(ShortcutRegistry& registry,
                                                    const plugin::CommandDescriptor& descriptor,
                                                    const std::string& defaultShortcut)
{
    registry.enrolPluginWindowCommand(descriptor.id, categoryTextFor(QString::fromStdString(descriptor.category)),
                                      defaultShortcut, displayTextFor(QString::fromStdString(descriptor.title)));
}

} // namespace ZOQ
