// Notepad++ theme files as they come: the XML converter and its header
// comment reader.
#include <cstddef>
#include <cstdint>

#include <QByteArray>
#include <QString>

#include "plugins/Calvenrook/engine/NppThemeConverter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const ZOQ::themeimport::NppThemeConverter converter;
    converter.canHandle(QStringLiteral("fuzz.xml"), bytes);
    converter.convert(bytes, QStringLiteral("fuzz.xml"), {});
    QString work;
    ZOQ::themeimport::NppThemeConverter::headerAttribution(
        ZOQ::themeimport::NppThemeConverter::headerLines(QString::fromUtf8(bytes)), &work);
    return 0;
}
