#pragma once

#include <functional>

#include <QObject>

class QContextMenuEvent;
class QKeyEvent;

namespace ZOQ::editor {

// Hands key presses and context-menu requests of the editing widget to the
// view first; a handler returning true consumes the event.
class KeyPressFilter final : public QObject {
    Q_OBJECT
public:
    using KeyHandler = std::function<bool(QKeyEvent*)>;
    using ContextMenuHandler = std::function<bool(QContextMenuEvent*)>;

    KeyPressFilter(KeyHandler onKey, ContextMenuHandler onContextMenu, QObject* parent);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    KeyHandler onKey_;
    ContextMenuHandler onContextMenu_;
};

} // namespace ZOQ::editor
