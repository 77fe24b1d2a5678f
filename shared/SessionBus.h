#pragma once

#include <QByteArray>
#include <QString>

namespace ZOQ::sessionbus {

// Whether the D-Bus library could find a session bus: from its address, the
// user's "bus" socket in the runtime folder, or through dbus-launch (which
// finds the bus an X session published).
bool mayBeFound(const QByteArray& address, const QString& runtimeFolder, bool dbusLaunchInstalled);

// The same for this process's environment, asked once. Where it is false,
// asking for the session bus only makes the D-Bus library fork the process to
// look for dbus-launch, while the caller waits.
bool findable();

// An address that fails at once, for where no bus can be found.
QByteArray unreachableAddress();

} // namespace ZOQ::sessionbus
