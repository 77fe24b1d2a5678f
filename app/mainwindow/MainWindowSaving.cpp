/*
 * Saves editor documents to disk. The menu handlers, Save All, and the close and quit prompts all
 * end in saveDocumentWith, which works through these steps in order: it resolves the EditorConfig
 * line ending and charset, applies on-save text transforms, asks about lossy encodings and outside
 * changes, takes a backup, writes the file, and then updates the document's views. Save As first
 * binds every view to the new path through restoreDocumentPath and puts the old path back if the
 * save does not happen. A prompt runs an event loop, so after each one the tab is found again by
 * document id and its text revision is compared before going on. After each write,
 * rememberDiskState records the file's state, and confirmOverwriteOfOutsideChange compares against
 * it on the next save.
 */
#include "mainwindow/MainWindow.h"

#include <algorithm>
#include <set>

#include <QFileInfo>
#include <QSplitter>

#include "documents/EditorTabWidget.h"
#include "mainwindow/MainWindowImpl.h"
#include "fileio/DiskState.h"
#include "prompts/PromptProvider.h"
#include "editor/IEditorView.h"
#include "fileio/EditorConfigResolve.h"
#include "fileio/EditorConfigTransforms.h"
#include "fileio/EncodedRead.h"
#include "plugin/Events.h"

namespace ZOQ {

namespace {

// Returns only the last path component, e.g. "/a/b/notes.txt" gives "notes.txt", for use in
// messages.
QString fileNameOf(const QString& path)
{
    return QFileInfo(path).fileName();
}

// Gives nullopt when EditorConfig sets no end_of_line or parseEol rejects its value, so the caller
// leaves the document's line ending alone.
std::optional<plugin::LineEnding> lineEndingFromConfig(const zoq::editorconfig::Properties& properties)
{
    const std::optional<zoq::editorconfig::Eol> eol = properties.endOfLine
                                                          ? zoq::editorconfig::parseEol(*properties.endOfLine)
                                                          : std::nullopt;
    if (!eol)
        return std::nullopt;
    switch (*eol) {
    case zoq::editorconfig::Eol::Crlf:
        return plugin::LineEnding::Windows;
    case zoq::editorconfig::Eol::Cr:
        return plugin::LineEnding::Macintosh;
    case zoq::editorconfig::Eol::Lf:
        break;
    }
    // The Lf case breaks out of the switch and reaches this return.
    return plugin::LineEnding::Unix;
}

// Returns early when the new text equals the buffer, so an unchanged buffer is never touched.
// Otherwise it replaces the whole text and puts the caret back at the same line and column.
void replaceTextKeepingCaret(IEditorView& view, const std::string& text)
{
    if (text == view.textInPlace())
        return;
    const EditorPosition caret = view.caretPosition();
    view.setText(text);
    view.setCaretPosition(caret);
}

} // namespace

// Passes -1 as the index when there is no active tab widget.
void MainWindow::onFileSave()
{
    EditorTabWidget* tabs = activeTabs();
    saveTabAt(tabs ? tabs->currentIndex() : -1);
}

void MainWindow::onFileSaveAs()
{
    EditorTabWidget* tabs = activeTabs();
    saveTabAsAt(tabs ? tabs->currentIndex() : -1);
}

void MainWindow::onFileSaveAll()
{
    saveAllDocuments();
}

void MainWindow::onFileClose()
{
    if (EditorTabWidget* tabs = activeTabs())
        closeTabChecked(tabs->currentIndex());
}

// The ordinary save path: it passes false, so the pre-overwrite backup step runs.
SaveOutcome MainWindow::saveDocumentChecked(std::uint64_t documentId)
{
    return saveDocumentWith(documentId, false);
}

// Returns true only for Saved. Cancelled and Failed both give false, so callers cannot tell them
// apart.
bool MainWindow::saveDocumentById(std::uint64_t documentId)
{
    return saveDocumentChecked(documentId).status == SaveOutcome::Status::Saved;
}

// Every save comes here. `skipBackup` belongs to this one save (Save As over
// an existing file), so no later save loses its backup.
SaveOutcome MainWindow::saveDocumentWith(std::uint64_t documentId, bool skipBackup)
{
    // Returned at every point where the save stops without an error worth reporting.
    const SaveOutcome cancelled{SaveOutcome::Status::Cancelled, {}};
    EditorTab* tab = tabForDocument(documentId);
    // An untitled document (empty path) cannot be saved here. saveTabAt and saveAllDocuments send
    // such documents to Save As instead.
    if (!tab || tab->path.isEmpty() || !tab->view)
        return cancelled;
    const QString path = tab->path;
    // d may be null. In that case the watcher is skipped at every step below.
    FileWatchController* watcher = d ? d->fileWatch.get() : nullptr;
    // A document under tail-style monitoring is refused with a warning shown in the status area
    // for 4000 ms.
    if (watcher && watcher->isMonitoring(documentId)) {
        showDocumentStatus(tr("'%1' is being monitored (tail -f); stop monitoring to save.").arg(fileNameOf(path)),
                           4000, plugin::StatusLevel::Warning);
        return cancelled;
    }
    // Plug-ins hear of the save before any EditorConfig transform, prompt or write.
    publish(plugin::events::DocumentAboutToSave{documentId, path.toStdString()});
    // A handler may have closed the document or given it another path.
    tab = tabForDocument(documentId);
    if (!tab || !tab->view || tab->path != path)
        return cancelled;

    // When EditorConfig is honoured, its properties for this path decide three things: the line
    // ending set after the write, the target charset, and any on-save rewrite of the text.
    const bool honor = honorEditorConfig();
    std::optional<plugin::LineEnding> configEnding;
    std::optional<std::string> charset;
    if (honor) {
        const zoq::editorconfig::Properties properties = zoq::editorconfig::resolveForPath(path.toStdString(),
                                                                                           d ? &d->logger : nullptr);
        configEnding = lineEndingFromConfig(properties);
        charset = properties.charset;
        if (!charset) {
            if (const auto raw = properties.raw.find("charset"); raw != properties.raw.end())
                charset = raw->second; // an unknown charset still writes UTF-8
        }
        // The buffer itself is rewritten before encoding, so the editor shows exactly the text
        // that gets encoded and written.
        if (zoq::editorconfig::changesOnSave(properties)) {
            replaceTextKeepingCaret(*tab->view, zoq::editorconfig::applyOnSave(tab->view->textInPlace(), properties));
        }
    }
    if (watcher)
        watcher->noteSelfSave(path);

    // UTF-8 is written straight from the document's own buffer; only other
    // encodings make a copy, their bytes. Any edit while a question is open
    // (the revision moves) cancels the save, so what is asked about is what
    // would be written.
    const std::uint64_t revision = tab->view->textRevision();
    // True only while the same document still has a view, the same path, and the revision read
    // above. It is checked after every step that can run an event loop.
    const auto unchanged = [this, documentId, &path, revision] {
        const EditorTab* now = tabForDocument(documentId);
        return now && now->view && now->path == path && now->view->textRevision() == revision;
    };
    const encoding::EncodingId current = encread::toEncodingId(tab->encoding);
    // An EditorConfig charset overrides the document's own encoding. Without one, the document
    // keeps the encoding it has.
    encoding::EncodingId target = charset ? encread::encodingForCharset(*charset) : current;
    encread::ConversionReport report;
    QByteArray bytes;
    bool withReplacements = false;
    // Only targets not written as UTF-8 are encoded here. For a UTF-8 target, bytes stays empty
    // and report keeps its default-constructed state.
    if (!encread::writtenAsUtf8(target))
        bytes = encread::encodeFromUtf8(target, tab->view->textInPlace(), &report);
    if (!report.complete) {
        // Never lose characters without the user's word: offer an encoding that
        // holds the text (the document's own, else UTF-8) or the lossy save.
        encread::ConversionReport currentReport;
        QByteArray currentBytes;
        // The document's own encoding is tried only when it differs from the target and is not
        // written as UTF-8.
        if (target != current && !encread::writtenAsUtf8(current))
            currentBytes = encread::encodeFromUtf8(current, tab->view->textInPlace(), &currentReport);
        // Example: the target is charset A and drops characters. If the document's encoding B
        // holds them all, B is offered. If the document's encoding already equals A, or B also
        // loses characters, UTF-8 is offered instead.
        const bool useCurrent = target != current && currentReport.complete;
        const encoding::EncodingId alternative = useCurrent ? current : encoding::EncodingId::Utf8;
        const QString targetName = encread::displayName(encread::toDocumentEncoding(target));
        const QString alternativeName = encread::displayName(encread::toDocumentEncoding(alternative));
        prompt::Request question;
        question.id = "saveEncodingLoss";
        question.kind = prompt::Kind::Warning;
        question.title = tr("Save File");
        question.text = tr("'%1' contains characters that %2 cannot represent.").arg(fileNameOf(path), targetName);
        question.informativeText = tr("Save it as %1 to keep every character, or save it as %2 with those characters "
                                      "replaced?")
                                       .arg(alternativeName, targetName);
        question.buttons = {{prompt::Button::Custom1, tr("Save as %1").arg(alternativeName)},
                            {prompt::Button::Custom2, tr("Save with Replacements")},
                            {prompt::Button::Cancel, QString()}};
        // The default button is the choice that loses no characters.
        question.defaultButton = prompt::Button::Custom1;
        const prompt::Button answer = prompts()->ask(this, question);
        // The dialog ran an event loop. An edit, a close or a rename made meanwhile would leave
        // the computed bytes stale, so the save stops.
        if (!unchanged())
            return cancelled;
        if (answer == prompt::Button::Custom1) {
            target = alternative;
            bytes = std::move(currentBytes); // unused when the alternative is written as UTF-8
        } else if (answer == prompt::Button::Custom2) {
            // bytes already hold the lossy encoding of the target computed above, so they are
            // written unchanged.
            withReplacements = true;
        } else {
            return cancelled;
        }
    }

    // An outside change the user refuses to overwrite stops the save. So does an edit made while
    // that question was open.
    if (!confirmOverwriteOfOutsideChange(documentId, path) || !unchanged())
        return cancelled;

    // Skipped only for Save As over an existing file, as passed down by saveDocumentAs.
    if (!skipBackup) {
        const BackupOutcome backup = backupBeforeOverwrite(path);
        if (backup != BackupOutcome::Proceed) {
            // Any outcome other than Proceed or Cancel falls back to asking for another path. The
            // document is then saved there through saveDocumentAs, whose own save skips the
            // backup.
            if (!tabForDocument(documentId) || backup == BackupOutcome::Cancel)
                return cancelled;
            const QString chosen = promptSaveAsPath(path);
            if (chosen.isEmpty() || !tabForDocument(documentId))
                return cancelled;
            if (saveDocumentAs(documentId, chosen))
                return {SaveOutcome::Status::Saved, {}};
            return {SaveOutcome::Status::Failed, tr("Save As to '%1' failed.").arg(chosen).toStdString()};
        }
        // The backup step may have run an event loop, so the revision is checked again.
        if (!unchanged())
            return cancelled;
    }

    // The mark and the text are taken just before the write, which runs no
    // event loop, so the buffer cannot move under it.
    tab = tabForDocument(documentId);
    if (!tab || !tab->view)
        return cancelled;
    // For a UTF-8 target, the file is written as two pieces: the target's encoding of empty text,
    // which is its mark if it has one, followed by the buffer viewed in place. For any other
    // target, it is the single encoded copy.
    const QByteArray mark = encread::writtenAsUtf8(target) ? encread::encodeFromUtf8(target, {}) : QByteArray();
    const std::string_view text = encread::writtenAsUtf8(target) ? tab->view->textInPlace() : std::string_view();
    const std::vector<QByteArrayView> pieces = encread::writtenAsUtf8(target)
                                                   ? std::vector<QByteArrayView>{QByteArrayView(mark),
                                                                                 QByteArrayView(text.data(),
                                                                                                qsizetype(text.size()))}
                                                   : std::vector<QByteArrayView>{QByteArrayView(bytes)};
    // A returned message means the write failed. The document then keeps its modified flag, its
    // path and its old disk record.
    if (const std::optional<std::string> error = writeFileAtomically(path, pieces,
                                                                     QIODevice::WriteOnly | QIODevice::Truncate))
        return {SaveOutcome::Status::Failed, *error};

    // If the document closed during the write, the file on disk is still reported as saved.
    tab = tabForDocument(documentId);
    if (!tab || !tab->view)
        return {SaveOutcome::Status::Saved, {}};
    // Records the new disk state so that the next save's outside-change check compares against
    // this write.
    rememberDiskState(documentId);
    if (withReplacements) {
        // The characters the encoding could not hold are not in the file: show the file.
        std::string written;
        // Decodes the written bytes back with the target encoding, so the editor shows the
        // replacement characters the file really holds. If decoding fails, the buffer is left as
        // it is.
        if (encread::decodeAs(target, bytes, written))
            replaceTextKeepingCaret(*tab->view, written);
    }
    tab->view->setModified(false);
    // Drops any pending outside-change and declined-reload state, since the file now matches the
    // buffer.
    if (d) {
        d->changedOnDisk.erase(documentId);
        d->reloadDeclined.erase(documentId);
    }
    setMissingOnDiskFor(documentId, false);
    // Every view of the document, in every group, gets the saved path as its tool tip.
    for (const std::unique_ptr<EditorGroup>& group : groups) {
        for (int i = 0; group->tabWidget && i < group->tabWidget->count(); ++i) {
            if (const EditorTab* view = editorTabAt(group.get(), i); view && view->documentId == documentId)
                group->tabWidget->setTabToolTip(i, path);
        }
    }
    if (watcher)
        watcher->watch(documentId, path);
    updateWindowTitleForCurrent();
    // The encoding changes only now that the bytes are on disk.
    if (target != current)
        setDocumentEncodingFor(documentId, encread::toDocumentEncoding(target));
    // Applies the EditorConfig ending to the document only after a successful write.
    if (configEnding)
        setLineEndingFor(documentId, *configEnding);
    publish(plugin::events::DocumentSaved{documentId});
    updateEditActionsForActiveDoc();
    return {SaveOutcome::Status::Saved, {}};
}

// Stores the path together with a diskStateOf snapshot, keyed by document id, so each call
// replaces the previous record. Untitled documents are not recorded.
void MainWindow::rememberDiskState(std::uint64_t documentId)
{
    const EditorTab* tab = tabForDocument(documentId);
    if (!d || !tab || tab->path.isEmpty())
        return;
    d->knownOnDisk[documentId] = {tab->path, diskStateOf(tab->path)};
}

// A declined reload, or a change the watcher missed, must not let a save
// write over another program's work without a word.
bool MainWindow::confirmOverwriteOfOutsideChange(std::uint64_t documentId, const QString& path)
{
    // Without d there is no record to compare against, so the save goes ahead.
    if (!d)
        return true;
    const auto known = d->knownOnDisk.find(documentId);
    // No record, or a record for another path, means there is nothing to compare, so the save goes
    // ahead.
    if (known == d->knownOnDisk.end() || known->second.path != path)
        return true; // a new path: Save As asked already
    const DiskState now = diskStateOf(path);
    // The question is asked only when the file exists and its state differs from the one recorded
    // by the last open or save.
    if (!now.exists || now == known->second.state)
        return true; // a deleted file is recreated, as its tab says
    prompt::Request question;
    question.id = "overwriteOutsideChange";
    question.kind = prompt::Kind::Warning;
    question.title = tr("File Changed on Disk");
    question.text = tr("'%1' was changed by another program since it was opened or last saved.").arg(fileNameOf(path));
    question.informativeText = tr("Saving writes over those changes. Save anyway?");
    question.buttons = {{prompt::Button::Custom2, tr("Overwrite")}, {prompt::Button::Cancel, QString()}};
    question.defaultButton = prompt::Button::Cancel;
    // Overwrite counts only if the document still exists once the dialog has closed. Cancel is the
    // default button.
    return prompts()->ask(this, question) == prompt::Button::Custom2 && tabForDocument(documentId);
}

// The new path is bound to every view first, because saveDocumentWith reads the path from the tab.
// The save then runs with skipBackup set, and language detection runs again only when the path
// really changed.
bool MainWindow::saveDocumentAs(std::uint64_t documentId, const QString& path)
{
    EditorGroup* group = nullptr;
    int index = -1;
    if (path.isEmpty() || !locateDocument(documentId, &group, &index) || !editorTabAt(group, index))
        return false;
    const QString oldPath = editorTabAt(group, index)->path;
    restoreDocumentPath(documentId, path);
    if (saveDocumentWith(documentId, true).status == SaveOutcome::Status::Saved) {
        if (path != oldPath)
            detectLanguageForNewPath(documentId);
        return true;
    }
    // A Save As that did not happen leaves the document where it was.
    restoreDocumentPath(documentId, oldPath);
    return false;
}

// Binds every view of the document to `path`: tab paths, labels, tool tips, watch.
void MainWindow::restoreDocumentPath(std::uint64_t documentId, const QString& path)
{
    if (!tabForDocument(documentId))
        return;
    forEachViewOfDocument(documentId, [&path](EditorTab& tab) { tab.path = path; });
    refreshTabLabelsFor(documentId);
    for (const std::unique_ptr<EditorGroup>& group : groups) {
        for (int i = 0; group->tabWidget && i < group->tabWidget->count(); ++i) {
            if (const EditorTab* tab = editorTabAt(group.get(), i); tab && tab->documentId == documentId)
                group->tabWidget->setTabToolTip(i, path);
        }
    }
    // An empty path stops watching the document. Any other path watches the new file.
    if (d && d->fileWatch) {
        if (path.isEmpty())
            d->fileWatch->unwatch(documentId);
        else
            d->fileWatch->watch(documentId, path);
    }
    updateWindowTitleForCurrent();
}

// Opens the Save As dialog at the given path. Callers treat an empty result as a cancelled dialog.
QString MainWindow::promptSaveAsPath(const QString& current)
{
    prompt::SaveAsRequest request;
    request.id = "saveAs";
    request.caption = tr("Save File As");
    request.initialPath = current;
    request.filter = tr("Text Files (*.txt);;All Files (*)");
    request.defaultSuffix = QStringLiteral("txt");
    return prompts()->askSaveAsPath(this, request);
}

// Untitled tabs go to Save As. Only a Failed outcome shows a warning; a cancelled save stays
// silent.
void MainWindow::saveTabAt(int index)
{
    const EditorTab* tab = editorTabAt(activeGroup(), index);
    if (!tab)
        return;
    if (tab->path.isEmpty()) {
        saveTabAsAt(index);
        return;
    }
    // The path is copied before saving, because the tab may be gone after the save's prompts.
    const QString path = tab->path;
    const SaveOutcome outcome = saveDocumentChecked(tab->documentId);
    if (outcome.status == SaveOutcome::Status::Failed)
        showWarning("saveFailed", tr("Save File"),
                    tr("Could not save '%1'.\n\n%2").arg(path, QString::fromStdString(outcome.message)));
}

void MainWindow::saveTabAsAt(int index)
{
    const EditorTab* tab = editorTabAt(activeGroup(), index);
    if (!tab)
        return;
    const std::uint64_t documentId = tab->documentId;
    // Only documentId is used after the dialog, since the tab pointer may no longer be valid.
    const QString chosen = promptSaveAsPath(tab->path);
    if (chosen.isEmpty() || !tabForDocument(documentId))
        return;
    if (!saveDocumentAs(documentId, chosen))
        showWarning("saveFailed", tr("Save File"), tr("Could not save '%1'.").arg(chosen));
}

void MainWindow::saveAllDocuments()
{
    // Collects ids first, one per document even when it has several views, because each save can
    // open dialogs that change the tabs. Each id is looked up again before it is saved.
    std::vector<std::uint64_t> pending;
    for (const EditorTab* tab : allTabs()) {
        if (tab->view && tab->view->isModified()
            && std::find(pending.begin(), pending.end(), tab->documentId) == pending.end())
            pending.push_back(tab->documentId);
    }
    QStringList failures;
    for (const std::uint64_t documentId : pending) {
        const EditorTab* tab = tabForDocument(documentId);
        if (!tab || !tab->view || !tab->view->isModified())
            continue;
        const QString name = displayNameFor(*tab);
        if (!tab->path.isEmpty()) {
            const SaveOutcome outcome = saveDocumentChecked(documentId);
            if (outcome.status == SaveOutcome::Status::Failed)
                failures << tr("%1: %2").arg(name, QString::fromStdString(outcome.message));
            continue;
        }
        // An untitled document is made active before its Save As dialog, so the user can see which
        // document is being named.
        if (d)
            d->activateDocument(documentId);
        const QString chosen = promptSaveAsPath(QString());
        if (chosen.isEmpty() || !tabForDocument(documentId))
            continue;
        if (!saveDocumentAs(documentId, chosen))
            failures << tr("%1: %2").arg(name, tr("could not be written to '%1'.").arg(chosen));
    }
    // Failures from all documents are gathered into a single warning. Cancelled dialogs add
    // nothing to it.
    if (!failures.isEmpty())
        showWarning("saveAllFailures", tr("Save All"),
                    tr("Some documents could not be saved:\n\n%1").arg(failures.join(QStringLiteral("\n"))));
    updateEditActionsForActiveDoc();
}

// True if any view of any document is modified.
bool MainWindow::hasSaveableDocuments() const
{
    const std::vector<EditorTab*> tabs = allTabs();
    return std::any_of(tabs.begin(), tabs.end(),
                       [](const EditorTab* tab) { return tab->view && tab->view->isModified(); });
}

// Returns true when the tab may close and false when the close must stop. Unmodified documents
// pass without a question.
bool MainWindow::maybePromptSave(EditorGroup* group, int index, CloseScope scope)
{
    const EditorTab* tab = editorTabAt(group, index);
    if (!tab || !tab->view || !tab->view->isModified())
        return true;
    const std::uint64_t documentId = tab->documentId;
    // Closing one view of a document that is shown elsewhere needs no question.
    if (scope == CloseScope::Tab && viewCountOfDocument(documentId) > 1)
        return true; // another view of the document stays open
    // Brings the tab to the front so the user sees the document being asked about.
    activateGroupOf(group->tabWidget);
    group->tabWidget->setCurrentIndex(index);
    const QString name = tab->path.isEmpty() ? tr("Untitled") : fileNameOf(tab->path);
    prompt::Request question;
    question.id = "unsavedChanges";
    question.kind = prompt::Kind::Question;
    question.title = tr("Unsaved Changes");
    question.text = tr("The document '%1' has been modified.\nDo you want to save your changes?").arg(name);
    question.buttons = {
        {prompt::Button::Save, QString()}, {prompt::Button::Discard, QString()}, {prompt::Button::Cancel, QString()}};
    question.defaultButton = prompt::Button::Save;
    const prompt::Button answer = prompts()->ask(this, question);
    // The question ran an event loop: the document may be gone or changed.
    tab = tabForDocument(documentId);
    // Discard is honoured even if the document vanished meanwhile. Any answer other than Save or
    // Discard stops the close.
    if (answer == prompt::Button::Discard)
        return true;
    if (answer != prompt::Button::Save)
        return false;
    if (!tab)
        return true; // closed meanwhile: nothing is left to save or to close
    if (!tab->path.isEmpty()) {
        const QString path = tab->path;
        const SaveOutcome outcome = saveDocumentChecked(documentId);
        if (outcome.status == SaveOutcome::Status::Saved)
            return true;
        if (outcome.status == SaveOutcome::Status::Failed)
            showWarning("saveFailed", tr("Save File"),
                        tr("Could not save '%1'.\n\n%2").arg(path, QString::fromStdString(outcome.message)));
        // A cancelled or failed save keeps the tab open.
        return false;
    }
    const QString chosen = promptSaveAsPath(QString());
    if (chosen.isEmpty() || !tabForDocument(documentId))
        return false;
    if (!saveDocumentAs(documentId, chosen)) {
        showWarning("saveFailed", tr("Save File"), tr("Could not save '%1'.").arg(chosen));
        return false;
    }
    return true;
}

// Returns false to stop the quit. When unsavedChangesPreservedFlag is set, nothing is asked.
bool MainWindow::closeAllDocumentsForQuit()
{
    if (d && d->unsavedChangesPreservedFlag)
        return true;
    // The pages are collected first because the prompts can close tabs. Each page is located again
    // before it is used.
    QList<QWidget*> pages;
    for (const std::unique_ptr<EditorGroup>& group : groups) {
        for (int i = 0; group->tabWidget && i < group->tabWidget->count(); ++i)
            pages << group->tabWidget->widget(i);
    }
    std::set<std::uint64_t> asked;
    for (QWidget* page : pages) {
        EditorGroup* group = nullptr;
        int index = -1;
        if (!locateTabPage(page, &group, &index))
            continue;
        // A comparison's copied changes are the user's work too: its tab asks before they go.
        if (const PluginTab* record = pluginTabForPage(page);
            record && record->typeId == "diff-compare" && record->tab && !record->tab->canClose())
            return false;
        const EditorTab* tab = editorTabAt(group, index);
        // Each document is asked about once, through the first of its views that is found.
        if (!tab || !asked.insert(tab->documentId).second)
            continue;
        if (!maybePromptSave(group, index, CloseScope::Window))
            return false;
    }
    return true;
}

// Shows an error status for 6000 ms. A document without a path is named by its numeric id.
void MainWindow::showSaveFailureMessage(std::uint64_t documentId, const std::string& message)
{
    const EditorTab* tab = tabForDocument(documentId);
    const QString name = tab && !tab->path.isEmpty() ? fileNameOf(tab->path) : QString::number(documentId);
    showDocumentStatus(tr("Could not save '%1': %2").arg(name, QString::fromStdString(message)), 6000,
                       plugin::StatusLevel::Error);
}

} // namespace ZOQ
