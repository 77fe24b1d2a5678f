#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include <QSet>
#include <QString>

#include "plugin/Events.h"

// The workspace's file index and watch list: stateless functions that can run
// on any thread. Directories are read only through a lister, so the walk can
// be driven by the real file system or by a scripted one.
namespace ZOQ::workspace {

using FileEntry = plugin::events::WorkspaceFileEntry;
using FileIndex = std::vector<FileEntry>;
using SkipSet = QSet<QString>;

struct DirectoryEntry {
    QString path; // absolute
    QString name;
    bool isDir = false;
};

using DirectoryLister = std::function<std::vector<DirectoryEntry>(QString const& directory)>;
using CancelCheck = std::function<bool()>;

struct WatchDelta {
    std::vector<QString> toAdd;
    std::vector<QString> toRemove;
};

inline constexpr int kDefaultFileLimit = 50000;
inline constexpr int kMinimumFileLimit = 1000;
inline constexpr int kMaximumFileLimit = 500000;

// Whether paths of this platform's usual file system differ only in case:
// containment tests of the plug-in follow it.
constexpr bool fileSystemIgnoresCase()
{
#if defined(__APPLE__) || defined(_WIN32)
    return true;
#else
    return false;
#endif
}

// The 17 directory names skipped when nothing is configured.
SkipSet const& defaultSkipDirs();
// One name per line, trimmed; empty lines dropped.
SkipSet parseIgnoreDirs(QString const& text);
// Sorted case-sensitively, one per line, no final line feed.
QString formatIgnoreDirs(SkipSet const& set);
int clampIndexedFileLimit(std::int64_t value);

// Lists a real directory: folders and files, no symbolic links, no hidden
// entries, by name; an unreadable directory lists as empty.
DirectoryLister systemDirectoryLister();

FileIndex scanWorkspaceFiles(QString const& root);
FileIndex scanWorkspaceFiles(QString const& root, SkipSet const& skip, int limit, CancelCheck const& cancel);
// Depth-first, pre-order, in listing order; stops at `limit` entries and when
// `cancel` says so (asked on entry to each directory and after each one).
FileIndex scanWorkspaceFiles(QString const& root, SkipSet const& skip, int limit, DirectoryLister const& lister,
                             CancelCheck const& cancel);

// The root and its first-level subdirectories that are not skipped, at most
// `maximum` paths.
std::vector<QString> watchableDirectories(QString const& root, SkipSet const& skip, int maximum,
                                          DirectoryLister const& lister);
WatchDelta watchDelta(std::vector<QString> const& current, std::vector<QString> const& wanted);

bool sameFileIndex(FileIndex const& a, FileIndex const& b);
bool pathIsWithinRoot(QString const& path, QString const& root, bool caseInsensitive);
// Appends the cleaned path when it lies within the root, is not indexed yet
// and the index holds fewer than `limit` entries.
bool addFileToIndex(FileIndex& index, QString const& path, QString const& root, bool caseInsensitive, int limit);

} // namespace ZOQ::workspace
