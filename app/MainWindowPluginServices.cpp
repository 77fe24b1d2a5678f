/*
 * Both plug-in service hooks here leave the window and record unchanged.
 */
#include "app/MainWindow.h"


namespace ZOQ {

void MainWindow::createPluginServices()
{
}

void MainWindow::fillPluginServices(plugin_host::PluginHostServices&)
{
}

} // namespace ZOQ
