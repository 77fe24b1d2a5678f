#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "plugins/Gannetholm/engine/CancelFlag.h"
#include "plugins/Gannetholm/engine/FileSystem.h"
#include "plugins/Gannetholm/engine/PairNode.h"

namespace ZOQ::foldercompare {

enum class ContentKind : std::int32_t {
    Text = 0,
    Binary = 1,
};

// A file with a zero byte among its first this many bytes is binary.
inline constexpr std::int64_t kBinaryProbeBytes = 8192;

struct EqualityOptions {
    bool ignoreWhitespace = false;
    bool ignoreCase = false;
    bool ignoreEol = false;
    std::int64_t maxDiffCost = 0; // edit-cost bound of the line diff; 0 or below: none
    // Under the ignore options a pair is read whole and compared by lines
    // only while each side has at most this many bytes; larger pairs are
    // compared byte for byte.
    std::int64_t maxLineDiffBytes = 32 * 1024 * 1024;
};

// Binary when a zero byte occurs among the first min(limit, size) bytes.
ContentKind classifyKind(std::string_view content, std::int64_t limit);

// Byte equality when either side is binary or no ignore option is set; else
// equal bytes, or no hunk of the line diff under the options.
PairStatus compareContents(std::string_view left, std::string_view right, EqualityOptions const& options);

// Decides every file pair of a paired tree. Without ignore options a pair of
// different sizes is Different unread, and an equal-sized one is compared in
// chunks, so no file is ever held whole.
class EqualityCheck {
public:
    EqualityCheck(IFileSystem const& fileSystem, EqualityOptions options, CancelFlag const* cancel = nullptr);
    ~EqualityCheck();
    EqualityCheck(EqualityCheck const&) = delete;
    EqualityCheck& operator=(EqualityCheck const&) = delete;

    bool anyIgnore() const;
    // Different for anything that cannot be read as a regular file.
    PairStatus compareFile(std::string const& leftPath, std::string const& rightPath);
    // Decides the NotCompared files below `node` and rolls the folders up again.
    void resolve(PairNode& node, std::string const& leftRoot, std::string const& rightRoot);

private:
    PairStatus compareSized(std::string const& leftPath, std::int64_t leftSize, std::string const& rightPath,
                            std::int64_t rightSize);
    PairStatus compareBytes(std::string const& leftPath, std::string const& rightPath);

    IFileSystem const& fs;
    EqualityOptions options;
    CancelFlag const* cancel;
    std::unique_ptr<char[]> leftChunk;
    std::unique_ptr<char[]> rightChunk;
};

} // namespace ZOQ::foldercompare
