/*
 * Keeps the window title, the status-bar fields, the enabled state of edit and file actions, and
 * the events sent to plug-ins in step with the active editor tab. A tab switch goes through
 * onCurrentTabChanged into announceActiveDocumentChanged, which refreshes all of these and resets
 * the per-document edit tracking. Edits arrive through noteTextModified, which sums them into one
 * pending edit for the active document or into one queued background entry per other document.
 * publishEditorChange, run from the active view's caret callback, turns that pending edit or a
 * change in length into a TextChanged event. lastSeenLength in the private data links the edit
 * path and the publishing path.
 */
#include "mainwindow/MainWindow.h"

#include <algorithm>

#include <QAction>
#include <QStatusBar>
#include <QTimer>

#include "documents/EditorTabWidget.h"
#include "mainwindow/MainWindowImpl.h"
#include "services/MainWindowStatusBar.h"
#include "editor/IEditorView.h"
#include "fileio/EncodedRead.h"
#include "plugin/Events.h"

namespace ZOQ {

namespace {

// Skips actions that were never created, so callers need not check each menu pointer.
void enable(QAction* action, bool on)
{
    if (action)
        action->setEnabled(on);
}

} // namespace

// The window's status bar of document fields, once the UI services made it.
MainWindowStatusBar* MainWindow::documentStatusBar() const
{
    // A missing d gives null, so every caller checks the result before use.
    return d ? d->statusBar.get() : nullptr;
}

void MainWindow::onCurrentTabChanged(int)
{
    // Previews belong to the minimap of the tab being left, so they are hidden before anything
    // about the new tab is announced.
    hideAllMinimapPreviews();
    announceActiveDocumentChanged();
    // Keyboard focus moves to the newly shown editor's widget.
    if (IEditorView* view = currentEditor())
        view->nativeHost()->setFocus(Qt::OtherFocusReason);
    if (!d)
        return;
    const std::uint64_t active = d->activeDocumentId();
    // Entering a document clears an earlier refusal to reload it, so a change on disk that is
    // still pending is offered again below.
    d->reloadDeclined.erase(active);
    // Id 0 is skipped. The prompt is queued with a zero-delay timer so it opens after the tab
    // switch has finished rather than inside it.
    if (active != 0 && d->changedOnDisk.count(active))
        QTimer::singleShot(0, this, [this, active] { promptReloadDocument(active); });
}

void MainWindow::announceActiveDocumentChanged()
{
    updateWindowTitleForCurrent();
    refreshStatusBarForCurrent();
    std::uint64_t active = 0;
    if (d) {
        IEditorView* view = currentEditor();
        // -1 marks that no view had a length; the next publishEditorChange then only records the
        // new length and sends no TextChanged for it.
        d->lastSeenLength = view ? view->length() : -1;
        // The pending edit belonged to the previous document and must not be published against the
        // new one.
        d->documentFlow.pendingEdit = {};
        active = d->activeDocumentId();
        lastActiveDocument = active;
        publish(plugin::events::ActiveDocumentChanged{active});
    }
    // Runs even without d, with document id 0.
    resolveEffectiveIndent(active);
    refreshSmartHighlight();
    refreshPairHighlight();
    updateEditActionsForActiveDoc();
}

void MainWindow::noteTextModified(std::uint64_t documentId, std::int64_t position, std::int64_t added,
                                  std::int64_t removed)
{
    if (!d)
        return;
    if (d->activeDocumentId() != documentId) {
        // No caret update follows an edit of a document the user is not in:
        // report it once the editor's notification has returned, so that
        // plug-ins mirroring the text see every document change.
        auto [entry, first] = d->documentFlow.backgroundEdits.try_emplace(documentId);
        DocumentFlowState::PendingEdit& background = entry->second;
        background.document = documentId;
        // A negative position counts as unset. Example: edits at 40 (+3) and then at 12 (-1) leave
        // position 12, added 3, removed 1.
        background.position = background.position < 0 ? position : std::min(background.position, position);
        background.added += added;
        background.removed += removed;
        if (first) {
            QMetaObject::invokeMethod(
                this,
                [this, documentId] {
                    if (!d)
                        return;
                    const auto it = d->documentFlow.backgroundEdits.find(documentId);
                    if (it == d->documentFlow.backgroundEdits.end())
                        return;
                    // Copied before the erase, which invalidates the iterator.
                    const DocumentFlowState::PendingEdit summed = it->second;
                    d->documentFlow.backgroundEdits.erase(it);
                    // The document may have been closed before the queued call runs; nothing is
                    // published without a tab for it or without a plug-in host.
                    if (d->pluginHost && tabForDocument(documentId))
                        publish(plugin::events::TextChanged{documentId, summed.position, summed.added, summed.removed});
                },
                Qt::QueuedConnection);
        }
        return;
    }
    DocumentFlowState::PendingEdit& edit = d->documentFlow.pendingEdit;
    // A pending edit left over from another document is replaced by a fresh one for this document.
    if (edit.document != documentId)
        edit = {documentId, position, 0, 0};
    edit.position = edit.position < 0 ? position : std::min(edit.position, position);
    edit.added += added;
    edit.removed += removed;
}

// TextChanged follows every edit, also one that keeps the length (overtype, a
// same-length replace), so plug-ins that mirror the text stay in step.
void MainWindow::publishEditorChange(std::uint64_t documentId)
{
    // Works on the current editor only, so the id passed in is expected to be the active
    // document's.
    IEditorView* view = currentEditor();
    if (!d || !d->pluginHost || !view)
        return;
    const std::int64_t length = view->length();
    const std::int64_t previous = d->lastSeenLength;
    DocumentFlowState::PendingEdit edit = d->documentFlow.pendingEdit;
    d->documentFlow.pendingEdit = {};
    // Counts only a pending edit of this document that added or removed something.
    const bool edited = edit.document == documentId && (edit.added > 0 || edit.removed > 0);
    // Example: previous 100 and length 97 publish added 0, removed 3; with an equal length of 100,
    // a summed overtype edit of +1/-1 is published as it is. Both use the caret offset, not the
    // pending edit's position.
    if (length != previous || edited) {
        d->lastSeenLength = length;
        // previous is -1 right after a tab switch; the length is recorded but no change is
        // reported.
        if (previous >= 0) {
            const std::int64_t position = view->caretPosition().offset;
            if (length != previous)
                publish(plugin::events::TextChanged{documentId, position, std::max<std::int64_t>(length - previous, 0),
                                                    std::max<std::int64_t>(previous - length, 0)});
            else
                publish(plugin::events::TextChanged{documentId, position, edit.added, edit.removed});
        }
    }
    // Sent on every call, including caret moves that change no text.
    publish(plugin::events::SelectionChanged{documentId});
}

void MainWindow::updateWindowTitleForCurrent()
{
    const EditorTab* tab = currentEditorTab();
    // Uses the full path, while tab labels show only the file name; the mark is "*" when the view
    // is modified.
    const QString name = tab && !tab->path.isEmpty() ? tab->path : tr("Untitled");
    const QString mark = tab && tab->view && tab->view->isModified() ? QStringLiteral("*") : QString();
    setWindowTitle(tr("%1%2 - Tarnwick").arg(name, mark));
}

DocumentStatusFields MainWindow::statusFieldsForCurrent() const
{
    // Without a view, every caret and size field keeps the default of DocumentStatusFields.
    DocumentStatusFields fields;
    const EditorTab* tab = currentEditorTab();
    const IEditorView* view = tab ? tab->view.get() : nullptr;
    if (view) {
        const EditorPosition caret = view->caretPosition();
        fields.length = view->length();
        fields.lines = view->lineCount();
        fields.line = caret.line;
        fields.column = caret.column;
        fields.position = caret.offset;
        fields.overtype = view->isOvertypeMode();
        fields.zoom = view->zoomPercent();
    }
    // With no tab, the UTF-8 display name is shown.
    fields.encoding = encread::displayName(tab ? tab->encoding : plugin::DocumentEncoding::Utf8);
    if (view) {
        const plugin::LineEnding ending = view->lineEndingMode();
        // Any line ending other than Macintosh or Unix is shown as Windows; without a view eol
        // keeps its default.
        fields.eol = ending == plugin::LineEnding::Macintosh ? DocumentStatusFields::Macintosh
                     : ending == plugin::LineEnding::Unix    ? DocumentStatusFields::Unix
                                                             : DocumentStatusFields::Windows;
    }
    return fields;
}

void MainWindow::refreshStatusBarForCurrent()
{
    if (!d)
        return;
    const DocumentStatusFields fields = statusFieldsForCurrent();
    // Cached in documentFlow before the status-bar check, so the fields are kept even while no
    // status bar exists.
    d->documentFlow.statusFields = fields;
    MainWindowStatusBar* bar = documentStatusBar();
    if (!bar)
        return;
    bar->setLengthAndLines(fields.length, fields.lines);
    bar->setCaretPosition(fields.line, fields.column, fields.position);
    bar->setOvertypeMode(fields.overtype);
    bar->setZoom(fields.zoom);
    // The occurrence count is reset only when no editor is current; otherwise it is left as it is.
    if (!currentEditor())
        bar->setOccurrenceCount(0);
    bar->setEncoding(fields.encoding);
    // The cast relies on both enumerations sharing the same values.
    bar->setEolStyle(static_cast<MainWindowStatusBar::EolStyle>(fields.eol));
}

void MainWindow::showDocumentStatus(const QString& text, int timeoutMs, plugin::StatusLevel level)
{
    // Recorded before display, so lastDocumentStatus returns the text even when only the plain
    // status bar shows it.
    if (d)
        d->documentFlow.lastStatusMessage = text;
    // Falls back to QMainWindow's own status bar, where the level is not used.
    if (MainWindowStatusBar* bar = documentStatusBar())
        bar->showMessage(text.toStdString(), timeoutMs, level);
    else
        statusBar()->showMessage(text, timeoutMs);
}

QString MainWindow::lastDocumentStatus() const
{
    return d ? d->documentFlow.lastStatusMessage : QString();
}

void MainWindow::updateEditActionsForActiveDoc()
{
    if (!d)
        return;
    const BuiltinMenus& menus = d->menus;
    IEditorView* view = currentEditor();
    const bool hasEditor = view != nullptr;
    // Cut, paste, undo and redo require an editor that is not read-only.
    const bool writable = hasEditor && !view->isReadOnly();
    enable(menus.editCut, writable);
    enable(menus.editCutLine, writable);
    enable(menus.editPaste, writable);
    enable(menus.editPasteAsMarkdown, writable);
    enable(menus.editUndo, writable && view->canUndo());
    enable(menus.editRedo, writable && view->canRedo());
    // In viewer mode the save actions are left untouched, neither enabled nor disabled.
    if (!viewerMode)
        enable(menus.fileSaveAll, hasSaveableDocuments());
    const bool folding = hasEditor && view->isFoldingEnabled();
    // The menu bridge receives the same editor, writable and folding state that drives the
    // built-in actions.
    if (d->menuBridge)
        d->menuBridge->setEditorContext(EditorContextState{hasEditor, writable, folding});
    enable(menus.viewToggleFold, folding);
    enable(menus.viewFoldAll, folding);
    enable(menus.viewUnfoldAll, folding);
    if (!viewerMode) {
        enable(menus.fileSave, hasEditor);
        enable(menus.fileSaveAs, hasEditor);
    }
    enable(menus.filePrint, hasEditor);
    enable(menus.filePrintPreview, hasEditor);
    enable(menus.filePageSetup, hasEditor);
    // The hook may be unset. A compare view keeps copy and select-all available without an editor.
    const bool compare = menus.hooks.currentIsCompare && menus.hooks.currentIsCompare();
    enable(menus.editCopy, hasEditor || compare);
    enable(menus.editSelectAll, hasEditor || compare);
}

} // namespace ZOQ
