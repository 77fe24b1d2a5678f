/*
 * Implements IFileSystem with POSIX calls. listDirectory trusts readdir's type hint and stats only
 * links and unknown types. stat is statEntry plus a write-access test. readFile and openFile both
 * go through openRegularFile, which refuses anything but a regular file. FdReader owns the
 * descriptor and closes it when destroyed. readFile reads to the end instead of trusting the size
 * from fstat, so a file that grows while it is read is still held to the limit.
 */
#include "plugins/Gannetholm/engine/FileSystem.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <new>
#include <system_error>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// The system calls take the byte strings as they are, so names that are not
// valid UTF-8 are listed, examined and read like any other.
namespace ZOQ::foldercompare {

namespace {

// Nanoseconds are truncated to whole milliseconds: 1 s and 999999999 ns give 1999.
std::int64_t modifiedMsOf(struct stat const& info)
{
#if defined(__APPLE__)
    return std::int64_t(info.st_mtimespec.tv_sec) * 1000 + info.st_mtimespec.tv_nsec / 1000000;
#else
    return std::int64_t(info.st_mtim.tv_sec) * 1000 + info.st_mtim.tv_nsec / 1000000;
#endif
}

class FdReader final : public IFileReader {
public:
    explicit FdReader(int descriptor)
        : fd(descriptor)
    {
    }
    ~FdReader() override { ::close(fd); }
    FdReader(FdReader const&) = delete;
    FdReader& operator=(FdReader const&) = delete;

    std::int64_t read(char* buffer, std::int64_t capacity) override
    {
        for (;;) {
            // A read interrupted by a signal is retried; any other failure is reported as -1.
            const ssize_t got = ::read(fd, buffer, std::size_t(capacity));
            if (got >= 0)
                return got;
            if (errno != EINTR)
                return -1;
        }
    }

    int fd;
};

// Opened without blocking, then checked: a FIFO would wait for a writer and
// a device could stream without end.
int openRegularFile(std::string const& path, struct stat& info)
{
    int fd = -1;
    do {
        // Retried when a signal interrupts the open.
        fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return -1;
    // O_NONBLOCK stays: it changes nothing for the regular files read here.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool isDirectoryFollowingLinks(std::string const& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

} // namespace

std::vector<DirEntry> QtFileSystem::listDirectory(std::string const& path) const
{
    std::vector<DirEntry> entries;
    DIR* dir = ::opendir(path.c_str());
    if (!dir)
        return entries;
    // Avoids a doubled slash: "/" with "x" gives "/x". An empty path leaves bare names.
    const std::string prefix = path.empty() || path.back() == '/' ? path : path + '/';
    for (;;) {
        errno = 0;
        dirent* entry = ::readdir(dir);
        if (!entry)
            break; // the end, or an error that ends the list
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        bool folder = false;
#if defined(DT_DIR)
        // A folder hint is taken as is. Links and unknown types are stat'ed, which follows the
        // link, so a link to a folder counts as a folder. Other types are files.
        if (entry->d_type == DT_DIR)
            folder = true;
        else if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN)
            folder = isDirectoryFollowingLinks(prefix + name);
#else
        folder = isDirectoryFollowingLinks(prefix + name);
#endif
        entries.push_back({name, folder});
    }
    ::closedir(dir);
    return entries;
}

FileStat QtFileSystem::statEntry(std::string const& path) const
{
    struct stat info {};
    // An empty path gives the all-false result without a system call.
    if (path.empty() || ::stat(path.c_str(), &info) != 0)
        return {};
    FileStat result;
    result.exists = true;
    result.isDirectory = S_ISDIR(info.st_mode);
    result.isFile = S_ISREG(info.st_mode);
    result.size = result.isDirectory ? 0 : std::int64_t(info.st_size);
    result.modifiedMs = modifiedMsOf(info);
    return result;
}

FileStat QtFileSystem::stat(std::string const& path) const
{
    FileStat result = statEntry(path);
    // access is asked only for existing paths; a missing path stays not read-only.
    result.readOnly = result.exists && ::access(path.c_str(), W_OK) != 0;
    return result;
}

std::string QtFileSystem::canonical(std::string const& path) const
{
    std::error_code error;
    const std::filesystem::path resolved = std::filesystem::weakly_canonical(std::filesystem::path(path), error);
    // On failure or an empty result the input comes back unchanged.
    if (error || resolved.empty())
        return path;
    return resolved.string();
}

std::optional<std::string> QtFileSystem::readFile(std::string const& path, std::int64_t limit) const
{
    struct stat info {};
    const int fd = openRegularFile(path, info);
    if (fd < 0)
        return std::nullopt;
    FdReader reader(fd);
    // The size is checked before any allocation, so an oversized file is refused without reading.
    if (std::int64_t(info.st_size) > limit)
        return std::nullopt;
    std::string content;
    try {
        // One byte more than expected tells a file that grew past the limit.
        content.resize(std::size_t(info.st_size) + 1);
        std::int64_t used = 0;
        for (;;) {
            // The buffer is full. Past the limit means failure. Otherwise it grows, capped at
            // limit + 1, so at most one byte beyond the limit is ever read. Example: size 10 and
            // limit 100 gives a buffer of 11. If the file grew, the buffer becomes min(101, 4118)
            // = 101; filling it makes used 101, which is over 100, so nothing is returned.
            if (used == std::int64_t(content.size())) {
                if (used > limit)
                    return std::nullopt;
                content.resize(std::size_t(std::min<std::int64_t>(limit + 1, used * 2 + 4096)));
            }
            const std::int64_t got = reader.read(content.data() + used, std::int64_t(content.size()) - used);
            if (got < 0)
                return std::nullopt;
            if (got == 0)
                break;
            used += got;
        }
        if (used > limit)
            return std::nullopt;
        // Drops the spare byte and any unused growth.
        content.resize(std::size_t(used));
    } catch (std::bad_alloc const&) {
        return std::nullopt;
    }
    return content;
}

std::unique_ptr<IFileReader> QtFileSystem::openFile(std::string const& path) const
{
    struct stat info {};
    const int fd = openRegularFile(path, info);
    if (fd < 0)
        return nullptr;
    // The reader takes over the descriptor and closes it.
    return std::make_unique<FdReader>(fd);
}

} // namespace ZOQ::foldercompare
