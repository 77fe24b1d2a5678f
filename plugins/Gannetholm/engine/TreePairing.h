#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>

#include "plugins/Gannetholm/engine/CancelFlag.h"
#include "plugins/Gannetholm/engine/FileSystem.h"
#include "plugins/Gannetholm/engine/GlobFilter.h"
#include "plugins/Gannetholm/engine/PairNode.h"

namespace ZOQ::foldercompare {

struct PairingOptions {
    PathCase pathCase = PathCase::Sensitive;
    std::int32_t maxDepth = 512; // folders deeper than this are not listed
};

// One folded name of one folder: what each side holds under it.
struct MergedEntry {
    std::optional<DirEntry> left;
    std::optional<DirEntry> right;
    std::string displayName;
};

// Where a folder pair is: its path from the roots, and each side's own path.
struct FolderSides {
    std::string relativePath;
    std::string name;
    std::string leftPath; // absolute
    bool leftPresent = false;
    std::string rightPath;
    bool rightPresent = false;
    std::string leftRelativePath;
    std::string rightRelativePath;
};

// Walks two folder trees and pairs their entries by name. Files are left
// NotCompared (or one-sided); EqualityCheck::resolve decides them.
class TreePairing {
public:
    TreePairing(IFileSystem const& fileSystem, PairingOptions options, CancelFlag const* cancel = nullptr);

    PairNode pair(std::string const& leftRoot, std::string const& rightRoot, GlobFilter const& filter) const;
    // The ancestor sets hold canonical paths; a folder already in its side's
    // set (a link back to an ancestor) is not listed again.
    PairNode buildDirectory(FolderSides const& where, GlobFilter const& filter, std::int32_t depth,
                            std::set<std::string> leftAncestors, std::set<std::string> rightAncestors) const;
    std::string foldKey(std::string const& name) const;

private:
    PairNode fileNode(FolderSides const& where, Side presence, PairStatus status) const;

    IFileSystem const& fs;
    PairingOptions options;
    CancelFlag const* cancel;
};

} // namespace ZOQ::foldercompare
