/*
 * Other events go to the base filter. File-open events are always consumed. Before attach, their
 * paths are queued in m_pending. After attach, each path goes to the callback as its own
 * StartupOptions while the window lives, and is dropped once it is gone.
 */
#include "shell/FileOpenForwarder.h"

#include <QFileOpenEvent>

namespace ZOQ {

bool FileOpenForwarder::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::FileOpen)
        return QObject::eventFilter(watched, event);
    const QString path = static_cast<QFileOpenEvent*>(event)->file();
    // An event with an empty path is consumed and opens nothing.
    if (path.isEmpty())
        return true;
    const StartupOptions::FileTarget target{path, -1, -1};
    if (m_window) {
        StartupOptions options;
        options.files.append(target);
        m_open(std::move(options));
    } else if (!m_attached) {
        m_pending.files.append(target);
    }
    return true;
}

QList<StartupOptions::FileTarget> FileOpenForwarder::attach(QObject* window, OpenFiles open)
{
    m_window = window;
    m_open = std::move(open);
    m_attached = true;
    // exchange leaves the queue empty, so the same files are never handed out twice.
    return std::exchange(m_pending.files, {});
}

} // namespace ZOQ
