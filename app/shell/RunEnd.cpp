/*
 * Tears down a run's window and single-instance socket, choosing the order by whether a restarted
 * copy follows.
 */
#include "shell/RunEnd.h"

namespace ZOQ {

void endRun(std::unique_ptr<QObject> window, std::unique_ptr<QObject> singleInstance, bool restart,
            const std::function<void()>& startCopy)
{
    if (restart) {
        singleInstance.reset();
        window.reset();
        if (startCopy)
            startCopy();
        return;
    }
    window.reset();
    singleInstance.reset();
}

} // namespace ZOQ
