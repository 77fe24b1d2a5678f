#pragma once

#include <string>
#include <string_view>
#include <vector>

// The plug-in configuration (id and version) of the last healthy run, stored
// as a small JSON-like text under pluginManager/lastGoodConfig.
namespace ZOQ::safemode {

struct LastGoodEntry {
    std::string id;
    std::string version;
};

std::string encodeLastGood(const std::vector<LastGoodEntry>& entries);

// Accepts the encoder's output and tolerates anything else: what cannot be
// read is skipped, never an error.
std::vector<LastGoodEntry> decodeLastGood(std::string_view text);

} // namespace ZOQ::safemode
