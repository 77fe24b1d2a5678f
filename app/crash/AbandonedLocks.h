#pragma once

#include <chrono>

#include <QString>

namespace ZOQ::crash {

// A run killed while saving its settings can leave an empty "<file>.lock"
// beside the settings file. The lock's owner writes its process id into it the
// moment it creates it, and a lock naming a dead process is taken over at once,
// but an empty one is only called stale after 30 s: the next run would hang at
// its first save for that long. Removes, in the folder and the folders below,
// every "*.lock" that is still empty after `settle`. Returns how many it removed.
int clearAbandonedSettingsLocks(const QString& folder,
                                std::chrono::milliseconds settle = std::chrono::milliseconds(300));

} // namespace ZOQ::crash
