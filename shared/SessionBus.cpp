/*
 * Decides whether a D-Bus session bus could be located, so that callers can skip a lookup that
 * would only fork and wait, and supplies an address that fails at once.
 */
#include "shared/SessionBus.h"

#include <QFileInfo>
#include <QStandardPaths>

namespace ZOQ::sessionbus {

bool mayBeFound(const QByteArray& address, const QString& runtimeFolder, bool dbusLaunchInstalled)
{
    if (!address.trimmed().isEmpty() || dbusLaunchInstalled)
        return true;
    return !runtimeFolder.isEmpty() && QFileInfo::exists(runtimeFolder + QStringLiteral("/bus"));
}

bool findable()
{
    // A static local: the environment and the dbus-launch search are read once, on the first call,
    // and later changes are ignored.
    static const bool found = mayBeFound(
        qgetenv("DBUS_SESSION_BUS_ADDRESS"), qEnvironmentVariable("XDG_RUNTIME_DIR"),
        QFileInfo::exists(QStringLiteral("/usr/bin/dbus-launch"))
            || !QStandardPaths::findExecutable(QStringLiteral("dbus-launch")).isEmpty());
    return found;
}

QByteArray unreachableAddress()
{
    return QByteArrayLiteral("unix:path=/nonexistent/zoq-no-session-bus");
}

} // namespace ZOQ::sessionbus
