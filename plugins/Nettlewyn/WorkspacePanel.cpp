/*
 * Shows a folder as a read-only tree and turns user actions on it into file operations. A
 * QFileSystemModel feeds FoldersFirstProxy, which sorts with EntryOrder, and the tree view shows
 * only the proxy's first column. A stacked widget swaps between the tree and a placeholder label
 * depending on whether a root is set. Activating a file calls the fileActivated callback, and the
 * context menu routes to create, rename, delete and reveal helpers that ask and warn through
 * promptService. With promptService null, every question reads as declined and warnings are
 * dropped.
 */
#include "plugins/Nettlewyn/WorkspacePanel.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QProcess>
#include <QSortFilterProxyModel>
#include <QStackedWidget>
#include <QTreeView>
#include <QUrl>
#include <QVBoxLayout>

#include "plugins/Nettlewyn/index/EntryOrder.h"

namespace ZOQ::workspace {

// Sorts the file system model's rows through EntryOrder, reading each row's name and folder flag
// from the source model rather than from its display data.
class FoldersFirstProxy final : public QSortFilterProxyModel {
public:
    FoldersFirstProxy(QFileSystemModel* source, QObject* parent)
        : QSortFilterProxyModel(parent)
        , model(source)
    {
    }

protected:
    // The proxy passes source indexes here, so they go straight to the file system model without
    // mapping.
    bool lessThan(QModelIndex const& left, QModelIndex const& right) const override
    {
        return order.less(model->fileName(left), model->isDir(left), model->fileName(right), model->isDir(right));
    }

private:
    QFileSystemModel* model;
    EntryOrder order;
};

namespace {

std::string utf8(QString const& text)
{
    return text.toUtf8().toStdString();
}

// Returns an empty string both when no prompt service is set and when the user cancels or enters
// nothing, so callers treat empty as "do nothing".
QString askName(plugin::IPromptService* service, char const* id, QString const& caption, QString const& label,
                QString const& initialText)
{
    if (service == nullptr)
        return {};
    const std::optional<std::string> answer = service->askText(
        plugin::TextInputRequest{id, utf8(caption), utf8(label), utf8(initialText)});
    return answer ? QString::fromStdString(*answer) : QString();
}

// QFile::moveToTrash, except that a trash folder that cannot be made is a
// failure: Qt 6.4 then moves the entry into "files/" below the working folder
// and reports success. Such a move is undone.
bool moveToTrash(QString const& path)
{
    QString inTrash;
    if (!QFile::moveToTrash(path, &inTrash))
        return false;
    // An absolute location means the entry reached a real trash folder.
    if (QFileInfo(inTrash).isAbsolute())
        return true;
    // Otherwise the returned path is relative, below "files/" of a base folder, and the entry is
    // moved back to where it was.
    const QFileInfo stray(inTrash);
    QDir().rename(stray.filePath(), path);
    // For a stray of "files/a.txt" the base is the working folder, and the matching record is
    // "info/a.txt.trashinfo".
    const QDir strayBase = QFileInfo(stray.path()).dir();
    QFile::remove(strayBase.filePath(QStringLiteral("info/") + stray.fileName() + QStringLiteral(".trashinfo")));
    // rmdir removes only empty folders, so folders that already held other entries stay in place.
    strayBase.rmdir(QStringLiteral("files"));
    strayBase.rmdir(QStringLiteral("info"));
    // False lets the caller go on to offer permanent deletion.
    return false;
}

// A missing service counts as a no.
bool askYesNo(plugin::IPromptService* service, char const* id, QString const& caption, QString const& text)
{
    return service != nullptr && service->askYesNo(plugin::QuestionRequest{id, utf8(caption), utf8(text), false});
}

} // namespace

// Every child object is parented to the panel, which owns and deletes it.
WorkspacePanel::WorkspacePanel(QWidget* parent)
    : QWidget(parent)
    , model(new QFileSystemModel(this))
    , proxy(new FoldersFirstProxy(model, this))
    , tree(new QTreeView(this))
    , placeholder(new QLabel(this))
    , stack(new QStackedWidget(this))
{
    // Entries are never edited in place in the view; renames go through the context-menu helpers.
    model->setReadOnly(true);
    proxy->setSourceModel(model);
    // Dynamic sorting keeps the folders-first order as the model loads folders lazily and reports
    // changes on disk.
    proxy->setDynamicSortFilter(true);
    proxy->sort(0, Qt::AscendingOrder);

    tree->setModel(proxy);
    tree->setHeaderHidden(true);
    tree->setUniformRowHeights(true);
    tree->setContextMenuPolicy(Qt::CustomContextMenu);
    tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Only the name column stays visible; the model's other columns are hidden.
    for (int column = 1; column < model->columnCount(); ++column)
        tree->hideColumn(column);
    // The name column sizes to its content and names are not elided, so long names scroll
    // horizontally instead of being cut.
    tree->header()->setStretchLastSection(false);
    tree->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    tree->setTextElideMode(Qt::ElideNone);
    tree->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    connect(tree, &QTreeView::activated, this, &WorkspacePanel::onActivated);
    connect(tree, &QWidget::customContextMenuRequested, this, &WorkspacePanel::onContextMenu);

    placeholder->setText(tr("No folder open.\n\nUse File \u25B8 Open Folder\u2026 to open a workspace."));
    placeholder->setAlignment(Qt::AlignCenter);
    placeholder->setWordWrap(true);
    placeholder->setEnabled(false);

    stack->addWidget(placeholder);
    stack->addWidget(tree);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(stack);
    // The placeholder stays until setRootPath receives a non-empty path.
    stack->setCurrentWidget(placeholder);
}

void WorkspacePanel::setRootPath(QString const& path)
{
    root = path;
    // An empty path only switches back to the placeholder; the model keeps its last root.
    if (path.isEmpty()) {
        stack->setCurrentWidget(placeholder);
        return;
    }
    // The model's root index must be mapped into the proxy before the view can use it.
    const QModelIndex index = model->setRootPath(path);
    tree->setRootIndex(proxy->mapFromSource(index));
    stack->setCurrentWidget(tree);
}

QModelIndex WorkspacePanel::sourceIndex(QModelIndex const& proxyIndex) const
{
    return proxy->mapToSource(proxyIndex);
}

// Folder that new entries go into: the root for a click on empty space, the folder itself for a
// folder, the containing folder for a file; for /w/src/a.cpp that is /w/src.
QString WorkspacePanel::contextDirFor(QModelIndex const& index) const
{
    if (!index.isValid())
        return root;
    if (model->isDir(index))
        return model->filePath(index);
    return model->fileInfo(index).absolutePath();
}

// Folders are left to the view to expand; only files reach fileActivated.
void WorkspacePanel::onActivated(QModelIndex index)
{
    const QModelIndex source = sourceIndex(index);
    if (source.isValid() && !model->isDir(source) && fileActivated)
        fileActivated(model->filePath(source));
}

// The menu is built for each click; Rename and Delete appear only over an entry, since they need
// entryPath.
void WorkspacePanel::onContextMenu(QPoint pos)
{
    // No menu at all while no folder is open.
    if (root.isEmpty())
        return;
    const QModelIndex source = sourceIndex(tree->indexAt(pos));
    const QString dir = contextDirFor(source);
    const bool onEntry = source.isValid();
    const QString entryPath = onEntry ? model->filePath(source) : QString();

    QMenu menu(this);
    QAction* newFile = menu.addAction(tr("New File\u2026"));
    QAction* newFolder = menu.addAction(tr("New Folder\u2026"));
    QAction* rename = nullptr;
    QAction* remove = nullptr;
    if (onEntry) {
        menu.addSeparator();
        rename = menu.addAction(tr("Rename\u2026"));
        remove = menu.addAction(tr("Delete\u2026"));
    }
    menu.addSeparator();
    QAction* revealAction = menu.addAction(tr("Reveal in Explorer"));

    // exec blocks until the menu closes and returns null when it is dismissed.
    QAction* chosen = menu.exec(tree->viewport()->mapToGlobal(pos));
    if (chosen == nullptr)
        return;
    // rename and remove stay null off an entry, and chosen is non-null here, so those branches
    // cannot match then.
    if (chosen == newFile)
        createFileIn(dir);
    else if (chosen == newFolder)
        createFolderIn(dir);
    else if (chosen == rename)
        renamePath(entryPath);
    else if (chosen == remove)
        deletePath(entryPath);
    else if (chosen == revealAction)
        reveal(onEntry ? entryPath : dir);
}

// Creates an empty file and then opens it through fileActivated.
void WorkspacePanel::createFileIn(QString dir)
{
    const QString name = askName(promptService, "workspace.newFileName", tr("New File"), tr("File name:"), {});
    if (name.isEmpty())
        return;
    const QString path = QDir(dir).filePath(name);
    // The exists check gives a clear message; NewOnly below still refuses a file that appears in
    // between.
    if (QFileInfo::exists(path)) {
        warn("workspace.newFileExists", tr("New File"), tr("'%1' already exists.").arg(name));
        return;
    }
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        warn("workspace.newFileFailed", tr("New File"), tr("Could not create '%1'.").arg(name));
        return;
    }
    file.close();
    if (fileActivated)
        fileActivated(path);
}

void WorkspacePanel::createFolderIn(QString dir)
{
    const QString name = askName(promptService, "workspace.newFolderName", tr("New Folder"), tr("Folder name:"), {});
    if (name.isEmpty())
        return;
    // mkdir also fails when the name already exists, and that case gets the same warning.
    if (!QDir(dir).mkdir(name))
        warn("workspace.newFolderFailed", tr("New Folder"), tr("Could not create folder '%1'.").arg(name));
}

// Renames within the same folder; a cancelled prompt or an unchanged name does nothing.
void WorkspacePanel::renamePath(QString path)
{
    const QFileInfo info(path);
    const QString oldName = info.fileName();
    const QString name = askName(promptService, "workspace.renameTo", tr("Rename"), tr("New name:"), oldName);
    if (name.isEmpty() || name == oldName)
        return;
    const QString target = info.dir().filePath(name);
    if (QFileInfo::exists(target)) {
        warn("workspace.renameExists", tr("Rename"), tr("'%1' already exists.").arg(name));
        return;
    }
    if (!QFile::rename(path, target))
        warn("workspace.renameFailed", tr("Rename"), tr("Could not rename '%1'.").arg(oldName));
}

// Two questions: the first agrees to the trash only, the second to deleting for good.
void WorkspacePanel::deletePath(QString path)
{
    if (promptService == nullptr)
        return;
    const QFileInfo info(path);
    const QString name = info.fileName();
    if (!askYesNo(promptService, "workspace.deleteConfirm", tr("Delete"),
                  tr("Delete '%1'?\nThis moves it to the Recycle Bin if possible.").arg(name)))
        return;
    if (moveToTrash(path))
        return;
    // The first answer agreed to the trash only: deleting for good is asked
    // for separately, and not deleting is the default.
    if (!askYesNo(promptService, "workspace.deletePermanently", tr("Delete"),
                  tr("'%1' could not be moved to the trash.\nDelete it permanently? This cannot be undone.").arg(name)))
        return;
    // A real folder is removed with all its contents; a symlink, even to a folder, is removed as a
    // link only.
    const bool removed = info.isDir() && !info.isSymLink() ? QDir(path).removeRecursively() : QFile::remove(path);
    if (!removed)
        warn("workspace.deleteFailed", tr("Delete"), tr("Could not delete '%1'.").arg(name));
}

bool WorkspacePanel::revealInExplorer(QString const& path)
{
    const QFileInfo info(path);
    // A file reveals the folder that holds it, not the file itself.
    const QString target = info.isDir() ? info.absoluteFilePath() : info.absolutePath();
    const QUrl url = QUrl::fromLocalFile(target);
#if defined(Q_OS_LINUX) || defined(Q_OS_FREEBSD)
    // The desktop's own opener, so that the choice does not depend on the
    // window system plug-in Qt runs on.
    return QProcess::startDetached(QStringLiteral("xdg-open"), {url.toString(QUrl::FullyEncoded)});
#else
    // Elsewhere the folder's URL is opened by Qt's desktop services.
    return QDesktopServices::openUrl(url);
#endif
}

void WorkspacePanel::reveal(QString const& path)
{
    if (!revealInExplorer(path))
        warn("workspace.revealFailed", tr("Reveal in Explorer"),
             tr("Could not open the file manager for '%1'.").arg(QFileInfo(path).fileName()));
}

// Warnings are dropped silently when no prompt service is set.
void WorkspacePanel::warn(char const* id, QString const& caption, QString const& text) const
{
    if (promptService != nullptr)
        promptService->showWarning(plugin::MessageRequest{id, utf8(caption), utf8(text)});
}

} // namespace ZOQ::workspace
