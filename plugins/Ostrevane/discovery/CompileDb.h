#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "plugins/Ostrevane/discovery/Discovery.h"
#include "plugins/Ostrevane/wire/CommandRunner.h"

// Decisions around a C/C++ project's compile_commands.json: where it is,
// whether and how CMake can write one (presets included), the command that
// does it and what a failed run means. Pure functions over plain records.
namespace ZOQ::lsp {

using ExistsTest = std::function<bool(const std::string& path)>;

struct CompileDbEvaluation {
    enum class State : std::int32_t {
        Found = 0,       // a compile_commands.json was found
        OtherConfig = 1, // none, but compile_flags.txt or .clangd is in the root
        Missing = 2,
    };
    State state = State::Missing;
    std::string directory;  // Found: the folder holding the database
    std::string configFile; // OtherConfig: "compile_flags.txt" or ".clangd"
    bool hasCMakeLists = false;
};

enum class PresetCondition : std::int32_t {
    Met = 0, // also when no preset of the chain has a condition
    NotMet = 1,
    Unknown = 2, // uses something that cannot be evaluated here
};

// A configure preset after inheritance.
struct ConfigurePreset {
    std::string name;
    std::string displayName;
    std::string generator; // empty when no preset of the chain names one
    std::string binaryDir; // as written, no macro expanded
    bool hidden = false;   // the preset's own flag
    PresetCondition condition = PresetCondition::Met;
};

struct PresetChoice {
    bool found = false;
    std::string presetName;
    std::string generator;
    bool blockedByGenerator = false; // a usable preset has a generator that writes no database
    std::string blockedPresetName;
};

enum class GeneratorKind : std::int32_t {
    WritesDatabase = 0, // Ninja and Makefile generators
    CannotWrite = 1,    // Visual Studio, Xcode
    Unknown = 2,
};

struct GenerationDecision {
    enum class Action : std::int32_t {
        None = 0,
        ConfigurePreset = 1,
        ConfigurePlain = 2,
    };
    enum class Refusal : std::int32_t {
        None = 0,
        CmakeMissing = 1,
        PresetCannotWrite = 2, // and no other generator is available
        NoGenerator = 3,
    };
    Action action = Action::None;
    Refusal refusal = Refusal::None;
    std::string presetName;
    std::string generator;
    std::string blockedPresetName;
    bool useNinja = false;
};

struct CmakeRunRequest {
    std::string sourceDir; // the project root
    std::string buildDir;
    std::string presetName; // empty: a plain configure
    bool useNinja = false;
    std::string developerEnvScript; // Windows only
    std::string cmakeProgram = "cmake";
};

enum class GenerationFailure : std::int32_t {
    CouldNotStart = 0,
    ToolchainMissing = 1,
    ConfigureFailed = 2,
};

enum class GenerateRefusal : std::int32_t {
    Allowed = 0,
    NotCxxDocument = 1,
    NoProjectRoot = 2,
    NoCMakeLists = 3,
    CmakeMissing = 4,
    NoGenerator = 5,
};

// ".zoq-compile-commands": where generation writes, inside the project root.
const std::string& generatedCompileDbSubdir();
// Where a database is looked for below the root, in order.
const std::vector<std::string>& defaultCompileCommandsSubdirs();
// The value of ${hostSystemName} in presets: "Windows", "Darwin" or "Linux".
std::string_view hostSystemName(HostPlatform platform);

// The root when it holds the file, else the first subfolder that does; empty otherwise.
std::string findCompileCommandsDir(std::string_view root, const std::vector<std::string>& subfolders,
                                   std::string_view fileName, const ExistsTest& exists);
CompileDbEvaluation evaluateCompileDb(std::string_view root, const std::vector<std::string>& subfolders,
                                      const ExistsTest& exists);

// 16 hexadecimal digits of an FNV-1a hash of the normalised root. Part of
// stored settings keys and server arguments: never change it.
std::string projectRootHash(std::string_view root, bool caseInsensitive);
std::string compileDbPromptKey(std::string_view root, bool caseInsensitive);

GeneratorKind generatorKind(std::string_view generator);

// The configure presets of the presets files' texts, in precedence order
// ("CMakePresets.json" first; the first preset of a name wins), with
// generator, binaryDir and condition inherited.
std::vector<ConfigurePreset> parseConfigurePresets(const std::vector<std::string>& texts,
                                                   std::string_view hostSystemName);

// The first visible, applicable preset that writes a database, a "debug" one first.
PresetChoice selectExportablePreset(const std::vector<ConfigurePreset>& presets);

bool canGenerateCompileDb(bool cmakeFound, bool ninjaFound, bool makefilesUsable);
GenerationDecision planGeneration(bool cmakeFound, bool ninjaFound, bool makefilesUsable, const PresetChoice& choice);

std::vector<std::string> cmakeExportArgs(std::string_view sourceDir, std::string_view buildDir, bool useNinja);
CommandSpec buildCmakeCommand(const CmakeRunRequest& request);

// An argument as a command line shows it: in double quotes (inner quotes
// escaped) when empty or holding a blank or a quote.
std::string quoteArg(std::string_view arg);
std::string joinForDisplay(std::string_view program, const std::vector<std::string>& args);

// A CMakeCache.txt without a database is what a failed configure leaves.
bool shouldWipeGeneratedBuildDir(bool cacheExists, bool databaseExists);
bool outputSuggestsMissingToolchain(std::string_view output);
GenerationFailure classifyGenerationFailure(bool started, std::string_view output);
GenerateRefusal generateRefusal(bool cxxDocumentActive, bool rootKnown, bool hasCMakeLists, bool cmakeFound,
                                bool generatorAvailable);

} // namespace ZOQ::lsp
