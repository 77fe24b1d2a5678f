/*
 * Decides whether each file pair of a comparison tree is equal. resolve walks the tree depth first
 * and settles every file left NotCompared through compareSized, then rolls up each folder. A pair
 * is compared byte for byte unless ignore options apply and both files fit within
 * maxLineDiffBytes. In that case both files are read whole and compared with a line diff. The byte
 * comparison reads both files in chunks into buffers kept per EqualityCheck and checks the cancel
 * flag between chunks.
 */
#include "plugins/Gannetholm/engine/EqualityCheck.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <optional>

#include "shared/diff/Diff.h"

namespace ZOQ::foldercompare {

namespace {

// Each side gets its own buffer of 262144 bytes.
constexpr std::int64_t kChunkBytes = 256 * 1024;

// Reads until the buffer is full or the file ends: the count, or -1 on an error.
std::int64_t fill(IFileReader& reader, char* buffer, std::int64_t capacity)
{
    std::int64_t used = 0;
    while (used < capacity) {
        const std::int64_t got = reader.read(buffer + used, capacity - used);
        if (got < 0)
            return -1;
        // A read of 0 bytes means end of file, and the short count tells the caller so.
        if (got == 0)
            break;
        used += got;
    }
    return used;
}

} // namespace

ContentKind classifyKind(std::string_view content, std::int64_t limit)
{
    // The limit is clamped to the content's size. For example, a limit of 4 on the 3 bytes "ab"
    // followed by a NUL scans all 3 and finds the NUL. Empty content scans nothing and counts as
    // text.
    const std::size_t probe = std::size_t(std::clamp<std::int64_t>(limit, 0, std::int64_t(content.size())));
    return std::memchr(content.data(), 0, probe) ? ContentKind::Binary : ContentKind::Text;
}

PairStatus compareContents(std::string_view left, std::string_view right, EqualityOptions const& options)
{
    const bool binary = classifyKind(left, kBinaryProbeBytes) == ContentKind::Binary
                        || classifyKind(right, kBinaryProbeBytes) == ContentKind::Binary;
    const bool anyIgnore = options.ignoreWhitespace || options.ignoreCase || options.ignoreEol;
    // Exact equality is checked before the binary test, so identical binary files are Identical.
    if (left == right)
        return PairStatus::Identical;
    if (binary || !anyIgnore)
        return PairStatus::Different;
    // Lines are compared without their breaks, so LF, CR and CR LF never
    // differ here; ignoreEol alone selects this path.
    diff::DiffOptions diffOptions;
    diffOptions.ignoreWhitespace = options.ignoreWhitespace;
    diffOptions.ignoreCase = options.ignoreCase;
    diffOptions.maxEditCost = options.maxDiffCost;
    // A line diff that finds no hunks means the files differ only in what the options ignore.
    return diff::diff(left, right, diffOptions).empty() ? PairStatus::Identical : PairStatus::Different;
}

EqualityCheck::EqualityCheck(IFileSystem const& fileSystem, EqualityOptions equalityOptions,
                             CancelFlag const* cancelFlag)
    : fs(fileSystem)
    , options(equalityOptions)
    , cancel(cancelFlag)
{
}

EqualityCheck::~EqualityCheck() = default;

bool EqualityCheck::anyIgnore() const
{
    return options.ignoreWhitespace || options.ignoreCase || options.ignoreEol;
}

PairStatus EqualityCheck::compareFile(std::string const& leftPath, std::string const& rightPath)
{
    const FileStat left = fs.statEntry(leftPath);
    const FileStat right = fs.statEntry(rightPath);
    // A pair where either side is not a regular file differs without being read.
    if (!left.isFile || !right.isFile)
        return PairStatus::Different;
    return compareSized(leftPath, left.size, rightPath, right.size);
}

PairStatus EqualityCheck::compareSized(std::string const& leftPath, std::int64_t leftSize, std::string const& rightPath,
                                       std::int64_t rightSize)
{
    // Whatever is not a regular file fails to open below and so differs.
    if (!anyIgnore() || leftSize > options.maxLineDiffBytes || rightSize > options.maxLineDiffBytes)
        return leftSize != rightSize ? PairStatus::Different : compareBytes(leftPath, rightPath);
    // The right file is read only if the left file was read. Each read is capped at
    // maxLineDiffBytes.
    const std::optional<std::string> leftContent = fs.readFile(leftPath, options.maxLineDiffBytes);
    std::optional<std::string> rightContent;
    if (leftContent)
        rightContent = fs.readFile(rightPath, options.maxLineDiffBytes);
    // If either read fails, or the diff throws bad_alloc, control falls through to the size and
    // byte check below.
    if (leftContent && rightContent) {
        try {
            return compareContents(*leftContent, *rightContent, options);
        } catch (std::bad_alloc const&) {
            // Too little memory for the line diff: the bytes still decide.
        }
    }
    // For example, if the contents could not be read, a 10-byte file against a 12-byte one is
    // Different by size alone, without opening either file.
    return leftSize != rightSize ? PairStatus::Different : compareBytes(leftPath, rightPath);
}

PairStatus EqualityCheck::compareBytes(std::string const& leftPath, std::string const& rightPath)
{
    const std::unique_ptr<IFileReader> left = fs.openFile(leftPath);
    // The right file is opened only when the left one opened; either failing to open makes the
    // pair Different.
    const std::unique_ptr<IFileReader> right = left ? fs.openFile(rightPath) : nullptr;
    if (!left || !right)
        return PairStatus::Different;
    // The buffers are allocated once, on first use. If allocation fails, both are released and the
    // pair is reported Different, and the next call tries again.
    if (!leftChunk) {
        leftChunk.reset(new (std::nothrow) char[kChunkBytes]);
        rightChunk.reset(new (std::nothrow) char[kChunkBytes]);
        if (!leftChunk || !rightChunk) {
            leftChunk.reset();
            rightChunk.reset();
            return PairStatus::Different;
        }
    }
    for (;;) {
        // A cancelled check leaves the pair NotCompared instead of guessing.
        if (isCancelled(cancel))
            return PairStatus::NotCompared;
        const std::int64_t leftGot = fill(*left, leftChunk.get(), kChunkBytes);
        const std::int64_t rightGot = fill(*right, rightChunk.get(), kChunkBytes);
        // Unequal counts mean one file ended first. A read error (-1) also counts as Different.
        if (leftGot < 0 || rightGot < 0 || leftGot != rightGot
            || std::memcmp(leftChunk.get(), rightChunk.get(), std::size_t(leftGot)) != 0)
            return PairStatus::Different;
        // For example, two equal files of 307200 bytes fill 262144 bytes, then 45056, and the
        // short count ends the loop as Identical. Files of exactly 262144 bytes need a second
        // round that reads 0 bytes.
        if (leftGot < kChunkBytes)
            return PairStatus::Identical;
    }
}

void EqualityCheck::resolve(PairNode& node, std::string const& leftRoot, std::string const& rightRoot)
{
    if (node.kind == NodeKind::Directory) {
        for (PairNode& child : node.children) {
            // Cancellation stops the walk of this folder's remaining children.
            if (isCancelled(cancel))
                break;
            resolve(child, leftRoot, rightRoot);
        }
        // rollUp runs even after cancellation, over children some of which may still be
        // NotCompared.
        rollUp(node);
        return;
    }
    // The walk has just examined both files: their sizes need no second look.
    if (node.status == PairStatus::NotCompared)
        node.status = compareSized(joinPathKeepingBase(leftRoot, node.sidePath(Side::Left)), node.leftSize,
                                   joinPathKeepingBase(rightRoot, node.sidePath(Side::Right)), node.rightSize);
}

} // namespace ZOQ::foldercompare
