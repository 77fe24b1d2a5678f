#include "fileio/LargeBuffer.h"

namespace ZOQ::encread::detail {

// Exactly the size asked for: the growth a plain resize may add would be
// hundreds of megabytes of a large file's buffer.
void resizeLarge(std::string& buffer, std::size_t size)
{
    if (buffer.capacity() < size)
        buffer.reserve(size);
    buffer.resize(size);
}

void resizeLarge(QByteArray& buffer, qsizetype size)
{
    if (buffer.capacity() < size)
        buffer.reserve(size);
    buffer.resize(size);
}

} // namespace ZOQ::encread::detail
