#pragma once

#include <QString>

namespace ZOQ {

// Markdown for clipboard HTML from browsers and office suites; empty when the
// HTML holds no text.
QString htmlToMarkdown(const QString& html);

// The longest HTML (in UTF-16 units) that is converted when pasted: the
// conversion's time grows faster than the size, and below this it stays
// within about 100 ms on the slowest shapes (long lists) measured here.
inline constexpr qsizetype kHtmlToMarkdownPasteLimit = 32 * 1024;

} // namespace ZOQ
