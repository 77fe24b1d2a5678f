/*
 * Rounds a block inward to whole 4096-byte pages and, on Linux only, advises huge pages for those
 * pages.
 */
#include "shared/HugePages.h"

#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace ZOQ::memory {

void adviseHugePages([[maybe_unused]] void* data, [[maybe_unused]] std::size_t size) noexcept
{
#if defined(__linux__)
    constexpr std::uintptr_t kPage = 4096;
    const auto start = reinterpret_cast<std::uintptr_t>(data);
    // Rounding inward keeps the advice inside the block: start 0x1010 with size 0x3000 gives begin
    // 0x2000 and end 0x4000.
    const auto begin = (start + kPage - 1) & ~(kPage - 1);
    const auto end = (start + size) & ~(kPage - 1);
    if (end > begin)
        ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#endif
}

} // namespace ZOQ::memory
