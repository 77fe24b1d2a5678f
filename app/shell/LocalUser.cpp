#include "shell/LocalUser.h"

#include "shared/PrivateFolder.h"

#include <cerrno>
#include <cstring>

#include <QDir>
#include <QFile>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace ZOQ::platform {

std::uint32_t currentUserId()
{
    return static_cast<std::uint32_t>(::geteuid());
}

std::optional<std::uint32_t> peerUserId(qintptr socketDescriptor)
{
    if (socketDescriptor < 0)
        return std::nullopt;
    const int fd = static_cast<int>(socketDescriptor);
#if defined(__linux__)
    struct ucred credentials {};
    socklen_t length = sizeof credentials;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0 || length != sizeof credentials)
        return std::nullopt;
    return static_cast<std::uint32_t>(credentials.uid);
#elif defined(__APPLE__)
    uid_t uid = 0;
    gid_t gid = 0;
    if (::getpeereid(fd, &uid, &gid) != 0)
        return std::nullopt;
    return static_cast<std::uint32_t>(uid);
#else
    (void)fd;
    return std::nullopt;
#endif
}

QString privateRuntimeFolder(QString* error)
{
    const uid_t uid = ::geteuid();
    QString why;
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && runtime.startsWith('/') && isPrivateFolder(QFile::decodeName(runtime), &why))
        return QDir::cleanPath(QFile::decodeName(runtime));

    const QString fallback = QDir::tempPath() + QStringLiteral("/zoq-%1").arg(uid);
    if (!makePrivateFolder(fallback, OpenFolder::Refuse, error))
        return {};
    return fallback;
}

} // namespace ZOQ::platform
