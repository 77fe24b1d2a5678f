#pragma once

#include <optional>

#include <QByteArray>
#include <QString>

namespace ZOQ::themeimport {

// The whole content of a regular file of at most limit bytes, or nothing. A
// FIFO, a device or a socket is refused without being read or waited on, and
// no more than limit + 1 bytes are ever read, whatever size the file reports.
std::optional<QByteArray> readRegularFile(const QString& path, qint64 limit);

} // namespace ZOQ::themeimport
