// Print settings as an imported settings bundle may leave them: the header
// and footer templates with their tokens, and every stored value read back
// through the load rules (margins text, clamped numbers, orientation).
#include <cstddef>
#include <cstdint>
#include <string_view>

#include <QCoreApplication>
#include <QSettings>
#include <QString>
#include <QTemporaryDir>

#include "printing/PrintSettings.h"

namespace {

QTemporaryDir* folder = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    new QCoreApplication(*argc, *argv);
    folder = new QTemporaryDir;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    ZOQ::print::TokenValues values;
    values.name = "$(NAME)";
    values.file = "/tmp/$(FILE)";
    values.page = 3;
    values.pages = 12;
    values.date = "1/2/26";
    values.time = "10:00";
    const std::string expanded = ZOQ::print::expandTokens(text, values);
    if (expanded.size() > size * 16 + 64)
        __builtin_trap();

    const QString value = QString::fromUtf8(text.data(), qsizetype(text.size()));
    QSettings settings(folder->filePath(QStringLiteral("print.ini")), QSettings::IniFormat);
    for (const char* key :
         {"app/print/colourMode", "app/print/lineNumbers", "app/print/wrapLongLines", "app/print/magnification",
          "app/print/header", "app/print/pageSizeId", "app/print/orientation", "app/print/marginsMm"})
        settings.setValue(QString::fromLatin1(key), value);
    const ZOQ::print::Settings loaded = ZOQ::print::load(settings);
    if (loaded.magnification < ZOQ::print::kMinMagnification || loaded.magnification > ZOQ::print::kMaxMagnification
        || loaded.marginLeftMm < 0 || loaded.marginBottomMm < 0)
        __builtin_trap();
    ZOQ::print::toViewOptions(loaded);
    return 0;
}
