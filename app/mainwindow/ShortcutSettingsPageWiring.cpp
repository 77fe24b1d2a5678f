/*
 * Creates the shortcut settings page at most once, from the shortcut registry, the menu bar and a
 * prompt callback. It hands the page out, or null before creation or without private state.
 */
#include "mainwindow/MainWindow.h"

#include "mainwindow/MainWindowImpl.h"
#include "commands/ShortcutSettingsPage.h"

namespace ZOQ {

void MainWindow::createShortcutSettingsPage()
{
    if (!d || d->shortcutPage || !d->shortcutRegistry)
        return;
    d->shortcutPage = std::make_unique<ShortcutSettingsPage>(*d->shortcutRegistry, menuBar(),
                                                             [this] { return prompts(); });
}

ShortcutSettingsPage* MainWindow::shortcutSettingsPage() const
{
    return d ? d->shortcutPage.get() : nullptr;
}

} // namespace ZOQ
