#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <QByteArray>
#include <QMetaObject>
#include <QPointer>
#include <QString>

#include "plugin/IDockRegistry.h"
#include "plugin/ILogger.h"
#include "pluginhost/IDockBridge.h"

class QAction;
class QDockWidget;
class QMainWindow;
class QMenu;

namespace ZOQ {

class DockProportionController;
class ITabAccess;

namespace plugin_host {
class IMenuBridge;
}

// Plug-in dock panels in the main window: each panel's widget in a dock of
// its area, a toggle in the Window menu, its share kept by the proportion
// controller, panels of one tab group stacked as tabs, and docks that arrive
// after the saved layout was restored put back where it had them. A panel
// added to be made when shown gets its dock and toggle at once and its panel
// from the factory only when the dock is first shown.
class MainWindowDockBridge final : public plugin_host::IDockBridge {
public:
    struct Entry {
        std::unique_ptr<plugin::IDockPanelFactory> factory;
        std::unique_ptr<plugin::IDockPanel> panel; // null until made
        QPointer<QDockWidget> dock;
        QMetaObject::Connection makeOnShow; // while the panel waits for its dock to be shown
        QPointer<QAction> toggleAction;
        QString title; // untranslated
        std::string id;
        plugin::DockArea area = plugin::DockArea::Right;
        std::string tabGroup;
        std::uint64_t order = 0;
        bool fromSavedLayout = false;
        bool movedByUser = false;
        bool grouped = false;
        std::vector<QPointer<QDockWidget>> groupSiblings;
    };

    MainWindowDockBridge(ITabAccess& tabs, plugin::ILogger& logger);
    ~MainWindowDockBridge() override;

    void onDockPanelAdded(std::uint64_t registration, plugin::DockPanelDescriptor const& descriptor,
                          std::unique_ptr<plugin::IDockPanelFactory> factory) override;
    void onDockPanelAddedMadeWhenShown(std::uint64_t registration, plugin::DockPanelDescriptor const& descriptor,
                                       std::unique_ptr<plugin::IDockPanelFactory> factory) override;
    void onDockPanelRemoved(std::uint64_t registration) override;
    void onDockPanelVisibilityChanged(std::uint64_t registration, bool visible) override;
    bool isDockPanelVisible(std::uint64_t registration) const override;

    static Qt::DockWidgetArea qtArea(plugin::DockArea area);
    QMenu* ensureWindowMenu(QMainWindow* window);
    void restackGroup(QMainWindow* window, const std::string& group, plugin::DockArea area);
    void joinTabGroup(QMainWindow* window, const Entry& entry, QDockWidget* dock);
    void captureUserArrangement();
    static bool stateMentionsDock(const QByteArray& state, const QString& objectName);
    void reapplyTabGroups(const QByteArray& state);
    void retranslateUi();
    const Entry* entry(std::uint64_t registration) const;

    // Set by the main window after construction.
    plugin_host::IMenuBridge* menuBridge = nullptr;
    DockProportionController* proportions = nullptr;
    bool stateRestored = false;
    std::function<void()> lateStateRestore;

private:
    void addDock(std::uint64_t registration, plugin::DockPanelDescriptor const& descriptor,
                 std::unique_ptr<plugin::IDockPanelFactory> factory, bool madeWhenShown);
    // Makes a waiting panel and puts its widget in the dock; false (the dock
    // removed, the fault logged) when the factory gives no panel or widget.
    bool makePanel(std::uint64_t registration);
    // The panel through its factory, or null with the fault logged.
    std::unique_ptr<plugin::IDockPanel> panelFrom(plugin::IDockPanelFactory& factory, const std::string& id);

    ITabAccess& tabs_;
    plugin::ILogger& logger_;
    std::map<std::uint64_t, Entry> entries_;
    std::uint64_t nextOrder_ = 1;
    QPointer<QMenu> windowMenu_;
};

} // namespace ZOQ
