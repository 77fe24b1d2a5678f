/*
 * Takes a snapshot of a path's identity and times. On Unix, stat supplies the device, inode, size
 * and the modification and change times in nanoseconds. Elsewhere QFileInfo gives only existence,
 * size and a millisecond modification time scaled to nanoseconds, and device, inode and change
 * time stay zero.
 */
#include "fileio/DiskState.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#if defined(Q_OS_UNIX)
#include <sys/stat.h>
#endif

namespace ZOQ {

DiskState diskStateOf(const QString& path)
{
    DiskState state;
#if defined(Q_OS_UNIX)
    struct stat st {};
    // If stat fails for any reason, the result has exists false and every field zero.
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return state;
    state.exists = true;
    state.device = std::uint64_t(st.st_dev);
    state.inode = std::uint64_t(st.st_ino);
    state.size = std::int64_t(st.st_size);
#if defined(__APPLE__)
    state.modifiedNs = std::int64_t(st.st_mtimespec.tv_sec) * 1000000000 + st.st_mtimespec.tv_nsec;
    state.changedNs = std::int64_t(st.st_ctimespec.tv_sec) * 1000000000 + st.st_ctimespec.tv_nsec;
#else
    state.modifiedNs = std::int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    state.changedNs = std::int64_t(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
#endif
#else
    const QFileInfo info(path);
    if (!info.exists())
        return state;
    state.exists = true;
    state.size = info.size();
    state.modifiedNs = info.lastModified().toMSecsSinceEpoch() * 1000000;
#endif
    return state;
}

} // namespace ZOQ
