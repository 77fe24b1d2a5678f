/*
 * Shows an optional minimap beside each editor: a second view sharing the tab's document in
 * minimap mode, placed as the second pane of the tab's splitter page, with an overlay band marking
 * the editor's visible lines. The on/off choice is cached in the private data and stored in
 * settings. The window filters events from each minimap widget tree: a left press or drag scrolls
 * the editor, wheel events are swallowed, and hovering starts one shared single-shot timer that
 * opens a popup previewing lines near the pointer. Tab switches, window deactivation and leaving
 * the minimap hide the previews.
 */
#include "mainwindow/MinimapToggles.h"

#include <algorithm>

#include <QEvent>
#include <QMouseEvent>
#include <QSettings>
#include <QSplitter>
#include <QTimer>

#include "documents/EditorTabWidget.h"
#include "mainwindow/MainWindow.h"
#include "mainwindow/MainWindowImpl.h"
#include "editor/IEditorView.h"
#include "editor/MinimapGeometry.h"
#include "editor/MinimapOverlay.h"
#include "editor/MinimapPreviewPopup.h"

namespace ZOQ {

namespace minimap {

QList<int> splitterSizes(int splitterWidth)
{
    // A splitter narrower than twice the minimap width gets the fixed sizes {720, kWidth};
    // otherwise the editor takes the rest. Example: width 1000 gives {1000 - kWidth, kWidth}.
    if (splitterWidth < 2 * kWidth)
        return {720, kWidth};
    return {splitterWidth - kWidth, kWidth};
}

int previewPopupHeight(int lineHeight)
{
    // The line height is at least 1; kPreviewLines lines plus 2 pixels.
    return std::max(lineHeight, 1) * kPreviewLines + 2;
}

} // namespace minimap

namespace {

const QString kMinimapKey = QStringLiteral("view/minimap");

void setFilterOnTree(QWidget* root, QObject* filter, bool install)
{
    // The root and all of its descendants are covered.
    QList<QWidget*> widgets = root->findChildren<QWidget*>();
    widgets.prepend(root);
    for (QWidget* widget : widgets) {
        if (install) {
            // Mouse tracking lets moves without a pressed button reach the filter for hover
            // previews.
            widget->setMouseTracking(true);
            widget->installEventFilter(filter);
        } else {
            widget->removeEventFilter(filter);
        }
    }
}

} // namespace

void MainWindow::EditorTab::releaseMinimap()
{
    if (minimapPreviewPopup) {
        // The popup holds the preview view's widget, which the view owns.
        minimapPreviewPopup->setPreviewWidget(nullptr);
        delete minimapPreviewPopup;
        minimapPreviewPopup = nullptr;
    }
    minimapPreviewView.reset();
    // Not deleted here; the overlay is a child of the minimap widget.
    minimapOverlay = nullptr;
    // No more events of a widget on its way out reach the window's filter.
    if (minimapWidget)
        setFilterOnTree(minimapWidget, minimapWidget->window(), false);
    minimapWidget = nullptr;
    minimapView.reset();
}

bool MainWindow::minimapEnabled() const
{
    if (!d)
        return false;
    // Read from settings once, defaulting to off, and cached even when there are no settings.
    if (!d->minimapOn)
        d->minimapOn = d->settings && d->settings->value(kMinimapKey, false).toBool();
    return *d->minimapOn;
}

void MainWindow::attachMinimap(EditorTab& tab)
{
    // Leaving the window hides the previews; installing again does not duplicate.
    installEventFilter(this);
    // Tabs made while the minimap is on get one at once.
    if (minimapEnabled())
        enableMinimapForTab(tab);
}

void MainWindow::onViewToggleMinimap(bool on)
{
    if (d)
        d->minimapOn = on;
    // Every open tab is switched, and the choice is then stored in settings.
    for (EditorTab* tab : allTabs()) {
        if (on)
            enableMinimapForTab(*tab);
        else
            disableMinimapForTab(*tab);
    }
    if (d && d->settings)
        d->settings->setValue(kMinimapKey, on);
}

void MainWindow::enableMinimapForTab(EditorTab& tab)
{
    // No minimap without a view or page, when one already exists, or for a document longer than
    // kLargestDocument at the time of enabling.
    if (!tab.view || tab.minimapView || !tab.page || tab.view->length() > minimap::kLargestDocument)
        return;
    std::unique_ptr<IEditorView> view = tab.view->createSharedView();
    if (!view)
        return;
    view->setMinimapMode(true);
    QWidget* widget = view->nativeHost();
    if (!widget)
        return;
    tab.minimapView = std::move(view);
    tab.minimapWidget = widget;
    widget->setCursor(Qt::ArrowCursor);
    widget->setMinimumWidth(minimap::kMinimumWidth);
    widget->setFocusPolicy(Qt::NoFocus);
    // The window filters every widget in the minimap tree to drive scrolling and previews.
    setFilterOnTree(widget, this, true);

    QSplitter* splitter = tab.page;
    splitter->addWidget(widget);
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 0);
    // The initial sizes come from the splitter's current width.
    splitter->setSizes(minimap::splitterSizes(splitter->width()));

    // Chrome and the tab's language are applied only when a syntax controller exists.
    if (d && d->syntaxController) {
        d->syntaxController->applyChrome(*tab.minimapView);
        applyTabLanguageToView(tab, *tab.minimapView);
    }

    EditorTab* owner = &tab;
    // The band is computed on demand from both views; std::nullopt hides it once either view is
    // gone.
    tab.minimapOverlay = new MinimapOverlay(widget, [owner](std::int32_t height) -> std::optional<minimap::Band> {
        if (!owner->view || !owner->minimapView)
            return std::nullopt;
        return minimap::visibleBand(owner->view->firstVisibleDocLine(), owner->view->lastVisibleDocLine(),
                                    owner->minimapView->firstVisibleDocLine(), owner->minimapView->lineHeightPixels(),
                                    height);
    });
    syncMinimapViewport(tab);
    tab.minimapOverlay->refresh();
}

void MainWindow::syncMinimapViewport(EditorTab& tab)
{
    if (!tab.view || !tab.minimapView || !tab.minimapOverlay)
        return;
    // minimapTopLine picks the top line so the minimap follows the editor's visible range within
    // the document.
    const std::int64_t top = minimap::minimapTopLine(tab.view->firstVisibleDocLine(), tab.view->lastVisibleDocLine(),
                                                     tab.minimapView->visibleLineCount(), tab.view->lineCount());
    tab.minimapView->scrollToDocLine(top);
    tab.minimapOverlay->refresh();
}

void MainWindow::teardownMinimapPreview(EditorTab& tab)
{
    // The timer is shared by all tabs, so it is stopped only when the pending preview is for this
    // tab.
    if (d && d->minimapPreviewTimer && d->minimapPendingDocument == tab.documentId)
        d->minimapPreviewTimer->stop();
    if (tab.minimapPreviewPopup) {
        tab.minimapPreviewPopup->setPreviewWidget(nullptr);
        delete tab.minimapPreviewPopup;
        tab.minimapPreviewPopup = nullptr;
    }
    tab.minimapPreviewView.reset();
}

void MainWindow::disableMinimapForTab(EditorTab& tab)
{
    teardownMinimapPreview(tab);
    // The overlay is a child of the minimap widget and goes with it.
    tab.minimapOverlay = nullptr;
    if (tab.minimapWidget) {
        setFilterOnTree(tab.minimapWidget, this, false);
        tab.minimapWidget->setParent(nullptr);
        tab.minimapWidget = nullptr;
    }
    tab.minimapView.reset();
}

MainWindow::EditorTab* MainWindow::minimapTabFor(QObject* object) const
{
    auto* widget = qobject_cast<QWidget*>(object);
    if (!widget)
        return nullptr;
    for (EditorTab* tab : allTabs()) {
        if (tab->minimapWidget && (tab->minimapWidget == widget || tab->minimapWidget->isAncestorOf(widget)))
            return tab;
    }
    return nullptr;
}

void MainWindow::scheduleMinimapPreview(EditorTab& tab, int y)
{
    if (!d)
        return;
    // Created on first hover, parented to the window and single-shot.
    if (!d->minimapPreviewTimer) {
        d->minimapPreviewTimer = new QTimer(this);
        d->minimapPreviewTimer->setSingleShot(true);
        d->minimapPreviewTimer->setInterval(minimap::kPreviewDelayMs);
        connect(d->minimapPreviewTimer, &QTimer::timeout, this, &MainWindow::showMinimapPreview);
    }
    d->minimapPendingDocument = tab.documentId;
    d->minimapPendingY = y;
    // While the popup is already visible it follows the pointer at once; otherwise the delay
    // applies.
    if (tab.minimapPreviewPopup && tab.minimapPreviewPopup->isVisible())
        showMinimapPreview();
    else
        d->minimapPreviewTimer->start();
}

void MainWindow::showMinimapPreview()
{
    if (!d)
        return;
    EditorGroup* group = nullptr;
    int index = -1;
    // The document must still exist and be the current tab of its group, or nothing is shown.
    if (!locateDocument(d->minimapPendingDocument, &group, &index) || group->tabWidget->currentIndex() != index)
        return;
    EditorTab* tab = editorTabAt(group, index);
    if (!tab || !tab->view || !tab->minimapView || !tab->minimapWidget)
        return;

    if (!tab->minimapPreviewPopup)
        tab->minimapPreviewPopup = new MinimapPreviewPopup(this);
    MinimapPreviewPopup* popup = tab->minimapPreviewPopup;
    // The preview view is made once per tab and reused; if it or its widget cannot be made, plain
    // text is shown instead.
    if (!tab->minimapPreviewView) {
        std::unique_ptr<IEditorView> preview = tab->view->createSharedView();
        if (preview) {
            preview->setPreviewMode(true);
            if (QWidget* widget = preview->nativeHost()) {
                widget->setFocusPolicy(Qt::NoFocus);
                // The preview passes mouse events through and never takes focus.
                widget->setAttribute(Qt::WA_TransparentForMouseEvents);
                tab->minimapPreviewView = std::move(preview);
                popup->setPreviewWidget(widget);
                if (d->syntaxController) {
                    d->syntaxController->applyChrome(*tab->minimapPreviewView);
                    applyTabLanguageToView(*tab, *tab->minimapPreviewView);
                }
            }
        }
    }

    const std::int64_t line = tab->minimapView->docLineAtViewportY(d->minimapPendingY);
    const auto [first, last] = minimap::previewLineRange(line, minimap::kPreviewLines, tab->view->lineCount());
    // An empty line range shows nothing.
    if (last < first)
        return;
    int lineHeight = 0;
    if (tab->minimapPreviewView) {
        tab->minimapPreviewView->scrollToDocLine(first);
        lineHeight = tab->minimapPreviewView->lineHeightPixels();
    } else {
        const std::string text = tab->view->textOfLines(first, last);
        popup->setPreviewText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
        lineHeight = MinimapPreviewPopup::textLineHeight();
    }
    QWidget* editorWidget = tab->view->nativeHost();
    // The width is the editor's width, capped at kPreviewMaxWidth.
    const int width = editorWidget ? std::min(editorWidget->width(), minimap::kPreviewMaxWidth)
                                   : minimap::kPreviewMaxWidth;
    const int height = minimap::previewPopupHeight(lineHeight);
    popup->resize(width, height);
    const QPoint origin = tab->minimapWidget->mapToGlobal(QPoint(0, 0));
    const int top = minimap::previewPopupTop(d->minimapPendingY, height, tab->minimapWidget->height());
    // The popup sits to the left of the minimap, kPreviewGap pixels away, at the top returned by
    // previewPopupTop.
    popup->showAt(QPoint(origin.x() - width - minimap::kPreviewGap, origin.y() + top));
}

void MainWindow::hideAllMinimapPreviews()
{
    // Hides the popup of every tab, not only the current one.
    for (EditorTab* tab : allTabs()) {
        if (d && d->minimapPreviewTimer)
            d->minimapPreviewTimer->stop();
        if (tab->minimapPreviewPopup)
            tab->minimapPreviewPopup->hide();
    }
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    // While the window is torn down its tabs are no longer to be looked at.
    if (!d)
        return QMainWindow::eventFilter(watched, event);
    const QEvent::Type type = event->type();
    if (watched == this && type == QEvent::WindowDeactivate)
        hideAllMinimapPreviews();
    // A minimap widget that is shown or resized re-syncs its viewport.
    if (type == QEvent::Show || type == QEvent::Resize) {
        for (EditorTab* tab : allTabs()) {
            if (tab->minimapWidget && tab->minimapWidget == watched) {
                syncMinimapViewport(*tab);
                break;
            }
        }
    }
    EditorTab* tab = minimapTabFor(watched);
    // Events of widgets outside any minimap go on unchanged.
    if (!tab)
        return QMainWindow::eventFilter(watched, event);
    auto stopPreview = [this, tab] {
        if (d && d->minimapPreviewTimer)
            d->minimapPreviewTimer->stop();
        if (tab->minimapPreviewPopup)
            tab->minimapPreviewPopup->hide();
    };
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseMove: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        const QPoint p = tab->minimapWidget->mapFromGlobal(mouse->globalPosition().toPoint());
        // With the left button down, a press or drag scrolls the editor to the line under the
        // pointer and the event is consumed.
        if (mouse->buttons() & Qt::LeftButton) {
            stopPreview();
            if (tab->minimapView && tab->view) {
                const std::int64_t line = tab->minimapView->docLineAtViewportY(p.y());
                tab->view->scrollToDocLine(
                    minimap::targetTopLine(line, tab->view->visibleLineCount(), tab->view->lineCount()));
                syncMinimapViewport(*tab);
            }
            return true;
        }
        // Hovering with no button pressed schedules a preview; a press with other buttons cancels
        // it.
        if (type == QEvent::MouseMove && mouse->buttons() == Qt::NoButton)
            scheduleMinimapPreview(*tab, p.y());
        else if (type == QEvent::MouseButtonPress)
            stopPreview();
        break;
    }
    case QEvent::Leave:
        stopPreview();
        break;
    case QEvent::Wheel:
        // Wheel events are consumed, so the minimap never scrolls on its own.
        stopPreview();
        return true;
    default:
        break;
    }
    return QMainWindow::eventFilter(watched, event);
}

} // namespace ZOQ
