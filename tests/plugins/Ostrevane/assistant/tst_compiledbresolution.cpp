/*
 * Tests the resolver that looks for a compilation database under a project root. The tests cover
 * which folder wins when several hold compile_commands.json, how a .clangd file is reported, and
 * how a missing database is announced once per root through onCompileDbNotice and the log. They
 * also cover how the per-root prompt setting is stored and cleared, and what targetFor reports for
 * a document. Each test builds a fresh Fixture over its own temporary folder, with a fake host
 * that finds cmake, a recording logger and in-memory settings.
 */
#include <QtTest>

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "AssistantTestSupport.h"
#include "pluginhost/InMemorySettings.h"
#include "plugins/Ostrevane/assistant/CompileDbResolution.h"

using namespace ZOQ;
using lsp::CompileDbEvaluation;
using lsp::CompileDbNotice;
using State = CompileDbEvaluation::State;

namespace {

// Makes an empty file, its folders first; a failed open makes QVERIFY fail the test and return
// from this helper only, so the caller carries on.
void touch(const QString& path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
}

struct Fixture {
    QTemporaryDir tmp;
    test::FakeHost host;
    test::RecordingLogger logger;
    plugin_host::detail::InMemorySettings settings;
    // Borrows host, logger and settings, which are declared above it, so they are built before the
    // resolver and destroyed after it.
    lsp::CompileDbResolver resolver{host, logger, &settings};
    std::vector<CompileDbNotice> notices;

    Fixture()
    {
        // cmake is the only program the fake host reports; tests clear this list to make cmake
        // missing.
        host.programs = {"cmake"};
        // Every notice is kept in order, so tests can count announcements and read the flags each
        // one carried.
        resolver.onCompileDbNotice = [this](const CompileDbNotice& notice) { notices.push_back(notice); };
    }
    std::string root() const { return tmp.path().toStdString(); }
    QString at(const char* relative) const { return tmp.path() + QLatin1Char('/') + QLatin1String(relative); }
};

} // namespace

class TestCompileDbResolution : public QObject {
    Q_OBJECT

private slots:
    void whereTheDatabaseIs_data();
    void whereTheDatabaseIs();
    void otherConfigurationIsLoggedWithoutNote();
    void missingDatabaseIsAnnouncedOncePerRoot();
    void suppressedPromptStillAnnounces();
    void allowPromptAnnouncesAgain();
    void emptyRoot();
    void targetOfADocument();
};

// Each row lists files to create and the folder, relative to the root, that must win; an empty
// folder means the root itself. The rows fix the order: root, then .zoq-compile-commands, then
// build, then out; out/build is found when it is the only one.
void TestCompileDbResolution::whereTheDatabaseIs_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("folder");
    QTest::newRow("build before out") << QStringList{"out/compile_commands.json", "build/compile_commands.json"}
                                      << "build";
    QTest::newRow("root before the generated folder")
        << QStringList{".zoq-compile-commands/compile_commands.json", "compile_commands.json"} << "";
    QTest::newRow("generated folder before build")
        << QStringList{"build/compile_commands.json", ".zoq-compile-commands/compile_commands.json"}
        << ".zoq-compile-commands";
    QTest::newRow("out/build") << QStringList{"out/build/compile_commands.json"} << "out/build";
}

void TestCompileDbResolution::whereTheDatabaseIs()
{
    QFETCH(QStringList, files);
    QFETCH(QString, folder);
    Fixture f;
    for (const QString& file : files)
        touch(f.tmp.path() + QLatin1Char('/') + file);
    // The note starts non-empty to show that a found database clears it.
    std::string note = "stale";
    const CompileDbEvaluation status = f.resolver.resolve("cpp", f.root(), note);
    // For example, the folder "build" expects root + "/build".
    const std::string expected = folder.isEmpty() ? f.root() : f.root() + "/" + folder.toStdString();
    QCOMPARE(status.state, State::Found);
    QCOMPARE(status.directory, expected);
    QCOMPARE(note, std::string());
    QVERIFY(f.logger.has("LSP: using the compilation database in " + expected + "."));
    QVERIFY(f.notices.empty());
}

void TestCompileDbResolution::otherConfigurationIsLoggedWithoutNote()
{
    Fixture f;
    touch(f.at(".clangd"));
    std::string note;
    const CompileDbEvaluation status = f.resolver.resolve("cpp", f.root(), note);
    // A .clangd with no database gives OtherConfig, names the file in configFile, leaves the note
    // empty and announces nothing.
    QCOMPARE(status.state, State::OtherConfig);
    QCOMPARE(status.configFile, std::string(".clangd"));
    QCOMPARE(note, std::string());
    QVERIFY(f.logger.has("LSP: " + f.root() + " carries a .clangd; clangd reads it directly."));
    QVERIFY(f.notices.empty());
}

void TestCompileDbResolution::missingDatabaseIsAnnouncedOncePerRoot()
{
    Fixture f;
    touch(f.at("CMakeLists.txt"));
    std::string note;
    // CMakeLists.txt without a database gives Missing with hasCMakeLists set, fills the note and
    // raises exactly one notice.
    const CompileDbEvaluation status = f.resolver.resolve("cpp", f.root(), note);
    QCOMPARE(status.state, State::Missing);
    QVERIFY(status.hasCMakeLists);
    QCOMPARE(status.directory, std::string());
    QCOMPARE(note, std::string("no compile database"));
    QCOMPARE(f.notices.size(), std::size_t(1));
    QCOMPARE(f.notices[0].language, std::string("cpp"));
    QCOMPARE(f.notices[0].root, f.root());
    // cmakeAvailable is true because the project has a CMakeLists.txt and the host finds cmake.
    QVERIFY(f.notices[0].cmakeAvailable);
    QVERIFY(!f.notices[0].promptSuppressed);
    const std::string explained = "LSP: no compile_commands.json for " + f.root()
                                  + "; C/C++ intelligence will be limited to the open file until one is provided "
                                    "(see the LSP plugin docs).";
    QVERIFY(f.logger.has(explained));

    // A second server of the same root: the note only.
    const std::size_t lines = f.logger.lines.size();
    // The root is already noticed, so a second language on it only gets the note: no new notice
    // and no new log line.
    std::string second;
    f.resolver.resolve("c", f.root(), second);
    QCOMPARE(second, std::string("no compile database"));
    QCOMPARE(f.notices.size(), std::size_t(1));
    QCOMPARE(f.logger.lines.size(), lines);

    // Forgotten (a reload) or all cleared (restart): announced again; cmake
    // missing now.
    f.host.programs.clear();
    // forgetNotice drops this one root from the noticed set, so the next resolve announces again.
    f.resolver.forgetNotice(f.root());
    f.resolver.resolve("cpp", f.root(), note);
    QCOMPARE(f.notices.size(), std::size_t(2));
    QVERIFY(!f.notices[1].cmakeAvailable);
    // clearNotices drops every root at once.
    f.resolver.clearNotices();
    QVERIFY(!f.resolver.wasNoticed(f.root()));
    f.resolver.resolve("cpp", f.root(), note);
    QCOMPARE(f.notices.size(), std::size_t(3));
}

void TestCompileDbResolution::suppressedPromptStillAnnounces()
{
    Fixture f;
    touch(f.at("CMakeLists.txt"));
    // suppressPrompt stores true under a per-root key: "noCompileDbPrompt/" plus 16 hex digits,
    // the same key compileDbPromptKey(root, false) returns.
    f.resolver.suppressPrompt(f.root());
    const std::string key = f.resolver.promptKey(f.root());
    QVERIFY(QRegularExpression(QStringLiteral("^noCompileDbPrompt/[0-9a-f]{16}$"))
                .match(QString::fromStdString(key))
                .hasMatch());
    QCOMPARE(key, lsp::compileDbPromptKey(f.root(), false));
    QVERIFY(f.settings.getBool(key, false));
    std::string note;
    f.resolver.resolve("cpp", f.root(), note);
    // Suppression does not silence the notice; the notice still comes, only marked
    // promptSuppressed.
    QCOMPARE(f.notices.size(), std::size_t(1));
    QVERIFY(f.notices[0].promptSuppressed);
    QVERIFY(f.notices[0].cmakeAvailable);
}

void TestCompileDbResolution::allowPromptAnnouncesAgain()
{
    Fixture f;
    std::string note;
    f.resolver.suppressPrompt(f.root());
    f.resolver.resolve("cpp", f.root(), note);
    // The root is recorded as noticed even when it has no CMakeLists.txt.
    QVERIFY(f.resolver.wasNoticed(f.root()));
    // Without a CMakeLists.txt cmake is not even asked about.
    QVERIFY(!f.notices.back().cmakeAvailable);
    // allowPrompt removes the settings key and forgets the notice, so the next resolve announces
    // again unsuppressed.
    f.resolver.allowPrompt(f.root());
    QVERIFY(!f.settings.contains(f.resolver.promptKey(f.root())));
    QVERIFY(!f.resolver.wasNoticed(f.root()));
    f.resolver.resolve("cpp", f.root(), note);
    QCOMPARE(f.notices.size(), std::size_t(2));
    QVERIFY(!f.notices.back().promptSuppressed);
}

void TestCompileDbResolution::emptyRoot()
{
    Fixture f;
    std::string note = "old";
    // An empty root gives Missing and clears the note, but raises no notice and writes no log
    // line.
    const CompileDbEvaluation status = f.resolver.resolve("cpp", "", note);
    QCOMPARE(status.state, State::Missing);
    QCOMPARE(note, std::string());
    QVERIFY(f.notices.empty());
    QVERIFY(f.logger.lines.empty());
    f.resolver.suppressPrompt("");
    f.resolver.allowPrompt("");
    // Neither prompt call on an empty root may write the bare prefix key.
    QVERIFY(!f.settings.contains("noCompileDbPrompt/"));
}

void TestCompileDbResolution::targetOfADocument()
{
    Fixture f;
    touch(f.at("CMakeLists.txt"));
    lsp::ServerConfig clangd;
    clangd.language = "cpp";
    clangd.command = "clangd";
    clangd.compileCommandsArg = "--compile-commands-dir=${dir}";
    lsp::ServerConfig ccls;
    ccls.language = "cpp";
    ccls.command = "ccls";
    // ccls has no compileCommandsArg and priority -1; pylsp serves another language.
    ccls.priority = -1;
    lsp::ServerConfig pylsp;
    pylsp.language = "python";
    pylsp.command = "pylsp";
    const std::vector<lsp::ServerConfig> definitions = {clangd, ccls, pylsp};

    // Eligible needs all three: a compile-commands argument among the cpp definitions (here
    // clangd's), a CMakeLists.txt and cmake on the host.
    lsp::CompileDbTarget target = f.resolver.targetFor(true, "cpp", f.root(), definitions);
    QVERIFY(target.eligible);
    QVERIFY(target.hasCompileCommandsArg);
    QVERIFY(target.hasCMakeLists);
    QVERIFY(target.cmakeFound);
    QCOMPARE(target.root, f.root());

    // python has no definition with a compile-commands argument, so it is not eligible even with
    // CMakeLists.txt present.
    target = f.resolver.targetFor(true, "python", f.root(), definitions);
    QVERIFY(!target.hasCompileCommandsArg);
    QVERIFY(target.hasCMakeLists);
    QVERIFY(!target.eligible);

    f.host.programs.clear();
    QVERIFY(!f.resolver.targetFor(true, "cpp", f.root(), definitions).eligible);

    // A false first argument yields an empty target: not eligible, no language, no root, no
    // CMakeLists flag.
    target = f.resolver.targetFor(false, "cpp", f.root(), definitions);
    QVERIFY(!target.eligible);
    QVERIFY(target.language.empty());
    QVERIFY(target.root.empty());
    QVERIFY(!target.hasCMakeLists);
}

QTEST_GUILESS_MAIN(TestCompileDbResolution)
#include "tst_compiledbresolution.moc"
