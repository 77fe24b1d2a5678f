// The window's services for plug-ins, part two: line markers, diagnostics,
// hover and signature help, the status bar, prompts, the clipboard and
// declarative forms; made at construction and attached to every view.
#include "mainwindow/MainWindow.h"

#include "mainwindow/MainWindowImpl.h"
#include "prompts/PromptHelpers.h"
#include "services/QtClipboard.h"
#include "editor/IEditorView.h"
#include "plugin/Events.h"
#include "pluginhost/PluginHostServices.h"

namespace ZOQ {

// A QtClipboard is made on first use unless one was set.
IClipboard* MainWindow::clipboard()
{
    if (!clipboardService)
        clipboardService = std::make_shared<QtClipboard>();
    return clipboardService.get();
}

void MainWindow::setClipboard(std::shared_ptr<IClipboard> replacement)
{
    // A null replacement makes the next clipboard() call create a default QtClipboard again.
    clipboardService = std::move(replacement);
}

void MainWindow::showPromptMessage(const char* promptId, bool warning, const QString& title, const QString& text)
{
    // A null prompt id is passed on as an empty string.
    prompt::notify(*prompts(), this, promptId ? promptId : "",
                   warning ? prompt::Kind::Warning : prompt::Kind::Information, title, text);
}

// Must run before fillUiServices, which hands out plain pointers to services owned by d.
void MainWindow::createUiServices()
{
    d->diagnosticsService = std::make_unique<MainWindowDiagnosticsService>(
        [this](std::uint64_t document) -> IEditorView* {
            const EditorTab* tab = d ? tabForDocument(document) : nullptr;
            return tab ? tab->view.get() : nullptr;
        });
    d->lineMarkerService = std::make_unique<MainWindowLineMarkerService>(d->logger);
    d->declarativeUiBridge = std::make_unique<MainWindowDeclarativeUiBridge>();
    d->statusBar = std::make_unique<MainWindowStatusBar>(*this);
    d->pluginPromptService = std::make_unique<PluginPromptService>(this, [this] { return prompts(); });
    // Tabs that already exist are attached here; tabs made later are attached by attachUiServices.
    for (EditorTab* tab : allTabs()) {
        if (tab->view)
            d->lineMarkerService->attachView(tab->documentId, *tab->view);
    }
}

void MainWindow::fillUiServices(plugin_host::PluginHostServices& services)
{
    services.statusBar = d->statusBar.get();
    services.diagnostics = d->diagnosticsService.get();
    services.lineMarkers = d->lineMarkerService.get();
    services.promptService = d->pluginPromptService.get();
    services.declarativeUi = d->declarativeUiBridge.get();
}

void MainWindow::createHoverAndSignatureHelp()
{
    // Without a plug-in host no hover or signature-help controller exists, and attachUiServices
    // then skips hover.
    if (!d->pluginHost)
        return;
    if (d->lineMarkerService)
        d->lineMarkerService->setThemePalette(&d->pluginHost->themePalette());
    d->hoverController = std::make_unique<HoverController>(
        [this](plugin::HoverRequest const& request, HoverController::Reply reply) {
            // d and the host are checked when each request is made, not when the controller is
            // created.
            if (d && d->pluginHost)
                d->pluginHost->requestHover(request, std::move(reply));
        });
    d->signatureHelpController = std::make_unique<SignatureHelpController>(
        [this](plugin::SignatureHelpRequest const& request, SignatureHelpController::Reply reply) {
            if (d && d->pluginHost)
                d->pluginHost->requestSignatureHelp(request, std::move(reply));
        });
    // Views that already exist get hover; later ones are attached in attachUiServices.
    for (EditorTab* tab : allTabs()) {
        if (tab->view)
            d->hoverController->attach(*tab->view, tab->documentId);
    }
}

void MainWindow::refreshLineMarkerColours()
{
    if (d && d->lineMarkerService)
        d->lineMarkerService->refreshColours();
}

void MainWindow::signatureHelpOnChar(IEditorView& view, std::uint64_t document, std::int32_t character)
{
    if (d && d->signatureHelpController)
        d->signatureHelpController->onCharTyped(view, document, character);
}

void MainWindow::attachUiServices(EditorTab& tab)
{
    IEditorView* view = tab.view.get();
    if (!view)
        return;
    const std::uint64_t document = tab.documentId;
    if (d->lineMarkerService)
        d->lineMarkerService->attachView(document, *view);
    if (d->hoverController)
        d->hoverController->attach(*view, document);
    view->setOnSymbolMarginClicked([this, document](const IEditorView::MarginClick& click) {
        // Each held key adds its own bit. Example: shift plus control sets kModifierShift |
        // kModifierControl.
        std::int32_t modifiers = 0;
        if (click.shift)
            modifiers |= plugin::events::kModifierShift;
        if (click.control)
            modifiers |= plugin::events::kModifierControl;
        if (click.alt)
            modifiers |= plugin::events::kModifierAlt;
        if (click.meta)
            modifiers |= plugin::events::kModifierMeta;
        publish(plugin::events::MarginClicked{document, click.line, 0, modifiers});
        // The view's own margin action (bookmarks) runs unless a plug-in claims clicks.
        return d && d->lineMarkerService && d->lineMarkerService->hasMarginClickClaim();
    });
    // Existing diagnostics for the document are applied to the newly attached view.
    if (d->diagnosticsService)
        d->diagnosticsService->refresh(document);
}

void MainWindow::detachUiServices(EditorTab& tab)
{
    if (!d || !tab.view)
        return;
    if (d->lineMarkerService)
        d->lineMarkerService->detachView(tab.documentId, *tab.view);
    if (d->hoverController)
        d->hoverController->detach(*tab.view);
    // Counted over the tabs still listed, so document-wide diagnostics and edit history are
    // dropped only when no view of the document remains.
    if (viewCountOfDocument(tab.documentId) == 0) {
        if (d->diagnosticsService)
            d->diagnosticsService->forgetDocument(tab.documentId);
        if (d->editorService)
            d->editorService->forgetEdits(tab.documentId);
    }
}

} // namespace ZOQ
