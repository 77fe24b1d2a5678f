#pragma once

#include <QByteArray>

#include <cstddef>
#include <string>

namespace ZOQ::encread::detail {

// Resize a buffer that may be hundreds of megabytes, to exactly that size.
void resizeLarge(std::string& buffer, std::size_t size);
void resizeLarge(QByteArray& buffer, qsizetype size);

} // namespace ZOQ::encread::detail
