/*
 * Reads and changes a document's encoding and line-ending mode, and works out the indentation each
 * editor view should use. Both setters ignore the neutral value (Unknown or None), a document with
 * no tab and a value equal to the current one. Otherwise they write the new value into every view
 * record of the document, refresh the status bar if that document is active, and publish a plugin
 * event. Indentation starts from the view's own setting. The editor service's last pushed indent
 * overrides it, and then EditorConfig, or failing that the language's indent spec, overrides that.
 */
#include "mainwindow/MainWindow.h"

#include "mainwindow/MainWindowImpl.h"
#include "editor/IEditorView.h"
#include "fileio/EditorConfigResolve.h"
#include "plugin/Events.h"

namespace ZOQ {

plugin::DocumentEncoding MainWindow::documentEncodingOf(std::uint64_t documentId) const
{
    const EditorTab* tab = tabForDocument(documentId);
    // A document id with no tab reports Unknown rather than failing.
    return tab ? tab->encoding : plugin::DocumentEncoding::Unknown;
}

// The text is not converted: the encoding applies to the next save.
void MainWindow::setDocumentEncodingFor(std::uint64_t documentId, plugin::DocumentEncoding encoding)
{
    const EditorTab* tab = tabForDocument(documentId);
    // The no-change test only compares against the first record found for the document; Unknown
    // can never be set as a target.
    if (encoding == plugin::DocumentEncoding::Unknown || !tab || tab->encoding == encoding)
        return;
    // Every view of the same document gets the value, so records opened as shared views keep
    // reporting the same encoding.
    forEachViewOfDocument(documentId, [encoding](EditorTab& view) { view.encoding = encoding; });
    if (d && d->activeDocumentId() == documentId)
        refreshStatusBarForCurrent();
    publish(plugin::events::DocumentEncodingChanged{documentId, encoding});
}

plugin::LineEnding MainWindow::lineEndingOf(std::uint64_t documentId) const
{
    const EditorTab* tab = tabForDocument(documentId);
    // The mode is read from the live view rather than from the record's lineEnding field, and is
    // None when the record has no view.
    return tab && tab->view ? tab->view->lineEndingMode() : plugin::LineEnding::None;
}

// Existing line breaks stay as they are; the mode applies to new ones.
void MainWindow::setLineEndingFor(std::uint64_t documentId, plugin::LineEnding ending)
{
    const EditorTab* tab = tabForDocument(documentId);
    if (ending == plugin::LineEnding::None || !tab || !tab->view || tab->view->lineEndingMode() == ending)
        return;
    forEachViewOfDocument(documentId, [ending](EditorTab& view) {
        view.lineEnding = ending;
        // Both the record field and the view are updated, because the view is what applies the
        // mode to new line breaks.
        if (view.view)
            view.view->setLineEndingMode(ending);
    });
    if (d && d->activeDocumentId() == documentId)
        refreshStatusBarForCurrent();
    publish(plugin::events::DocumentLineEndingChanged{documentId, ending});
}

bool MainWindow::honorEditorConfig() const
{
    // A missing key counts as true; with no impl or settings object EditorConfig is never
    // honoured.
    return d && d->settings && d->settings->value(QStringLiteral("editor/honorEditorConfig"), true).toBool();
}

void MainWindow::resolveEffectiveIndent(std::uint64_t documentId)
{
    EditorTab* tab = tabForDocument(documentId);
    if (!tab || !tab->view)
        return;
    IEditorView& view = *tab->view;
    bool useTabs = view.indentUsesTabs();
    std::int32_t width = view.indentWidth();
    if (d && d->editorService) {
        // An indent pushed through the editor service replaces the view's own setting, but
        // EditorConfig or the language spec can still override it below.
        if (const std::optional<plugin::Indentation> pushed = d->editorService->lastPushedIndent(documentId)) {
            useTabs = pushed->useTabs;
            width = pushed->width;
        }
    }
    std::optional<zoq::editorconfig::Indent> fromConfig;
    // Documents without a path, such as untitled ones, never consult EditorConfig; the logger is
    // passed only when the impl exists.
    if (honorEditorConfig() && !tab->path.isEmpty())
        fromConfig = zoq::editorconfig::resolveIndent(
            zoq::editorconfig::resolveForPath(tab->path.toStdString(), d ? &d->logger : nullptr));
    if (fromConfig) {
        useTabs = fromConfig->useTabs;
        width = fromConfig->width;
    } else if (d && d->syntaxController && !view.colorizerId().empty()) {
        const syntax::ColorizerDefinition* language = d->syntaxController->catalog().findById(view.colorizerId());
        // An Auto style, or a language with no indent spec, keeps whatever the view or the pushed
        // indent gave.
        if (language && language->indent && language->indent->style != syntax::IndentSpec::Style::Auto) {
            useTabs = language->indent->style == syntax::IndentSpec::Style::Tabs;
            width = language->indent->width;
        }
    }
    view.setIndentationStyle(useTabs, width);
}

void MainWindow::reresolveIndentForAllTabs()
{
    // allTabs yields one record per view, so a document shown in several groups is resolved once
    // for each of its views.
    for (const EditorTab* tab : allTabs())
        resolveEffectiveIndent(tab->documentId);
}

} // namespace ZOQ
