// The Edit menu's commands: clipboard, undo, multiple carets and the two
// paste variants that re-indent multi-line text to the caret.
#include "mainwindow/MainWindow.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QSettings>

#include "mainwindow/MainWindowImpl.h"
#include "editor/HtmlToMarkdown.h"
#include "editor/IEditorView.h"
#include "editor/PasteIndent.h"

namespace ZOQ {

namespace {

// Gives the bytes a pasted line break becomes in this view; any mode other than Windows or
// Macintosh gives a single LF.
std::string lineBreakFor(plugin::LineEnding ending)
{
    switch (ending) {
    case plugin::LineEnding::Windows:
        return "\r\n";
    case plugin::LineEnding::Macintosh:
        return "\r";
    default:
        return "\n";
    }
}

// The main selection, or an empty range at the caret.
plugin::MatchRange replacedRange(const IEditorView& view)
{
    const plugin::MatchRange selection = view.selectionRange();
    if (selection.start >= 0 && selection.end >= selection.start)
        return selection;
    // A negative selection start, or an end before the start, counts as no selection.
    const std::int64_t caret = view.caretPosition().offset;
    return {caret, caret};
}

// Wraps the replacement in one undo action so that a single undo reverts the whole paste, then
// collapses the selection to the end of the inserted text. A negative result from replaceTarget
// leaves the selection unchanged and returns false.
bool replaceAsOneStep(IEditorView& view, plugin::MatchRange range, std::string_view text)
{
    view.beginUndoAction();
    const std::int64_t end = view.replaceTarget(range, text, plugin::SearchOptions{});
    view.endUndoAction();
    if (end >= 0)
        view.setSelection({end, end});
    return end >= 0;
}

QString clipboardText()
{
    const QClipboard* clipboard = QGuiApplication::clipboard();
    return clipboard ? clipboard->text() : QString();
}

// Empty when the clipboard holds no HTML, which makes paste-as-Markdown fall back to a plain
// paste.
QString clipboardHtml()
{
    const QClipboard* clipboard = QGuiApplication::clipboard();
    const QMimeData* data = clipboard ? clipboard->mimeData() : nullptr;
    return data && data->hasHtml() ? data->html() : QString();
}

} // namespace

void MainWindow::onEditUndo()
{
    if (IEditorView* view = currentEditor())
        view->undo();
}

void MainWindow::onEditRedo()
{
    if (IEditorView* view = currentEditor())
        view->redo();
}

void MainWindow::onEditCut()
{
    if (IEditorView* view = currentEditor())
        view->cut();
}

void MainWindow::onEditCutLine()
{
    IEditorView* view = currentEditor();
    if (!view)
        return;
    // With no selection, the whole line at the caret is cut instead.
    if (view->hasSelection())
        view->cut();
    else
        view->cutLine();
}

// Without an editor, copy goes to the compare view's hook when one is set.
void MainWindow::onEditCopy()
{
    if (IEditorView* view = currentEditor())
        view->copy();
    else if (d && d->menus.hooks.compareCopy)
        d->menus.hooks.compareCopy();
}

void MainWindow::onEditSelectAll()
{
    if (IEditorView* view = currentEditor())
        view->selectAll();
    else if (d && d->menus.hooks.compareSelectAll)
        d->menus.hooks.compareSelectAll();
}

void MainWindow::onEditPaste()
{
    IEditorView* view = currentEditor();
    if (!view)
        return;
    // Multi-line text pasted at a caret inside blank indentation is re-indented; in every other
    // case the editor's own paste runs.
    if (!pasteReindented(*view, clipboardText(), static_cast<int>(pasteindent::FirstLine::Partial)))
        view->paste();
}

void MainWindow::onEditPasteAsMarkdown()
{
    IEditorView* view = currentEditor();
    if (!view || view->isReadOnly())
        return;
    const QString html = clipboardHtml();
    const QString markdown = html.isEmpty() ? QString() : htmlToMarkdown(html);
    // HTML that converts to nothing, or no HTML at all, falls back to the ordinary paste.
    if (markdown.isEmpty()) {
        onEditPaste();
        return;
    }
    // Tries re-indenting with FirstLine::Whole instead of the Partial used by a plain paste. When
    // re-indenting declines, insertPastedText still converts the line breaks to the view's own.
    if (!pasteReindented(*view, markdown, static_cast<int>(pasteindent::FirstLine::Whole)))
        insertPastedText(*view, markdown);
}

void MainWindow::onEditAddNextOccurrence()
{
    if (IEditorView* view = currentEditor())
        view->addNextOccurrence(true, false);
}

void MainWindow::onEditSelectAllOccurrences()
{
    if (IEditorView* view = currentEditor())
        view->selectAllOccurrences(true, false);
}

void MainWindow::onEditAddCaretAbove()
{
    if (IEditorView* view = currentEditor())
        view->addCaretAboveBelow(false);
}

void MainWindow::onEditAddCaretBelow()
{
    if (IEditorView* view = currentEditor())
        view->addCaretAboveBelow(true);
}

void MainWindow::onEditCollapseSelections()
{
    if (IEditorView* view = currentEditor())
        view->clearAdditionalSelections();
}

// Re-indents only when smart paste is on (the default), the view is writable, the text spans
// several lines and there is a single non-rectangular selection. Returning false in any other case
// lets the caller paste as usual.
bool MainWindow::pasteReindented(IEditorView& view, const QString& text, int firstLine)
{
    if (!d || !d->settings)
        return false;
    if (!d->settings->value(QStringLiteral("plugins/org.zoq.indentation/smartPaste"), true).toBool())
        return false;
    if (view.isReadOnly())
        return false;
    const std::string bytes = text.toStdString();
    if (!pasteindent::isMultiLine(bytes) || view.isRectangularSelection() || view.selectionRanges().size() != 1)
        return false;

    const plugin::MatchRange range = replacedRange(view);
    const std::int64_t anchor = range.start;
    const std::int64_t line = view.lineForPosition(anchor);
    // The column is the anchor's offset within its line. For example, anchor 14 on a line that
    // starts at 10 gives column 4, and the line's first 4 bytes must then all be blank.
    const std::int64_t column = anchor - view.positionForLine(line);
    const std::string lineText = view.textOfLines(line, line);
    // Only a caret inside the line's leading indentation re-indents.
    if (column < 0 || column > static_cast<std::int64_t>(lineText.size()))
        return false;
    const std::string_view indentation(lineText.data(), static_cast<std::size_t>(column));
    if (!pasteindent::isBlank(indentation))
        return false;

    const std::string replacement = pasteindent::reindentForPaste(
        bytes, indentation, lineBreakFor(view.lineEndingMode()), static_cast<pasteindent::FirstLine>(firstLine));
    return replaceAsOneStep(view, range, replacement);
}

bool MainWindow::insertPastedText(IEditorView& view, const QString& text)
{
    if (view.isReadOnly())
        return false;
    // Breaks are first unified to LF, so that a CR LF pair cannot become two breaks, and then each
    // LF is rewritten to the view's break. For example, "a CR LF b" becomes "a LF b" and then, in
    // a Windows view, "a CR LF b" again.
    QString unified = text;
    unified.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    unified.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    const std::string lineBreak = lineBreakFor(view.lineEndingMode());
    const std::string bytes = unified.toStdString();
    std::string converted;
    converted.reserve(bytes.size());
    for (const char c : bytes) {
        if (c == '\n')
            converted += lineBreak;
        else
            converted += c;
    }
    return replaceAsOneStep(view, replacedRange(view), converted);
}

} // namespace ZOQ
