#include "mainwindow/MainWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDockWidget>
#include <QPointer>
#include <QTimer>

#include "mainwindow/MainWindowImpl.h"

namespace ZOQ {

namespace {

// Across window boundaries, unlike QWidget::isAncestorOf.
bool hasAncestor(const QWidget* widget, const QWidget* ancestor)
{
    for (const QWidget* parent = widget->parentWidget(); parent; parent = parent->parentWidget()) {
        if (parent == ancestor)
            return true;
    }
    return false;
}

} // namespace

void MainWindow::restoreWindowLayout()
{
    const QByteArray geometry = d->settings ? d->settings->value(QStringLiteral("window/geometry")).toByteArray()
                                            : QByteArray();
    if (geometry.isEmpty() || !restoreGeometry(geometry))
        resize(900, 650);
    const QByteArray state = d->settings ? d->settings->value(QStringLiteral("window/state")).toByteArray()
                                         : QByteArray();
    if (!state.isEmpty()) {
        restoreState(state, 0);
        d->savedWindowState = state;
        if (d->dockBridge)
            d->dockBridge->reapplyTabGroups(state);
    }
    // From now on a dock panel a plug-in adds takes its own saved place.
    if (d->dockBridge)
        d->dockBridge->stateRestored = true;
}

// Dock panels that plug-ins add after the layout was restored take their
// saved places once, in one pass for a burst of additions.
void MainWindow::scheduleLateDockStateRestore()
{
    if (!d || d->savedWindowState.isEmpty() || d->lateDockRestorePending)
        return;
    d->lateDockRestorePending = true;
    QTimer::singleShot(0, this, [this] {
        if (!d)
            return;
        d->lateDockRestorePending = false;
        if (d->dockBridge)
            d->dockBridge->captureUserArrangement();
        restoreState(d->savedWindowState, 0);
        if (d->dockBridge)
            d->dockBridge->reapplyTabGroups(d->savedWindowState);
    });
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // Asks about each modified document once; unsaved changes a plug-in keeps are not asked about.
    if (!closeAllDocumentsForQuit()) {
        event->ignore();
        return;
    }
    // A viewer window never changes the stored layout.
    if (d && d->settings && !viewerMode) {
        d->settings->setValue(QStringLiteral("window/geometry"), saveGeometry());
        d->settings->setValue(QStringLiteral("window/state"), saveState(0));
        if (d->dockProportions)
            d->dockProportions->saveShares();
        saveDocumentTabSession();
        d->settings->sync();
    }
    noteHealthyRun();
    QMainWindow::closeEvent(event);
    if (event->isAccepted())
        closeAuxiliaryWindows();
}

void MainWindow::closeAuxiliaryWindows()
{
    QList<QPointer<QWidget>> windows;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (!widget || widget == this || !widget->isVisible())
            continue;
        const Qt::WindowType type = widget->windowType();
        if (type == Qt::Popup || type == Qt::ToolTip || type == Qt::Desktop)
            continue;
        if (widget->testAttribute(Qt::WA_DontShowOnScreen) || qobject_cast<MainWindow*>(widget)
            || qobject_cast<QDockWidget*>(widget) || hasAncestor(widget, this))
            continue;
        windows << widget;
    }
    bool refused = false;
    for (const QPointer<QWidget>& window : windows) {
        if (window && !window->close()) {
            refused = true;
            if (d)
                d->logger.log(plugin::LogLevel::Warning,
                              "MainWindow: a top-level window refused to close during shutdown; quitting anyway.");
        }
    }
    if (refused)
        QCoreApplication::quit();
}

} // namespace ZOQ
