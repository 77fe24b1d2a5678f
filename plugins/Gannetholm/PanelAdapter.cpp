/*
 * Builds the comparison panel when the host's dock asks for it, stores it in the plug-in's
 * QPointer and runs the plug-in's callback. It then hands the host a PanelAdapter that exposes the
 * widget and a translated title.
 */
#include "plugins/Gannetholm/PanelAdapter.h"

#include <QCoreApplication>

namespace ZOQ::foldercompare {

PanelAdapter::PanelAdapter(FolderComparePanel* shown)
    : panel(shown)
{
}

QWidget* PanelAdapter::nativeWidget()
{
    // Null once the panel has been destroyed, because the adapter holds it through a QPointer.
    return panel.data();
}

std::string PanelAdapter::title() const
{
    return QCoreApplication::translate("Gannetholm", "Folder Compare").toStdString();
}

PanelFactory::PanelFactory(QPointer<FolderComparePanel>* panelGuard, std::function<void(FolderComparePanel*)> created)
    : guard(panelGuard)
    , onCreated(std::move(created))
{
}

std::unique_ptr<plugin::IDockPanel> PanelFactory::create()
{
    auto* panel = new FolderComparePanel();
    *guard = panel;
    if (onCreated)
        onCreated(panel);
    return std::make_unique<PanelAdapter>(panel);
}

} // namespace ZOQ::foldercompare
