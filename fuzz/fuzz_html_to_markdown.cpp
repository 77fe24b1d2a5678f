// Clipboard HTML from browsers and office suites turned into Markdown.
#include <cstddef>
#include <cstdint>

#include <QGuiApplication>
#include <QString>

#include "editor/HtmlToMarkdown.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    // The HTML reader lays out text, which needs fonts.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    new QGuiApplication(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ZOQ::htmlToMarkdown(QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size)));
    return 0;
}
