#pragma once

#include <cstdint>

#include "pluginhost/IArchiveExtractor.h"

namespace ZOQ::plugin_host::detail {

// IArchiveExtractor over libzip. The archive is read from its file, never
// copied into memory, and checked for consistency when it is opened; entries
// are inflated to memory (one at a time) and never beyond the size the
// central directory gives.
//
// extractAll checks every entry before it writes anything: a symbolic link,
// an absolute or drive-like name, a backslash, or a name that leaves the
// destination after lexical normalisation refuses the whole archive.
class LibzipArchiveExtractor final : public IArchiveExtractor {
public:
    // No plug-in package may unpack to more than this, so no single entry
    // needs more memory than this either.
    static constexpr std::uint64_t kMaxEntrySize = 268435456;

    std::optional<std::vector<std::uint8_t>> readEntry(std::filesystem::path const& archive, std::string_view name,
                                                       bool matchFileNameOnly) const override;
    std::optional<std::vector<ArchiveEntry>> listEntries(std::filesystem::path const& archive) const override;
    ExtractResult extractAll(std::filesystem::path const& archive,
                             std::filesystem::path const& destination) const override;
};

} // namespace ZOQ::plugin_host::detail
