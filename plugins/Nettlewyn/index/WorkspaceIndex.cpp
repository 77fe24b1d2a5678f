/*
 * Walks a workspace folder into a flat list of files and holds helpers for the walk's settings,
 * the folder watcher and single-file updates. The walk takes its directory lister as a function,
 * so the system lister or any other source feeds the same depth-first loop, which skips
 * directories by name, stops at the file limit and polls a cancel check between directories. Each
 * entry holds the absolute path and the root-relative display path as UTF-8. Ignore lists go to
 * and from text as one name per line; other helpers choose the watched folders and work out
 * watcher changes, and addFileToIndex adds one file inside the root without a walk.
 */
#include "plugins/Nettlewyn/index/WorkspaceIndex.h"

#include <algorithm>
#include <utility>

#include <QDir>
#include <QFileInfo>
#include <QStringList>

namespace ZOQ::workspace {

namespace {

std::string utf8(QString const& text)
{
    return text.toUtf8().toStdString();
}

// Forward slashes and no ".", ".." or doubled separators, so paths from different sources compare
// as text: "C:\a\..\b" becomes "C:/b".
QString cleaned(QString const& path)
{
    return QDir::cleanPath(QDir::fromNativeSeparators(path));
}

// One directory of the walk: its listing and how far the walk has got in it.
struct Level {
    std::vector<DirectoryEntry> entries;
    std::size_t next = 0;
};

} // namespace

// Built once on first call; names match case-sensitively, hence both "build" and "Build".
SkipSet const& defaultSkipDirs()
{
    static const SkipSet set{QStringLiteral(".git"),
                             QStringLiteral(".svn"),
                             QStringLiteral(".hg"),
                             QStringLiteral(".vs"),
                             QStringLiteral(".vscode"),
                             QStringLiteral(".idea"),
                             QStringLiteral(".cache"),
                             QStringLiteral("node_modules"),
                             QStringLiteral("build"),
                             QStringLiteral("Build"),
                             QStringLiteral("out"),
                             QStringLiteral("dist"),
                             QStringLiteral("bin"),
                             QStringLiteral("obj"),
                             QStringLiteral("target"),
                             QStringLiteral("__pycache__"),
                             QStringLiteral(".zoq-compile-commands")};
    return set;
}

SkipSet parseIgnoreDirs(QString const& text)
{
    SkipSet set;
    // Duplicates collapse in the set and trimming drops a trailing carriage return; " node_modules
    // \n\n.git" gives {node_modules, .git}.
    for (QString const& part : text.split(QLatin1Char('\n'))) {
        const QString name = part.trimmed();
        if (!name.isEmpty())
            set.insert(name);
    }
    return set;
}

QString formatIgnoreDirs(SkipSet const& set)
{
    QStringList names(set.begin(), set.end());
    // Sorted so the text does not depend on the set's iteration order.
    names.sort(Qt::CaseSensitive);
    return names.join(QLatin1Char('\n'));
}

// Takes a 64-bit value so a huge stored number clamps to the maximum instead of overflowing first.
int clampIndexedFileLimit(std::int64_t value)
{
    return static_cast<int>(std::clamp<std::int64_t>(value, kMinimumFileLimit, kMaximumFileLimit));
}

DirectoryLister systemDirectoryLister()
{
    return [](QString const& directory) {
        std::vector<DirectoryEntry> entries;
        // Symlinks are left out, so the walk cannot loop back up the tree through a link; without
        // QDir::Hidden, hidden entries are left out too, and name sorting keeps the walk order
        // stable.
        const QFileInfoList infos = QDir(directory).entryInfoList(
            QDir::Dirs | QDir::Files | QDir::NoSymLinks | QDir::NoDotAndDotDot, QDir::Name);
        entries.reserve(static_cast<std::size_t>(infos.size()));
        for (QFileInfo const& info : infos)
            entries.push_back({info.absoluteFilePath(), info.fileName(), info.isDir()});
        return entries;
    };
}

FileIndex scanWorkspaceFiles(QString const& root)
{
    return scanWorkspaceFiles(root, defaultSkipDirs(), kDefaultFileLimit, CancelCheck());
}

FileIndex scanWorkspaceFiles(QString const& root, SkipSet const& skip, int limit, CancelCheck const& cancel)
{
    // A missing or non-directory root gives an empty index before any lister is made.
    if (root.isEmpty() || !QFileInfo(root).isDir())
        return {};
    return scanWorkspaceFiles(root, skip, limit, systemDirectoryLister(), cancel);
}

FileIndex scanWorkspaceFiles(QString const& root, SkipSet const& skip, int limit, DirectoryLister const& lister,
                             CancelCheck const& cancel)
{
    FileIndex index;
    if (root.isEmpty() || !lister)
        return index;
    const QDir base(root);
    // A limit of zero or less gives a cap of zero, so the first loop check pops the root and the
    // index stays empty.
    const std::size_t cap = limit > 0 ? static_cast<std::size_t>(limit) : 0;
    auto cancelled = [&cancel] { return cancel && cancel(); };

    // An explicit stack instead of recursion: a deep tree cannot exhaust the
    // scan thread's stack. A subdirectory is walked at its place in the listing.
    std::vector<Level> stack;
    if (cancelled())
        return index;
    stack.push_back({lister(root), 0});
    while (!stack.empty()) {
        Level& level = stack.back();
        // A finished directory or a full index pops the level; once full, every further pass pops
        // again, unwinding the whole stack.
        if (level.next >= level.entries.size() || index.size() >= cap) {
            stack.pop_back();
            // The parent goes on after this subdirectory unless cancelled.
            if (!stack.empty() && cancelled())
                return index;
            continue;
        }
        // next moves on before descending, so the parent resumes after this entry when the child
        // is popped.
        DirectoryEntry const& entry = level.entries[level.next++];
        if (entry.isDir) {
            if (skip.contains(entry.name))
                continue;
            if (cancelled())
                return index;
            stack.push_back({lister(entry.path), 0});
            continue;
        }
        // Only files count toward the cap; with root /w, /w/src/a.cpp gets display path
        // "src/a.cpp".
        index.push_back({utf8(entry.path), utf8(base.relativeFilePath(entry.path))});
    }
    return index;
}

// Root first, then unskipped first-level folders in listing order, at most maximum paths in all:
// with maximum 3 and folders a, b, c the result is root, a, b.
std::vector<QString> watchableDirectories(QString const& root, SkipSet const& skip, int maximum,
                                          DirectoryLister const& lister)
{
    std::vector<QString> result;
    if (root.isEmpty() || maximum < 1 || !lister)
        return result;
    result.push_back(root);
    for (DirectoryEntry const& entry : lister(root)) {
        if (result.size() >= static_cast<std::size_t>(maximum))
            break;
        if (entry.isDir && !skip.contains(entry.name))
            result.push_back(entry.path);
    }
    return result;
}

// Sets answer membership, seen drops repeats, and walking the vectors keeps the output in input
// order.
WatchDelta watchDelta(std::vector<QString> const& current, std::vector<QString> const& wanted)
{
    const QSet<QString> have(current.begin(), current.end());
    const QSet<QString> want(wanted.begin(), wanted.end());
    WatchDelta delta;
    QSet<QString> seen;
    for (QString const& path : wanted) {
        if (!have.contains(path) && !seen.contains(path)) {
            seen.insert(path);
            delta.toAdd.push_back(path);
        }
    }
    seen.clear();
    for (QString const& path : current) {
        if (!want.contains(path) && !seen.contains(path)) {
            seen.insert(path);
            delta.toRemove.push_back(path);
        }
    }
    return delta;
}

// Same entries in the same order; a reordered index counts as different.
bool sameFileIndex(FileIndex const& a, FileIndex const& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](FileEntry const& x, FileEntry const& y) {
        return x.path == y.path && x.displayPath == y.displayPath;
    });
}

// A text check after cleaning, with no file system access; trailing slashes of the root are
// dropped except for a lone "/".
bool pathIsWithinRoot(QString const& path, QString const& root, bool caseInsensitive)
{
    if (path.isEmpty() || root.isEmpty())
        return false;
    const QString p = cleaned(path);
    QString r = cleaned(root);
    while (r.size() > 1 && r.endsWith(QLatin1Char('/')))
        r.chop(1);
    const Qt::CaseSensitivity cs = caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive;
    if (p.compare(r, cs) == 0)
        return true;
    // The prefix must end at a separator: with root /w, /w/a is inside but /wx is not.
    if (r.size() < p.size() && p.at(r.size()) == QLatin1Char('/'))
        return QStringView(p).left(r.size()).compare(r, cs) == 0;
    return false;
}

// Returns true only when the file was appended; a path outside the root, one already present or a
// full index gives false.
bool addFileToIndex(FileIndex& index, QString const& path, QString const& root, bool caseInsensitive, int limit)
{
    if (!pathIsWithinRoot(path, root, caseInsensitive))
        return false;
    const QString clean = cleaned(path);
    const std::string cleanUtf8 = utf8(clean);
    // A linear scan over the stored UTF-8 paths, so the cost grows with the index size.
    for (FileEntry const& entry : index) {
        if (entry.path == cleanUtf8)
            return false;
    }
    // A negative limit acts as zero, which accepts nothing.
    if (index.size() >= static_cast<std::size_t>(std::max(limit, 0)))
        return false;
    index.push_back({cleanUtf8, utf8(QDir(cleaned(root)).relativeFilePath(clean))});
    return true;
}

} // namespace ZOQ::workspace
