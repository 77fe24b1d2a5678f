/*
 * Checks and creates folders that only the current user may enter. On Unix, isPrivateFolder judges
 * the path itself through lstat, and makePrivateFolder creates the parents, makes the folder with
 * mode 0700, may close an existing folder of this user, and ends by calling isPrivateFolder.
 * Elsewhere, both only ask whether a folder exists or can be made.
 */
#include "shared/PrivateFolder.h"

#include <cerrno>
#include <cstring>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#if defined(Q_OS_UNIX)
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace ZOQ::platform {

namespace {

QString systemError()
{
    // Reads errno, so it has to run right after the failing system call, before anything else can
    // change errno.
    return QString::fromLocal8Bit(std::strerror(errno));
}

void setReason(QString* target, const QString& reason)
{
    if (target != nullptr)
        *target = reason;
}

} // namespace

#if defined(Q_OS_UNIX)

bool isPrivateFolder(const QString& path, QString* why)
{
    struct stat info {};
    // lstat does not follow a final symbolic link, so a link to a private folder fails the folder
    // test below.
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0) {
        setReason(why, systemError());
        return false;
    }
    if (!S_ISDIR(info.st_mode)) {
        setReason(why, QStringLiteral("not a folder"));
        return false;
    }
    if (info.st_uid != ::geteuid()) {
        setReason(why, QStringLiteral("owned by user %1").arg(info.st_uid));
        return false;
    }
    // Any group or other bit refuses the folder: mode 0755 masks to 055 and is reported as "mode
    // 0755", while 0700 passes.
    if ((info.st_mode & 0077) != 0) {
        setReason(why,
                  QStringLiteral("open to other users (mode %1)").arg(info.st_mode & 07777, 4, 8, QLatin1Char('0')));
        return false;
    }
    return true;
}

bool makePrivateFolder(const QString& path, OpenFolder open, QString* error)
{
    const QString folder = QDir::cleanPath(path);
    const QString parent = QFileInfo(folder).absolutePath();
    // Parents get the usual rights; only the last folder is made with 0700.
    if (!QDir().mkpath(parent)) {
        setReason(error, QStringLiteral("cannot create the folder '%1'").arg(parent));
        return false;
    }
    const QByteArray encoded = QFile::encodeName(folder);
    // An existing path is no error here; the checks below decide whether it can serve.
    if (::mkdir(encoded.constData(), 0700) != 0 && errno != EEXIST) {
        setReason(error, QStringLiteral("cannot create the folder '%1': %2").arg(folder, systemError()));
        return false;
    }
    struct stat info {};
    // A folder made by an earlier version with the usual rights is this user's: close it.
    if (open == OpenFolder::Close && ::lstat(encoded.constData(), &info) == 0 && S_ISDIR(info.st_mode)
        && info.st_uid == ::geteuid() && (info.st_mode & 0077) != 0
        && ::chmod(encoded.constData(), info.st_mode & 0700) != 0) {
        setReason(error, QStringLiteral("cannot make '%1' private: %2").arg(folder, systemError()));
        return false;
    }
    QString why;
    // This is the final verdict for every path: with OpenFolder::Refuse, an open folder of this
    // user fails here, as do folders of other users, links and plain files.
    if (!isPrivateFolder(folder, &why)) {
        setReason(error, QStringLiteral("'%1' is not a private folder: %2").arg(folder, why));
        return false;
    }
    return true;
}

#else

bool isPrivateFolder(const QString& path, QString* why)
{
    const bool exists = QFileInfo(path).isDir();
    if (!exists)
        setReason(why, QStringLiteral("not a folder"));
    return exists;
}

bool makePrivateFolder(const QString& path, OpenFolder /*open*/, QString* error)
{
    if (QDir().mkpath(path))
        return true;
    setReason(error, QStringLiteral("cannot create the folder '%1'").arg(path));
    return false;
}

#endif

} // namespace ZOQ::platform
