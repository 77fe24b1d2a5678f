/*
 * Answers the questions around a project's compile_commands.json: whether one exists in the root
 * or a known build subfolder, whether CMake can write one and with which preset or generator, and
 * what command runs it. evaluateCompileDb searches through findCompileCommandsDir with an injected
 * existence test. selectExportablePreset yields a PresetChoice that planGeneration turns into a
 * decision, and buildCmakeCommand turns a CmakeRunRequest into the program, arguments and display
 * text. After a run, classifyGenerationFailure reads CMake's output, and projectRootHash gives a
 * per-root key for stored prompt settings. No function here reads the file system or runs anything
 * itself.
 */
#include "plugins/Ostrevane/discovery/CompileDb.h"

#include <array>
#include <cinttypes>
#include <cstdio>

#include "plugins/Ostrevane/discovery/FileUris.h"
#include "shared/AsciiCase.h"

namespace ZOQ::lsp {

namespace {

// Adds a '/' only when base is non-empty and ends in neither slash, so join("build", "x.json")
// gives "build/x.json" and join("", "x.json") gives "x.json". An empty part returns base
// unchanged, with no trailing slash.
std::string join(std::string_view base, std::string_view part)
{
    std::string joined(base);
    if (part.empty())
        return joined;
    if (!joined.empty() && joined.back() != '/' && joined.back() != '\\')
        joined += '/';
    joined += part;
    return joined;
}

// Both sides are lower-cased in ASCII only, so non-ASCII letters must match exactly; an empty
// needle always matches.
bool containsIgnoringCase(std::string_view text, std::string_view needle)
{
    return asciiLower(text).find(asciiLower(needle)) != std::string::npos;
}

} // namespace

// A function-local static is built once on first use, so every caller gets the same string.
const std::string& generatedCompileDbSubdir()
{
    static const std::string subdir = ".zoq-compile-commands";
    return subdir;
}

const std::vector<std::string>& defaultCompileCommandsSubdirs()
{
    // The generated folder is searched before the usual build folders, so a database written by
    // generation is preferred over one in a hand-made build folder.
    static const std::vector<std::string> subdirs = {
        generatedCompileDbSubdir(), "build", "Build", "out", "out/build", "cmake-build-debug", "cmake-build-release"};
    return subdirs;
}

std::string_view hostSystemName(HostPlatform platform)
{
    // Linux is returned after the switch, so an out-of-range enum value also maps to "Linux" and
    // every path returns.
    switch (platform) {
    case HostPlatform::Windows:
        return "Windows";
    case HostPlatform::MacOS:
        return "Darwin";
    case HostPlatform::Linux:
        break;
    }
    return "Linux";
}

std::string findCompileCommandsDir(std::string_view root, const std::vector<std::string>& subfolders,
                                   std::string_view fileName, const ExistsTest& exists)
{
    // Without a root or a test nothing can be checked, and the empty result means not found.
    if (root.empty() || !exists)
        return {};
    if (exists(join(root, fileName)))
        return std::string(root);
    // Subfolders are tried in the given order and the first hit wins; with the default list, a
    // database in both build and out is reported from build.
    for (const std::string& subfolder : subfolders) {
        std::string candidate = join(root, subfolder);
        if (exists(join(candidate, fileName)))
            return candidate;
    }
    return {};
}

CompileDbEvaluation evaluateCompileDb(std::string_view root, const std::vector<std::string>& subfolders,
                                      const ExistsTest& exists)
{
    CompileDbEvaluation evaluation;
    // An empty root or test leaves the default state Missing and hasCMakeLists false.
    if (root.empty() || !exists)
        return evaluation;
    // Recorded before the database search, so it is set whichever state results, Found included.
    evaluation.hasCMakeLists = exists(join(root, "CMakeLists.txt"));
    evaluation.directory = findCompileCommandsDir(root, subfolders, "compile_commands.json", exists);
    if (!evaluation.directory.empty()) {
        evaluation.state = CompileDbEvaluation::State::Found;
        return evaluation;
    }
    // Looked for only when no database exists and only in the root; compile_flags.txt is checked
    // first, so a root with both reports compile_flags.txt.
    for (const char* config : {"compile_flags.txt", ".clangd"}) {
        if (exists(join(root, config))) {
            evaluation.state = CompileDbEvaluation::State::OtherConfig;
            evaluation.configFile = config;
            break;
        }
    }
    return evaluation;
}

std::string projectRootHash(std::string_view root, bool caseInsensitive)
{
    // Lower-casing only on request keeps two paths that differ only in case distinct where the
    // file system tells them apart.
    std::string path = normalizePath(root);
    if (caseInsensitive)
        path = asciiLower(path);
    // The FNV-1a step with this start value (not the usual offset basis):
    // stored keys depend on it.
    std::uint64_t hash = 0x14650FB0739D0383ull;
    // Each byte is XORed in before the multiply; the cast to unsigned char keeps bytes above 127
    // from sign-extending into the upper bits.
    for (const char c : path) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 0x100000001B3ull;
    }
    // 17 bytes hold 16 digits plus the terminator; the zero padding keeps a small hash at full
    // width.
    char digits[17];
    std::snprintf(digits, sizeof digits, "%016" PRIx64, hash);
    return digits;
}

std::string compileDbPromptKey(std::string_view root, bool caseInsensitive)
{
    return "noCompileDbPrompt/" + projectRootHash(root, caseInsensitive);
}

GeneratorKind generatorKind(std::string_view generator)
{
    // Matching is case-blind: "Ninja Multi-Config" and "Unix Makefiles" write a database, "Visual
    // Studio 17 2022" and "Xcode" cannot, and an empty or unrecognised name is Unknown.
    if (generator.empty())
        return GeneratorKind::Unknown;
    const std::string lower = asciiLower(generator);
    if (lower.starts_with("ninja") || lower.find("makefiles") != std::string::npos)
        return GeneratorKind::WritesDatabase;
    if (lower.starts_with("visual studio") || lower.starts_with("xcode"))
        return GeneratorKind::CannotWrite;
    return GeneratorKind::Unknown;
}

PresetChoice selectExportablePreset(const std::vector<ConfigurePreset>& presets)
{
    PresetChoice choice;
    const ConfigurePreset* first = nullptr;
    const ConfigurePreset* firstDebug = nullptr;
    for (const ConfigurePreset& preset : presets) {
        // Hidden presets and those whose condition is NotMet or Unknown are skipped entirely and
        // never count as blocking.
        if (preset.hidden || preset.condition != PresetCondition::Met)
            continue;
        // Only WritesDatabase qualifies; a preset with an Unknown generator, one naming none
        // included, falls to the else branch and is reported as blocking.
        if (generatorKind(preset.generator) == GeneratorKind::WritesDatabase) {
            if (!first)
                first = &preset;
            // The first preset whose name contains "debug" in any case is remembered apart, so it
            // wins even when listed after another usable preset.
            if (!firstDebug && containsIgnoringCase(preset.name, "debug"))
                firstDebug = &preset;
        } else if (!choice.blockedByGenerator) {
            choice.blockedByGenerator = true;
            choice.blockedPresetName = preset.name;
        }
    }
    // Example: "rel" (Ninja), "vs" (Visual Studio 17 2022), "Debug-ninja" (Ninja) gives
    // "Debug-ninja"; the blocked flag set by "vs" is then cleared because a usable preset exists.
    const ConfigurePreset* chosen = firstDebug ? firstDebug : first;
    if (chosen) {
        choice.found = true;
        choice.presetName = chosen->name;
        choice.generator = chosen->generator;
        choice.blockedByGenerator = false;
        choice.blockedPresetName.clear();
    }
    return choice;
}

bool canGenerateCompileDb(bool cmakeFound, bool ninjaFound, bool makefilesUsable)
{
    return cmakeFound && (ninjaFound || makefilesUsable);
}

GenerationDecision planGeneration(bool cmakeFound, bool ninjaFound, bool makefilesUsable, const PresetChoice& choice)
{
    using Action = GenerationDecision::Action;
    using Refusal = GenerationDecision::Refusal;
    GenerationDecision decision;
    // The branch order matters: missing cmake refuses first, a usable preset beats a plain
    // configure, and a blocking preset explains the refusal only when neither Ninja nor Makefiles
    // is available.
    if (!cmakeFound) {
        decision.refusal = Refusal::CmakeMissing;
    } else if (choice.found) {
        decision.action = Action::ConfigurePreset;
        decision.presetName = choice.presetName;
        decision.generator = choice.generator;
    } else if (ninjaFound || makefilesUsable) {
        decision.action = Action::ConfigurePlain;
        // useNinja false means the Makefile route, taken only when Ninja is absent.
        decision.useNinja = ninjaFound;
    } else if (choice.blockedByGenerator) {
        decision.refusal = Refusal::PresetCannotWrite;
        decision.blockedPresetName = choice.blockedPresetName;
    } else {
        decision.refusal = Refusal::NoGenerator;
    }
    return decision;
}

std::vector<std::string> cmakeExportArgs(std::string_view sourceDir, std::string_view buildDir, bool useNinja)
{
    // Without useNinja no -G is passed and CMake's default generator applies.
    std::vector<std::string> args = {"-S", normalizePath(sourceDir), "-B", normalizePath(buildDir)};
    if (useNinja)
        args.insert(args.end(), {"-G", "Ninja"});
    args.push_back("-DCMAKE_EXPORT_COMPILE_COMMANDS=ON");
    return args;
}

CommandSpec buildCmakeCommand(const CmakeRunRequest& request)
{
    std::vector<std::string> args;
    // A preset supplies its own generator, so neither -G nor -S is passed; -B sends the output to
    // request.buildDir in place of the preset's binaryDir.
    if (!request.presetName.empty()) {
        args = {"--preset", request.presetName, "-B", normalizePath(request.buildDir),
                "-DCMAKE_EXPORT_COMPILE_COMMANDS=ON"};
    } else {
        args = cmakeExportArgs(request.sourceDir, request.buildDir, request.useNinja);
        // With a developer environment script, cl is named as both compilers, but only for a plain
        // configure.
        if (!request.developerEnvScript.empty())
            args.insert(args.end(), {"-DCMAKE_C_COMPILER=cl", "-DCMAKE_CXX_COMPILER=cl"});
    }

    CommandSpec spec;
    spec.workingDirectory = normalizePath(request.sourceDir);
    const std::string shown = joinForDisplay(request.cmakeProgram, args);
    // Without a script cmake runs directly from the argument vector, and the display text is built
    // from the same arguments.
    if (request.developerEnvScript.empty()) {
        spec.program = request.cmakeProgram;
        spec.args = std::move(args);
        spec.displayCommand = shown;
        return spec;
    }
    // The script must set up the environment in the same shell as cmake, so both run in one
    // cmd.exe line joined by &&, and cmake runs only if the script succeeds.
    const std::string inner = "call " + quoteArg(request.developerEnvScript) + " -arch=x64 -host_arch=x64 -no_logo && "
                              + shown;
    spec.program = "cmd.exe";
    // /d skips AutoRun commands; /s with /c makes cmd strip only the outer quote pair, so the
    // inner quoted arguments arrive intact; args stays empty here.
    spec.nativeCommandLine = "/d /s /c \"" + inner + "\"";
    spec.displayCommand = inner;
    return spec;
}

std::string quoteArg(std::string_view arg)
{
    if (!arg.empty() && arg.find_first_of(" \t\"") == std::string_view::npos)
        return std::string(arg);
    std::string quoted = "\"";
    // Only double quotes get a backslash; for example say "hi" becomes "say \"hi\"" in outer
    // quotes, and other characters are copied as they are.
    for (const char c : arg) {
        if (c == '"')
            quoted += '\\';
        quoted += c;
    }
    quoted += '"';
    return quoted;
}

std::string joinForDisplay(std::string_view program, const std::vector<std::string>& args)
{
    // The program is quoted too, so a cmake path with spaces shows as one token.
    std::string line = quoteArg(program);
    for (const std::string& arg : args) {
        line += ' ';
        line += quoteArg(arg);
    }
    return line;
}

bool shouldWipeGeneratedBuildDir(bool cacheExists, bool databaseExists)
{
    // Example: a cache with no compile_commands.json gives true; no cache, or a cache plus a
    // database, gives false.
    return cacheExists && !databaseExists;
}

bool outputSuggestsMissingToolchain(std::string_view output)
{
    static constexpr std::array<std::string_view, 7> kSigns = {
        "compiler identification is unknown",
        "CMAKE_C_COMPILER",
        "CMAKE_CXX_COMPILER",
        "not known for this C compiler",
        "not known for this CXX compiler",
        "Failed to generate test project",
        "No CMAKE_C_COMPILER could be found",
    };
    // Output and each sign are both lower-cased, so a sign matches in any case, and one matching
    // sign is enough.
    const std::string lower = asciiLower(output);
    for (std::string_view sign : kSigns) {
        if (lower.find(asciiLower(sign)) != std::string::npos)
            return true;
    }
    return false;
}

GenerationFailure classifyGenerationFailure(bool started, std::string_view output)
{
    // A run that never started is classed as such whatever its output; a started run with no
    // toolchain sign is a plain configure failure.
    if (!started)
        return GenerationFailure::CouldNotStart;
    return outputSuggestsMissingToolchain(output) ? GenerationFailure::ToolchainMissing
                                                  : GenerationFailure::ConfigureFailed;
}

GenerateRefusal generateRefusal(bool cxxDocumentActive, bool rootKnown, bool hasCMakeLists, bool cmakeFound,
                                bool generatorAvailable)
{
    // The checks run in a fixed order and the first failure is returned, so with no C/C++ document
    // active the other flags are not looked at.
    if (!cxxDocumentActive)
        return GenerateRefusal::NotCxxDocument;
    if (!rootKnown)
        return GenerateRefusal::NoProjectRoot;
    if (!hasCMakeLists)
        return GenerateRefusal::NoCMakeLists;
    if (!cmakeFound)
        return GenerateRefusal::CmakeMissing;
    if (!generatorAvailable)
        return GenerateRefusal::NoGenerator;
    return GenerateRefusal::Allowed;
}

} // namespace ZOQ::lsp
