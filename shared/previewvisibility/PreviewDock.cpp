#include "shared/previewvisibility/PreviewDock.h"

#include <QDockWidget>
#include <QTimer>

namespace ZOQ::mdpreview {

PreviewDock::PreviewDock(std::function<std::uint64_t()> activeDocument, std::function<void(std::uint64_t)> userHid)
    : activeDocument_(std::move(activeDocument))
    , userHid_(std::move(userHid))
{
}

PreviewDock::~PreviewDock()
{
    delete watcher_.data();
}

QDockWidget* PreviewDock::find(QWidget* panel)
{
    if (dock_)
        return dock_;
    for (QObject* object = panel; object; object = object->parent()) {
        if (auto* found = qobject_cast<QDockWidget*>(object)) {
            dock_ = found;
            break;
        }
    }
    if (dock_ && !watcher_) {
        auto* watcher = new DockCloseWatcher(dock_, [this] { onClosed(); });
        dock_->installEventFilter(watcher);
        watcher_ = watcher;
    }
    return dock_;
}

void PreviewDock::setVisible(QWidget* panel, bool visible)
{
    QDockWidget* found = find(panel);
    if (!found)
        return;
    changing_ = true;
    if (visible) {
        found->show();
        found->raise();
    } else {
        found->hide();
    }
    changing_ = false;
}

// The close button's Close event comes before the dock is hidden, so the
// outcome is looked at on the next turn of the event loop.
void PreviewDock::onClosed()
{
    if (changing_ || !watcher_)
        return;
    const std::uint64_t doc = activeDocument_ ? activeDocument_() : 0;
    if (doc == 0)
        return;
    QTimer::singleShot(0, watcher_, [this, doc] { onClosedSettled(doc); });
}

void PreviewDock::onClosedSettled(std::uint64_t doc)
{
    if (!dock_)
        return;
    // A window that is closing or hidden takes its docks with it; that is no choice of the user's.
    if (QWidget* holder = dock_->parentWidget(); holder && !holder->window()->isVisible())
        return;
    if (dock_->isHidden() && userHid_)
        userHid_(doc);
}

} // namespace ZOQ::mdpreview
