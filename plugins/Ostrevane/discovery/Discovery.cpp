/*
 * Works out where a language server's program lives. Folders come from three sources: the
 * search-path text split by splitPathList, the definition's platform folders expanded by
 * toServerSpec, and ecosystem folders that ecosystemRoots builds from environment variables and
 * expands through expandGlobDirs and wildcardMatch. appendUniqueDirs and mergePathDirs drop
 * repeated folders, executableSuffixes gives the endings to try, and resolveServer walks folders,
 * then names, then suffixes until isExecutable accepts a candidate. Variables, folder listings and
 * the executable test are all passed in as callables, so nothing here reads the environment or the
 * disk directly.
 */
#include "plugins/Ostrevane/discovery/Discovery.h"

#include <algorithm>
#include <array>
#include <utility>

#include "plugins/Ostrevane/discovery/FileUris.h"
#include "shared/AsciiCase.h"

namespace ZOQ::lsp {

namespace {

// A missing lookup and an unset variable both give an empty string, so set-but-empty is treated
// like unset.
std::string valueOf(const VarLookup& lookup, std::string_view name)
{
    if (!lookup)
        return {};
    return lookup(name).value_or(std::string());
}

// On Windows keys are lower-cased as well, so C:/Tools and c:/tools count as one folder; elsewhere
// case is kept.
std::string folderKey(std::string_view folder, HostPlatform platform)
{
    std::string key = normalizePath(folder);
    return platform == HostPlatform::Windows ? asciiLower(key) : key;
}

// The fixed folders come first, then home-relative ones; with HOME unset, expandHome returns empty
// for those and they are dropped.
std::vector<std::string> unixPatterns(HostPlatform platform, const VarLookup& lookup)
{
    std::vector<std::string> patterns;
    if (platform == HostPlatform::MacOS)
        patterns = {"/opt/homebrew/bin", "/opt/homebrew/opt/llvm/bin", "/usr/local/bin", "/usr/local/opt/llvm/bin"};
    else
        patterns = {"/usr/local/bin", "/usr/lib/llvm/bin", "/home/linuxbrew/.linuxbrew/bin"};

    const std::string home = valueOf(lookup, "HOME");
    std::vector<std::string_view> inHome = {"~/.cargo/bin", "~/go/bin", "~/.local/bin", "~/.npm-global/bin",
                                            "~/.dotnet/tools"};
    if (platform == HostPlatform::MacOS)
        inHome.push_back("~/Library/Python/3.*/bin");
    for (std::string_view pattern : inHome) {
        std::string folder = expandHome(pattern, home);
        if (!folder.empty())
            patterns.push_back(std::move(folder));
    }
    // The prefix may itself start with ~ or $HOME; only its bin subfolder is added.
    const std::string prefix = expandHome(valueOf(lookup, "NPM_CONFIG_PREFIX"), home);
    if (!prefix.empty())
        patterns.push_back(normalizePath(prefix) + "/bin");
    return patterns;
}

std::vector<std::string> windowsPatterns(const VarLookup& lookup)
{
    // Each entry is a variable and a tail below it; the empty tail makes the NPM_CONFIG_PREFIX
    // folder itself a search folder.
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 13> kRoots = {{
        {"NPM_CONFIG_PREFIX", ""},
        {"APPDATA", "npm"},
        {"LOCALAPPDATA", "Microsoft/WinGet/Links"},
        {"USERPROFILE", ".cargo/bin"},
        {"USERPROFILE", "go/bin"},
        {"LOCALAPPDATA", "go/bin"},
        {"USERPROFILE", ".dotnet/tools"},
        {"LOCALAPPDATA", "Microsoft/dotnet/tools"},
        {"ProgramFiles", "LLVM/bin"},
        {"ProgramFiles", "nodejs"},
        {"APPDATA", "Python/Python3*/Scripts"},
        {"LOCALAPPDATA", "Packages/PythonSoftwareFoundation.Python.3.*_*/LocalCache/local-packages/Python3*/Scripts"},
        {"LOCALAPPDATA", "Programs/Python/Python3*/Scripts"},
    }};
    std::vector<std::string> patterns;
    // Table order is search order; entries whose variable is unset or empty are skipped.
    for (const auto& [variable, tail] : kRoots) {
        const std::string value = valueOf(lookup, variable);
        if (value.empty())
            continue;
        std::string pattern = normalizePath(value);
        if (!tail.empty()) {
            pattern += '/';
            pattern += tail;
        }
        patterns.push_back(std::move(pattern));
    }
    return patterns;
}

} // namespace

// Decided at compile time; any target that is neither Windows nor Apple counts as Linux.
HostPlatform currentPlatform()
{
#if defined(_WIN32)
    return HostPlatform::Windows;
#elif defined(__APPLE__)
    return HostPlatform::MacOS;
#else
    return HostPlatform::Linux;
#endif
}

std::string_view pathSeparator(HostPlatform platform)
{
    return platform == HostPlatform::Windows ? ";" : ":";
}

std::vector<std::string> splitPathList(std::string_view text, HostPlatform platform)
{
    const char separator = pathSeparator(platform).front();
    std::vector<std::string> folders;
    std::size_t start = 0;
    // Running while start <= size lets a trailing separator or an empty text yield a final empty
    // piece, which is then dropped; "a;;b;" gives a and b, and end + 1 past the size ends the
    // loop.
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find(separator, start), text.size());
        std::string_view piece = text.substr(start, end - start);
        // Only a piece that starts and ends with a quote loses them, and only that one pair; a
        // lone quote is kept because its size is 1.
        if (piece.size() >= 2 && piece.front() == '"' && piece.back() == '"')
            piece = piece.substr(1, piece.size() - 2);
        if (!piece.empty())
            folders.emplace_back(piece);
        start = end + 1;
    }
    return folders;
}

std::vector<std::string> executableSuffixes(HostPlatform platform, const VarLookup& lookup)
{
    // The empty suffix comes first, so a name that already has its ending, or a Unix program with
    // none, is tried before any appended ending.
    std::vector<std::string> suffixes{std::string()};
    if (platform != HostPlatform::Windows)
        return suffixes;
    const std::string pathExt = valueOf(lookup, "PATHEXT");
    if (pathExt.empty()) {
        suffixes.insert(suffixes.end(), {".exe", ".cmd", ".bat", ".com"});
        return suffixes;
    }
    // Pieces are never empty, since splitPathList drops those. Each gets a leading dot if missing
    // and is lower-cased, and repeats are dropped; "EXE;.exe;CMD" gives "", ".exe", ".cmd".
    for (std::string piece : splitPathList(pathExt, HostPlatform::Windows)) {
        if (piece.front() != '.')
            piece.insert(piece.begin(), '.');
        piece = asciiLower(piece);
        if (std::find(suffixes.begin(), suffixes.end(), piece) == suffixes.end())
            suffixes.push_back(std::move(piece));
    }
    return suffixes;
}

std::string expandHome(std::string_view path, std::string_view home)
{
    if (path.empty())
        return {};
    std::size_t reference = 0;
    // "~" counts only when alone or followed by a slash, so "~bob/x" comes back unchanged.
    if (path.substr(0, 7) == "${HOME}")
        reference = 7;
    else if (path.substr(0, 5) == "$HOME")
        reference = 5;
    else if (path.front() == '~' && (path.size() == 1 || path[1] == '/' || path[1] == '\\'))
        reference = 1;
    if (reference == 0)
        return std::string(path);
    if (home.empty())
        return {};
    std::string result = normalizePath(home);
    const std::string_view rest = path.substr(reference);
    // A slash is inserted only when the rest lacks one: with home /u, "~/a" and "${HOME}a" both
    // become /u/a.
    if (!rest.empty()) {
        if (rest.front() != '/' && rest.front() != '\\')
            result += '/';
        result += rest;
    }
    return normalizePath(result);
}

// A single backtrack point is kept: on a mismatch after a '*', the star absorbs one more name
// character and matching resumes just after it. Example: "abcbd" against "a*bd" first pairs b,
// fails on c against d, then lets the star take "bc" and matches "bd".
bool wildcardMatch(std::string_view name, std::string_view pattern)
{
    std::size_t n = 0;
    std::size_t p = 0;
    std::size_t starAt = std::string_view::npos; // pattern position after the last '*'
    std::size_t starName = 0;                    // name position that '*' has absorbed up to
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            starAt = ++p;
            starName = n;
        } else if (p < pattern.size() && asciiLower(pattern[p]) == asciiLower(name[n])) {
            ++p;
            ++n;
        } else if (starAt != std::string_view::npos) {
            p = starAt;
            n = ++starName;
        } else {
            return false;
        }
    }
    // Trailing stars match an empty rest, so "Python3*" matches "Python3".
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

std::vector<std::string> expandGlobDirs(std::string_view pattern, const FolderLister& lister)
{
    const std::string normal = normalizePath(pattern);
    // A pattern without '*' comes back as its one normalised folder, existing or not, and needs no
    // lister.
    if (normal.find('*') == std::string::npos)
        return {normal};
    if (!lister)
        return {};

    // Splitting on '/' keeps empty segments, so "/usr/x" gives "", "usr", "x" and joins back as
    // "/usr/x".
    std::vector<std::string> segments;
    std::size_t start = 0;
    for (;;) {
        const std::size_t slash = normal.find('/', start);
        segments.push_back(normal.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
        if (slash == std::string::npos)
            break;
        start = slash + 1;
    }

    // current holds every folder matched so far; the loop stops early once a level matches
    // nothing.
    std::vector<std::string> current{segments.front()};
    for (std::size_t i = 1; i < segments.size() && !current.empty(); ++i) {
        const std::string& segment = segments[i];
        std::vector<std::string> next;
        for (const std::string& folder : current) {
            // Literal segments are appended without checking that the folder exists.
            if (segment.find('*') == std::string::npos) {
                next.push_back(folder + "/" + segment);
                continue;
            }
            std::vector<std::string> names = lister(folder);
            // Sorting compares lower-cased names in descending order, so "Python313" precedes
            // "Python312"; the stable sort keeps lister order for names equal ignoring case.
            std::stable_sort(names.begin(), names.end(),
                             [](const std::string& a, const std::string& b) { return asciiLower(a) > asciiLower(b); });
            for (const std::string& name : names) {
                if (wildcardMatch(name, segment))
                    next.push_back(folder + "/" + name);
            }
        }
        current = std::move(next);
    }
    return current;
}

std::vector<std::string> ecosystemRoots(HostPlatform platform, const VarLookup& lookup, const FolderLister& lister)
{
    // macOS and Linux share unixPatterns, which differs between them only in the fixed folders and
    // the macOS Python entry.
    const std::vector<std::string> patterns = platform == HostPlatform::Windows ? windowsPatterns(lookup)
                                                                                : unixPatterns(platform, lookup);
    std::vector<std::string> folders;
    for (const std::string& pattern : patterns) {
        // A pattern may yield no folder or several, appended in pattern order.
        std::vector<std::string> expanded = expandGlobDirs(pattern, lister);
        folders.insert(folders.end(), std::make_move_iterator(expanded.begin()),
                       std::make_move_iterator(expanded.end()));
    }
    return folders;
}

void appendUniqueDirs(std::vector<std::string>& target, const std::vector<std::string>& folders, HostPlatform platform)
{
    // Keys for target's existing folders are built first, so each new folder is checked against
    // them and against earlier new ones; the first spelling seen is kept.
    std::vector<std::string> keys;
    keys.reserve(target.size() + folders.size());
    for (const std::string& folder : target)
        keys.push_back(folderKey(folder, platform));
    for (const std::string& folder : folders) {
        if (folder.empty())
            continue;
        std::string key = folderKey(folder, platform);
        if (std::find(keys.begin(), keys.end(), key) != keys.end())
            continue;
        keys.push_back(std::move(key));
        target.push_back(folder);
    }
}

std::vector<std::string> mergePathDirs(const std::vector<std::string>& first, const std::vector<std::string>& second,
                                       HostPlatform platform)
{
    // first keeps priority: a folder in both lists stays where first put it.
    std::vector<std::string> merged;
    appendUniqueDirs(merged, first, platform);
    appendUniqueDirs(merged, second, platform);
    return merged;
}

const std::vector<std::string>& searchDirsFor(const ServerConfig& config, HostPlatform platform)
{
    // Windows, and any out-of-range value, use the plain searchDirs list.
    switch (platform) {
    case HostPlatform::MacOS:
        return config.searchDirsMac;
    case HostPlatform::Linux:
        return config.searchDirsLinux;
    case HostPlatform::Windows:
        break;
    }
    return config.searchDirs;
}

ServerSpec toServerSpec(const ServerConfig& config, const VarLookup& lookup, HostPlatform platform)
{
    ServerSpec spec{config.command, config.aliases, {}, config.docsAnchor};
    const std::string home = valueOf(lookup, "HOME");
    for (const std::string& folder : searchDirsFor(config, platform)) {
        bool unresolved = false;
        // Any variable that is unset or empty marks the folder unresolved, and the folder is then
        // dropped whatever expandVars returned; the flag is reset for each folder.
        const VarLookup setValues = [&](std::string_view name) -> std::optional<std::string> {
            std::string value = valueOf(lookup, name);
            if (value.empty()) {
                unresolved = true;
                return std::nullopt;
            }
            return value;
        };
        std::string expanded = expandVars(folder, setValues);
        // Home expansion is skipped on Windows; elsewhere a leading ~ with HOME unset empties the
        // path, which also drops it.
        if (platform != HostPlatform::Windows) {
            expanded = expandHome(expanded, home);
            if (expanded.empty())
                unresolved = true;
        }
        if (!unresolved && !expanded.empty())
            spec.searchDirs.push_back(std::move(expanded));
    }
    return spec;
}

ServerResolution resolveServer(const ServerSpec& spec, const std::string& explicitPath, const DiscoveryEnv& env)
{
    ServerResolution resolution{false, {}, spec.docsAnchor};
    // An explicit path skips every search: it is either executable or nothing is found, with no
    // fallback to the folders.
    if (!explicitPath.empty()) {
        if (env.isExecutable && env.isExecutable(explicitPath)) {
            resolution.found = true;
            resolution.path = explicitPath;
        }
        return resolution;
    }
    if (!env.isExecutable)
        return resolution;

    std::vector<std::string_view> names;
    if (!spec.command.empty())
        names.push_back(spec.command);
    for (const std::string& alias : spec.aliases)
        names.push_back(alias);
    // With no suffixes given, each name is still tried once on its own.
    static const std::vector<std::string> kNameAlone{std::string()};
    const std::vector<std::string>& suffixes = env.suffixes.empty() ? kNameAlone : env.suffixes;

    // Folders form the outer loop, so an alias in an earlier folder beats the main command in a
    // later one; the first executable candidate returns at once.
    for (const std::vector<std::string>* group : {&env.pathDirs, &spec.searchDirs, &env.extraDirs}) {
        for (const std::string& folder : *group) {
            std::string stem = folder;
            // A slash is added only when the folder lacks one, so "bin" and "bin/" build the same
            // candidate.
            if (!stem.empty() && stem.back() != '/' && stem.back() != '\\')
                stem += '/';
            for (std::string_view name : names) {
                for (const std::string& suffix : suffixes) {
                    std::string candidate = stem;
                    candidate += name;
                    candidate += suffix;
                    if (env.isExecutable(candidate)) {
                        resolution.found = true;
                        resolution.path = std::move(candidate);
                        return resolution;
                    }
                }
            }
        }
    }
    return resolution;
}

} // namespace ZOQ::lsp
