/*
 * Tests the compile-database discovery and generation helpers. They cover where
 * compile_commands.json is looked for, the project-root hash used in prompt keys, CMake generator
 * kinds, CMakePresets parsing with inheritance and host conditions, the choice of an exportable
 * preset, and planning and building the cmake command line. Most checks are pure, with an injected
 * ExistsTest standing for the filesystem. Two tests copy a fixture or write small projects into a
 * temporary folder and run a real cmake through QProcessCommandRunner. They check that the
 * database lands in the generated subfolder and that failed runs are told apart.
 */
#include <QtTest>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <set>

#include "LspTestSupport.h"
#include "plugins/Ostrevane/discovery/CompileDb.h"
#include "plugins/Ostrevane/discovery/HostEnvironment.h"
#include "plugins/Ostrevane/wire/CommandRunner.h"

using namespace ZOQ;
using lsp::CompileDbEvaluation;
using lsp::ConfigurePreset;
using lsp::GenerationDecision;
using lsp::PresetCondition;
using Texts = std::vector<std::string>;

namespace {

// A real configure probes the compiler; this bounds each wait on one.
constexpr int kCmakeWaitMs = 120000;

// A path exists only if it is in the set, compared as an exact string, so "/p/" and "/p" differ.
lsp::ExistsTest holds(std::set<std::string> paths)
{
    return [paths](const std::string& path) { return paths.count(path) != 0; };
}

// Flattens each preset to name|displayName|generator|binaryDir|hidden|condition, the condition as
// its enum value; the rows in presetConditions_data use 0 for met, 1 for not met and 2 for
// unknown.
QStringList describe(const std::vector<ConfigurePreset>& presets)
{
    QStringList lines;
    for (const ConfigurePreset& p : presets) {
        lines.append(QString::fromStdString(p.name + "|" + p.displayName + "|" + p.generator + "|" + p.binaryDir + "|"
                                            + (p.hidden ? "hidden" : "shown") + "|"
                                            + std::to_string(int(p.condition))));
    }
    return lines;
}

std::string presetsText(const std::string& presets)
{
    // Wraps preset objects in a version-3 presets document.
    return R"({"version": 3, "configurePresets": [)" + presets + "]}";
}

ConfigurePreset preset(std::string name, std::string generator, PresetCondition condition = PresetCondition::Met,
                       bool hidden = false)
{
    ConfigurePreset p;
    p.name = std::move(name);
    p.generator = std::move(generator);
    p.condition = condition;
    p.hidden = hidden;
    return p;
}

// Copies only the regular files at the top of the folder, hidden ones included; subfolders are not
// copied.
bool copyTree(const QString& from, const QString& to)
{
    QDir().mkpath(to);
    const QStringList names = QDir(from).entryList(QDir::Files | QDir::Hidden);
    for (const QString& name : names) {
        if (!QFile::copy(from + "/" + name, to + "/" + name))
            return false;
    }
    return true;
}

std::string readText(const QString& path)
{
    return test::readWhole(path);
}

} // namespace

class TestCompileDb : public QObject {
    Q_OBJECT

private slots:
    void findsTheDatabase();
    void rootHash();
    void generatorKinds();
    void presetInheritance();
    void presetConditions_data();
    void presetConditions();
    void presetChoice();
    void planning();
    void commands();
    void failureOutput();
    void presetsProjectGeneratesIntoItsFolder();
    void failedRunsAreClassified();
};

void TestCompileDb::findsTheDatabase()
{
    // After the root, the first subfolder in this order that holds a database wins.
    const auto& subdirs = lsp::defaultCompileCommandsSubdirs();
    QCOMPARE(subdirs, (std::vector<std::string>{".zoq-compile-commands", "build", "Build", "out", "out/build",
                                                "cmake-build-debug", "cmake-build-release"}));
    QCOMPARE(lsp::generatedCompileDbSubdir(), std::string(".zoq-compile-commands"));

    // The root wins over every subfolder; the generated folder comes before build.
    auto e = lsp::evaluateCompileDb(
        "/p", subdirs, holds({"/p/compile_commands.json", "/p/build/compile_commands.json", "/p/CMakeLists.txt"}));
    QCOMPARE(e.state, CompileDbEvaluation::State::Found);
    QCOMPARE(e.directory, std::string("/p"));
    QVERIFY(e.hasCMakeLists);
    // A trailing slash on the root is dropped before joining, and with no root database the
    // generated folder is chosen over build.
    e = lsp::evaluateCompileDb(
        "/p/", subdirs, holds({"/p/build/compile_commands.json", "/p/.zoq-compile-commands/compile_commands.json"}));
    QCOMPARE(e.directory, std::string("/p/.zoq-compile-commands"));
    QVERIFY(!e.hasCMakeLists);
    // Returns the folder that holds the named file, here the nested out/build.
    QCOMPARE(lsp::findCompileCommandsDir("/p", subdirs, "compile_commands.json",
                                         holds({"/p/out/build/compile_commands.json"})),
             std::string("/p/out/build"));

    // With no database anywhere, a compile_flags.txt or .clangd at the root is reported as another
    // config, compile_flags.txt when both exist, and no directory is set.
    e = lsp::evaluateCompileDb("/p", subdirs, holds({"/p/compile_flags.txt", "/p/.clangd"}));
    QCOMPARE(e.state, CompileDbEvaluation::State::OtherConfig);
    QCOMPARE(e.configFile, std::string("compile_flags.txt"));
    QVERIFY(e.directory.empty());
    QCOMPARE(lsp::evaluateCompileDb("/p", subdirs, holds({"/p/.clangd"})).configFile, std::string(".clangd"));
    // Only the root is checked for those files; one under build counts as nothing.
    QCOMPARE(lsp::evaluateCompileDb("/p", subdirs, holds({"/p/build/compile_flags.txt"})).state,
             CompileDbEvaluation::State::Missing);
    // An empty root is not taken as "/", so the database at the filesystem root is not found.
    QCOMPARE(lsp::evaluateCompileDb("", subdirs, holds({"/compile_commands.json"})).state,
             CompileDbEvaluation::State::Missing);
    // A default-constructed ExistsTest, holding no function, yields Missing.
    QCOMPARE(lsp::evaluateCompileDb("/p", subdirs, {}).state, CompileDbEvaluation::State::Missing);
    QVERIFY(lsp::findCompileCommandsDir("/p", subdirs, "compile_commands.json", {}).empty());
}

void TestCompileDb::rootHash()
{
    // Fixed expected values pin the hash output, so any change to the hashing or its normalization
    // fails here. Trailing slashes and backslashes are normalized before hashing, and case is
    // folded only when the second argument is true.
    QCOMPARE(lsp::projectRootHash("", false), std::string("14650fb0739d0383"));
    QCOMPARE(lsp::projectRootHash("/a/b", false), std::string("c42d96f5bd567076"));
    QCOMPARE(lsp::projectRootHash("/a/b/", false), lsp::projectRootHash("/a/b", false));
    QCOMPARE(lsp::projectRootHash("\\a\\b", false), lsp::projectRootHash("/a/b", false));
    QCOMPARE(lsp::projectRootHash("/A/B", true), lsp::projectRootHash("/a/b", true));
    QVERIFY(lsp::projectRootHash("/A/B", false) != lsp::projectRootHash("/a/b", false));
    QCOMPARE(lsp::projectRootHash("/home/ann/proj", false), std::string("3f932b20cf62661b"));
    // The prompt key is the root hash under a fixed prefix.
    QCOMPARE(lsp::compileDbPromptKey("/a/b", false), std::string("noCompileDbPrompt/c42d96f5bd567076"));
}

void TestCompileDb::generatorKinds()
{
    using K = lsp::GeneratorKind;
    // Matching ignores case, as "ninja Multi-Config" and "MinGW MAKEFILES" show; Visual Studio and
    // Xcode cannot write a database, and an empty or unfamiliar name is Unknown.
    QCOMPARE(lsp::generatorKind(""), K::Unknown);
    QCOMPARE(lsp::generatorKind("Ninja"), K::WritesDatabase);
    QCOMPARE(lsp::generatorKind("ninja Multi-Config"), K::WritesDatabase);
    QCOMPARE(lsp::generatorKind("Unix Makefiles"), K::WritesDatabase);
    QCOMPARE(lsp::generatorKind("MinGW MAKEFILES"), K::WritesDatabase);
    QCOMPARE(lsp::generatorKind("Visual Studio 17 2022"), K::CannotWrite);
    QCOMPARE(lsp::generatorKind("Xcode"), K::CannotWrite);
    QCOMPARE(lsp::generatorKind("Green Hills MULTI"), K::Unknown);
    // These are the names CMake gives ${hostSystemName} on each platform, which preset conditions
    // compare against.
    QCOMPARE(lsp::hostSystemName(lsp::HostPlatform::Linux), std::string_view("Linux"));
    QCOMPARE(lsp::hostSystemName(lsp::HostPlatform::MacOS), std::string_view("Darwin"));
    QCOMPARE(lsp::hostSystemName(lsp::HostPlatform::Windows), std::string_view("Windows"));
}

void TestCompileDb::presetInheritance()
{
    // The text starts with a UTF-8 byte order mark that must be skipped. child takes generator and
    // binaryDir from base but not hidden, and blank's empty generator overrides base's. self and
    // the ping/pong pair are cycles, yet ping and pong still reach base. multi skips the unknown
    // parent and the number, taking binaryDir from plain, listed earlier, and generator from base.
    // Entries with an empty or non-string name, and the bare 5, are dropped.
    const std::string main =
        "\xEF\xBB\xBF"
        + presetsText(R"({"name": "base", "hidden": true, "generator": "Ninja", "binaryDir": "${sourceDir}/b"},
            {"name": "child", "inherits": "base", "displayName": "Child"},
            {"name": "blank", "inherits": ["base"], "generator": ""},
            {"name": "self", "inherits": "self"},
            {"name": "ping", "inherits": "pong"}, {"name": "pong", "inherits": ["ping", "base"]},
            {"name": "multi", "inherits": ["nobody", 3, "plain", "base"]}, {"name": "plain", "binaryDir": "/plain"},
            {"name": "dup", "generator": "Ninja"}, {"name": ""}, 5, {"name": 7})");
    // The user file comes after main, so its dup is ignored because main's came first. late
    // inherits child across files, and a hidden of 1, not a boolean, leaves late shown.
    const std::string user = presetsText(
        R"({"name": "dup", "generator": "Xcode"}, {"name": "late", "inherits": "child", "hidden": 1})");
    // Texts that are not a presets object, such as an array or invalid JSON, are skipped without
    // stopping the rest.
    const auto presets = lsp::parseConfigurePresets({main, "[1, 2]", "not json", user}, "Linux");
    QCOMPARE(describe(presets),
             (QStringList{"base||Ninja|${sourceDir}/b|hidden|0", "child|Child|Ninja|${sourceDir}/b|shown|0",
                          "blank|||${sourceDir}/b|shown|0", "self||||shown|0", "ping||Ninja|${sourceDir}/b|shown|0",
                          "pong||Ninja|${sourceDir}/b|shown|0", "multi||Ninja|/plain|shown|0", "plain|||/plain|shown|0",
                          "dup||Ninja||shown|0", "late||Ninja|${sourceDir}/b|shown|0"}));
    QVERIFY(lsp::parseConfigurePresets({}, "Linux").empty());
    // configurePresets must be an array; an object gives no presets.
    QVERIFY(lsp::parseConfigurePresets({R"({"configurePresets": {"name": "x"}})"}, "Linux").empty());
}

void TestCompileDb::presetConditions_data()
{
    QTest::addColumn<QString>("condition");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("result");
    // Only ${hostSystemName} is expanded, to the host argument; any other macro makes the result
    // unknown.
    const QString onMac = R"({"type": "equals", "lhs": "${hostSystemName}", "rhs": "Darwin"})";
    QTest::newRow("equals, met") << onMac << "Darwin" << 0;
    QTest::newRow("equals, not met") << onMac << "Linux" << 1;
    QTest::newRow("notEquals") << R"({"type": "notEquals", "lhs": "${hostSystemName}", "rhs": "Windows"})"
                               << "Linux" << 0;
    QTest::newRow("other macro") << R"({"type": "equals", "lhs": "${sourceDir}", "rhs": "/x"})"
                                 << "Linux" << 2;
    // A bare true or false is a condition; another non-object, such as a number, is unknown.
    QTest::newRow("true") << "true"
                          << "Linux" << 0;
    QTest::newRow("false") << "false"
                           << "Linux" << 1;
    QTest::newRow("number") << "3"
                            << "Linux" << 2;
    QTest::newRow("const") << R"({"type": "const", "value": true})"
                           << "Linux" << 0;
    // const takes its value only when it is boolean; anything else counts as not met.
    QTest::newRow("const, not a bool") << R"({"type": "const", "value": "yes"})"
                                       << "Linux" << 1;
    QTest::newRow("inList") << R"({"type": "inList", "string": "${hostSystemName}", "list": ["Darwin", "Linux"]})"
                            << "Linux" << 0;
    QTest::newRow("inList, empty") << R"({"type": "inList", "string": "a", "list": []})"
                                   << "Linux" << 1;
    QTest::newRow("notInList, empty") << R"({"type": "notInList", "string": "a", "list": []})"
                                      << "Linux" << 0;
    // One unexpandable list element makes inList unknown, even though "Linux" matches an earlier
    // element.
    QTest::newRow("inList, unknown element")
        << R"({"type": "inList", "string": "Linux", "list": ["Linux", "${env:X}"]})"
        << "Linux" << 2;
    QTest::newRow("anyOf, empty") << R"({"type": "anyOf", "conditions": []})"
                                  << "Linux" << 1;
    QTest::newRow("allOf, empty") << R"({"type": "allOf", "conditions": []})"
                                  << "Linux" << 0;
    // anyOf is met once any member is met, even after an unknown one; with none met, an unknown
    // member makes it unknown. allOf mirrors this, with one unmet member winning over unknown.
    QTest::newRow("anyOf, one met after unknown") << R"({"type": "anyOf", "conditions": [{"type": "matches"}, true]})"
                                                  << "Linux" << 0;
    QTest::newRow("anyOf, unknown") << R"({"type": "anyOf", "conditions": [false, {"type": "matches"}]})"
                                    << "Linux" << 2;
    QTest::newRow("allOf, one unmet after unknown")
        << R"({"type": "allOf", "conditions": [{"type": "matches"}, false]})"
        << "Linux" << 1;
    // not swaps met and not met: onMac is not met on Linux, so its negation is met; not of unknown
    // stays unknown.
    QTest::newRow("not") << QString(R"({"type": "not", "condition": %1})").arg(onMac) << "Linux" << 0;
    QTest::newRow("not unknown") << R"({"type": "not", "condition": {"type": "matches"}})"
                                 << "Linux" << 2;
    // A matches condition is not evaluated and yields unknown.
    QTest::newRow("regex") << R"({"type": "matches", "string": "a", "regex": "a"})"
                           << "Linux" << 2;
    // Twenty nested nots around true would evaluate to met, but the nesting is too deep to follow,
    // so the result is unknown.
    QString deep = "true";
    for (int i = 0; i < 20; ++i)
        deep = QString(R"({"type": "not", "condition": %1})").arg(deep);
    QTest::newRow("too deep") << deep << "Linux" << 2;
}

void TestCompileDb::presetConditions()
{
    QFETCH(QString, condition);
    QFETCH(QString, host);
    QFETCH(int, result);
    const std::string text = presetsText(R"({"name": "p", "generator": "Ninja", "condition": )"
                                         + condition.toStdString() + "}");
    const auto presets = lsp::parseConfigurePresets({text}, host.toStdString());
    QCOMPARE(presets.size(), std::size_t(1));
    QCOMPARE(int(presets[0].condition), result);
    // Inherited by a preset without a condition of its own, and null is none.
    const std::string inherited = presetsText(R"({"name": "p", "hidden": true, "condition": )" + condition.toStdString()
                                              + R"(}, {"name": "c", "inherits": "p", "condition": null})");
    QCOMPARE(int(lsp::parseConfigurePresets({inherited}, host.toStdString()).back().condition), result);
}

void TestCompileDb::presetChoice()
{
    // Both presets are met and shown, yet debug-ninja is chosen over release, which comes first;
    // the generator is returned with the name.
    auto choice = lsp::selectExportablePreset({preset("release", "Ninja"), preset("debug-ninja", "Ninja")});
    QVERIFY(choice.found);
    QCOMPARE(choice.presetName, std::string("debug-ninja"));
    QCOMPARE(choice.generator, std::string("Ninja"));

    // A preset whose generator cannot write a database is not chosen; its name is reported as what
    // blocked the choice.
    choice = lsp::selectExportablePreset({preset("vs2022", "Visual Studio 17 2022")});
    QVERIFY(!choice.found);
    QVERIFY(choice.blockedByGenerator);
    QCOMPARE(choice.blockedPresetName, std::string("vs2022"));

    // Unusable generators are skipped when a later preset can export, and then nothing counts as
    // blocking.
    choice = lsp::selectExportablePreset(
        {preset("xcode", "Xcode"), preset("vs", "Visual Studio 16"), preset("make", "Unix Makefiles")});
    QVERIFY(choice.found);
    QCOMPARE(choice.presetName, std::string("make"));
    QVERIFY(!choice.blockedByGenerator);
    QVERIFY(choice.blockedPresetName.empty());

    // Hidden presets and those whose condition is not met or unknown do not count.
    choice = lsp::selectExportablePreset({preset("debug-hidden", "Ninja", PresetCondition::Met, true),
                                          preset("debug-off", "Ninja", PresetCondition::NotMet),
                                          preset("debug-unknown", "Ninja", PresetCondition::Unknown),
                                          preset("vs-off", "Visual Studio 17 2022", PresetCondition::NotMet),
                                          preset("none", "")});
    // Only the shown, met preset with an empty generator is left, so nothing is found and its name
    // is the one reported.
    QVERIFY(!choice.found);
    QCOMPARE(choice.blockedPresetName, std::string("none"));
    QVERIFY(!lsp::selectExportablePreset({}).found);
    QVERIFY(!lsp::selectExportablePreset({}).blockedByGenerator);
}

void TestCompileDb::planning()
{
    using Action = GenerationDecision::Action;
    using Refusal = GenerationDecision::Refusal;
    lsp::PresetChoice none;
    lsp::PresetChoice blocked;
    blocked.blockedByGenerator = true;
    blocked.blockedPresetName = "vs2022";
    lsp::PresetChoice chosen;
    chosen.found = true;
    chosen.presetName = "debug";
    chosen.generator = "Ninja";

    // The arguments are cmake found, ninja found, a flag the comments below tie to not being on
    // Windows, and the preset choice; without cmake the plan refuses before looking at the rest.
    QCOMPARE(lsp::planGeneration(false, true, true, chosen).refusal, Refusal::CmakeMissing);
    // A chosen preset is configured as is, whatever the ninja and platform flags.
    auto d = lsp::planGeneration(true, false, false, chosen);
    QCOMPARE(d.action, Action::ConfigurePreset);
    QCOMPARE(d.presetName, std::string("debug"));
    QCOMPARE(d.generator, std::string("Ninja"));
    // With no preset, no ninja and not on Windows, a plain configure runs without forcing Ninja.
    d = lsp::planGeneration(true, false, true, none); // no ninja, not Windows
    QCOMPARE(d.action, Action::ConfigurePlain);
    QVERIFY(!d.useNinja);
    // A blocked preset does not stop a plain configure when ninja is available.
    QVERIFY(lsp::planGeneration(true, true, false, blocked).useNinja);
    // On Windows with neither ninja nor an exportable preset nothing runs and the blocking preset
    // is named; with no preset at all the refusal is NoGenerator.
    d = lsp::planGeneration(true, false, false, blocked); // Windows without ninja
    QCOMPARE(d.action, Action::None);
    QCOMPARE(d.refusal, Refusal::PresetCannotWrite);
    QCOMPARE(d.blockedPresetName, std::string("vs2022"));
    QCOMPARE(lsp::planGeneration(true, false, false, none).refusal, Refusal::NoGenerator);

    // True when cmake is present and either ninja is found or the third flag holds, as the four
    // rows show.
    QVERIFY(lsp::canGenerateCompileDb(true, false, true));
    QVERIFY(lsp::canGenerateCompileDb(true, true, false));
    QVERIFY(!lsp::canGenerateCompileDb(true, false, false));
    QVERIFY(!lsp::canGenerateCompileDb(false, true, true));

    using R = lsp::GenerateRefusal;
    // The first failing check is reported: with every flag false the answer is NotCxxDocument, and
    // each later row fails only its own flag.
    QCOMPARE(lsp::generateRefusal(false, false, false, false, false), R::NotCxxDocument);
    QCOMPARE(lsp::generateRefusal(true, false, true, true, true), R::NoProjectRoot);
    QCOMPARE(lsp::generateRefusal(true, true, false, true, true), R::NoCMakeLists);
    QCOMPARE(lsp::generateRefusal(true, true, true, false, true), R::CmakeMissing);
    QCOMPARE(lsp::generateRefusal(true, true, true, true, false), R::NoGenerator);
    QCOMPARE(lsp::generateRefusal(true, true, true, true, true), R::Allowed);
}

void TestCompileDb::commands()
{
    // Backslashes become forward slashes and trailing separators are dropped; the final true adds
    // -G Ninja.
    QCOMPARE(lsp::cmakeExportArgs("C:\\src\\", "C:\\src\\build\\", true),
             (std::vector<std::string>{"-S", "C:/src", "-B", "C:/src/build", "-G", "Ninja",
                                       "-DCMAKE_EXPORT_COMPILE_COMMANDS=ON"}));

    lsp::CmakeRunRequest request;
    request.sourceDir = "/p/";
    request.buildDir = "/p/.zoq-compile-commands/";
    request.presetName = "debug";
    // With a preset, --preset takes the place of -S while -B still points at the generated folder,
    // and the working directory is the trimmed source folder; an empty cmakeProgram runs plain
    // cmake.
    auto spec = lsp::buildCmakeCommand(request);
    QCOMPARE(spec.program, std::string("cmake"));
    QCOMPARE(spec.args, (std::vector<std::string>{"--preset", "debug", "-B", "/p/.zoq-compile-commands",
                                                  "-DCMAKE_EXPORT_COMPILE_COMMANDS=ON"}));
    QCOMPARE(spec.workingDirectory, std::string("/p"));
    QCOMPARE(spec.displayCommand,
             std::string("cmake --preset debug -B /p/.zoq-compile-commands -DCMAKE_EXPORT_COMPILE_COMMANDS=ON"));
    QVERIFY(spec.nativeCommandLine.empty());
    QVERIFY(spec.environment.empty());

    request.presetName.clear();
    // A program path with a space is quoted only in displayCommand; args hold each value unquoted.
    request.cmakeProgram = "/opt/my tools/cmake";
    spec = lsp::buildCmakeCommand(request);
    QCOMPARE(spec.args, (std::vector<std::string>{"-S", "/p", "-B", "/p/.zoq-compile-commands",
                                                  "-DCMAKE_EXPORT_COMPILE_COMMANDS=ON"}));
    QCOMPARE(
        spec.displayCommand,
        std::string("\"/opt/my tools/cmake\" -S /p -B /p/.zoq-compile-commands -DCMAKE_EXPORT_COMPILE_COMMANDS=ON"));

    // The Windows developer-environment form.
    request = {};
    request.sourceDir = "C:\\My Src";
    request.buildDir = "C:\\My Src\\.zoq-compile-commands";
    request.useNinja = true;
    request.developerEnvScript = "C:\\VS\\Common7\\Tools\\VsDevCmd.bat";
    // With a developer-environment script, the whole command goes to cmd.exe as one native command
    // line. The script is called first and paths are quoted, and without a preset cl is set as
    // both compilers. Under /s cmd.exe strips only the outer quotes, leaving the inner quoting
    // intact.
    spec = lsp::buildCmakeCommand(request);
    const std::string inner =
        "call C:\\VS\\Common7\\Tools\\VsDevCmd.bat -arch=x64 -host_arch=x64 -no_logo && cmake -S \"C:/My Src\" -B "
        "\"C:/My Src/.zoq-compile-commands\" -G Ninja -DCMAKE_EXPORT_COMPILE_COMMANDS=ON "
        "-DCMAKE_C_COMPILER=cl -DCMAKE_CXX_COMPILER=cl";
    QCOMPARE(spec.program, std::string("cmd.exe"));
    QVERIFY(spec.args.empty());
    QCOMPARE(spec.displayCommand, inner);
    QCOMPARE(spec.nativeCommandLine, "/d /s /c \"" + inner + "\"");
    // A preset names its own compilers.
    request.presetName = "x64";
    QCOMPARE(lsp::buildCmakeCommand(request).displayCommand,
             std::string(
                 "call C:\\VS\\Common7\\Tools\\VsDevCmd.bat -arch=x64 -host_arch=x64 -no_logo && cmake --preset x64 -B "
                 "\"C:/My Src/.zoq-compile-commands\" -DCMAKE_EXPORT_COMPILE_COMMANDS=ON"));

    // An argument is quoted when empty or when it holds whitespace or a quote; inner quotes get a
    // backslash, while plain backslashes are left as they are.
    QCOMPARE(lsp::quoteArg("C:\\Program Files\\x"), std::string("\"C:\\Program Files\\x\""));
    QCOMPARE(lsp::quoteArg("say \"hi\""), std::string("\"say \\\"hi\\\"\""));
    QCOMPARE(lsp::quoteArg(""), std::string("\"\""));
    QCOMPARE(lsp::quoteArg("build"), std::string("build"));
    QCOMPARE(lsp::quoteArg("a\tb"), std::string("\"a\tb\""));
    QCOMPARE(lsp::joinForDisplay("cmake", {"", "a b"}), std::string("cmake \"\" \"a b\""));
}

void TestCompileDb::failureOutput()
{
    // The arguments are whether CMakeCache.txt and compile_commands.json exist in the generated
    // folder, as the later tests pass them; only a cache without a database is wiped.
    QVERIFY(lsp::shouldWipeGeneratedBuildDir(true, false));
    QVERIFY(!lsp::shouldWipeGeneratedBuildDir(true, true));
    QVERIFY(!lsp::shouldWipeGeneratedBuildDir(false, false));

    // Compiler-detection messages match regardless of case; an error about a missing source file
    // is not a toolchain problem.
    QVERIFY(lsp::outputSuggestsMissingToolchain("-- The CXX compiler identification is unknown"));
    QVERIFY(lsp::outputSuggestsMissingToolchain("CMake Error: cmake_cxx_compiler not set"));
    QVERIFY(lsp::outputSuggestsMissingToolchain("No CMAKE_C_COMPILER could be found."));
    QVERIFY(!lsp::outputSuggestsMissingToolchain(
        "CMake Error at CMakeLists.txt:3 (add_executable): Cannot find source file"));
    // A run that never started is CouldNotStart even when its output names the compiler; otherwise
    // toolchain hints decide between ToolchainMissing and ConfigureFailed.
    QCOMPARE(lsp::classifyGenerationFailure(false, "CMAKE_CXX_COMPILER"), lsp::GenerationFailure::CouldNotStart);
    QCOMPARE(lsp::classifyGenerationFailure(true, "Failed to generate test project build system."),
             lsp::GenerationFailure::ToolchainMissing);
    QCOMPARE(lsp::classifyGenerationFailure(true, "Parse error"), lsp::GenerationFailure::ConfigureFailed);
}

void TestCompileDb::presetsProjectGeneratesIntoItsFolder()
{
    QTemporaryDir tmp;
    const QString root = tmp.path() + "/project";
    QVERIFY(copyTree(test::lspFixture("cmake-presets"), root));
    // The fixture's presets file begins with a UTF-8 byte order mark, so parsing it covers that
    // case too.
    QVERIFY(readText(root + "/CMakePresets.json").starts_with("\xEF\xBB\xBF"));

    // Presets files in precedence order, as the project holds them.
    const Texts texts = {readText(root + "/CMakePresets.json"), readText(root + "/CMakeUserPresets.json")};
    const std::string host(lsp::hostSystemName(lsp::currentPlatform()));
    QCOMPARE(host, std::string("Linux"));
    const auto presets = lsp::parseConfigurePresets(texts, host);
    // On this host vs2022 and mac-debug are not met, and here-debug's condition is unknown, which
    // keeps it out of the choice.
    QCOMPARE(describe(presets),
             (QStringList{"base|||${sourceDir}/out/${presetName}|hidden|0",
                          "vs2022|Visual Studio 2022|Visual Studio 17 2022|${sourceDir}/out/${presetName}|shown|1",
                          "ninja-base||Ninja|${sourceDir}/out/${presetName}|hidden|0",
                          "release||Ninja|${sourceDir}/out/${presetName}|shown|0",
                          "debug-ninja|Debug (Ninja)|Ninja|${sourceDir}/out/${presetName}|shown|0",
                          "mac-debug||Ninja|${sourceDir}/out/${presetName}|shown|1",
                          "mine||Unix Makefiles|${sourceDir}/out/${presetName}|shown|0",
                          "here-debug||Ninja|${sourceDir}/out/${presetName}|shown|2"}));
    // On the other hosts the same files choose otherwise.
    QCOMPARE(lsp::selectExportablePreset(lsp::parseConfigurePresets(texts, "Darwin")).presetName,
             std::string("debug-ninja"));
    QCOMPARE(lsp::selectExportablePreset(lsp::parseConfigurePresets(texts, "Windows")).presetName,
             std::string("release"));

    lsp::QtLspHostEnvironment hostEnv([] { return std::string(); });
    const auto cmake = hostEnv.programPath("cmake");
    // Both programs are required; without them the test fails with the hint in its message.
    QVERIFY2(cmake, "cmake is not installed (scripts/bootstrap.sh installs it)");
    const bool ninja = hostEnv.hasProgram("ninja");
    QVERIFY2(ninja, "ninja is not installed (scripts/bootstrap.sh installs it)");

    const lsp::PresetChoice choice = lsp::selectExportablePreset(presets);
    const GenerationDecision decision = lsp::planGeneration(true, ninja, true, choice);
    // With cmake and ninja on Linux, the shown debug-ninja preset is configured.
    QCOMPARE(decision.action, GenerationDecision::Action::ConfigurePreset);
    QCOMPARE(decision.presetName, std::string("debug-ninja"));

    lsp::CmakeRunRequest request;
    request.sourceDir = root.toStdString();
    // -B sends the build into the generated subfolder in place of the preset's binaryDir, which is
    // why no out folder may appear.
    request.buildDir = (root + "/" + QString::fromStdString(lsp::generatedCompileDbSubdir())).toStdString();
    request.presetName = decision.presetName;
    request.cmakeProgram = *cmake;
    lsp::CommandSpec spec = lsp::buildCmakeCommand(request);
    // The runner passes only this environment, so the host's server environment must supply PATH
    // and the rest.
    spec.environment = hostEnv.serverEnvironment();

    lsp::QProcessCommandRunner runner;
    std::optional<lsp::CommandResult> result;
    runner.run(spec, [&](lsp::CommandResult r) { result = std::move(r); });
    QTRY_VERIFY_WITH_TIMEOUT(result.has_value(), kCmakeWaitMs);
    QVERIFY2(result->exitedNormally && result->exitCode == 0, result->output.c_str());
    const QString database = root + "/.zoq-compile-commands/compile_commands.json";
    QVERIFY2(QFileInfo::exists(database), result->output.c_str());
    QVERIFY(!QFileInfo::exists(root + "/out"));
    QVERIFY(QByteArray::fromStdString(readText(database)).contains("main.cpp"));
    // A successful run leaves both cache and database, so the folder is kept.
    QVERIFY(!lsp::shouldWipeGeneratedBuildDir(QFileInfo::exists(root + "/.zoq-compile-commands/CMakeCache.txt"), true));

    // The project now has its database where the language server looks.
    const auto evaluation = lsp::evaluateCompileDb(request.sourceDir, lsp::defaultCompileCommandsSubdirs(),
                                                   [&](const std::string& path) { return hostEnv.exists(path); });
    // Found through the real filesystem, in the generated subfolder, which is searched first after
    // the root.
    QCOMPARE(evaluation.state, CompileDbEvaluation::State::Found);
    QCOMPARE(QString::fromStdString(evaluation.directory), root + "/.zoq-compile-commands");
}

void TestCompileDb::failedRunsAreClassified()
{
    lsp::QtLspHostEnvironment hostEnv([] { return std::string(); });
    const auto cmake = hostEnv.programPath("cmake");
    QVERIFY(cmake);
    QTemporaryDir tmp;
    // Runs one cmake and waits on the event loop; on timeout it returns a default-constructed
    // result instead.
    const auto run = [&](const lsp::CmakeRunRequest& request,
                         std::vector<std::pair<std::string, std::string>> environment) {
        lsp::CommandSpec spec = lsp::buildCmakeCommand(request);
        spec.environment = std::move(environment);
        lsp::QProcessCommandRunner runner;
        std::optional<lsp::CommandResult> result;
        runner.run(spec, [&](lsp::CommandResult r) { result = std::move(r); });
        if (!QTest::qWaitFor([&] { return result.has_value(); }, kCmakeWaitMs))
            return lsp::CommandResult{};
        return *result;
    };
    const auto requestFor = [&](const QString& root, const std::string& program) {
        lsp::CmakeRunRequest request;
        request.sourceDir = root.toStdString();
        request.buildDir = (root + "/.zoq-compile-commands").toStdString();
        // Every request forces Ninja, so these configures use no preset.
        request.useNinja = true;
        request.cmakeProgram = program;
        return request;
    };
    const auto writeProject = [&](const QString& root, const QByteArray& lists) {
        QDir().mkpath(root);
        QFile file(root + "/CMakeLists.txt");
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(lists);
        QFile source(root + "/main.cpp");
        QVERIFY(source.open(QIODevice::WriteOnly));
        source.write("int main() { return 0; }\n");
    };

    // A broken CMakeLists.txt: the configure fails and leaves no database.
    const QString broken = tmp.path() + "/broken";
    // The unclosed add_executable makes parsing fail, a configure error rather than a toolchain
    // one.
    writeProject(broken,
                 "cmake_minimum_required(VERSION 3.20)\nproject(broken CXX)\nadd_executable(broken missing.cpp\n");
    auto result = run(requestFor(broken, *cmake), hostEnv.serverEnvironment());
    QVERIFY(result.exitedNormally);
    QVERIFY(result.exitCode != 0);
    QCOMPARE(lsp::classifyGenerationFailure(true, result.output), lsp::GenerationFailure::ConfigureFailed);
    QVERIFY(!QFileInfo::exists(broken + "/.zoq-compile-commands/compile_commands.json"));

    // No working compiler where the editor runs CMake.
    const QString noCompiler = tmp.path() + "/no-compiler";
    writeProject(noCompiler,
                 "cmake_minimum_required(VERSION 3.20)\nproject(nocompiler CXX)\nadd_executable(x main.cpp)\n");
    auto environment = hostEnv.serverEnvironment();
    // CXX names a compiler that does not exist, so CMake cannot identify one.
    environment.emplace_back("CXX", "/nonexistent/bin/c++");
    result = run(requestFor(noCompiler, *cmake), environment);
    QVERIFY(result.exitedNormally);
    QVERIFY(result.exitCode != 0);
    QCOMPARE(lsp::classifyGenerationFailure(true, result.output), lsp::GenerationFailure::ToolchainMissing);
    // The failed compiler check leaves a cache but no database, the case that is wiped.
    QVERIFY(lsp::shouldWipeGeneratedBuildDir(
        QFileInfo::exists(noCompiler + "/.zoq-compile-commands/CMakeCache.txt"),
        QFileInfo::exists(noCompiler + "/.zoq-compile-commands/compile_commands.json")));

    // A cmake that cannot be started.
    result = run(requestFor(noCompiler, "/nonexistent/cmake"), {});
    // A program that cannot start, here with an empty environment, ends with exitedNormally false
    // and -1.
    QVERIFY(!result.exitedNormally);
    QCOMPARE(result.exitCode, -1);
}

QTEST_GUILESS_MAIN(TestCompileDb)
#include "tst_compiledb.moc"
