#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "plugins/Ostrevane/discovery/ServerConfig.h"

// Finding a language server's program: the platform rules for search paths,
// the ecosystem folders where toolchains install programs, and the search
// itself. Files, folders and variables are reached only through callables.
namespace ZOQ::lsp {

enum class HostPlatform : std::int32_t {
    Windows = 0,
    MacOS = 1,
    Linux = 2,
};

// The sub-folder names of a folder (no "." or ".."), none when it does not exist.
using FolderLister = std::function<std::vector<std::string>(const std::string& folder)>;

struct DiscoveryEnv {
    std::vector<std::string> pathDirs;                         // the search path, in order
    std::vector<std::string> extraDirs;                        // ecosystem folders, in order
    std::vector<std::string> suffixes;                         // the empty suffix first
    std::function<bool(const std::string& path)> isExecutable; // empty: nothing is found
};

struct ServerSpec {
    std::string command;
    std::vector<std::string> aliases;
    std::vector<std::string> searchDirs; // the platform's folders, expanded
    std::string docsAnchor;
};

struct ServerResolution {
    bool found = false;
    std::string path; // the program found; empty when not found
    std::string docsAnchor;
};

// The platform this program is built for.
HostPlatform currentPlatform();

// ";" on Windows, ":" elsewhere.
std::string_view pathSeparator(HostPlatform platform);

// The folders of a search-path text; empty pieces dropped, a piece in double
// quotes unquoted.
std::vector<std::string> splitPathList(std::string_view text, HostPlatform platform);

// The empty suffix, then on Windows those of PATHEXT (or .exe .cmd .bat .com).
std::vector<std::string> executableSuffixes(HostPlatform platform, const VarLookup& lookup);

// A leading "${HOME}", "$HOME" or "~" replaced by home; empty when there is
// one and home is empty. Other paths come back unchanged.
std::string expandHome(std::string_view path, std::string_view home);

// "*" matches any run, everything else itself ignoring ASCII case; whole name.
bool wildcardMatch(std::string_view name, std::string_view pattern);

// The folders a pattern with "*" segments names, each level in descending
// (ASCII case-blind, byte) order so that newer versions come first.
std::vector<std::string> expandGlobDirs(std::string_view pattern, const FolderLister& lister);

// Where common toolchains install programs on the platform, in search order.
std::vector<std::string> ecosystemRoots(HostPlatform platform, const VarLookup& lookup, const FolderLister& lister);

// Appends the folders whose key (normalised, lower-cased on Windows) is not
// in target yet.
void appendUniqueDirs(std::vector<std::string>& target, const std::vector<std::string>& folders, HostPlatform platform);
std::vector<std::string> mergePathDirs(const std::vector<std::string>& first, const std::vector<std::string>& second,
                                       HostPlatform platform);

const std::vector<std::string>& searchDirsFor(const ServerConfig& config, HostPlatform platform);

// The definition's names and its platform folders with variables and the home
// folder expanded; folders that name an unset variable are left out.
ServerSpec toServerSpec(const ServerConfig& config, const VarLookup& lookup, HostPlatform platform);

// An explicit path is only tested; otherwise the search path, the definition's
// folders and the ecosystem folders are searched, each name with each suffix.
ServerResolution resolveServer(const ServerSpec& spec, const std::string& explicitPath, const DiscoveryEnv& env);

} // namespace ZOQ::lsp
