#include "app/MainWindow.h"

#include "app/MainWindowImpl.h"

namespace ZOQ {

// Runs service setup in a fixed order: syntax controller, plug-in services, UI services, then the
// shortcut page.
void MainWindow::createServicesAndBridges()
{
    createSyntaxController();
    createPluginServices();
    createUiServices();
    createShortcutSettingsPage();
}

} // namespace ZOQ
