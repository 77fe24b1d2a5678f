#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The read-only view of the disk that a comparison walks. Paths are UTF-8
// byte strings.
namespace ZOQ::foldercompare {

struct DirEntry {
    std::string name;         // no folder part
    bool isDirectory = false; // also for a symbolic link to a folder
};

struct FileStat {
    bool exists = false;
    bool isDirectory = false;
    // A regular file (or a link to one): only these are read. A FIFO or a
    // device could block a reader or never end.
    bool isFile = false;
    bool readOnly = false;       // not writable by the current user
    std::int64_t size = 0;       // 0 for folders and when unknown
    std::int64_t modifiedMs = 0; // ms since the Unix epoch; 0 when unknown
};

// An open file read front to back.
class IFileReader {
public:
    virtual ~IFileReader() = default;
    // Up to `capacity` bytes into `buffer`: the count read, 0 at the end, -1 on an error.
    virtual std::int64_t read(char* buffer, std::int64_t capacity) = 0;
};

class IFileSystem {
public:
    virtual ~IFileSystem() = default;
    // Direct entries without "." and "..", in the file system's order; empty
    // when the folder cannot be read.
    virtual std::vector<DirEntry> listDirectory(std::string const& path) const = 0;
    // Follows symbolic links; all false or 0 when the path cannot be examined.
    virtual FileStat stat(std::string const& path) const = 0;
    // The same without the test for writing (readOnly stays false): the walk
    // examines every file this way, and only copy planning needs the test.
    virtual FileStat statEntry(std::string const& path) const = 0;
    // Absolute, with links, "." and ".." resolved as far as the path exists;
    // the input unchanged when that fails.
    virtual std::string canonical(std::string const& path) const = 0;
    // The whole content of a regular file of at most `limit` bytes; nothing
    // for anything else, a larger file, a read error or too little memory.
    virtual std::optional<std::string> readFile(std::string const& path, std::int64_t limit) const = 0;
    // A regular file opened for reading; null otherwise.
    virtual std::unique_ptr<IFileReader> openFile(std::string const& path) const = 0;
};

// The disk, as the current user sees it. Holds no state. It calls the system
// directly (POSIX, as on macOS) so that the byte-string paths pass unchanged.
class QtFileSystem final : public IFileSystem {
public:
    std::vector<DirEntry> listDirectory(std::string const& path) const override;
    FileStat stat(std::string const& path) const override;
    FileStat statEntry(std::string const& path) const override;
    std::string canonical(std::string const& path) const override;
    std::optional<std::string> readFile(std::string const& path, std::int64_t limit) const override;
    std::unique_ptr<IFileReader> openFile(std::string const& path) const override;
};

} // namespace ZOQ::foldercompare
