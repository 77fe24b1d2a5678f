#include "shell/FileOpenForwarder.h"

#include <QFileOpenEvent>

#include "mainwindow/MainWindow.h"

namespace ZOQ {

bool FileOpenForwarder::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::FileOpen)
        return QObject::eventFilter(watched, event);
    const QString path = static_cast<QFileOpenEvent*>(event)->file();
    if (path.isEmpty())
        return true;
    const StartupOptions::FileTarget target{path, -1, -1};
    if (m_window) {
        StartupOptions options;
        options.files.append(target);
        m_window->activateAndOpen(std::move(options));
    } else if (!m_attached) {
        m_pending.files.append(target);
    }
    return true;
}

QList<StartupOptions::FileTarget> FileOpenForwarder::attach(MainWindow* window)
{
    m_window = window;
    m_attached = true;
    return std::exchange(m_pending.files, {});
}

} // namespace ZOQ
