#include "app/MainWindow.h"


namespace ZOQ {

void MainWindow::initPaneFocusTracking()
{
}

void MainWindow::initEditorAids()
{
}

void MainWindow::attachEditorAids(EditorTab&)
{
}

} // namespace ZOQ
