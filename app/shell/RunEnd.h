#pragma once

#include <functional>
#include <memory>

#include <QObject>

namespace ZOQ {

// The end of a run. Without a restart: the window (plug-ins shut down, settings
// written), then the instance socket. With one: the socket is closed first, so the
// new copy can become the server, then the window is destroyed, and only then is
// the copy started, so that two instances never write the settings at once.
void endRun(std::unique_ptr<QObject> window, std::unique_ptr<QObject> singleInstance, bool restart,
            const std::function<void()>& startCopy);

} // namespace ZOQ
