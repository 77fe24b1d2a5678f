/*
 * Opens, saves, closes and reloads documents. Every step addresses the document by id and applies
 * per-document settings to all of its views. Opening canonicalizes the path, reuses a tab that
 * already shows the file, reads and decodes the file, then fills a reused or new tab. It then
 * registers the path with the file watcher and publishes DocumentOpened and ActiveDocumentChanged.
 * Saving encodes the text with the tab's encoding, writes it atomically while telling the watcher
 * about its own write, then clears the modified flag on every view. Closing asks before dropping
 * unsaved text, then closes each view's tab. The tail methods follow a growing file, with the
 * caller holding the byte offset.
 */
#include "app/MainWindow.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSplitter>
#include <QMessageBox>
#include <QScopeGuard>

#include "app/EditorTabWidget.h"
#include "app/MainWindowImpl.h"
#include "editor/EditorViewFactory.h"
#include "editor/IEditorView.h"
#include "fileio/AtomicWrite.h"
#include "fileio/EncodedRead.h"
#include "plugin/Events.h"

namespace ZOQ {

// error must not be null, because both failure paths write to it. encoding is written only on
// success.
bool MainWindow::readDocumentText(const QString& path, std::string& text, plugin::DocumentEncoding& encoding,
                                  QString* error) const
{
    const QFileInfo info(path);
    // Folders are rejected before any read is tried.
    if (info.isDir()) {
        *error = tr("It is a folder.");
        return false;
    }
    encoding::EncodingId id{};
    if (!encread::readFileAsUtf8(path, text, &id)) {
        *error = tr("The file cannot be read.");
        return false;
    }
    encoding = encread::toDocumentEncoding(id);
    return true;
}

std::uint64_t MainWindow::openFileAsDocument(const QString& path)
{
    // QFileInfo gives an empty canonical path for a file that does not exist. The isEmpty check
    // stops that empty path from matching untitled tabs, whose paths are also empty.
    const QString canonical = QFileInfo(path).canonicalFilePath();
    for (EditorTab* tab : allTabs()) {
        if (!canonical.isEmpty() && QFileInfo(tab->path).canonicalFilePath() == canonical) {
            // Already open: the existing document is activated and its id returned, with no second
            // read.
            d->activateDocument(tab->documentId);
            return tab->documentId;
        }
    }
    std::string text;
    plugin::DocumentEncoding encoding = plugin::DocumentEncoding::Utf8;
    QString error;
    // A missing file leaves error empty, because readDocumentText is never called, so the generic
    // "does not exist" text is used.
    if (canonical.isEmpty() || !readDocumentText(canonical, text, encoding, &error)) {
        if (error.isEmpty())
            error = tr("The file does not exist.");
        d->logger.log(plugin::LogLevel::Warning,
                      QStringLiteral("MainWindow: cannot open '%1': %2").arg(path, error).toStdString());
        showWarning("openFailed", tr("Open failed"), tr("Could not open '%1': %2").arg(path, error));
        return 0;
    }

    // A blank untitled tab that is current in the active group takes the file instead of a new tab
    // being opened, and keeps its documentId.
    EditorGroup* group = activeGroup();
    EditorTab* reusable = editorTabAt(group, group->tabWidget->currentIndex());
    const bool reuse = reusable && reusable->path.isEmpty() && reusable->title.isEmpty() && reusable->view &&
                       reusable->view->length() == 0 && !reusable->view->isModified();
    EditorTab* tab = nullptr;
    if (reuse) {
        tab = reusable;
        tab->path = canonical;
    } else {
        // Looked up before the insert so the new tab is not counted. The pristine untitled tab is
        // then closed once the file has its own tab.
        const std::uint64_t pristine = solePristineUntitledId(group);
        const int index = insertEditorTab(createEditorView(), canonical, 0, false);
        tab = editorTabAt(group, index);
        if (pristine != 0)
            closeDocumentChecked(pristine);
    }
    if (!tab)
        return 0;
    tab->encoding = encoding;
    tab->lineEnding = encread::detectLineEnding(text, 100);
    if (tab->view) {
        tab->view->setText(text);
        tab->view->setLineEndingMode(tab->lineEnding);
        // Cleared after loading so the freshly read text does not count as an edit.
        tab->view->setModified(false);
    }
    int index = -1;
    EditorGroup* shownIn = nullptr;
    // Refreshes the tooltip and label wherever the tab's page actually sits.
    if (locateTabPage(tab->page, &shownIn, &index)) {
        shownIn->tabWidget->setTabToolTip(index, canonical);
        refreshTabLabel(shownIn, index);
    }
    if (d->fileWatch)
        d->fileWatch->watch(tab->documentId, canonical);
    // DocumentOpened is published before ActiveDocumentChanged, and the window title is updated
    // last.
    publish(plugin::events::DocumentOpened{tab->documentId, canonical.toStdString()});
    publishActiveDocumentChanged();
    updateWindowTitleForCurrent();
    return tab->documentId;
}

// Uses the absolute path, not the canonical one, because the file may not exist yet.
void MainWindow::openStartupFile(const QString& path, bool readOnly)
{
    if (viewerLocked)
        return;
    const QString absolute = QFileInfo(path).absoluteFilePath();
    std::uint64_t document = 0;
    if (QFileInfo::exists(absolute)) {
        document = openFileAsDocument(absolute);
    } else {
        // A file that does not exist yet is a new document bound to that path.
        addEditorTab(absolute, true);
        // Relies on addEditorTab leaving the new tab current.
        document = currentEditorTab() ? currentEditorTab()->documentId : 0;
        if (activeTabs())
            activeTabs()->setTabToolTip(activeTabs()->currentIndex(), absolute);
    }
    EditorTab* tab = tabForDocument(document);
    if (!tab)
        return;
    // Read-only is applied only to an unmodified view.
    if (readOnly && tab->view && !tab->view->isModified())
        tab->view->setReadOnly(true);
    d->logger.log(plugin::LogLevel::Info,
                  QStringLiteral("MainWindow: opened '%1'%2.")
                      .arg(tab->path, readOnly ? QStringLiteral(" read-only") : QString())
                      .toStdString());
}

void MainWindow::openDroppedUrls(const QList<QUrl>& urls)
{
    if (viewerLocked)
        return;
    // Non-local URLs are skipped silently.
    for (const QUrl& url : urls) {
        if (url.isLocalFile())
            openFileAsDocument(url.toLocalFile());
    }
}

SaveOutcome MainWindow::saveDocumentChecked(std::uint64_t documentId)
{
    EditorTab* tab = tabForDocument(documentId);
    if (!tab || !tab->view)
        return {SaveOutcome::Status::Failed, "The document is not open."};
    // Untitled documents are not saved here: the outcome is Cancelled with no message.
    if (tab->path.isEmpty())
        return {SaveOutcome::Status::Cancelled, {}};
    publish(plugin::events::DocumentAboutToSave{documentId, tab->path.toStdString()});
    const QByteArray bytes = encread::encodeFromUtf8(encread::toEncodingId(tab->encoding), tab->view->text());
    const QString path = tab->path;
    FileWatchController* watcher = d->fileWatch.get();
    // The watcher and path are captured by value, so the callback does not depend on the tab.
    const filewrite::WriteResult result = filewrite::writeAtomically(path, bytes, QIODevice::WriteOnly, [watcher, path] {
        if (watcher)
            watcher->noteSelfSave(path);
    });
    // On failure the views stay modified and the missing flag is left as it was.
    if (!result.ok)
        return {SaveOutcome::Status::Failed, result.error};
    forEachViewOfDocument(documentId, [](EditorTab& view) {
        if (view.view)
            view.view->setModified(false);
    });
    setMissingOnDiskFor(documentId, false);
    // Watches the path again after the write, with the same id.
    if (watcher)
        watcher->watch(documentId, path);
    publish(plugin::events::DocumentSaved{documentId});
    return {SaveOutcome::Status::Saved, {}};
}

// Only the first view's modified flag is checked. When d->unsavedChangesPreservedFlag is set, the
// question is skipped. Cancel is the default, and a false return publishes nothing.
bool MainWindow::closeDocumentChecked(std::uint64_t documentId)
{
    EditorTab* tab = tabForDocument(documentId);
    if (!tab)
        return false;
    // Unsaved changes are never dropped without the user's word.
    if (tab->view && tab->view->isModified() && !d->unsavedChangesPreservedFlag) {
        const auto answer = QMessageBox::question(this, tr("Unsaved changes"),
                                                  tr("'%1' has unsaved changes. Close it anyway?").arg(displayNameFor(*tab)),
                                                  QMessageBox::Discard | QMessageBox::Cancel, QMessageBox::Cancel);
        if (answer != QMessageBox::Discard)
            return false;
    }
    publish(plugin::events::DocumentAboutToClose{documentId});
    // The view list is taken before any tab closes. Each closeTab may remove an emptied group, or
    // add a new untitled tab when the last one goes.
    for (EditorTab* view : viewsOfDocument(documentId)) {
        EditorGroup* group = nullptr;
        int index = -1;
        if (locateTabPage(view->page, &group, &index))
            closeTab(group, index);
    }
    if (d->fileWatch)
        d->fileWatch->unwatch(documentId);
    publish(plugin::events::DocumentClosed{documentId});
    return true;
}

// Only editor tabs are closed; a plug-in page gives position -1 and is left alone. The record
// leaves the vector before the strip entry is removed. The view is destroyed before its page. When
// the last tab of the last group closes, a new untitled tab is added unless in viewer mode or
// while d is gone.
void MainWindow::closeTab(EditorGroup* group, int index)
{
    const int position = editorTabIndexAt(group, index);
    if (position < 0)
        return;
    std::unique_ptr<EditorTab> record = std::move(group->editorTabs[static_cast<std::size_t>(position)]);
    group->editorTabs.erase(group->editorTabs.begin() + position);
    QWidget* page = record->page;
    group->tabWidget->removeTab(index);
    record.reset(); // the view's widget goes before its page
    delete page;
    if (group->editorTabs.empty() && group->pluginTabs.empty()) {
        if (groupCount() > 1)
            removeEmptyGroup(group);
        else if (!viewerMode && d)
            addEditorTab(QString(), true);
    }
}

// Closing one of several views removes just that tab. Closing the last view goes through the full
// document close, including the unsaved-changes question.
void MainWindow::onTabCloseRequested(int index)
{
    if (const EditorTab* tab = editorTabAt(activeGroup(), index)) {
        if (viewCountOfDocument(tab->documentId) > 1)
            closeTab(activeGroup(), index);
        else
            closeDocumentChecked(tab->documentId);
    }
}

void MainWindow::showSaveFailureMessage(std::uint64_t documentId, const std::string& message)
{
    const EditorTab* tab = tabForDocument(documentId);
    showWarning("saveFailed", tr("Save failed"),
                tr("Could not save '%1': %2").arg(tab ? tab->path : QString(), QString::fromStdString(message)));
}

plugin::DocumentEncoding MainWindow::documentEncodingOf(std::uint64_t documentId) const
{
    const EditorTab* tab = tabForDocument(documentId);
    return tab ? tab->encoding : plugin::DocumentEncoding::Unknown;
}

// Unknown is refused, and an unchanged encoding publishes nothing. So DocumentEncodingChanged
// fires only on a real change.
void MainWindow::setDocumentEncodingFor(std::uint64_t documentId, plugin::DocumentEncoding encoding)
{
    if (encoding == plugin::DocumentEncoding::Unknown || documentEncodingOf(documentId) == encoding)
        return;
    forEachViewOfDocument(documentId, [encoding](EditorTab& tab) { tab.encoding = encoding; });
    publish(plugin::events::DocumentEncodingChanged{documentId, encoding});
}

plugin::LineEnding MainWindow::lineEndingOf(std::uint64_t documentId) const
{
    const EditorTab* tab = tabForDocument(documentId);
    return tab ? tab->lineEnding : plugin::LineEnding::None;
}

void MainWindow::setLineEndingFor(std::uint64_t documentId, plugin::LineEnding ending)
{
    // Same rule as encodings: None is refused, and an unchanged value is a no-op.
    if (ending == plugin::LineEnding::None || lineEndingOf(documentId) == ending)
        return;
    forEachViewOfDocument(documentId, [ending](EditorTab& tab) {
        tab.lineEnding = ending;
        if (tab.view)
            tab.view->setLineEndingMode(ending);
    });
    publish(plugin::events::DocumentLineEndingChanged{documentId, ending});
}

void MainWindow::reloadDocumentFromDisk(std::uint64_t documentId)
{
    EditorTab* tab = tabForDocument(documentId);
    // A modified document is never reloaded. promptReloadDocument clears the modified flags first
    // so that this call goes ahead.
    if (!tab || !tab->view || tab->path.isEmpty() || tab->view->isModified())
        return;
    std::string text;
    plugin::DocumentEncoding encoding = tab->encoding;
    QString error;
    // A failed read leaves the view's text and the missing flag untouched.
    if (!readDocumentText(tab->path, text, encoding, &error))
        return;
    tab->view->setText(text);
    tab->view->setModified(false);
    setDocumentEncodingFor(documentId, encoding);
    setMissingOnDiskFor(documentId, false);
}

void MainWindow::promptReloadDocument(std::uint64_t documentId)
{
    EditorTab* tab = tabForDocument(documentId);
    // reloadPromptOpen allows one open question per document. The scope guard removes the entry on
    // every return path.
    if (!tab || !d || d->reloadPromptOpen.count(documentId))
        return;
    d->reloadPromptOpen.insert(documentId);
    const auto done = qScopeGuard([this, documentId] {
        if (d)
            d->reloadPromptOpen.erase(documentId);
    });
    const auto answer = QMessageBox::question(
        this, tr("Reload from disk"),
        tr("'%1' was changed outside the editor. Reload it and lose your changes?").arg(tab->path));
    // The question runs a nested event loop in which the document may close, so it is looked up
    // again before anything is changed.
    if (answer != QMessageBox::Yes || !tabForDocument(documentId))
        return;
    forEachViewOfDocument(documentId, [](EditorTab& view) {
        if (view.view)
            view.view->setModified(false);
    });
    reloadDocumentFromDisk(documentId);
}

void MainWindow::markDocumentMissing(std::uint64_t documentId)
{
    setMissingOnDiskFor(documentId, true);
}

// Example: knownSize 100 and a 130-byte file append the 30 new bytes and return 130. A shorter
// file triggers a full reload instead. Appended bytes are not decoded, unlike in
// reloadTailFromDisk. Read-only is lifted only for the append and then restored.
std::int64_t MainWindow::appendTailFromDisk(std::uint64_t documentId, std::int64_t knownSize)
{
    EditorTab* tab = tabForDocument(documentId);
    if (!tab || !tab->view || tab->path.isEmpty())
        return knownSize;
    QFile file(tab->path);
    if (!file.open(QIODevice::ReadOnly))
        return knownSize;
    if (file.size() < knownSize)
        return reloadTailFromDisk(documentId);
    file.seek(knownSize);
    const QByteArray added = file.readAll();
    const bool readOnly = tab->view->isReadOnly();
    tab->view->setReadOnly(false);
    tab->view->appendText(std::string_view(added.constData(), static_cast<std::size_t>(added.size())));
    tab->view->setReadOnly(readOnly);
    tab->view->setModified(false);
    // On any early failure above, knownSize is returned unchanged, so the caller keeps its offset.
    return knownSize + added.size();
}

// Returns the raw byte count read, which is the next knownSize, or 0 when the file cannot be read.
std::int64_t MainWindow::reloadTailFromDisk(std::uint64_t documentId)
{
    EditorTab* tab = tabForDocument(documentId);
    if (!tab || !tab->view || tab->path.isEmpty())
        return 0;
    QFile file(tab->path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray bytes = file.readAll();
    std::string text;
    encread::decodeToUtf8(bytes, text);
    const bool readOnly = tab->view->isReadOnly();
    tab->view->setReadOnly(false);
    tab->view->setText(text);
    tab->view->setReadOnly(readOnly);
    tab->view->setModified(false);
    return bytes.size();
}

// Applied to every view, whether or not it is modified.
void MainWindow::setDocumentReadOnly(std::uint64_t documentId, bool readOnly)
{
    forEachViewOfDocument(documentId, [readOnly](EditorTab& tab) {
        if (tab.view)
            tab.view->setReadOnly(readOnly);
    });
}

} // namespace ZOQ
