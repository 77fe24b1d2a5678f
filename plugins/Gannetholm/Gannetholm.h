#pragma once

#include <memory>
#include <vector>

#include <QPointer>
#include <QString>
#include <QThread>

#include "plugin/BasicToken.h"
#include "plugin/IDockRegistry.h"
#include "plugin/IPlugin.h"
#include "plugins/Gannetholm/engine/PairNode.h"
#include "plugins/Gannetholm/ui/FolderComparePanel.h"

namespace ZOQ::plugin {
class ICompareService;
class ILogger;
class IStatusBar;
} // namespace ZOQ::plugin

namespace ZOQ::foldercompare {

struct ScanJob;

// The folder compare plug-in: the Compare Folders command, the results dock,
// one comparison thread at a time, file pairs opened in the host's compare
// view, and copies between the sides on a thread of their own.
class Gannetholm final : public plugin::IPlugin {
public:
    Gannetholm();
    ~Gannetholm() override;

    plugin::PluginInfo info() const override;
    bool initialize(plugin::IPluginContext& context) override;
    void shutdown() override;

private:
    void wirePanel();
    void startScan(QString const& left, QString const& right);
    void cancelRunningScan();
    void comparePaths(QString const& leftPath, QString const& rightPath);
    void copyNode(PairNode const& node, bool toRight);
    void onScanFinished(std::shared_ptr<ScanJob> const& job);
    void waitForThreads();
    bool scanRunning() const;

    plugin::ICompareService* compare = nullptr;
    plugin::ILogger* logger = nullptr;
    plugin::IStatusBar* statusBar = nullptr;
    plugin::IDockRegistry* docks = nullptr;
    QPointer<FolderComparePanel> panel;
    QPointer<QThread> scanThread;
    std::shared_ptr<ScanJob> scanJob;
    // Cancelled comparisons wind down on their own; shutdown waits for them.
    std::vector<QPointer<QThread>> retiredScans;
    QPointer<QThread> copyThread;
    QString leftRoot;
    QString rightRoot;
    // Queued handlers run in its name, so none outlives the plug-in.
    std::unique_ptr<QObject> receiver;
    plugin::CommandToken command;
    plugin::MenuToken menuItem;
    plugin::DockPanelToken dock;
};

} // namespace ZOQ::foldercompare
