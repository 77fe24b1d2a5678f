#pragma once

#include <cstddef>
#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace ZOQ {

// Asks the system to back the pages of a large range that is about to be
// written at once, in one call, in place of a page fault for every page: on
// a virtual machine the faults are most of the cost of filling fresh memory.
// Ranges under a MiB are left alone; where the advice is unknown (kernels
// before 5.14, other systems) the pages come one by one as before.
inline void populateForWriting([[maybe_unused]] void* start, [[maybe_unused]] std::size_t bytes) noexcept
{
#if defined(__linux__)
    constexpr std::size_t kMinimum = std::size_t{1} << 20;
    constexpr std::uintptr_t kPage = 4096;
    if (bytes < kMinimum)
        return;
    const std::uintptr_t first = (reinterpret_cast<std::uintptr_t>(start) + kPage - 1) & ~(kPage - 1);
    const std::uintptr_t last = (reinterpret_cast<std::uintptr_t>(start) + bytes) & ~(kPage - 1);
    if (last <= first)
        return;
#if defined(MADV_POPULATE_WRITE)
    constexpr int kPopulateWrite = MADV_POPULATE_WRITE;
#else
    constexpr int kPopulateWrite = 23;
#endif
    madvise(reinterpret_cast<void*>(first), last - first, kPopulateWrite);
#endif
}

} // namespace ZOQ
