/*
 * Measures how far resident size rises. processStatusKb reads one figure from /proc/self/status.
 * The constructor tries to reset the kernel peak and starts a thread that samples the resident
 * size. riseKb combines these sources less the starting size. The thread writes sampledPeak while
 * riseKb reads it, so it is atomic, and the destructor stops and joins the thread.
 */
#include "support/PeakResident.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>

namespace zoqtest {

long long processStatusKb(const char* key)
{
    const int fd = ::open("/proc/self/status", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    char buffer[8192];
    std::size_t used = 0;
    for (;;) {
        // One byte is kept for the NUL. A full buffer asks for 0 bytes and gets 0, so at most 8191
        // bytes are read.
        const ssize_t got = ::read(fd, buffer + used, sizeof buffer - 1 - used);
        if (got <= 0)
            break;
        used += std::size_t(got);
    }
    ::close(fd);
    buffer[used] = '\0';
    const std::size_t length = std::strlen(key);
    for (const char* line = buffer; *line;) {
        // The key, colon included, must start the line; strtoll skips the spaces after it.
        if (std::strncmp(line, key, length) == 0)
            return std::strtoll(line + length, nullptr, 10);
        const char* end = std::strchr(line, '\n');
        if (!end)
            break;
        line = end + 1;
    }
    return -1;
}

PeakResidentWatch::PeakResidentWatch()
{
    const int fd = ::open("/proc/self/clear_refs", O_WRONLY | O_CLOEXEC);
    if (fd >= 0) {
        const bool written = ::write(fd, "5", 1) == 1;
        ::close(fd);
        // The reset took if the peak now lies close to the present size.
        const long long peak = processStatusKb("VmHWM:");
        const long long resident = processStatusKb("VmRSS:");
        // The reset is trusted only if the write succeeded, both figures exist and the peak lies
        // within 1024 KiB of the present size.
        peakReset = written && peak >= 0 && resident >= 0 && peak - resident < 1024;
    }
    start = processStatusKb("VmRSS:");
    sampledPeak = start;
    sampler = std::thread([this] {
        while (!stop.load()) {
            const long long resident = processStatusKb("VmRSS:");
            long long seen = sampledPeak.load();
            // Raises sampledPeak only to a higher value. A failed exchange reloads seen, so a
            // higher value stored meanwhile is kept.
            while (resident > seen && !sampledPeak.compare_exchange_weak(seen, resident)) {}
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
}

PeakResidentWatch::~PeakResidentWatch()
{
    stop = true;
    // stop must be set first, or the sampling loop never ends and join waits forever.
    sampler.join();
}

long long PeakResidentWatch::riseKb() const
{
    long long peak = std::max(sampledPeak.load(), processStatusKb("VmRSS:"));
    // The kernel peak is used only after a confirmed reset; otherwise it may hold a peak from
    // before the watch.
    if (peakReset)
        peak = std::max(peak, processStatusKb("VmHWM:"));
    return peak - start;
}

} // namespace zoqtest
