/*
 * Plans a copy of one comparison entry to the other side without writing anything. The plan lists
 * folders to create in parent-first order, files with overwrite and read-only flags taken from the
 * target's state, and the total bytes of the sources. Carrying out the plan then creates the
 * folders, copies the files and stops at the first failure.
 */
#include "plugins/Gannetholm/engine/CopyPlan.h"

#include <algorithm>

namespace ZOQ::foldercompare {

namespace {

void planFile(std::string const& source, std::string const& target, IFileSystem const& fs, CopyPlan& plan)
{
    const FileStat sourceStat = fs.statEntry(source);
    const FileStat targetStat = fs.stat(target);
    // The target is only marked read-only when it exists; a missing target is neither overwritten
    // nor read-only.
    plan.files.push_back({source, target, targetStat.exists, targetStat.exists && targetStat.readOnly});
    plan.totalBytes += sourceStat.size;
}

// A folder reached twice (through links, or a cycle) is planned once.
void planDirectory(std::string const& source, std::string const& target, IFileSystem const& fs,
                   std::set<std::string>& visited, CopyPlan& plan)
{
    // The canonical path is the key. A folder reached a second time returns before any of its
    // entries are planned.
    if (!visited.insert(fs.canonical(source)).second)
        return;
    // The folder is pushed before its children are walked, which puts parents ahead of their
    // subfolders.
    if (!fs.statEntry(target).exists)
        plan.directoriesToCreate.push_back(target);
    for (DirEntry const& entry : fs.listDirectory(source)) {
        const std::string childSource = joinPath(source, entry.name);
        const std::string childTarget = joinPath(target, entry.name);
        if (entry.isDirectory)
            planDirectory(childSource, childTarget, fs, visited, plan);
        else
            planFile(childSource, childTarget, fs, plan);
    }
}

} // namespace

int CopyPlan::overwriteCount() const
{
    return int(std::count_if(files.begin(), files.end(), [](CopyItem const& item) { return item.overwrite; }));
}

int CopyPlan::readOnlyCount() const
{
    return int(std::count_if(files.begin(), files.end(), [](CopyItem const& item) { return item.targetReadOnly; }));
}

CopyPlan planCopy(PairNode const& node, Side from, std::string const& leftRoot, std::string const& rightRoot,
                  IFileSystem const& fileSystem)
{
    // The target side is always the opposite of from.
    const Side to = from == Side::Right ? Side::Left : Side::Right;
    const std::string& sourceRoot = from == Side::Right ? rightRoot : leftRoot;
    const std::string& targetRoot = from == Side::Right ? leftRoot : rightRoot;
    const std::string source = joinPathKeepingBase(sourceRoot, node.sidePath(from));
    const std::string target = joinPathKeepingBase(targetRoot, node.sidePath(to));
    CopyPlan plan;
    if (node.kind == NodeKind::Directory) {
        // A missing source folder yields an empty plan, which the caller reports as nothing to
        // copy.
        if (fileSystem.stat(source).exists) {
            std::set<std::string> visited;
            planDirectory(source, target, fileSystem, visited, plan);
        }
        return plan;
    }
    // No folder is planned for a single file's parent.
    planFile(source, target, fileSystem, plan);
    return plan;
}

CopyOutcome executeCopy(CopyPlan const& plan, bool overwriteReadOnly, IFileSystemWriter& writer)
{
    CopyOutcome outcome;
    // All folders are created before any file is copied. A failure here stops the run with no
    // files written.
    for (std::string const& folder : plan.directoriesToCreate) {
        if (!writer.createDirectory(folder)) {
            outcome.errors.emplace_back(folder, CopyErrorCode::CreateDirectoryFailed);
            return outcome;
        }
    }
    for (CopyItem const& item : plan.files) {
        // A skipped read-only target is counted but is not treated as an error.
        if (!overwriteReadOnly && item.targetReadOnly) {
            ++outcome.skippedReadOnly;
            continue;
        }
        const CopyErrorCode code = writer.copyFile(item.source, item.target, item.overwrite,
                                                   overwriteReadOnly && item.targetReadOnly);
        if (code != CopyErrorCode::Ok) {
            // The error names the source only when the source could not be read; otherwise it
            // names the target.
            outcome.errors.emplace_back(code == CopyErrorCode::SourceUnreadable ? item.source : item.target, code);
            return outcome;
        }
        ++outcome.copied;
    }
    return outcome;
}

} // namespace ZOQ::foldercompare
