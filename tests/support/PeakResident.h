#pragma once

#include <atomic>
#include <thread>

// How far the process's resident size rises over a stretch of a test.
//
// The kernel's peak (VmHWM) is started again from the present size by writing
// 5 to /proc/self/clear_refs, where the kernel allows it; not every kernel
// does, and a peak that was not reset still holds whatever the test freed
// before. So the watch checks that the reset took, and a thread of its own
// also samples the resident size every millisecond: a copy of a document
// lives far longer than that.
namespace zoqtest {

// A figure in KiB from /proc/self/status ("VmRSS:", "VmHWM:"), -1 where missing.
long long processStatusKb(const char* key);

class PeakResidentWatch {
public:
    PeakResidentWatch();
    ~PeakResidentWatch();
    PeakResidentWatch(const PeakResidentWatch&) = delete;
    PeakResidentWatch& operator=(const PeakResidentWatch&) = delete;

    // The resident size when the watch began, in KiB (-1 without /proc).
    long long startKb() const { return start; }
    // The highest resident size seen since, less the start, in KiB.
    long long riseKb() const;

private:
    long long start = -1;
    bool peakReset = false;
    std::atomic<long long> sampledPeak{-1};
    std::atomic<bool> stop{false};
    std::thread sampler;
};

} // namespace zoqtest
