#pragma once

#include <QByteArray>

#include <cstddef>
#include <string>

namespace ZOQ::encread::detail {

// Resize a buffer that may be hundreds of megabytes. Faulting in that much
// fresh memory page by page costs more than reading the file; on Linux the
// buffer asks for huge pages first.
void resizeLarge(std::string& buffer, std::size_t size);
void resizeLarge(QByteArray& buffer, qsizetype size);

} // namespace ZOQ::encread::detail
