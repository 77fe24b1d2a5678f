#pragma once

#include <atomic>

namespace ZOQ::foldercompare {

// Set by the GUI thread, read by a walk between entries and between chunks
// of a file: a cancelled walk stops soon and its partial result is dropped.
class CancelFlag {
public:
    void cancel() { flag.store(true, std::memory_order_relaxed); }
    bool cancelled() const { return flag.load(std::memory_order_relaxed); }

private:
    std::atomic<bool> flag{false};
};

inline bool isCancelled(CancelFlag const* flag)
{
    return flag && flag->cancelled();
}

} // namespace ZOQ::foldercompare
