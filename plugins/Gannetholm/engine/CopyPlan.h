#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "plugins/Gannetholm/engine/FileSystem.h"
#include "plugins/Gannetholm/engine/PairNode.h"

// Copying one entry of a comparison to the other side: planned first without
// changing anything, so that the user can be asked, then carried out.
namespace ZOQ::foldercompare {

struct CopyItem {
    std::string source;          // absolute
    std::string target;          // absolute
    bool overwrite = false;      // the target existed when planned
    bool targetReadOnly = false; // ... and was not writable
};

struct CopyPlan {
    std::vector<std::string> directoriesToCreate; // parents before their subfolders
    std::vector<CopyItem> files;
    std::int64_t totalBytes = 0;

    int overwriteCount() const;
    int readOnlyCount() const;
    bool empty() const { return directoriesToCreate.empty() && files.empty(); }
};

enum class CopyErrorCode : std::int32_t {
    Ok = 0,
    SourceUnreadable = 1, // missing, not a regular file, or not readable
    TargetReadOnly = 2,   // not writable, and overriding was not allowed
    CreateDirectoryFailed = 3,
    CopyFailed = 4, // exists and no overwrite asked, or the copy itself failed
};

struct CopyOutcome {
    std::int32_t copied = 0;
    std::int32_t skippedReadOnly = 0;
    // At most one: the run stops at the first failure.
    std::vector<std::pair<std::string, CopyErrorCode>> errors;
};

class IFileSystemWriter {
public:
    virtual ~IFileSystemWriter() = default;
    // The folder and any missing parents exist afterwards.
    virtual bool createDirectory(std::string const& path) = 0;
    virtual CopyErrorCode copyFile(std::string const& source, std::string const& target, bool overwrite,
                                   bool allowReadOnly) = 0;
};

// Writes through a temporary file in the target's folder that is renamed
// over the target, so a failed copy leaves an existing target as it was.
class QtFileSystemWriter final : public IFileSystemWriter {
public:
    bool createDirectory(std::string const& path) override;
    CopyErrorCode copyFile(std::string const& source, std::string const& target, bool overwrite,
                           bool allowReadOnly) override;
};

// `from` is the source side (Left or Right); the roots are the comparison's.
CopyPlan planCopy(PairNode const& node, Side from, std::string const& leftRoot, std::string const& rightRoot,
                  IFileSystem const& fileSystem);
CopyOutcome executeCopy(CopyPlan const& plan, bool overwriteReadOnly, IFileSystemWriter& writer);

} // namespace ZOQ::foldercompare
