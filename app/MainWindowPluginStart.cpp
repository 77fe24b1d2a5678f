#include "app/MainWindow.h"

#include "app/MainWindowImpl.h"
#include "plugin/Events.h"

namespace ZOQ {

void MainWindow::createPluginHost(PluginHostMaker& makeHost)
{
    if (makeHost)
        d->pluginHost = makeHost(*this);
}

void MainWindow::initializePlugins()
{
    if (viewerMode || !d->pluginHost)
        return;
    // Discovery and initialisation belong to the host; the window announces
    // what is already open.
    for (const EditorTab* tab : allTabs()) {
        if (tab->sharedDocumentId != 0)
            continue;
        publish(plugin::events::DocumentOpened{tab->documentId, tab->path.toStdString()});
    }
    publishActiveDocumentChanged();
}

void MainWindow::restoreWindowLayout()
{
}

} // namespace ZOQ
