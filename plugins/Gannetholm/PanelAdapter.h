#pragma once

#include <functional>
#include <memory>
#include <string>

#include <QPointer>

#include "plugin/IDockRegistry.h"
#include "plugins/Gannetholm/ui/FolderComparePanel.h"

namespace ZOQ::foldercompare {

// The dock's view of the panel, which the host's dock owns.
class PanelAdapter final : public plugin::IDockPanel {
public:
    explicit PanelAdapter(FolderComparePanel* panel);
    QWidget* nativeWidget() override;
    std::string title() const override;

private:
    QPointer<FolderComparePanel> panel;
};

// Makes the panel when the host builds the dock, and tells the plug-in.
class PanelFactory final : public plugin::IDockPanelFactory {
public:
    PanelFactory(QPointer<FolderComparePanel>* guard, std::function<void(FolderComparePanel*)> onCreated);
    std::unique_ptr<plugin::IDockPanel> create() override;

private:
    QPointer<FolderComparePanel>* guard;
    std::function<void(FolderComparePanel*)> onCreated;
};

} // namespace ZOQ::foldercompare
