/*
 * Creates the syntax controller, plug-in services, UI services and shortcut settings page, in that
 * order.
 */
#include "mainwindow/MainWindow.h"

#include "mainwindow/MainWindowImpl.h"

namespace ZOQ {

void MainWindow::createServicesAndBridges()
{
    createSyntaxController();
    createPluginServices();
    createUiServices();
    createShortcutSettingsPage();
}

} // namespace ZOQ
