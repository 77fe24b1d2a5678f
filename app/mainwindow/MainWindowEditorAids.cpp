/*
 * Creates the editor aids (completion, snippets, hover and signature help, smart highlight and
 * pair highlight) and wires each tab's view to them. initEditorAids builds the controllers with
 * lookups into the syntax controller and plug-in host that run at request time rather than at
 * setup. attachEditorAids installs per-view callbacks that check each controller at call time.
 * Caret moves and refresh requests come back through noteCaretMovedForAids and the refresh
 * functions, which work only on the current editor. Pane focus tracking makes the group that holds
 * the focused widget the active one.
 */
#include "mainwindow/MainWindow.h"

#include <QApplication>
#include <QMetaObject>
#include <QVariant>

#include <memory>

#include "documents/EditorTabWidget.h"
#include "mainwindow/MainWindowImpl.h"
#include "editor/IEditorView.h"
#include "editor/PairMatching.h"

namespace ZOQ {

namespace {

// The pair highlight asks for rules in its own record; the syntax controller
// answers in the language file's terms.
PairHighlightController::Rules toHighlightRules(const SyntaxController::ViewPairRules& source)
{
    // Copies field by field; pairsCaseSensitive becomes caseSensitive, and each block pair keeps
    // its open, middle and close order.
    PairHighlightController::Rules rules;
    rules.tagMatch = source.tagMatch;
    rules.caseSensitive = source.pairsCaseSensitive;
    for (const syntax::BlockPair& pair : source.blockPairs)
        rules.blockPairs.push_back({pair.open, pair.middle, pair.close});
    for (const auto& [style, category] : source.styleCategories)
        rules.styleCategories.emplace(style, category);
    return rules;
}

// A window without rules yields no ranges; otherwise its rules and styled regions are converted to
// the editor::matchPairs inputs and the matched ranges are returned.
std::vector<plugin::MatchRange> matchWindow(const PairHighlightController::Window& window)
{
    if (!window.rules)
        return {};
    editor::PairRules rules;
    rules.tagMatch = window.rules->tagMatch;
    rules.caseSensitive = window.rules->caseSensitive;
    for (const PairHighlightController::BlockPair& pair : window.rules->blockPairs)
        rules.blockPairs.push_back({pair.open, pair.middle, pair.close});
    std::vector<editor::StyledRegion> regions;
    regions.reserve(window.regions.size());
    for (const PairHighlightController::Region& region : window.regions)
        regions.push_back({region.start, region.end, region.category});
    return editor::matchPairs(window.text, regions, window.caret, rules).ranges;
}

} // namespace

void MainWindow::initPaneFocusTracking()
{
    // focusChanged is application-wide; only the newly focused widget is used.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { onPaneFocusChanged(now); });
}

void MainWindow::onPaneFocusChanged(QWidget* now)
{
    if (!now || !d)
        return;
    for (const std::unique_ptr<EditorGroup>& group : groups) {
        // A group owns the focused widget when it is the tab widget itself or one of its
        // descendants.
        if (!group->tabWidget || (group->tabWidget != now && !group->tabWidget->isAncestorOf(now)))
            continue;
        const int index = indexOfGroup(group.get());
        // If the group is already active, nothing happens, so onCurrentTabChanged is not run again
        // on a plain focus change.
        if (index == d->groupModel.active)
            return;
        d->groupModel.setActiveGroup(index);
        onCurrentTabChanged(group->tabWidget->currentIndex());
        return;
    }
}

void MainWindow::initEditorAids()
{
    completion::CompletionController::PluginItems pluginItems;
    // Without a plug-in host, pluginItems stays empty, and completion offers no plug-in items.
    if (d->pluginHost)
        pluginItems = [this](const plugin::CompletionRequest& request) {
            return d && d->pluginHost ? d->pluginHost->gatherCompletions(request)
                                      : std::vector<plugin::CompletionItem>{};
        };

    // Looked up at each request, so the catalogue seen is always the live one.
    auto keywords = [this](std::string_view languageId) -> std::optional<std::vector<std::string>> {
        // Returns nullopt without a syntax controller or for an unknown language id; otherwise one
        // string per keyword group.
        if (!d || !d->syntaxController)
            return std::nullopt;
        const syntax::ColorizerDefinition* language = d->syntaxController->catalog().findById(languageId);
        if (!language)
            return std::nullopt;
        std::vector<std::string> groupsOfWords;
        for (const auto& group : language->keywords)
            groupsOfWords.push_back(group.second);
        return groupsOfWords;
    };
    // Document words come from an index kept between keystrokes, not from a copy of all open text.
    d->completionController = std::make_unique<completion::CompletionController>(
        std::move(keywords), completionBufferDocuments(), std::move(pluginItems), &d->logger);
    if (d->settings) {
        d->completionController->setOptions(completion::loadOptions(*d->settings));
        d->completionPage = std::make_unique<CompletionSettingsPage>(*d->settings);
    }
    createPrintSettingsPage();

    // Normally made with the plug-in host; a window without one still expands
    // the snippets its completion offers.
    ensureSnippetController();
    // The expander reports false when there is no snippet controller or it expands nothing.
    d->completionController->snippetExpander = [this](std::uint64_t document) {
        return d && d->snippetController && d->snippetController->expandAtCaret(document);
    };

    createHoverAndSignatureHelp();

    d->smartHighlight = std::make_unique<SmartHighlightController>(this);
    connect(d->smartHighlight.get(), &SmartHighlightController::refreshRequested, this,
            [this] { refreshSmartHighlight(); });
    connect(d->smartHighlight.get(), &SmartHighlightController::occurrenceCountChanged, this,
            [this](long long count) { showOccurrenceCount(count); });
    if (d->settings) {
        d->smartHighlight->setOptions(smarthl::loadOptions(*d->settings));
        d->smartHighlightPage = std::make_unique<SmartHighlightSettingsPage>(*d->settings);
    }

    // Pair rules are looked up per view at refresh time; nullopt when the view's language gives
    // none.
    auto rules = [this](IEditorView& view) -> std::optional<PairHighlightController::Rules> {
        if (!d || !d->syntaxController)
            return std::nullopt;
        const std::optional<SyntaxController::ViewPairRules> found = d->syntaxController->pairRulesFor(view);
        if (!found)
            return std::nullopt;
        return toHighlightRules(*found);
    };
    d->pairHighlight = std::make_unique<PairHighlightController>(std::move(rules), matchWindow, this);
    connect(d->pairHighlight.get(), &PairHighlightController::refreshRequested, this,
            [this] { refreshPairHighlight(); });
    if (d->settings) {
        PairHighlightController::Options options;
        // Only the enabled flag comes from settings, defaulting to on; the 120 ms debounce and the
        // 1000-line window are fixed.
        options.enabled = d->settings->value(QStringLiteral("view/pairHighlight"), true).toBool();
        options.debounceMs = 120;
        options.windowLines = 1000;
        d->pairHighlight->setOptions(options);
    }
}

void MainWindow::ensureSnippetController()
{
    // Creates the controller once; later calls, or a window without an impl object, do nothing.
    if (!d || d->snippetController)
        return;
    d->snippetController = std::make_unique<SnippetSessionController>(
        [this](std::uint64_t document) -> IEditorView* { return d ? d->viewForDocument(document) : nullptr; });
}

void MainWindow::attachEditorAids(EditorTab& tab)
{
    const std::uint64_t document = tab.documentId;
    IEditorView* view = tab.view.get();
    if (!view)
        return;
    // Each callback captures the document id and the raw view and checks d and the controller on
    // every call.
    view->setOnCharAdded([this, document, view](std::int32_t ch) {
        if (d && d->completionController)
            d->completionController->onCharTyped(*view, document, ch);
        if (d && d->signatureHelpController)
            d->signatureHelpController->onCharTyped(*view, document, ch);
    });
    view->setOnCompletionAccepted([this, document](const std::string& text) {
        if (d && d->completionController)
            d->completionController->onCompletionAccepted(document, text);
    });
    if (d->completionController)
        d->completionController->applyOptions(*view);
    // The result is true only when the snippet controller handled the key.
    view->setOnEditKeyPressed([this, document, view](IEditorView::EditKey key) {
        return d && d->snippetController && d->snippetController->onEditKey(*view, document, key);
    });
    // The Edit menu follows once the edits of one turn of the event loop are
    // done, not after each of a command's many edits.
    auto editActionsPosted = std::make_shared<bool>(false);
    // The shared flag is per view: the first modification in a turn posts one queued update, and
    // later ones see the flag set. For example, a replace-all with 50 edits triggers a single Edit
    // menu update.
    view->setOnTextModified(
        [this, document, view, editActionsPosted](std::int64_t position, std::int64_t inserted, std::int64_t deleted) {
            noteTextModified(document, position, inserted, deleted);
            if (d && d->editorService)
                d->editorService->noteEdit(document, view->nativeHost(), position, inserted, deleted);
            if (!*editActionsPosted) {
                *editActionsPosted = true;
                QMetaObject::invokeMethod(
                    this,
                    [this, editActionsPosted] {
                        *editActionsPosted = false;
                        if (d)
                            updateEditActionsForActiveDoc();
                    },
                    Qt::QueuedConnection);
            }
            // The document's revision counter rises by one for every modification.
            if (d)
                ++d->textRevisions[document];
            if (d && d->snippetController)
                d->snippetController->onTextModified(*view, document, position, inserted, deleted);
        });
    view->setOnContextMenuRequested([this, document](const IEditorView::ContextMenuTarget& target) {
        plugin::ContextMenuRequest request;
        request.doc = document;
        request.position = target.position;
        request.line = target.line;
        request.inMargin = target.inMargin;
        // Run after the view's own event handling, so the menu's nested loop
        // does not start inside the component's notification.
        QMetaObject::invokeMethod(
            this, [this, request] { showEditorContextMenu(request); }, Qt::QueuedConnection);
        return true;
    });
}

void MainWindow::noteCaretMovedForAids(std::uint64_t document, IEditorView& view)
{
    if (!d)
        return;
    // Highlights are rescheduled only for the active document, while snippet sessions follow caret
    // moves in any document.
    if (d->activeDocumentId() == document) {
        if (d->smartHighlight)
            d->smartHighlight->scheduleRefresh(view);
        if (d->pairHighlight)
            d->pairHighlight->scheduleRefresh(view);
    }
    if (d->snippetController)
        d->snippetController->onCaretChanged(view, document);
}

void MainWindow::triggerCompletionFor(std::uint64_t document)
{
    if (!d || !d->completionController)
        return;
    EditorTab* tab = tabForDocument(document);
    // Manual completion runs only when the document's view is the current editor.
    if (tab && tab->view && tab->view.get() == currentEditor())
        d->completionController->triggerManually(*tab->view, document);
}

void MainWindow::refreshSmartHighlight()
{
    if (!d || !d->smartHighlight)
        return;
    // With no current editor, the occurrence count is reset to 0.
    if (IEditorView* view = currentEditor())
        d->smartHighlight->refresh(*view);
    else
        showOccurrenceCount(0);
}

void MainWindow::refreshPairHighlight()
{
    if (!d || !d->pairHighlight)
        return;
    if (IEditorView* view = currentEditor())
        d->pairHighlight->refresh(*view);
}

void MainWindow::showOccurrenceCount(long long count)
{
    // The count is stored even when there is no status bar to show it.
    occurrenceCount = count;
    if (d && d->statusBar)
        d->statusBar->setOccurrenceCount(count);
}

} // namespace ZOQ
