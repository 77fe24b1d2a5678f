#pragma once

#include <cstddef>

namespace ZOQ::memory {

// Blocks from this size on are worth huge pages.
inline constexpr std::size_t kHugePageWorthy = std::size_t(8) << 20;

// Asks the system to back fresh memory with huge pages. Faulting in hundreds
// of megabytes page by page costs more than reading a file that large. Advice
// only: where the system has no such thing, or refuses, nothing changes.
void adviseHugePages(void* data, std::size_t size) noexcept;

} // namespace ZOQ::memory
