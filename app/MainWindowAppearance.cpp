/*
 * Theme, font and syntax hooks of the window; each body is empty.
 */
#include "app/MainWindow.h"


namespace ZOQ {

void MainWindow::initThemeAndFont()
{
}

void MainWindow::createSyntaxController()
{
}

void MainWindow::attachSyntax(EditorTab&)
{
}

} // namespace ZOQ
