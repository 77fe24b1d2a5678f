/*
 * Answers which user runs this process and which user is at the far end of a local socket, and
 * finds a folder for per-user sockets that only this user can enter. privateRuntimeFolder tries
 * XDG_RUNTIME_DIR first and otherwise creates a folder under the temp path named after the uid.
 * Both candidates pass through isPrivateFolder. Peer ids come from the kernel on Linux and macOS;
 * elsewhere there is no value.
 */
#include "shell/LocalUser.h"

#include <cerrno>
#include <cstring>

#include <QDir>
#include <QFile>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace ZOQ::platform {

namespace {

// A folder that is not a symbolic link, owned by uid, with no rights for group or others.
bool isPrivateFolder(const QByteArray& path, uid_t uid, QString* why)
{
    struct stat info {};
    // lstat, not stat, so a symbolic link is judged as itself: a link to a private folder fails
    // the S_ISDIR test below instead of passing.
    if (::lstat(path.constData(), &info) != 0) {
        *why = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    if (!S_ISDIR(info.st_mode)) {
        *why = QStringLiteral("not a folder");
        return false;
    }
    if (info.st_uid != uid) {
        *why = QStringLiteral("owned by user %1").arg(info.st_uid);
        return false;
    }
    // 0077 masks the group and other bits, so mode 0700 passes while 0750 fails and is reported as
    // "0750" (octal, four digits, zero-padded).
    if ((info.st_mode & 0077) != 0) {
        *why = QStringLiteral("open to other users (mode %1)").arg(info.st_mode & 07777, 4, 8, QLatin1Char('0'));
        return false;
    }
    return true;
}

} // namespace

std::uint32_t currentUserId()
{
    // The effective id, the same one privateRuntimeFolder checks folder ownership against.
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
    // A length other than sizeof(ucred) means the kernel did not fill a whole record; the peer is
    // then treated as unknown.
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
    // An empty or relative value is skipped, as is one failing the check; why is simply
    // overwritten by the fallback's check.
    if (!runtime.isEmpty() && runtime.startsWith('/') && isPrivateFolder(runtime, uid, &why))
        return QDir::cleanPath(QFile::decodeName(runtime));

    const QString fallback = QDir::tempPath() + QStringLiteral("/zoq-%1").arg(uid);
    const QByteArray encoded = QFile::encodeName(fallback);
    // EEXIST is accepted because an earlier run may have made the folder; the check below still
    // rejects it if it is a link, another user's, or open to others.
    if (::mkdir(encoded.constData(), 0700) != 0 && errno != EEXIST) {
        if (error != nullptr)
            *error = QStringLiteral("cannot create '%1': %2").arg(fallback, QString::fromLocal8Bit(std::strerror(errno)));
        return {};
    }
    if (!isPrivateFolder(encoded, uid, &why)) {
        if (error != nullptr)
            *error = QStringLiteral("'%1' is not a private folder: %2").arg(fallback, why);
        return {};
    }
    // Returned as built from the temp path, without cleanPath.
    return fallback;
}

} // namespace ZOQ::platform
