// The View menu's commands: folding, zoom, occurrences, the view options that
// apply to every editor and are remembered, and the distraction-free mode.
#include "mainwindow/MainWindow.h"

#include <QAction>
#include <QDockWidget>
#include <QMenuBar>
#include <QSettings>
#include <QStatusBar>
#include <QTabBar>

#include "documents/EditorTabWidget.h"
#include "mainwindow/MainWindowImpl.h"
#include "editor/IEditorView.h"

namespace ZOQ {

namespace {

// Writes one setting; with no private state or settings store it does nothing, but the views have
// already been changed.
void store(MainWindow::Impl* d, const char* key, const QVariant& value)
{
    if (d && d->settings)
        d->settings->setValue(QLatin1String(key), value);
}

// Calls the hook that passes view aids on to compare tabs, if one is set. Only the whitespace,
// end-of-line and indent-guide commands call it.
void pushAidsToCompareTabs(MainWindow::Impl* d)
{
    if (d && d->menus.hooks.pushViewAidsToCompareTabs)
        d->menus.hooks.pushViewAidsToCompareTabs();
}

// The stored words are the only values these options are written with.
void setHighlightModeEverywhere(MainWindow& window, IEditorView::HighlightMode mode, const char* word)
{
    // Every view is changed first, then the mode's word is stored under view/highlightMode.
    window.applyToEveryView([mode](IEditorView& view) { view.setParagraphHighlightMode(mode); });
    store(window.privateState(), "view/highlightMode", QString::fromLatin1(word));
}

void setIndentGuidesEverywhere(MainWindow& window, IEditorView::IndentGuideMode mode, const char* word)
{
    // Indent guides reach editor views, then compare tabs, and are stored last.
    window.applyToEveryView([mode](IEditorView& view) { view.setIndentationGuides(mode); });
    pushAidsToCompareTabs(window.privateState());
    store(window.privateState(), "view/indentGuides", QString::fromLatin1(word));
}

} // namespace

// Runs change on each tab from allTabs that has a view; tabs without one are skipped.
void MainWindow::applyToEveryView(const std::function<void(IEditorView&)>& change)
{
    for (EditorTab* tab : allTabs()) {
        if (tab && tab->view)
            change(*tab->view);
    }
}

// Folding and zoom act only on the current editor, do nothing when there is none, and store
// nothing. Toggling a fold uses the caret's line.
void MainWindow::onViewToggleFold()
{
    if (IEditorView* view = currentEditor())
        view->toggleFoldAtLine(view->caretPosition().line);
}

void MainWindow::onViewFoldAll()
{
    if (IEditorView* view = currentEditor())
        view->foldAll();
}

void MainWindow::onViewUnfoldAll()
{
    if (IEditorView* view = currentEditor())
        view->unfoldAll();
}

void MainWindow::onViewZoomIn()
{
    if (IEditorView* view = currentEditor())
        view->zoomIn();
}

void MainWindow::onViewZoomOut()
{
    if (IEditorView* view = currentEditor())
        view->zoomOut();
}

void MainWindow::onViewZoomReset()
{
    if (IEditorView* view = currentEditor())
        view->resetZoom();
}

// Occurrence navigation needs both a current editor and the smart highlight controller; otherwise
// it does nothing.
void MainWindow::onNextOccurrence()
{
    IEditorView* view = currentEditor();
    if (view && d && d->smartHighlight)
        d->smartHighlight->nextOccurrence(*view);
}

void MainWindow::onPreviousOccurrence()
{
    IEditorView* view = currentEditor();
    if (view && d && d->smartHighlight)
        d->smartHighlight->previousOccurrence(*view);
}

// Word wrap reaches every editor view and is stored, but it is not pushed to compare tabs.
void MainWindow::onViewToggleWordWrap(bool on)
{
    applyToEveryView([on](IEditorView& view) { view.setWordWrapEnabled(on); });
    store(d.get(), "view/wordWrap", on);
}

void MainWindow::onViewHighlightNone()
{
    setHighlightModeEverywhere(*this, IEditorView::HighlightMode::None, "none");
}

void MainWindow::onViewHighlightLine()
{
    setHighlightModeEverywhere(*this, IEditorView::HighlightMode::Line, "line");
}

void MainWindow::onViewHighlightParagraph()
{
    setHighlightModeEverywhere(*this, IEditorView::HighlightMode::Paragraph, "paragraph");
}

void MainWindow::onViewToggleWhitespace(bool on)
{
    applyToEveryView([on](IEditorView& view) { view.setWhitespaceVisible(on); });
    pushAidsToCompareTabs(d.get());
    store(d.get(), "view/showWhitespace", on);
}

void MainWindow::onViewToggleEol(bool on)
{
    applyToEveryView([on](IEditorView& view) { view.setEolVisible(on); });
    pushAidsToCompareTabs(d.get());
    store(d.get(), "view/showEol", on);
}

void MainWindow::onViewIndentGuidesNone()
{
    setIndentGuidesEverywhere(*this, IEditorView::IndentGuideMode::None, "none");
}

void MainWindow::onViewIndentGuidesReal()
{
    setIndentGuidesEverywhere(*this, IEditorView::IndentGuideMode::Real, "real");
}

void MainWindow::onViewIndentGuidesBoth()
{
    setIndentGuidesEverywhere(*this, IEditorView::IndentGuideMode::Both, "both");
}

void MainWindow::onViewTogglePairHighlight(bool on)
{
    // The setting is stored even when no controller exists.
    store(d.get(), "view/pairHighlight", on);
    PairHighlightController* controller = d ? d->pairHighlight.get() : nullptr;
    if (controller) {
        // The options are copied, changed and set back, so the controller's other options are
        // kept.
        PairHighlightController::Options options = controller->options();
        options.enabled = on;
        controller->setOptions(options);
    }
    // Open views other than the current one are not refreshed or cleared here.
    IEditorView* view = currentEditor();
    if (!controller || !view)
        return;
    if (on)
        controller->refresh(*view);
    else
        controller->clear(*view);
}

// Does nothing when the requested state is already active, so a repeated call cannot overwrite the
// list of hidden widgets.
void MainWindow::onViewToggleZenMode(bool on)
{
    if (!d || on == d->zen.active)
        return;
    d->zen.active = on;
    if (on) {
        d->zen.hiddenWidgets.clear();
        // Only widgets that were visible are hidden and remembered, so leaving zen mode shows
        // exactly those.
        auto hide = [this](QWidget* widget) {
            if (widget && widget->isVisible()) {
                widget->hide();
                d->zen.hiddenWidgets.append(widget);
            }
        };
        hide(menuBar());
        hide(statusBar());
        for (QDockWidget* dock : findChildren<QDockWidget*>())
            hide(dock);
        for (int g = 0; g < groupCount(); ++g) {
            EditorGroup* group = groupAt(g);
            if (group && group->tabWidget)
                hide(group->tabWidget->tabBar());
        }
        // The maximized state is read before showFullScreen changes the window state; leaving zen
        // mode uses it to choose maximized or normal.
        d->zen.wasMaximized = isMaximized();
        showFullScreen();
        return;
    }
    // Entries for widgets deleted while hidden are null and are skipped.
    for (const QPointer<QWidget>& widget : d->zen.hiddenWidgets) {
        if (widget)
            widget->show();
    }
    d->zen.hiddenWidgets.clear();
    if (d->zen.wasMaximized)
        showMaximized();
    else
        showNormal();
}

void MainWindow::reloadCompletionOptions()
{
    if (!d || !d->completionController || !d->settings)
        return;
    // Options are reloaded from settings into the controller, then applied to each open view.
    d->completionController->setOptions(completion::loadOptions(*d->settings));
    applyToEveryView([this](IEditorView& view) { d->completionController->applyOptions(view); });
}

void MainWindow::reloadSmartHighlightOptions()
{
    if (!d || !d->smartHighlight || !d->settings)
        return;
    d->smartHighlight->setOptions(smarthl::loadOptions(*d->settings));
    // The new options take effect through refreshSmartHighlight.
    refreshSmartHighlight();
}

} // namespace ZOQ
