#include "fileio/LargeBuffer.h"

#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace ZOQ::encread::detail {
namespace {

constexpr std::size_t kLarge = std::size_t(8) << 20;

void adviseHugePages([[maybe_unused]] char* data, [[maybe_unused]] std::size_t size)
{
#if defined(__linux__)
    constexpr std::uintptr_t kPage = 4096;
    const auto begin = (reinterpret_cast<std::uintptr_t>(data) + kPage - 1) & ~(kPage - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(data) + size) & ~(kPage - 1);
    if (end > begin)
        ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE); // advice only: failure is harmless
#endif
}

} // namespace

void resizeLarge(std::string& buffer, std::size_t size)
{
    if (size >= kLarge && buffer.capacity() < size) {
        const std::size_t used = buffer.size();
        buffer.reserve(size);
        adviseHugePages(buffer.data() + used, buffer.capacity() - used);
    }
    buffer.resize(size);
}

void resizeLarge(QByteArray& buffer, qsizetype size)
{
    if (std::size_t(size) >= kLarge && buffer.capacity() < size) {
        const qsizetype used = buffer.size();
        buffer.reserve(size);
        adviseHugePages(buffer.data() + used, std::size_t(buffer.capacity() - used));
    }
    buffer.resize(size);
}

} // namespace ZOQ::encread::detail
