/*
 * All four UI service hooks here return without touching the window, record or tab.
 */
#include "app/MainWindow.h"


namespace ZOQ {

void MainWindow::createUiServices()
{
}

void MainWindow::fillUiServices(plugin_host::PluginHostServices&)
{
}

void MainWindow::createHoverAndSignatureHelp()
{
}

void MainWindow::attachUiServices(EditorTab&)
{
}

} // namespace ZOQ
