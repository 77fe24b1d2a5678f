#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ZOQ::plugin_host::detail {

// One entry of a zip archive as its central directory describes it.
struct ArchiveEntry {
    std::string name;       // stored name, folders separated by "/"
    std::uint64_t size = 0; // uncompressed size in bytes
    bool isDirectory = false;
};

struct ExtractResult {
    bool ok = false;   // every entry was handled
    std::string error; // the first failure; empty on success
    std::uint64_t filesWritten = 0;
};

// Reads plug-in packages. Every call opens and closes the archive by itself;
// nothing is ever written outside the destination of extractAll.
class IArchiveExtractor {
public:
    virtual ~IArchiveExtractor() = default;

    // The uncompressed bytes of one entry. Letter case is ignored; with
    // matchFileNameOnly only the last component of each stored name is
    // compared and the first match in archive order is taken.
    virtual std::optional<std::vector<std::uint8_t>> readEntry(std::filesystem::path const& archive,
                                                               std::string_view name, bool matchFileNameOnly) const = 0;
    // Every entry in archive order, or nothing when the archive cannot be read
    // completely.
    virtual std::optional<std::vector<ArchiveEntry>> listEntries(std::filesystem::path const& archive) const = 0;
    // Writes every entry below destination.
    virtual ExtractResult extractAll(std::filesystem::path const& archive,
                                     std::filesystem::path const& destination) const = 0;
};

} // namespace ZOQ::plugin_host::detail
