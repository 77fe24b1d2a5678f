#pragma once

#include <atomic>
#include <memory>
#include <vector>

#include <QObject>
#include <QPointer>
#include <QString>

#include "plugin/IPlugin.h"
#include "plugin/IPluginContext.h"
#include "plugin/IPluginFactory.h"
#include "plugins/Nettlewyn/index/WorkspaceIndex.h"

class QFileSystemWatcher;
class QThread;
class QTimer;

namespace ZOQ::workspace {

class WorkspacePanel;

// The workspace: one folder shown in the "Workspace" dock and indexed on a
// thread of its own. The folder and the index are published on the event bus
// (WorkspaceRootChanged, WorkspaceFilesChanged); a watcher of the folder and
// its first-level subfolders re-indexes two seconds after the last change,
// and a saved file joins the index without a walk.
class Nettlewyn final : public plugin::IPlugin {
public:
    Nettlewyn();
    ~Nettlewyn() override;

    plugin::PluginInfo info() const override;
    bool initialize(plugin::IPluginContext& context) override;
    void shutdown() override;

    void setRoot(QString const& path, bool showPanel);
    void startScan();
    void publishFiles(FileIndex files);
    SkipSet ignoreDirs() const;
    void wirePanel();
    void restoreLastFolder();

private:
    using Holder = std::shared_ptr<FileIndex>;
    using Flag = std::shared_ptr<std::atomic<bool>>;

    void openFolder();
    void closeFolder();
    void onScanFinished(int scanGeneration, int limit, Holder const& holder, Flag const& flag);
    void onDirectoryChanged(QString const& path);
    void onDocumentSaved(std::uint64_t doc);
    int fileLimit() const;
    void updateMenuItems();
    void publishRoot();
    void publishCurrentFiles();
    void log(plugin::LogLevel level, QString const& message) const;
    void waitForScanThreads();
    void releaseTokens();

    plugin::IEditorService* editorService = nullptr;
    plugin::ILogger* logger = nullptr;
    plugin::ISettings* settings = nullptr;
    plugin::IEventBus* eventBus = nullptr;
    plugin::IMenuRegistry* menuRegistry = nullptr;
    plugin::IDockRegistry* dockRegistry = nullptr;
    plugin::IStatusBar* statusBar = nullptr;
    plugin::IPromptService* promptService = nullptr;

    QPointer<WorkspacePanel> panel;
    QString root;
    std::unique_ptr<QObject> contextObject;
    std::unique_ptr<QFileSystemWatcher> watcher;
    std::unique_ptr<QTimer> debounceTimer;
    Flag cancelFlag;
    QPointer<QThread> scanThread;
    // Every scan thread not yet finished, cancelled ones included: shutdown
    // waits for all of them, since each runs code of this library.
    std::vector<QPointer<QThread>> runningThreads;
    int generation = 0;
    FileIndex files;
    QString lastIndexedRoot;
    std::vector<plugin::SubscriptionToken> subscriptions;

    plugin::CommandToken openFolderCommand;
    plugin::CommandToken closeFolderCommand;
    plugin::CommandToken refreshIndexCommand;
    plugin::MenuToken openFolderItem;
    plugin::MenuToken closeFolderItem;
    plugin::MenuToken refreshIndexItem;
    plugin::DockPanelToken dockToken;
    plugin::SettingsPageToken pageToken;
};

} // namespace ZOQ::workspace

class WorkspaceFactory final : public QObject, public ZOQ::plugin::IPluginFactory {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID ZOQ_PLUGIN_FACTORY_IID FILE "plugin.json")
    Q_INTERFACES(ZOQ::plugin::IPluginFactory)

public:
    std::unique_ptr<ZOQ::plugin::IPlugin> create() override;
};
