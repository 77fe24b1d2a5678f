#include "app/MainWindow.h"


namespace ZOQ {

void MainWindow::createMenus()
{
}

} // namespace ZOQ
