/*
 * Keeps open documents in step with their files on disk: full reloads, marking files that
 * vanished, asking when a watched file changes, and following a growing file in tail -f style.
 * Per-document sets in the implementation object record which documents have a pending change,
 * which declined a reload and which have a question open, and tailDecoders keep a character cut at
 * a block end for the next append. Each question runs an event loop, so afterwards the tab is
 * looked up again by document id and its path compared before anything is touched. Monitoring
 * makes the view read-only with a fresh decoder; appendTailFromDisk reloads in full when the file
 * shrank.
 */
#include "mainwindow/MainWindow.h"

#include <algorithm>

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QSignalBlocker>
#include <QSplitter>
#include <QTimer>

#include "documents/EditorTabWidget.h"
#include "mainwindow/MainWindowImpl.h"
#include "fileio/DiskState.h"
#include "prompts/PromptProvider.h"
#include "editor/IEditorView.h"
#include "fileio/EncodedRead.h"
#include "fileio/FileTextReader.h"
#include "fileio/IFileWatchHost.h"

namespace ZOQ {

namespace {

QString fileNameOf(const QString& path)
{
    return QFileInfo(path).fileName();
}

// The column is the length of the last line, the start of the line after it minus its own start; a
// last line starting at 120 with the next position at 135 gives column 15.
void moveCaretToEnd(IEditorView& view)
{
    const std::int64_t last = view.lineCount() - 1;
    EditorPosition end;
    end.line = last;
    end.column = view.positionForLine(last + 1) - view.positionForLine(last);
    view.setCaretPosition(end);
    view.ensureLineVisible(last);
}

// The bytes after the byte-order mark the document's encoding writes.
QByteArray withoutByteOrderMark(const QByteArray& bytes, encoding::EncodingId id)
{
    // Encoding an empty string yields only the byte-order mark, if the encoding writes one; an
    // empty mark leaves the bytes untouched.
    const QByteArray mark = encread::encodeFromUtf8(id, std::string());
    return !mark.isEmpty() && bytes.startsWith(mark) ? bytes.mid(mark.size()) : bytes;
}

} // namespace

// Clears the pending-change and declined flags first, so a later change on disk asks again; a file
// that cannot be opened is treated as deleted or moved.
void MainWindow::reloadDocumentFromDisk(std::uint64_t documentId)
{
    EditorTab* tab = tabForDocument(documentId);
    if (!tab || !tab->view || tab->path.isEmpty())
        return;
    if (d) {
        d->changedOnDisk.erase(documentId);
        d->reloadDeclined.erase(documentId);
    }
    QFile file(tab->path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        markDocumentMissing(documentId);
        return;
    }
    // The disk state is taken before reading and recorded only once the reload has succeeded.
    const DiskState readFrom = diskStateOf(tab->path);
    // The whole file is read before the document changes, so a read that
    // fails half-way leaves the text as it was.
    encread::FileTextReader reader(file);
    std::string text;
    if (!reader.start() || !reader.readAll(text)) {
        showDocumentStatus(tr("Could not reload '%1': %2").arg(fileNameOf(tab->path), reader.errorString()), 6000,
                           plugin::StatusLevel::Warning);
        return;
    }
    file.close();
    const encoding::EncodingId id = reader.encoding();
    const plugin::LineEnding ending = reader.lineEnding();
    IEditorView& view = *tab->view;
    const EditorPosition caret = view.caretPosition();
    const bool readOnly = view.isReadOnly();
    // Read-only is lifted just for loadText and then restored, so a read-only document can still
    // be reloaded.
    view.setReadOnly(false);
    view.loadText(text);
    view.setReadOnly(readOnly);
    view.setModified(false);
    setMissingOnDiskFor(documentId, false);
    EditorPosition restored = caret;
    restored.line = std::min<std::int64_t>(caret.line, view.lineCount() - 1);
    view.setCaretPosition(restored);
    // The manually chosen language is dropped so detection from the first line decides again.
    tab->hasChosenLanguage = false;
    tab->chosenLanguageId.clear();
    // Swapping with an empty string releases the text buffer before detection runs.
    std::string().swap(text);
    detectLanguageFor(*tab, reader.firstLine());
    const QString path = tab->path;
    if (d && d->fileWatch)
        d->fileWatch->watch(documentId, path);
    if (d)
        d->knownOnDisk[documentId] = {path, readFrom};
    EditorGroup* group = nullptr;
    int index = -1;
    // Relabelling and resetting the tooltip to the plain path replaces any deleted-on-disk note
    // left by markDocumentMissing.
    if (locateTabPage(tab->page, &group, &index)) {
        refreshTabLabel(group, index);
        group->tabWidget->setTabToolTip(index, path);
    }
    updateWindowTitleForCurrent();
    refreshStatusBarForCurrent();
    showDocumentStatus(tr("Reloaded '%1' (changed on disk).").arg(fileNameOf(path)), 4000, plugin::StatusLevel::Info);
    setDocumentEncodingFor(documentId, encread::toDocumentEncoding(id));
    setLineEndingFor(documentId, ending);
}

// Only flags the document and explains it in the tooltip and status bar; the text stays open so
// saving can write the file again.
void MainWindow::markDocumentMissing(std::uint64_t documentId)
{
    EditorGroup* group = nullptr;
    int index = -1;
    if (!locateDocument(documentId, &group, &index))
        return;
    const EditorTab* tab = editorTabAt(group, index);
    if (!tab)
        return;
    const QString path = tab->path;
    setMissingOnDiskFor(documentId, true);
    group->tabWidget->setTabToolTip(index, tr("%1\n(deleted or moved on disk -- save to recreate)").arg(path));
    showDocumentStatus(
        tr("'%1' was deleted or moved on disk. It is still open; save to recreate it.").arg(fileNameOf(path)), 6000,
        plugin::StatusLevel::Warning);
}

void MainWindow::promptReloadDocument(std::uint64_t documentId)
{
    const EditorTab* tab = tabForDocument(documentId);
    if (!tab || !tab->view || tab->path.isEmpty())
        return;
    if (d) {
        // A question already open for this document swallows repeat notifications.
        if (d->reloadPromptOpen.count(documentId))
            return;
        d->changedOnDisk.insert(documentId);
        // A background document is only flagged; the check ends there.
        if (d->activeDocumentId() != documentId)
            return; // asked when the document becomes current
        if (d->reloadDeclined.count(documentId))
            return;
    }
    const QString path = tab->path;
    const bool modified = tab->view->isModified();
    prompt::Request question;
    question.id = "reloadFromDisk";
    question.kind = prompt::Kind::Question;
    question.title = tr("File Changed on Disk");
    question.text = modified ? tr("'%1' has changed on disk, but you have unsaved changes.\nReload from disk and lose "
                                  "your changes?")
                                   .arg(fileNameOf(path))
                             : tr("'%1' has changed on disk.\nReload it?").arg(fileNameOf(path));
    question.buttons = {{prompt::Button::Yes, QString()},
                        {prompt::Button::No, QString()},
                        {prompt::Button::Custom3, tr("&Compare...")}};
    // With unsaved changes the default is No, so accepting the question without reading it keeps
    // the user's text.
    question.defaultButton = modified ? prompt::Button::No : prompt::Button::Yes;
    if (d)
        d->reloadPromptOpen.insert(documentId);
    const prompt::Button answer = prompts()->ask(this, question);
    if (d)
        d->reloadPromptOpen.erase(documentId);
    // The question ran an event loop: the document may have been closed or saved meanwhile.
    tab = tabForDocument(documentId);
    if (!tab || !tab->view || tab->path != path)
        return;
    if (answer == prompt::Button::Yes) {
        reloadDocumentFromDisk(documentId);
        return;
    }
    // No and Compare both record a decline, which stops further questions until a reload clears
    // it, and watching is set up again for the path.
    if (d) {
        d->reloadDeclined.insert(documentId);
        if (d->fileWatch)
            d->fileWatch->watch(documentId, path);
    }
    if (answer == prompt::Button::Custom3) {
        // The file on disk beside the editor's text; neither side is saved from there.
        std::string onDisk;
        // If the file cannot be read as UTF-8 the compare window is not opened.
        if (!readFileUtf8(path, onDisk))
            return;
        tab = tabForDocument(documentId);
        if (!tab || !tab->view)
            return;
        const QString name = fileNameOf(path);
        openCompareWindow(tr("%1 (on disk)").arg(name), tr("%1 (in editor)").arg(name), std::move(onDisk),
                          tab->view->text(), path, QString(), QString(), false, false);
    }
}

// Returns the new known size. A shrunk file is reloaded in full; same size or a failed seek
// returns the size without reading; at most kTailBlockBytes are read per call, so with 1000 known,
// a 1500-byte file and a 256-byte block, 256 bytes are appended and 1256 returned, and the rest
// comes on the next call.
std::int64_t MainWindow::appendTailFromDisk(std::uint64_t documentId, std::int64_t knownSize)
{
    EditorTab* tab = tabForDocument(documentId);
    if (!tab || !tab->view || tab->path.isEmpty())
        return knownSize;
    QFile file(tab->path);
    if (!file.open(QIODevice::ReadOnly))
        return knownSize;
    const std::int64_t size = file.size();
    if (size < knownSize) {
        file.close();
        return reloadTailFromDisk(documentId);
    }
    if (size == knownSize || !file.seek(knownSize))
        return size;
    const QByteArray added = file.read(std::min<std::int64_t>(size - knownSize, kTailBlockBytes));
    file.close();
    if (added.isEmpty())
        return size;
    std::string text;
    if (d) {
        // The decoder is created on first use per document and carries a character cut at a block
        // end over to the next call.
        std::unique_ptr<TailDecoder>& decoder = d->documentFlow.tailDecoders[documentId];
        if (!decoder)
            decoder = std::make_unique<TailDecoder>(encread::toEncodingId(tab->encoding));
        text = decoder->feed(added);
    } else {
        // Without the implementation object the bytes are taken as they are, with no decoder.
        text = added.toStdString();
    }
    IEditorView& view = *tab->view;
    const bool readOnly = view.isReadOnly();
    view.setReadOnly(false);
    if (!text.empty())
        view.appendText(text);
    // Undo history is cleared and the modified flag reset, so appended text never counts as an
    // edit.
    view.clearUndoHistory();
    view.setModified(false);
    view.setReadOnly(readOnly);
    moveCaretToEnd(view);
    rememberDiskState(documentId);
    return knownSize + added.size();
}

// Returns the size of the whole file including any byte-order mark, so the next append seeks past
// everything already shown; returns 0 when the tab or file is unusable.
std::int64_t MainWindow::reloadTailFromDisk(std::uint64_t documentId)
{
    EditorTab* tab = tabForDocument(documentId);
    if (!tab || !tab->view || tab->path.isEmpty())
        return 0;
    QFile file(tab->path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray bytes = file.readAll();
    file.close();
    // Decoded as the document's encoding, through a fresh decoder that keeps a
    // character cut at the end for the next append.
    const encoding::EncodingId id = encread::toEncodingId(tab->encoding);
    auto decoder = std::make_unique<TailDecoder>(id);
    const std::string text = decoder->feed(withoutByteOrderMark(bytes, id));
    if (d)
        d->documentFlow.tailDecoders[documentId] = std::move(decoder);
    IEditorView& view = *tab->view;
    const bool readOnly = view.isReadOnly();
    view.setReadOnly(false);
    view.loadText(text);
    view.setModified(false);
    view.setReadOnly(readOnly);
    setMissingOnDiskFor(documentId, false);
    tab->hasChosenLanguage = false;
    tab->chosenLanguageId.clear();
    // Detection here sees the whole text, unlike the full reload, which passes only the first
    // line.
    detectLanguageFor(*tab, text);
    if (d && d->fileWatch)
        d->fileWatch->watch(documentId, tab->path);
    rememberDiskState(documentId);
    moveCaretToEnd(view);
    EditorGroup* group = nullptr;
    int index = -1;
    if (locateTabPage(tab->page, &group, &index))
        refreshTabLabel(group, index);
    return bytes.size();
}

void MainWindow::setDocumentReadOnly(std::uint64_t documentId, bool readOnly)
{
    if (EditorTab* tab = tabForDocument(documentId); tab && tab->view)
        tab->view->setReadOnly(readOnly);
}

void MainWindow::toggleMonitoring(std::uint64_t documentId, bool on)
{
    FileWatchController* watcher = d ? d->fileWatch.get() : nullptr;
    EditorTab* tab = tabForDocument(documentId);
    if (!watcher || !tab || !tab->view)
        return;
    // Unchecking under a signal blocker keeps the menu action from calling onViewToggleMonitoring
    // again.
    auto uncheck = [this] {
        if (QAction* action = d ? d->menus.viewMonitoring : nullptr) {
            const QSignalBlocker blocker(action);
            action->setChecked(false);
        }
    };
    if (!on) {
        // Turning monitoring off drops the decoder and makes the view editable again.
        watcher->setMonitoring(documentId, false);
        d->documentFlow.tailDecoders.erase(documentId);
        tab->view->setReadOnly(false);
        updateEditActionsForActiveDoc();
        showDocumentStatus(tr("Stopped monitoring '%1'.").arg(fileNameOf(tab->path)), 3000, plugin::StatusLevel::Info);
        return;
    }
    if (tab->path.isEmpty()) {
        showDocumentStatus(tr("Save the file before monitoring it."), 4000, plugin::StatusLevel::Warning);
        uncheck();
        return;
    }
    // Unsaved changes are discarded through a full reload, only after confirmation and only if the
    // tab still shows the same path.
    if (tab->view->isModified()) {
        const QString path = tab->path;
        prompt::Request question;
        question.id = "monitorDiscard";
        question.kind = prompt::Kind::Question;
        question.title = tr("Monitor File (tail -f)");
        question.text =
            tr("'%1' has unsaved changes.\nDiscard them and follow the file on disk?").arg(fileNameOf(path));
        question.buttons = {{prompt::Button::Custom1, tr("&Discard && Monitor")}, {prompt::Button::Cancel, QString()}};
        question.defaultButton = prompt::Button::Cancel;
        const prompt::Button answer = prompts()->ask(this, question);
        tab = tabForDocument(documentId);
        if (answer != prompt::Button::Custom1 || !tab || !tab->view || tab->path != path) {
            uncheck();
            return;
        }
        reloadDocumentFromDisk(documentId);
        tab = tabForDocument(documentId);
        // A reload that failed leaves the view modified, so monitoring is not started.
        if (!tab || !tab->view || tab->view->isModified()) {
            uncheck();
            return;
        }
    }
    tab->view->setReadOnly(true);
    // Each start of monitoring gets a fresh decoder in the tab's current encoding.
    d->documentFlow.tailDecoders[documentId] = std::make_unique<TailDecoder>(encread::toEncodingId(tab->encoding));
    watcher->setMonitoring(documentId, true);
    updateEditActionsForActiveDoc();
    moveCaretToEnd(*tab->view);
    showDocumentStatus(tr("Monitoring '%1' (tail -f).").arg(fileNameOf(tab->path)), 3000, plugin::StatusLevel::Info);
}

void MainWindow::onViewToggleMonitoring(bool checked)
{
    const EditorTab* tab = currentEditorTab();
    // With no current document, or document id 0, the action is simply unchecked.
    if (tab && tab->documentId != 0) {
        toggleMonitoring(tab->documentId, checked);
        return;
    }
    if (QAction* action = d ? d->menus.viewMonitoring : nullptr) {
        const QSignalBlocker blocker(action);
        action->setChecked(false);
    }
}

void MainWindow::loadFileWatchSettings()
{
    if (!d || !d->fileWatch || !d->settings)
        return;
    // Both options default to true when they were never stored.
    d->fileWatch->autoReloadClean = d->settings->value(QStringLiteral("app/fileWatch/autoReloadClean"), true).toBool();
    d->fileWatch->setEnabled(d->settings->value(QStringLiteral("app/fileWatch/enabled"), true).toBool());
}

} // namespace ZOQ
