// Settings bundle files as a user imports them from anywhere: the reader and
// the import filter, then the file text written back and read again.
#include <cstddef>
#include <cstdint>

#include <QByteArray>
#include <QString>

#include "preferences/SettingsBundle.h"
#include "preferences/SettingsBundleIo.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QString error;
    const auto bundle = ZOQ::settings_bundle_io::fromJson(bytes, &error);
    if (!bundle)
        return 0;
    const ZOQ::settings_bundle::SanitizedBundle sanitized = ZOQ::settings_bundle::sanitizeForImport(*bundle);
    for (const auto& entry : sanitized.values)
        (void)ZOQ::settings_bundle::isConsentKey(entry.first);
    ZOQ::settings_bundle::Bundle portable;
    portable.values = sanitized.values;
    (void)ZOQ::settings_bundle_io::fromJson(ZOQ::settings_bundle_io::toJson(portable), &error);
    return 0;
}
