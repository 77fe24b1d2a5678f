#include "plugins/Gannetholm/engine/CopyPlan.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <new>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ZOQ::foldercompare {

namespace {

constexpr std::size_t kCopyChunk = 1 << 20;

bool writeAll(int fd, char const* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        size -= std::size_t(written);
    }
    return true;
}

std::string folderOf(std::string const& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Streams the source into a new file beside the target and renames it over
// the target: until the rename the target is untouched, and a failure only
// removes the temporary file.
CopyErrorCode copyThroughTemporary(IFileReader& source, mode_t mode, std::string const& target, bool replacing)
{
    std::string temporary = folderOf(target) + "/.zoq-copy-XXXXXX";
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0)
        return CopyErrorCode::CopyFailed;
    bool ok = true;
    try {
        const std::unique_ptr<char[]> chunk(new char[kCopyChunk]);
        for (;;) {
            const std::int64_t got = source.read(chunk.get(), std::int64_t(kCopyChunk));
            if (got < 0 || (got > 0 && !writeAll(fd, chunk.get(), std::size_t(got)))) {
                ok = false;
                break;
            }
            if (got == 0)
                break;
        }
    } catch (std::bad_alloc const&) {
        ok = false;
    }
    ok = ok && ::fchmod(fd, mode & 0777) == 0;
    // The old content goes away with the rename, so the new one must be on the disk first.
    if (ok && replacing)
        ok = ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    ok = ok && ::rename(temporary.c_str(), target.c_str()) == 0;
    if (!ok) {
        ::unlink(temporary.c_str());
        return CopyErrorCode::CopyFailed;
    }
    return CopyErrorCode::Ok;
}

} // namespace

bool QtFileSystemWriter::createDirectory(std::string const& path)
{
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(path), error);
    return std::filesystem::is_directory(std::filesystem::path(path), error);
}

CopyErrorCode QtFileSystemWriter::copyFile(std::string const& source, std::string const& target, bool overwrite,
                                           bool allowReadOnly)
{
    QtFileSystem disk;
    const std::unique_ptr<IFileReader> reader = disk.openFile(source);
    if (!reader)
        return CopyErrorCode::SourceUnreadable;
    struct stat sourceInfo {};
    const mode_t mode = ::stat(source.c_str(), &sourceInfo) == 0 ? sourceInfo.st_mode : mode_t(0644);

    const FileStat targetStat = disk.stat(target);
    if (!targetStat.exists) {
        struct stat linkInfo {};
        if (::lstat(target.c_str(), &linkInfo) == 0)
            return CopyErrorCode::CopyFailed; // a dangling link: nothing sane to replace
        return copyThroughTemporary(*reader, mode, target, false);
    }
    if (!overwrite || targetStat.isDirectory)
        return CopyErrorCode::CopyFailed;
    if (targetStat.readOnly && !allowReadOnly)
        return CopyErrorCode::TargetReadOnly;
    // A link keeps pointing where it did: the file it names is replaced.
    const std::string replaced = disk.canonical(target);
    return copyThroughTemporary(*reader, mode, replaced, true);
}

} // namespace ZOQ::foldercompare
