#pragma once

#include <QByteArray>

namespace ZOQ::themeimport {

// JSON with comments and trailing commas (and a leading byte order mark) made
// plain JSON; string literals pass unchanged.
QByteArray jsoncToJson(const QByteArray& bytes);

} // namespace ZOQ::themeimport
