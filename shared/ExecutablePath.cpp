#include "shared/ExecutablePath.h"

#if defined(__linux__)
#include <unistd.h>
#endif

namespace ZOQ::platform {

QString executablePath()
{
#if defined(__linux__)
    char buffer[4096];
    const ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof buffer);
    // A full buffer may hold a truncated path: report nothing rather than a wrong one.
    if (length <= 0 || static_cast<size_t>(length) >= sizeof buffer)
        return {};
    return QString::fromUtf8(buffer, static_cast<qsizetype>(length)).normalized(QString::NormalizationForm_C);
#else
    return {};
#endif
}

} // namespace ZOQ::platform
