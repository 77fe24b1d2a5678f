#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "pluginhost/IArchiveExtractor.h"
#include "pluginhost/IPluginLoaderBackend.h"

namespace ZOQ::plugin_host::detail {

// Limits a plug-in package must keep before anything of it is written.
inline constexpr std::size_t kMaxPackageEntries = 10000;
inline constexpr std::uint64_t kMaxPackageUnpackedSize = 268435456; // 256 MiB
// A package's plugin.json, and each of its fields, are small: the page that
// lists plug-ins shows them, and they are kept for the life of the program.
inline constexpr std::size_t kMaxManifestBytes = 65536;
inline constexpr std::size_t kMaxManifestFieldBytes = 1024; // id, name, version, list items, …
inline constexpr std::size_t kMaxManifestDescriptionBytes = 16384;
inline constexpr std::size_t kMaxManifestListItems = 256; // permissions, requirements, notices

// A plug-in id ends up as a folder name: it must be one path element that
// names neither the folder itself nor its parent.
bool isUsableFolderName(std::string_view id);

// The problem with a package's entry list, empty when it is acceptable.
std::string checkPackageEntries(std::vector<ArchiveEntry> const& entries, bool isPython);

// A package zipped together with its folder: moves the content of the first
// subfolder that holds a plugin.json up into folder, unless folder already
// has one.
void hoistSingleTopLevelFolder(std::filesystem::path const& folder);

// The first plug-in library (.dylib, .so or .dll, any letter case) at the top
// of folder, else in one of its immediate subfolders; empty when none.
std::filesystem::path findPluginLibrary(std::filesystem::path const& folder);

// Validates a package and unpacks it into unpackFolder (emptied first). The
// manifest that is checked, and assigned to manifest on success, is the
// plugin.json that ends up at the root of the unpacked folder. Returns the
// text to show the user, empty on success; nothing is written before the
// manifest and the entry list have passed, and the caller removes
// unpackFolder afterwards.
std::string prepareStagedPackage(IArchiveExtractor const& extractor, IPluginLoaderBackend const& nativeBackend,
                                 std::filesystem::path const& packagePath, std::filesystem::path const& unpackFolder,
                                 PluginManifest& manifest);

} // namespace ZOQ::plugin_host::detail
