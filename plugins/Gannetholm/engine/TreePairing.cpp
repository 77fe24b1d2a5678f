/*
 * Builds the pairing tree by listing each folder on both sides and grouping entries whose names
 * fold to one key. Entries are paired within each group, and the walk recurses into any folder
 * present on at least one side. Recursion stops at maxDepth, and it also stops at a folder whose
 * canonical path already occurs on that side's branch; such a folder stays a node with no
 * children. Files both sides hold start NotCompared, with sizes and times from statEntry.
 * Cancellation stops adding children, but every built folder is still rolled up.
 */
#include "plugins/Gannetholm/engine/TreePairing.h"

#include <algorithm>
#include <map>
#include <utility>
#include <vector>

namespace ZOQ::foldercompare {

namespace {

// All entries of each side whose names share one folded key.
struct Bucket {
    std::vector<DirEntry> left;
    std::vector<DirEntry> right;
};

bool byName(DirEntry const& a, DirEntry const& b)
{
    return a.name < b.name;
}

// The entries of one folded name. Equal names pair first, then the rest in
// name order; what is left stays one-sided, so two entries of one side
// (A.txt and a.txt on a case-sensitive disk) are never merged.
std::vector<MergedEntry> mergeBucket(Bucket bucket)
{
    // Sorting by bytes makes pairing independent of listing order; 'A' sorts before 'a'.
    std::sort(bucket.left.begin(), bucket.left.end(), byName);
    std::sort(bucket.right.begin(), bucket.right.end(), byName);
    std::vector<MergedEntry> merged;
    std::vector<DirEntry> leftOver;
    std::vector<bool> rightTaken(bucket.right.size(), false);
    for (DirEntry& left : bucket.left) {
        bool paired = false;
        for (std::size_t i = 0; i < bucket.right.size() && !paired; ++i) {
            // Exact names pair first. Example with folding: left {A.txt, a.txt} and right {a.txt}
            // pair the two a.txt entries, and A.txt stays left-only.
            if (!rightTaken[i] && bucket.right[i].name == left.name) {
                rightTaken[i] = true;
                merged.push_back({left, bucket.right[i], left.name});
                paired = true;
            }
        }
        if (!paired)
            leftOver.push_back(std::move(left));
    }
    std::size_t nextLeft = 0;
    for (std::size_t i = 0; i < bucket.right.size(); ++i) {
        if (rightTaken[i])
            continue;
        if (nextLeft < leftOver.size()) {
            // Leftovers pair in sorted order, and the left name is shown: left README with right
            // Readme gives one entry named README.
            merged.push_back({leftOver[nextLeft], bucket.right[i], leftOver[nextLeft].name});
            ++nextLeft;
        } else {
            merged.push_back({std::nullopt, bucket.right[i], bucket.right[i].name});
        }
    }
    for (; nextLeft < leftOver.size(); ++nextLeft)
        merged.push_back({leftOver[nextLeft], std::nullopt, leftOver[nextLeft].name});
    // Re-sorted so the bucket's entries come out in name order.
    std::sort(merged.begin(), merged.end(),
              [](MergedEntry const& a, MergedEntry const& b) { return a.displayName < b.displayName; });
    return merged;
}

Side presenceOf(bool left, bool right)
{
    if (left && right)
        return Side::Both;
    return left ? Side::Left : Side::Right;
}

} // namespace

PairNode TreePairing::fileNode(FolderSides const& where, Side presence, PairStatus status) const
{
    PairNode file;
    file.relativePath = where.relativePath;
    file.name = where.name;
    file.kind = NodeKind::File;
    file.presence = presence;
    file.status = status;
    file.setSidePaths(where.leftRelativePath, where.rightRelativePath);
    if (file.hasLeft()) {
        const FileStat stat = fs.statEntry(where.leftPath);
        file.leftSize = stat.size;
        file.leftModified = stat.modifiedMs;
    }
    if (file.hasRight()) {
        const FileStat stat = fs.statEntry(where.rightPath);
        file.rightSize = stat.size;
        file.rightModified = stat.modifiedMs;
    }
    return file;
}

TreePairing::TreePairing(IFileSystem const& fileSystem, PairingOptions pairingOptions, CancelFlag const* cancelFlag)
    : fs(fileSystem)
    , options(pairingOptions)
    , cancel(cancelFlag)
{
}

// Only ASCII A–Z fold. Other bytes, including those of non-ASCII letters, stay as they are, so
// such names pair only when they are byte-equal.
std::string TreePairing::foldKey(std::string const& name) const
{
    if (options.pathCase == PathCase::Sensitive)
        return name;
    std::string key = name;
    for (char& c : key) {
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    }
    return key;
}

PairNode TreePairing::pair(std::string const& leftRoot, std::string const& rightRoot, GlobFilter const& filter) const
{
    const FileStat left = fs.stat(leftRoot);
    const FileStat right = fs.stat(rightRoot);
    FolderSides root;
    root.leftPath = leftRoot;
    // A root that is missing or not a folder is treated as absent on that side.
    root.leftPresent = left.exists && left.isDirectory;
    root.rightPath = rightRoot;
    root.rightPresent = right.exists && right.isDirectory;
    // The root starts at depth 0 with an empty relative path and no ancestors.
    return buildDirectory(root, filter, 0, {}, {});
}

PairNode TreePairing::buildDirectory(FolderSides const& where, GlobFilter const& filter, std::int32_t depth,
                                     std::set<std::string> leftAncestors, std::set<std::string> rightAncestors) const
{
    PairNode node;
    node.relativePath = where.relativePath;
    node.name = where.name;
    node.kind = NodeKind::Directory;
    node.presence = presenceOf(where.leftPresent, where.rightPresent);
    node.setSidePaths(where.leftRelativePath, where.rightRelativePath);

    auto listable = [&](bool present, std::string const& path, std::set<std::string>& ancestors) {
        // insert fails when this canonical path is already an ancestor; a link back to a parent
        // then shows as an empty folder. The && order means canonical runs only for present
        // folders within depth.
        return present && depth < options.maxDepth && ancestors.insert(fs.canonical(path)).second;
    };
    // std::map visits buckets in folded-key order, which gives the children their order.
    std::map<std::string, Bucket> buckets;
    if (listable(where.leftPresent, where.leftPath, leftAncestors)) {
        for (DirEntry& entry : fs.listDirectory(where.leftPath))
            buckets[foldKey(entry.name)].left.push_back(std::move(entry));
    }
    if (listable(where.rightPresent, where.rightPath, rightAncestors)) {
        for (DirEntry& entry : fs.listDirectory(where.rightPath))
            buckets[foldKey(entry.name)].right.push_back(std::move(entry));
    }

    node.children.reserve(buckets.size());
    for (auto& [key, bucket] : buckets) {
        // Stopping here leaves a partial child list; rollUp below still runs on it.
        if (isCancelled(cancel))
            break;
        for (MergedEntry const& merged : mergeBucket(std::move(bucket))) {
            if (isCancelled(cancel))
                break;
            // A missing side takes the display name, giving the path the entry would have there.
            const std::string& leftName = merged.left ? merged.left->name : merged.displayName;
            const std::string& rightName = merged.right ? merged.right->name : merged.displayName;
            FolderSides child;
            child.relativePath = joinPath(where.relativePath, merged.displayName);
            child.name = merged.displayName;
            child.leftPath = joinPath(where.leftPath, leftName);
            child.rightPath = joinPath(where.rightPath, rightName);
            child.leftRelativePath = joinPath(where.leftRelativePath, leftName);
            child.rightRelativePath = joinPath(where.rightRelativePath, rightName);
            const bool leftFolder = merged.left && merged.left->isDirectory;
            const bool rightFolder = merged.right && merged.right->isDirectory;
            // The filter treats the entry as a folder when either side is one, so a folder-only
            // pattern also applies to a file/folder mismatch.
            if (!filter.accepts(child.relativePath, child.name, leftFolder || rightFolder))
                continue;

            if (!leftFolder && !rightFolder) {
                const Side presence = presenceOf(bool(merged.left), bool(merged.right));
                // PairStatus(presence) works because LeftOnly and RightOnly share their values
                // with Side::Left and Side::Right.
                node.children.push_back(
                    fileNode(child, presence, presence == Side::Both ? PairStatus::NotCompared : PairStatus(presence)));
            } else if (merged.left && merged.right && leftFolder != rightFolder) {
                // A file on one side, a folder on the other: one difference, no children.
                node.children.push_back(fileNode(child, Side::Both, PairStatus::Different));
            } else {
                // A side that holds a file, or nothing, here is not listed below this folder.
                child.leftPresent = leftFolder;
                child.rightPresent = rightFolder;
                // The copies passed down now include this folder's canonical paths.
                node.children.push_back(buildDirectory(child, filter, depth + 1, leftAncestors, rightAncestors));
            }
        }
    }

    // Children are complete before this call, so their counts are current.
    rollUp(node);
    return node;
}

} // namespace ZOQ::foldercompare
