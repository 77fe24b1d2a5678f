#include "fileio/LargeBuffer.h"

#include "shared/HugePages.h"

namespace ZOQ::encread::detail {
namespace {

constexpr std::size_t kLarge = memory::kHugePageWorthy;

} // namespace

void resizeLarge(std::string& buffer, std::size_t size)
{
    if (size >= kLarge && buffer.capacity() < size) {
        const std::size_t used = buffer.size();
        buffer.reserve(size);
        memory::adviseHugePages(buffer.data() + used, buffer.capacity() - used);
    }
    buffer.resize(size);
}

void resizeLarge(QByteArray& buffer, qsizetype size)
{
    if (std::size_t(size) >= kLarge && buffer.capacity() < size) {
        const qsizetype used = buffer.size();
        buffer.reserve(size);
        memory::adviseHugePages(buffer.data() + used, std::size_t(buffer.capacity() - used));
    }
    buffer.resize(size);
}

} // namespace ZOQ::encread::detail
