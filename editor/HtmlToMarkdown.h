#pragma once

#include <QString>

namespace ZOQ {

// Markdown for clipboard HTML from browsers and office suites; empty when the
// HTML holds no text.
QString htmlToMarkdown(const QString& html);

} // namespace ZOQ
