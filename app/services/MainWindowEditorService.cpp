/*
 * Serves plug-ins' editor requests for the main window. Document-level calls such as opening,
 * saving, encodings and editor groups go straight to the tab access. View-level calls resolve the
 * document id to its view and, when there is none, return a neutral value (empty text, false, -1
 * or a {-1, -1} range) or do nothing. It keeps two per-document stores of its own: the indentation
 * last pushed through setIndentation, and a bounded log of edits that noteEdit fills and editCount
 * and editsSince read. The callbacks the main window sets later are each checked before they are
 * called.
 */
#include "services/MainWindowEditorService.h"

#include <algorithm>

#include <QClipboard>
#include <QGuiApplication>
#include <QString>

#include "services/IClipboard.h"
#include "documents/ITabAccess.h"
#include "editor/IEditorView.h"

namespace ZOQ {
namespace {

// Returned for ranges whenever a document has no view.
constexpr plugin::MatchRange kNoRange{-1, -1};

std::int64_t clampedLine(const IEditorView& view, std::int64_t line)
{
    // Clamps to the document's lines, counting an empty document as one line: with 10 lines, 15
    // becomes 9 and -3 becomes 0; with 0 lines every value becomes 0.
    return std::clamp<std::int64_t>(line, 0, std::max<std::int64_t>(view.lineCount(), 1) - 1);
}

// Modes 0 and 2 pass; every other value means "same as the first line".
IEditorView::WrapIndentMode viewWrapMode(std::int32_t mode)
{
    // Used both ways: for modes coming from plug-ins and for the view's own mode before it is cast
    // back.
    if (mode == 0)
        return IEditorView::WrapIndentMode::Left;
    if (mode == 2)
        return IEditorView::WrapIndentMode::Indent;
    return IEditorView::WrapIndentMode::Same;
}

} // namespace

MainWindowEditorService::MainWindowEditorService(ITabAccess& tabs, plugin::ILogger& logger)
    : tabs_(tabs)
    , logger_(logger)
{
}

MainWindowEditorService::~MainWindowEditorService()
{
    pushedIndents_.clear();
    clipboardProvider = nullptr;
    indentationPushed = nullptr;
    completionTrigger = nullptr;
}

IEditorView* MainWindowEditorService::viewOf(std::uint64_t doc) const
{
    // Document id 0 stands for no document and yields no view without asking the tab access.
    return doc == 0 ? nullptr : tabs_.viewForDocument(doc);
}

void MainWindowEditorService::warn(const std::string& message) const
{
    logger_.log(plugin::LogLevel::Warning, message);
}

std::uint64_t MainWindowEditorService::activeDocument() const
{
    return tabs_.activeDocumentId();
}

std::vector<std::uint64_t> MainWindowEditorService::openDocuments() const
{
    return tabs_.openDocumentIds();
}

void MainWindowEditorService::setActiveDocument(std::uint64_t doc)
{
    tabs_.activateDocument(doc);
}

std::optional<std::string> MainWindowEditorService::filePath(std::uint64_t doc) const
{
    return tabs_.pathOfDocument(doc);
}

std::string MainWindowEditorService::text(std::uint64_t doc) const
{
    const IEditorView* view = viewOf(doc);
    return view ? view->text() : std::string();
}

void MainWindowEditorService::setText(std::uint64_t doc, std::string_view text)
{
    // Unlike most setters here, a missing view is logged rather than passed over silently.
    if (IEditorView* view = viewOf(doc))
        view->setText(text);
    else
        warn("setText: no editor for document.");
}

std::int64_t MainWindowEditorService::length(std::uint64_t doc) const
{
    const IEditorView* view = viewOf(doc);
    return view ? view->length() : 0;
}

std::string MainWindowEditorService::textRange(std::uint64_t doc, std::int64_t start, std::int64_t end) const
{
    // Read without moving the component's gap: a short range of a long
    // document costs its own length, not a move of the text after the caret.
    const IEditorView* view = viewOf(doc);
    return view ? view->textInRange(start, end) : std::string();
}

std::string MainWindowEditorService::selectedText(std::uint64_t doc) const
{
    const IEditorView* view = viewOf(doc);
    return view ? view->selectedText() : std::string();
}

plugin::MatchRange MainWindowEditorService::selectionRange(std::uint64_t doc) const
{
    const IEditorView* view = viewOf(doc);
    return view ? view->selectionRange() : kNoRange;
}

void MainWindowEditorService::replaceSelection(std::uint64_t doc, std::string_view text)
{
    IEditorView* view = viewOf(doc);
    if (!view) {
        warn("replaceSelection: no editor for document.");
        return;
    }
    const plugin::SearchOptions literal;
    const plugin::MatchRange selection = view->selectionRange();
    // A non-empty selection is replaced in one call; replaceTarget's result is not used and the
    // selection is left as the view leaves it.
    if (selection.start >= 0 && selection.end > selection.start) {
        view->replaceTarget(selection, text, literal);
        return;
    }
    // An empty selection inserts at its own offset; when the view reports no selection (start
    // below 0) or an inverted one, the text goes in at the caret. Example: selection {12, 12}
    // inserts at 12, selection {-1, -1} at the caret offset.
    const std::int64_t at = selection.start >= 0 && selection.end == selection.start ? selection.start
                                                                                     : view->caretPosition().offset;
    // The selection is then collapsed at the offset replaceTarget returns, unless that value is
    // negative.
    const std::int64_t after = view->replaceTarget({at, at}, text, literal);
    if (after >= 0)
        view->setSelection({after, after});
}

void MainWindowEditorService::setSelection(std::uint64_t doc, plugin::MatchRange range)
{
    if (IEditorView* view = viewOf(doc))
        view->setSelection(range);
}

std::vector<plugin::MatchRange> MainWindowEditorService::selectionRanges(std::uint64_t doc) const
{
    const IEditorView* view = viewOf(doc);
    return view ? view->selectionRanges() : std::vector<plugin::MatchRange>{};
}

bool MainWindowEditorService::isRectangularSelection(std::uint64_t doc) const
{
    const IEditorView* view = viewOf(doc);
    return view && view->isRectangularSelection();
}

plugin::EditorPosition MainWindowEditorService::caret(std::uint64_t doc) const
{
    const IEditorView* view = viewOf(doc);
    if (!view)
        return {};
    // Only line and column are passed on; the view position's offset is dropped.
    const EditorPosition position = view->caretPosition();
    return {position.line, position.column};
}

void MainWindowEditorService::setCaret(std::uint64_t doc, plugin::EditorPosition position)
{
    if (IEditorView* view = viewOf(doc))
        view->setCaretPosition({position.line, position.column, 0});
}

std::uint64_t MainWindowEditorService::openFile(std::filesystem::path const& path)
{
    // The path's narrow string is handed over byte for byte as UTF-8, with its explicit size
    // rather than read up to a terminating null.
    const std::string native = path.string();
    return tabs_.openFileAsDocument(QString::fromUtf8(native.data(), static_cast<qsizetype>(native.size())));
}

std::uint64_t MainWindowEditorService::openFileAt(std::filesystem::path const& path, plugin::EditorPosition position)
{
    const std::uint64_t doc = openFile(path);
    // 0 means nothing was opened; a document that opened without a view is returned unpositioned.
    if (doc == 0)
        return 0;
    tabs_.activateDocument(doc);
    IEditorView* view = viewOf(doc);
    if (!view)
        return doc;
    // The line is clamped to the document, but the column is only raised to 0 when negative.
    const std::int64_t line = clampedLine(*view, position.line);
    const std::int64_t column = std::max<std::int64_t>(position.column, 0);
    // Read before the caret moves, since the move may scroll: measured afterwards, a line just
    // scrolled to the edge would count as on screen and not be centred.
    const std::int64_t firstVisible = view->firstVisibleDisplayLine();
    const std::int64_t visibleCount = view->visibleLineCount();
    view->setCaretPosition({line, column, 0});
    centreIfOffScreen(*view, line, firstVisible, visibleCount);
    view->grabFocus();
    return doc;
}

void MainWindowEditorService::revealLine(std::uint64_t doc, std::int64_t line)
{
    IEditorView* view = viewOf(doc);
    if (!view)
        return;
    line = clampedLine(*view, line);
    const std::int64_t firstVisible = view->firstVisibleDisplayLine();
    const std::int64_t visibleCount = view->visibleLineCount();
    // ensureLineVisible can scroll, so the centring test uses the positions read just before it,
    // as in openFileAt.
    view->ensureLineVisible(line);
    centreIfOffScreen(*view, line, firstVisible, visibleCount);
}

void MainWindowEditorService::centreIfOffScreen(IEditorView& view, std::int64_t line, std::int64_t firstVisible,
                                                std::int64_t visibleCount)
{
    // Works in display lines, so wrapped and folded lines count as they appear; the last document
    // line's display line bounds how far down the view may scroll.
    const std::int64_t display = view.displayLineForDocLine(line);
    const std::int64_t lastDisplay = view.displayLineForDocLine(std::max<std::int64_t>(view.lineCount(), 1) - 1);
    const std::int64_t visible = std::max<std::int64_t>(visibleCount, 1);
    if (display >= firstVisible && display < firstVisible + visible)
        return;
    const std::int64_t top = std::clamp<std::int64_t>(display - visible / 2, 0,
                                                      std::max<std::int64_t>(lastDisplay - visible + 1, 0));
    view.scrollToDisplayLine(top);
}

bool MainWindowEditorService::saveDocument(std::uint64_t doc)
{
    // Any status other than Failed returns true only for Saved, with nothing logged or shown; a
    // failure is logged with the path, or the id when there is none, shown to the user and
    // reported as false.
    const SaveOutcome result = tabs_.saveDocumentChecked(doc);
    if (result.status != SaveOutcome::Status::Failed)
        return result.status == SaveOutcome::Status::Saved;
    const std::string who = tabs_.pathOfDocument(doc).value_or(std::to_string(doc));
    warn("IEditorService::saveDocument failed for '" + who + "': " + result.message);
    tabs_.showSaveFailureMessage(doc, result.message);
    return false;
}

bool MainWindowEditorService::closeDocument(std::uint64_t doc)
{
    return tabs_.closeDocumentChecked(doc);
}

plugin::DocumentEncoding MainWindowEditorService::documentEncoding(std::uint64_t doc) const
{
    return tabs_.documentEncodingOf(doc);
}

void MainWindowEditorService::setDocumentEncoding(std::uint64_t doc, plugin::DocumentEncoding encoding)
{
    tabs_.setDocumentEncodingFor(doc, encoding);
}

plugin::LineEnding MainWindowEditorService::lineEnding(std::uint64_t doc) const
{
    return tabs_.lineEndingOf(doc);
}

void MainWindowEditorService::setLineEnding(std::uint64_t doc, plugin::LineEnding ending)
{
    tabs_.setLineEndingFor(doc, ending);
}

bool MainWindowEditorService::isModified(std::uint64_t doc) const
{
    const IEditorView* view = viewOf(doc);
    return view && view->isModified();
}

bool MainWindowEditorService::isReadOnly(std::uint64_t doc) const
{
    const IEditorView* view = viewOf(doc);
    return view && view->isReadOnly();
}

void MainWindowEditorService::setModified(std::uint64_t doc, bool modified)
{
    if (IEditorView* view = viewOf(doc))
        view->setModified(modified);
}

std::uint64_t MainWindowEditorService::createUntitled(std::string_view text, std::string_view title)
{
    return tabs_.createUntitledDocument(text, title);
}

std::uint64_t MainWindowEditorService::stableId(std::uint64_t doc) const
{
    return doc;
}

void MainWindowEditorService::setUnsavedChangesPreserved(bool preserved)
{
    tabs_.setUnsavedChangesPreserved(preserved);
}

bool MainWindowEditorService::unsavedChangesPreserved() const
{
    return tabs_.unsavedChangesPreserved();
}

plugin::MatchRange MainWindowEditorService::findInRange(std::uint64_t doc, std::string_view pattern, std::int64_t start,
                                                        std::int64_t end, plugin::SearchOptions const& options) const
{
    const IEditorView* view = viewOf(doc);
    return view ? view->findInRange(pattern, start, end, options) : kNoRange;
}

std::int64_t MainWindowEditorService::replaceTarget(std::uint64_t doc, plugin::MatchRange range,
                                                    std::string_view replacement, plugin::SearchOptions const& options)
{
    IEditorView* view = viewOf(doc);
    return view ? view->replaceTarget(range, replacement, options) : -1;
}

void MainWindowEditorService::setIncrementalSearchAnchor(std::uint64_t doc)
{
    if (IEditorView* view = viewOf(doc))
        view->setIncrementalSearchAnchor();
}

plugin::MatchRange MainWindowEditorService::incrementalSearch(std::uint64_t doc, std::string_view pattern,
                                                              plugin::SearchOptions const& options)
{
    IEditorView* view = viewOf(doc);
    return view ? view->incrementalSearch(pattern, options) : kNoRange;
}

void MainWindowEditorService::toggleBookmark(std::uint64_t doc, std::int64_t line)
{
    if (IEditorView* view = viewOf(doc))
        view->toggleBookmark(line);
}

void MainWindowEditorService::clearBookmarks(std::uint64_t doc)
{
    if (IEditorView* view = viewOf(doc))
        view->clearBookmarks();
}

std::vector<std::int64_t> MainWindowEditorService::bookmarkedLines(std::uint64_t doc) const
{
    const IEditorView* view = viewOf(doc);
    return view ? view->bookmarkedLines() : std::vector<std::int64_t>{};
}

std::int64_t MainWindowEditorService::nextBookmark(std::uint64_t doc, std::int64_t fromLine, bool wrap) const
{
    const IEditorView* view = viewOf(doc);
    return view ? view->nextBookmark(fromLine, wrap) : -1;
}

std::int64_t MainWindowEditorService::previousBookmark(std::uint64_t doc, std::int64_t fromLine, bool wrap) const
{
    const IEditorView* view = viewOf(doc);
    return view ? view->previousBookmark(fromLine, wrap) : -1;
}

void MainWindowEditorService::markRange(std::uint64_t doc, plugin::MatchRange range)
{
    if (IEditorView* view = viewOf(doc))
        view->markRange(range);
}

void MainWindowEditorService::clearMarks(std::uint64_t doc)
{
    if (IEditorView* view = viewOf(doc))
        view->clearMarks();
}

void MainWindowEditorService::setUrlHighlightEnabled(std::uint64_t doc, bool enabled)
{
    if (IEditorView* view = viewOf(doc))
        view->setUrlHighlightEnabled(enabled);
}

bool MainWindowEditorService::isUrlHighlightEnabled(std::uint64_t doc) const
{
    const IEditorView* view = viewOf(doc);
    return view && view->isUrlHighlightEnabled();
}

std::string MainWindowEditorService::urlAtCaret(std::uint64_t doc) const
{
    const IEditorView* view = viewOf(doc);
    return view ? view->urlAtCaret() : std::string();
}

void MainWindowEditorService::openUrlAtCaret(std::uint64_t doc)
{
    if (IEditorView* view = viewOf(doc))
        view->openUrlAtCaret();
}

std::string MainWindowEditorService::clipboardText() const
{
    // The provider's clipboard comes first; when there is no provider or it returns null, the
    // system clipboard is used.
    if (clipboardProvider) {
        if (const IClipboard* clipboard = clipboardProvider())
            return clipboard->text().toStdString();
    }
    // QGuiApplication::clipboard needs a GUI application object, so with only a core application,
    // or none, the result is empty text.
    const QClipboard* system = qobject_cast<QGuiApplication*>(QCoreApplication::instance())
                                   ? QGuiApplication::clipboard()
                                   : nullptr;
    return system ? system->text(QClipboard::Clipboard).toStdString() : std::string();
}

void MainWindowEditorService::setIndentation(std::uint64_t doc, bool useTabs, std::int32_t width)
{
    IEditorView* view = viewOf(doc);
    if (!view)
        return;
    // Recorded only when the document has a view, and before the view is changed and the callback
    // runs, so a callback reading lastPushedIndent sees the new value.
    pushedIndents_[doc] = plugin::Indentation{useTabs, width};
    view->setIndentationStyle(useTabs, width);
    if (indentationPushed)
        indentationPushed(doc);
}

plugin::Indentation MainWindowEditorService::indentation(std::uint64_t doc) const
{
    const IEditorView* view = viewOf(doc);
    // Tabs off and width 4 when there is no view.
    if (!view)
        return {false, 4};
    return {view->indentUsesTabs(), view->indentWidth()};
}

void MainWindowEditorService::setWrapIndent(std::uint64_t doc, plugin::WrapIndentMode mode)
{
    if (IEditorView* view = viewOf(doc))
        view->setWrapIndentMode(viewWrapMode(static_cast<std::int32_t>(mode)));
}

plugin::WrapIndentMode MainWindowEditorService::wrapIndent(std::uint64_t doc) const
{
    const IEditorView* view = viewOf(doc);
    if (!view)
        return plugin::WrapIndentMode::Same;
    // The view's mode goes through viewWrapMode before the cast, so a value other than 0 or 2 is
    // turned into Same first.
    return static_cast<plugin::WrapIndentMode>(viewWrapMode(static_cast<std::int32_t>(view->wrapIndentMode())));
}

std::vector<plugin::CategorySpan> MainWindowEditorService::textCategories(std::uint64_t doc, std::int64_t start,
                                                                          std::int64_t end) const
{
    const IEditorView* view = viewOf(doc);
    return view ? view->categorySpans(start, end) : std::vector<plugin::CategorySpan>{};
}

std::string MainWindowEditorService::colorizerId(std::uint64_t doc) const
{
    const IEditorView* view = viewOf(doc);
    return view ? view->colorizerId() : std::string();
}

void MainWindowEditorService::triggerCompletion(std::uint64_t doc)
{
    // No view is looked up here; with no callback set the call does nothing.
    if (completionTrigger)
        completionTrigger(doc);
}

std::int32_t MainWindowEditorService::groupCount() const
{
    return tabs_.groupCount();
}

std::int32_t MainWindowEditorService::groupOf(std::uint64_t doc) const
{
    return tabs_.groupOfDocument(doc);
}

std::vector<std::int32_t> MainWindowEditorService::groupsOf(std::uint64_t doc) const
{
    return tabs_.groupsOfDocument(doc);
}

bool MainWindowEditorService::showDocumentInGroup(std::uint64_t doc, std::int32_t group)
{
    return tabs_.showDocumentInGroup(doc, group);
}

std::vector<std::int32_t> MainWindowEditorService::groupWeights() const
{
    return tabs_.groupWeights();
}

void MainWindowEditorService::moveDocumentToGroup(std::uint64_t doc, std::int32_t group)
{
    tabs_.moveDocumentToGroup(doc, group);
}

void MainWindowEditorService::setGroupWeights(std::vector<std::int32_t> const& weights)
{
    tabs_.setGroupWeights(weights);
}

void MainWindowEditorService::setDocumentTabIndex(std::uint64_t doc, std::int32_t index)
{
    tabs_.setDocumentTabIndex(doc, index);
}

std::vector<plugin::MatchRange> MainWindowEditorService::markedRanges(std::uint64_t doc) const
{
    const IEditorView* view = viewOf(doc);
    return view ? view->markedRanges() : std::vector<plugin::MatchRange>{};
}

std::int64_t MainWindowEditorService::firstVisibleLine(std::uint64_t doc) const
{
    const IEditorView* view = viewOf(doc);
    return view ? view->firstVisibleDocLine() : -1;
}

void MainWindowEditorService::replaceTextAsReload(std::uint64_t doc, std::string_view text)
{
    IEditorView* view = viewOf(doc);
    if (!view) {
        warn("replaceTextAsReload: no editor for document.");
        return;
    }
    // Order matters: the undo history is cleared after the new text goes in, so the reload cannot
    // be undone, and the modified flag is cleared last so the change setText made is not left
    // marked as unsaved.
    view->setText(text);
    view->clearUndoHistory();
    view->setModified(false);
}

std::string_view MainWindowEditorService::textInPlace(std::uint64_t doc) const
{
    const IEditorView* view = viewOf(doc);
    return view ? view->textInPlace() : std::string_view();
}

void MainWindowEditorService::beginUndoGroup(std::uint64_t doc)
{
    if (IEditorView* view = viewOf(doc))
        view->beginUndoAction();
}

void MainWindowEditorService::endUndoGroup(std::uint64_t doc)
{
    if (IEditorView* view = viewOf(doc))
        view->endUndoAction();
}

std::optional<plugin::Indentation> MainWindowEditorService::lastPushedIndent(std::uint64_t doc) const
{
    // Empty when no indentation was pushed since the document was last forgotten.
    const auto found = pushedIndents_.find(doc);
    if (found == pushedIndents_.end())
        return std::nullopt;
    return found->second;
}

void MainWindowEditorService::forgetDocument(std::uint64_t doc)
{
    // Drops only the pushed indentation; the edit log is kept until forgetEdits.
    pushedIndents_.erase(doc);
}

std::uint64_t MainWindowEditorService::editCount(std::uint64_t doc) const
{
    const auto found = edits_.find(doc);
    // 0 for a document with no log, the same as before its first edit.
    return found == edits_.end() ? 0 : found->second.count;
}

bool MainWindowEditorService::editsSince(std::uint64_t doc, std::uint64_t since,
                                         std::vector<plugin::DocumentEdit>& out) const
{
    const auto found = edits_.find(doc);
    // With no log nothing has been recorded, so only a caller asking from 0 gets true, and nothing
    // is appended.
    if (found == edits_.end())
        return since == 0;
    const EditLog& log = found->second;
    // False when since is ahead of the count or the edits after it have partly dropped out of the
    // kept window. Example: count 10000 with 8192 kept; since 1000 needs 9000 and fails, since
    // 5000 needs 5000 and passes.
    if (since > log.count || log.count - since > log.kept.size())
        return false;
    // Appends the last count - since edits, oldest first, to whatever out already holds; since
    // equal to count appends none and still returns true.
    out.insert(out.end(), log.kept.end() - std::ptrdiff_t(log.count - since), log.kept.end());
    return true;
}

void MainWindowEditorService::noteEdit(std::uint64_t doc, QObject* source, std::int64_t position, std::int64_t inserted,
                                       std::int64_t removed)
{
    // Edits of no document and edits that neither insert nor remove are not counted.
    if (doc == 0 || (inserted == 0 && removed == 0))
        return;
    EditLog& log = edits_[doc];
    // The first view to report after the last one counted went counts from now on.
    if (!log.source)
        log.source = source;
    else if (log.source != source)
        return;
    // count goes on past kLoggedEdits while kept drops its oldest edit, so kept always ends at the
    // latest edit and editsSince can tell which counts it still covers.
    ++log.count;
    log.kept.push_back({position, inserted, removed});
    if (log.kept.size() > kLoggedEdits)
        log.kept.pop_front();
}

void MainWindowEditorService::forgetEdits(std::uint64_t doc)
{
    // Also drops the count, so editCount returns 0 again and editsSince succeeds only from 0.
    edits_.erase(doc);
}

} // namespace ZOQ
