/*
 * Sends key presses and context-menu events of the watched object to two optional callbacks. When
 * the matching callback returns true, the event is consumed; otherwise it goes on to QObject's
 * default filtering.
 */
#include "editor/KeyPressFilter.h"

#include <QContextMenuEvent>
#include <QKeyEvent>

namespace ZOQ::editor {

KeyPressFilter::KeyPressFilter(KeyHandler onKey, ContextMenuHandler onContextMenu, QObject* parent)
    : QObject(parent)
    , onKey_(std::move(onKey))
    , onContextMenu_(std::move(onContextMenu))
{
}

bool KeyPressFilter::eventFilter(QObject* watched, QEvent* event)
{
    // An empty handler lets its event type pass through untouched, so either callback may be left
    // unset.
    if (event->type() == QEvent::KeyPress && onKey_) {
        if (onKey_(static_cast<QKeyEvent*>(event)))
            return true;
    } else if (event->type() == QEvent::ContextMenu && onContextMenu_) {
        if (onContextMenu_(static_cast<QContextMenuEvent*>(event)))
            return true;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace ZOQ::editor
