#include "app/MainWindow.h"


namespace ZOQ {

void MainWindow::createUiServices()
{
}

void MainWindow::fillUiServices(plugin_host::PluginHostServices&)
{
}

} // namespace ZOQ
