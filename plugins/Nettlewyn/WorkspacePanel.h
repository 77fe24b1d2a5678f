#pragma once

#include <functional>

#include <QModelIndex>
#include <QPoint>
#include <QString>
#include <QWidget>

#include "plugin/IPromptService.h"

class QFileSystemModel;
class QLabel;
class QStackedWidget;
class QTreeView;

namespace ZOQ::workspace {

class FoldersFirstProxy;

// The workspace folder as a tree, folders first in natural order; a file
// opens when activated, and a context menu makes, renames and deletes
// entries. Questions go through the host's prompt service under stable ids.
class WorkspacePanel : public QWidget {
    Q_OBJECT
public:
    explicit WorkspacePanel(QWidget* parent = nullptr);

    void setRootPath(QString const& path);
    QString rootPath() const { return root; }
    QModelIndex sourceIndex(QModelIndex const& proxyIndex) const;
    QString contextDirFor(QModelIndex const& index) const;
    // Shows the folder (or the folder holding a file) in the file manager;
    // false when the file manager could not be started.
    static bool revealInExplorer(QString const& path);

    std::function<void(QString const&)> fileActivated;
    plugin::IPromptService* promptService = nullptr;

public slots:
    void onActivated(QModelIndex index);
    void onContextMenu(QPoint pos);
    void createFileIn(QString dir);
    void createFolderIn(QString dir);
    void renamePath(QString path);
    void deletePath(QString path);

private:
    void warn(char const* id, QString const& caption, QString const& text) const;
    void reveal(QString const& path);

    QFileSystemModel* model = nullptr;
    FoldersFirstProxy* proxy = nullptr;
    QTreeView* tree = nullptr;
    QLabel* placeholder = nullptr;
    QStackedWidget* stack = nullptr;
    QString root;
};

} // namespace ZOQ::workspace
