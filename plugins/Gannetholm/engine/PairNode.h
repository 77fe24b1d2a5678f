#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The tree of one folder comparison: every entry of the two folders, paired
// by name, with a status for each file and counts rolled up for each folder.
namespace ZOQ::foldercompare {

enum class NodeKind : std::int32_t {
    File = 0,
    Directory = 1,
};

// Which sides hold an entry; as a copy source, Left or Right.
enum class Side : std::int32_t {
    Left = 0,
    Right = 1,
    Both = 2,
};

// LeftOnly and RightOnly equal Side::Left and Side::Right, so a one-sided
// entry's status is its presence value.
enum class PairStatus : std::int32_t {
    LeftOnly = 0,
    RightOnly = 1,
    NotCompared = 2,
    Identical = 3,
    Different = 4,
};

enum class PathCase : std::int32_t {
    Sensitive = 0,
    Insensitive = 1,
};

// Files of the subtree by status, at any depth; folders never count themselves.
struct ChildCounts {
    std::int32_t different = 0;
    std::int32_t leftOnly = 0;
    std::int32_t rightOnly = 0;
    std::int32_t identical = 0;
    std::int32_t notCompared = 0;

    ChildCounts& operator+=(ChildCounts const& other);
    friend bool operator==(ChildCounts const&, ChildCounts const&) = default;
};

struct PairNode {
    // From the compared roots, '/'-separated; empty for the root.
    std::string relativePath;
    // Shown in the tree: the left side's name when the left has the entry.
    std::string name;
    // A name that is a file on one side and a folder on the other is a File.
    NodeKind kind = NodeKind::Directory;
    Side presence = Side::Both;
    PairStatus status = PairStatus::NotCompared;
    ChildCounts counts;             // folders only
    std::vector<PairNode> children; // in name order; empty for files
    std::int64_t leftSize = 0;
    std::int64_t rightSize = 0;
    std::int64_t leftModified = 0; // ms since the epoch; 0 when absent or unknown
    std::int64_t rightModified = 0;
    // Each side's own spelling of the path, kept only where it differs from
    // relativePath (names paired without regard to case); empty otherwise.
    std::string leftSpelling;
    std::string rightSpelling;

    // The entry's path under that side's root, in that side's own names; for
    // a side that lacks the entry, the path it would have there.
    std::string const& sidePath(Side side) const
    {
        std::string const& own = side == Side::Right ? rightSpelling : leftSpelling;
        return own.empty() ? relativePath : own;
    }
    void setSidePaths(std::string const& left, std::string const& right)
    {
        leftSpelling = left == relativePath ? std::string() : left;
        rightSpelling = right == relativePath ? std::string() : right;
    }
    bool hasLeft() const { return presence != Side::Right; }
    bool hasRight() const { return presence != Side::Left; }
};

// Adds one to the counter of `status`; other values are ignored.
void tally(ChildCounts& counts, PairStatus status);

// A one-sided folder takes its presence value whatever it holds; a folder on
// both sides is Different when any file differs or is one-sided, else
// NotCompared while any file is, else Identical (also when it holds no files).
PairStatus rollUpStatus(Side presence, ChildCounts const& counts);
// Sets a folder's counts from its children (folders add their counts, files
// are tallied) and its status from them.
void rollUp(PairNode& folder);

// `name` when `base` is empty, else base + "/" + name.
std::string joinPath(std::string const& base, std::string const& name);
// The same, but `base` unchanged when `name` is empty (a root and the empty
// relative path of the root entry).
std::string joinPathKeepingBase(std::string const& base, std::string const& name);

} // namespace ZOQ::foldercompare
