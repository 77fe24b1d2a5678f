/*
 * Editor-aid hooks; only initEditorAids does work, creating hover and signature help.
 */
#include "app/MainWindow.h"


namespace ZOQ {

void MainWindow::initPaneFocusTracking()
{
}

void MainWindow::initEditorAids()
{
    createHoverAndSignatureHelp();
}

void MainWindow::attachEditorAids(EditorTab&)
{
}

} // namespace ZOQ
