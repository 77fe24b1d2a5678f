// libFuzzer target for the reader of mimeapps.list and desktop files: any
// bytes, as the groups the association backend reads. The reader has no
// failure result, so only crashes, hangs and sanitizer reports count.

#include "plugins/Lanternby/assoc/XdgMimeApps.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    ZOQ::fileassoc::keyFileGroup(bytes, QStringLiteral("Default Applications"));
    ZOQ::fileassoc::desktopEntryName(bytes);
    return 0;
}
