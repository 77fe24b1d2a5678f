/*
 * Calls the stored callback on every Close event reaching the filtered object, then hands the
 * event to QObject's filter, which does not consume it.
 */
#include "shared/previewvisibility/DockCloseWatcher.h"

#include <utility>

#include <QDockWidget>
#include <QEvent>

namespace ZOQ::mdpreview {

// Parented to the dock, so it is deleted along with it.
DockCloseWatcher::DockCloseWatcher(QDockWidget* dock, std::function<void()> onClosed)
    : QObject(dock)
    , onClosed_(std::move(onClosed))
{
}

bool DockCloseWatcher::eventFilter(QObject* watched, QEvent* event)
{
    if (event && event->type() == QEvent::Close && onClosed_)
        onClosed_();
    return QObject::eventFilter(watched, event);
}

} // namespace ZOQ::mdpreview
