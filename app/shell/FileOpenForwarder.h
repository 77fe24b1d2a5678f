#pragma once

#include <QObject>
#include <QPointer>

#include "shell/StartupOptions.h"

namespace ZOQ {

class MainWindow;

// Turns the desktop's file-open events into open requests for the main window,
// queueing them until the window exists. (Linux desktops deliver "open with" on
// the command line and through the single-instance hand-off instead.)
class FileOpenForwarder final : public QObject {
public:
    FileOpenForwarder() = default;
    ~FileOpenForwarder() override = default;
    bool eventFilter(QObject* watched, QEvent* event) override;

    // From now on requests go to the window; what arrived before is handed out.
    QList<StartupOptions::FileTarget> attach(MainWindow* window);

private:
    // Cleared when the window is destroyed, so that a late event never reaches it.
    QPointer<MainWindow> m_window;
    StartupOptions m_pending;
    bool m_attached = false;
};

} // namespace ZOQ
