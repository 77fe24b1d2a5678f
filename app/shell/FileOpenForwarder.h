#pragma once

#include <functional>

#include <QObject>
#include <QPointer>

#include "shell/StartupOptions.h"

namespace ZOQ {

// Turns the desktop's file-open events into open requests for the main window,
// queueing them until the window exists. (Linux desktops deliver "open with" on
// the command line and through the single-instance hand-off instead.)
class FileOpenForwarder final : public QObject {
public:
    FileOpenForwarder() = default;
    ~FileOpenForwarder() override = default;
    bool eventFilter(QObject* watched, QEvent* event) override;

    using OpenFiles = std::function<void(StartupOptions)>;

    // From now on requests go to `open` while `window` lives; what arrived
    // before is handed out. The shell knows the window only as a QObject.
    QList<StartupOptions::FileTarget> attach(QObject* window, OpenFiles open);

private:
    // Cleared when the window is destroyed, so that a late event never reaches it.
    QPointer<QObject> m_window;
    OpenFiles m_open;
    StartupOptions m_pending;
    bool m_attached = false;
};

} // namespace ZOQ
