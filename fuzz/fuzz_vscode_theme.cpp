// VS Code theme files as they come: comment removal, JSON loading with an
// include chain (each include answers with the same bytes) and the scope
// matching behind the categories.
#include <cstddef>
#include <cstdint>

#include <QByteArray>
#include <QString>

#include "plugins/Calvenrook/engine/Jsonc.h"
#include "plugins/Calvenrook/engine/VsCodeThemeConverter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    ZOQ::themeimport::jsoncToJson(bytes);
    const ZOQ::themeimport::VsCodeThemeConverter converter;
    converter.convert(bytes, QStringLiteral("themes/fuzz-color-theme.json"),
                      [&bytes](const QString&) -> std::optional<QByteArray> { return bytes; });
    return 0;
}
