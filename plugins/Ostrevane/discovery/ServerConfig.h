#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Server definitions: which program serves a language, how it is started and
// which files select it. Read from JSON files; every function here is free
// of state and reaches files and the environment only through callables.
namespace ZOQ::lsp {

struct ServerConfig {
    std::string language;                           // compared exactly with editor and definition languages
    std::string command;                            // a file name, always joined to a searched folder
    std::vector<std::string> aliases;               // tried after command, in order
    std::vector<std::string> args;                  // may hold ${dataDir}, ${rootHash}, ${dir}
    std::vector<std::string> extensions;            // ".py"; any letter case matches
    std::string languageId;                         // empty: language
    std::map<std::string, std::string> languageIds; // lower-cased extension -> id
    std::vector<std::string> projectMarkers;        // relative to the project root
    std::vector<std::string> searchDirs;            // Windows
    std::vector<std::string> searchDirsMac;
    std::vector<std::string> searchDirsLinux;
    std::string docsAnchor;
    std::string projectHint;        // kept, not acted on
    std::string compileCommandsArg; // added when a compilation database is known
    std::int32_t priority = 0;      // lower first
};

// The values of the launch-argument variables; an empty field leaves its
// reference as written.
struct ArgContext {
    std::string dataDir;
    std::string rootHash;
    std::string dir;
};

struct LanguageMatch {
    std::string language;
    std::string languageId;
};

// A variable's value; nothing when it is not set.
using VarLookup = std::function<std::optional<std::string>(std::string_view name)>;

// A definition from its JSON text; nothing unless the text is a JSON object
// with non-empty "language" and "command" strings. Optional keys of the wrong
// type read as their defaults.
std::optional<ServerConfig> parseServerConfig(std::string_view json);

// Each override replaces, in place, the first base definition of the same
// language and (ASCII case-blind) command, or is appended.
std::vector<ServerConfig> mergeServerConfigs(std::vector<ServerConfig> base, std::vector<ServerConfig> overrides);

// Arguments holding a space followed by "-", which look like two in one,
// unless pathExists says the whole argument is a path.
std::vector<std::string> suspiciousArgs(const ServerConfig& config,
                                        const std::function<bool(const std::string&)>& pathExists);

// The first project marker when none of them exists under root, else empty.
std::string missingProjectMarker(const ServerConfig& config, const std::string& root,
                                 const std::function<bool(const std::string&)>& exists);

// The definitions of a language, lowest priority value first, stable.
std::vector<const ServerConfig*> configsForLanguage(const std::vector<ServerConfig>& all, std::string_view language);

// The candidate whose command or alias names the executable (its file name
// less its last extension, ASCII case-blind), else the first; null when none.
const ServerConfig* configForExecutable(const std::vector<const ServerConfig*>& candidates, std::string_view path);

// The lower-cased last extension with its dot; empty for "Makefile",
// ".bashrc" and "name.".
std::string extensionOf(std::string_view path);

std::string languageIdFor(const ServerConfig& config, std::string_view path);

// The file's extension decides first, then the editor's language.
LanguageMatch resolveLanguage(const std::vector<ServerConfig>& all, std::string_view path,
                              std::string_view editorLanguage);

// Replaces every ${name} with its value, or with nothing when it has none.
std::string expandVars(std::string_view text, const VarLookup& lookup);

std::vector<std::string> expandLaunchArgs(const ServerConfig& config, const ArgContext& context);

// A user-typed argument line split like a command line (double quotes group,
// """ is a literal quote); empty arguments dropped.
std::vector<std::string> splitCommandArguments(std::string_view text);

} // namespace ZOQ::lsp
