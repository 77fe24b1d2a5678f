// Server definition files as a user may write them, and what the client
// derives from a definition: language choice, launch arguments, the program
// search over a made-up file system, and the merge with shipped definitions.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "plugins/Ostrevane/discovery/Discovery.h"
#include "plugins/Ostrevane/discovery/ServerConfig.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace ZOQ::lsp;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto config = parseServerConfig(text);
    // Input that is not a definition is skipped.
    if (!config)
        return 0;
    // An accepted definition must name both a language and a command.
    if (config->language.empty() || config->command.empty())
        std::abort();

    // The same definition given as both sets must merge to one entry, so duplicates collapse.
    const std::vector<ServerConfig> all = mergeServerConfigs({*config}, {*config});
    if (all.size() != 1)
        std::abort();
    for (const std::string& extension : config->extensions) {
        const LanguageMatch match = resolveLanguage(all, "/p/file" + extension, "");
        // A file ending in one of the definition's extensions may resolve to no language, but
        // never to a different one.
        if (!match.language.empty() && match.language != config->language)
            std::abort();
    }
    const auto candidates = configsForLanguage(all, config->language);
    // The only candidate for the language must also be the one its own command selects.
    if (candidates.size() != 1 || configForExecutable(candidates, config->command) != candidates.front())
        std::abort();

    const std::vector<std::string> args = expandLaunchArgs(*config, {"/data", "0123456789abcdef", "/p/build"});
    // Expansion may add arguments but never yields fewer than the definition lists.
    if (args.size() < config->args.size())
        std::abort();
    // These predicates depend only on length, so they give mixed yet repeatable answers.
    suspiciousArgs(*config, [](const std::string& arg) { return arg.size() % 2 == 0; });
    missingProjectMarker(*config, "/p", [](const std::string& path) { return path.size() % 3 == 0; });
    for (const std::string& arg : config->args)
        splitCommandArguments(arg);

    // HOME is fixed; other names of even length resolve to themselves and odd ones are unset, e.g.
    // "PATH" gives "PATH" and "XDG" gives nothing.
    const VarLookup lookup = [](std::string_view name) -> std::optional<std::string> {
        if (name == "HOME")
            return std::string("/home/ann");
        if (name.size() % 2 == 0)
            return std::string(name);
        return std::nullopt;
    };
    // Each folder lists the second half of its own path plus "a" and "B": "/opt" yields "pt", "a"
    // and "B".
    const FolderLister lister = [](const std::string& folder) {
        return std::vector<std::string>{folder.substr(folder.size() / 2), "a", "B"};
    };
    for (const HostPlatform platform : {HostPlatform::Windows, HostPlatform::MacOS, HostPlatform::Linux}) {
        const ServerSpec spec = toServerSpec(*config, lookup, platform);
        DiscoveryEnv env;
        env.pathDirs = spec.searchDirs;
        for (const std::string& folder : spec.searchDirs) {
            // The lister gives every folder three children, without end: each
            // wildcard segment triples the expansion, which a real tree bounds.
            if (folder.size() < 256 && std::count(folder.begin(), folder.end(), '*') <= 4) {
                for (std::string& expanded : expandGlobDirs(folder, lister))
                    env.extraDirs.push_back(std::move(expanded));
            }
        }
        env.suffixes = executableSuffixes(platform, lookup);
        // A path counts as executable when its length is a multiple of 7.
        env.isExecutable = [](const std::string& path) { return path.size() % 7 == 0; };
        const ServerResolution found = resolveServer(spec, {}, env);
        // The found flag and a non-empty path must agree: found with no path, or a path without
        // found, aborts.
        if (found.found == found.path.empty())
            std::abort();
    }
    return 0;
}
