#include "plugins/Calvenrook/engine/BoundedFileRead.h"

#include <algorithm>

#include <QFile>
#include <QFileInfo>

#if defined(Q_OS_UNIX)
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace ZOQ::themeimport {
namespace {

// Reads until the end or until one byte past the limit. The buffer starts at
// the reported size plus one, so a file that keeps its size is read in one go
// into a buffer of its own size; one that grows or reports none still stops
// at the limit.
std::optional<QByteArray> readAtMost(QIODevice& device, qint64 limit, qint64 sizeHint)
{
    QByteArray bytes;
    qint64 filled = 0;
    qint64 capacity = std::clamp<qint64>(sizeHint + 1, 1, limit + 1);
    for (;;) {
        bytes.resize(capacity);
        const qint64 got = device.read(bytes.data() + filled, capacity - filled);
        if (got <= 0)
            break;
        filled += got;
        if (filled > limit)
            return std::nullopt;
        if (filled == capacity)
            capacity = std::min<qint64>(std::max<qint64>(capacity * 2, 64 * 1024), limit + 1);
    }
    bytes.resize(filled);
    return bytes;
}

} // namespace

std::optional<QByteArray> readRegularFile(const QString& path, qint64 limit)
{
    if (path.isEmpty() || limit < 0)
        return std::nullopt;
#if defined(Q_OS_UNIX)
    // Opening a FIFO for reading blocks until a writer comes, so the file is
    // opened without waiting and checked on the open descriptor itself.
    const QByteArray native = QFile::encodeName(path);
    int fd = -1;
    do {
        fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return std::nullopt;
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_size > limit) {
        ::close(fd);
        return std::nullopt;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return std::nullopt;
    }
    return readAtMost(file, limit, status.st_size);
#else
    const QFileInfo info(path);
    if (!info.isFile() || info.size() > limit)
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return readAtMost(file, limit, info.size());
#endif
}

} // namespace ZOQ::themeimport
