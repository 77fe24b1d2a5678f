/*
 * Tests how QtLspHostEnvironment finds programs and builds the search path and environment that
 * language servers get. The host merges the process PATH, the folders a login shell reports and a
 * list of ecosystem folders. The shell is run lazily, at most once per host, and only when an
 * extended discovery is asked for. Each test rewrites PATH, SHELL and test variables in the
 * process environment, and cleanup restores them after every test so later tests start from the
 * real search path. Some tests need a real clangd on PATH, which initTestCase checks first.
 */
#include <QtTest>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "DiscoveryTestSupport.h"
#include "LspTestSupport.h"
#include "plugins/Ostrevane/discovery/Discovery.h"
#include "plugins/Ostrevane/discovery/HostEnvironment.h"
#include "plugins/Ostrevane/wire/CommandRunner.h"
#include "support/TestPaths.h"

using namespace ZOQ;
using Environment = std::vector<std::pair<std::string, std::string>>;

namespace {

// Upper bound for QTRY_VERIFY_WITH_TIMEOUT, which keeps spinning the event loop so the runner's
// callback can arrive.
constexpr int kWaitMs = 30000;

// Linear scan that returns the first matching key, so a variable set to an empty string still
// differs from an absent one (nullopt).
std::optional<std::string> valueIn(const Environment& environment, const std::string& name)
{
    for (const auto& [key, value] : environment) {
        if (key == name)
            return value;
    }
    return std::nullopt;
}

// Counts newline bytes, one per shell run. A file that was never created reads as 0, which is how
// "the shell never ran" shows up.
int linesIn(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    return int(file.readAll().count('\n'));
}

} // namespace

// All slots change process-wide environment variables, so each relies on cleanup() to undo them.
class TestHostEnvironment : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    // Qt Test calls this after every slot. It puts back the PATH and SHELL saved in initTestCase
    // and removes the variables the tests may have set.
    void cleanup();
    void clangdOnlyOnTheLoginShellsPath();
    void nonExecutableProgramIsSkipped();
    void loginShellProbedAtMostOnce();
    void withoutPath();
    void serverEnvironmentReplacesPath();
    void fileTests();

private:
    QString clangd_; // the real program, links resolved
    // Both are saved once. A null QByteArray means the variable was unset, which cleanup treats
    // differently from an empty value.
    QByteArray path_;
    QByteArray shell_;
};

void TestHostEnvironment::initTestCase()
{
    path_ = qgetenv("PATH");
    shell_ = qgetenv("SHELL");
    const QString found = QStandardPaths::findExecutable(QStringLiteral("clangd"));
    QVERIFY2(!found.isEmpty(), "clangd is not installed (scripts/bootstrap.sh installs it)");
    // The canonical path resolves links, so later comparisons and the symlinks the tests make
    // point at the real file. Its folder also serves as the login shell's search path.
    clangd_ = QFileInfo(found).canonicalFilePath();
    QCOMPARE(QFileInfo(clangd_).fileName(), QStringLiteral("clangd"));
}

void TestHostEnvironment::cleanup()
{
    qputenv("PATH", path_);
    if (shell_.isNull())
        qunsetenv("SHELL");
    else
        qputenv("SHELL", shell_);
    qunsetenv("Path");
    qunsetenv("ZOQ_TEST_LOGIN_PATH");
    qunsetenv("ZOQ_TEST_SHELL_RUNS");
}

void TestHostEnvironment::clangdOnlyOnTheLoginShellsPath()
{
    // A fake clangd that cannot be run sits alone on PATH, and the real clangd's folder is
    // reachable only through the login shell. Discovery must therefore go to the shell to succeed.
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    const QString first = tmp.path() + "/first";
    const QString runs = tmp.path() + "/runs";
    const QString loginFolder = QFileInfo(clangd_).path();
    // A clangd that is not a program, alone on our own search path.
    test::writeFile(first + "/clangd", "#!/bin/sh\necho fake\n", test::kReadableFile);
    // The login shell: counts its runs and reports a search path of its own.
    test::writeFile(
        tmp.path() + "/login-shell",
        "#!/bin/bash\necho run >> \"$ZOQ_TEST_SHELL_RUNS\"\necho \"  /nonexistent:$ZOQ_TEST_LOGIN_PATH  \"\n",
        test::kRunnableFile);
    // The script pads its output with spaces and puts a folder that does not exist first.
    // loginShellDirs later shows the padding trimmed and the missing folder kept.
    qputenv("PATH", first.toLocal8Bit());
    qputenv("SHELL", (tmp.path() + "/login-shell").toLocal8Bit());
    qputenv("ZOQ_TEST_SHELL_RUNS", runs.toLocal8Bit());
    qputenv("ZOQ_TEST_LOGIN_PATH", loginFolder.toLocal8Bit());

    const auto shipped = lsp::parseServerConfig(
        test::readWhole(zoqtest::sourcePath("/resources/lsp-servers/clangd.json")));
    QVERIFY(shipped);
    const std::vector<lsp::ServerConfig> all = {*shipped};
    const auto candidates = lsp::configsForLanguage(all, "cpp");

    lsp::QtLspHostEnvironment host;
    const lsp::VarLookup lookup = [&host](std::string_view name) { return host.lookupVar(name); };
    // Plain discovery over the process PATH alone fails, and building the effective path does not
    // start the shell (0 runs).
    QVERIFY(!lsp::resolveServer(lsp::toServerSpec(*shipped, lookup, host.platform()), {}, host.discoveryEnv()).found);
    QVERIFY(!host.effectivePath().empty());
    QVERIFY(!QString::fromStdString(host.effectivePath()).contains(loginFolder));
    QCOMPARE(linesIn(runs), 0);

    // discoverServer falls back to the extended environment, which runs the shell exactly once and
    // finds the real clangd in the folder it reported.
    const lsp::DiscoveredServer found = lsp::discoverServer(candidates, host);
    QCOMPARE(found.config, candidates.front());
    QVERIFY(found.resolution.found);
    QCOMPARE(QString::fromStdString(found.resolution.path), loginFolder + "/clangd");
    QCOMPARE(linesIn(runs), 1);
    QCOMPARE(test::qlist(host.loginShellDirs()), (QStringList{"/nonexistent", loginFolder}));

    // Later searches use what the shell said.
    QVERIFY(lsp::discoverServer(candidates, host).resolution.found);
    // A repeated discovery and an explicit extended lookup reuse the stored shell answer: the run
    // count stays at 1.
    host.extendedDiscoveryEnv();
    QCOMPARE(linesIn(runs), 1);

    const QStringList effective = QString::fromStdString(host.effectivePath()).split(':');
    // Order of the effective path: our PATH first, then the shell's folders, then the ecosystem
    // folders. For example: first, /nonexistent, loginFolder, then ecosystemDirs().
    QCOMPARE(effective.mid(0, 3), (QStringList{first, "/nonexistent", loginFolder}));
    QCOMPARE(effective.mid(3), test::qlist(host.ecosystemDirs()));
    const Environment environment = host.serverEnvironment();
    QCOMPARE(valueIn(environment, "PATH"), host.effectivePath());
    QCOMPARE(valueIn(environment, "SHELL"), (tmp.path() + "/login-shell").toStdString());

    // The program found runs with the environment servers get.
    lsp::QProcessCommandRunner runner;
    std::optional<lsp::CommandResult> result;
    lsp::CommandSpec spec;
    spec.program = found.resolution.path;
    spec.args = {"--version"};
    spec.environment = environment;
    runner.run(spec, [&](lsp::CommandResult r) { result = std::move(r); });
    QTRY_VERIFY_WITH_TIMEOUT(result.has_value(), kWaitMs);
    QVERIFY(result->exitedNormally);
    QCOMPARE(result->exitCode, 0);
    QVERIFY2(QByteArray::fromStdString(result->output).contains("clangd version"), result->output.c_str());
}

// Three clangd candidates in PATH order: a readable file without run permission, a folder, and a
// symlink to the real program. Only the symlink counts as executable.
void TestHostEnvironment::nonExecutableProgramIsSkipped()
{
    QTemporaryDir tmp;
    const QString plain = tmp.path() + "/plain";
    const QString folder = tmp.path() + "/folder";
    const QString real = tmp.path() + "/real";
    test::writeFile(plain + "/clangd", "#!/bin/sh\n", test::kReadableFile);
    QVERIFY(QDir().mkpath(folder + "/clangd"));
    QVERIFY(QDir().mkpath(real));
    QVERIFY(QFile::link(clangd_, real + "/clangd"));
    qputenv("PATH", QStringList{plain, folder, real}.join(':').toLocal8Bit());

    // The constructor argument supplies the login shell's path list. An empty string stands for a
    // shell that reports nothing.
    lsp::QtLspHostEnvironment host([] { return std::string(); });
    const lsp::DiscoveryEnv env = host.discoveryEnv();
    QVERIFY(!env.isExecutable((plain + "/clangd").toStdString()));
    QVERIFY(!env.isExecutable((folder + "/clangd").toStdString()));
    QVERIFY(env.isExecutable((real + "/clangd").toStdString()));
    QCOMPARE(host.programPath("clangd"), std::optional<std::string>((real + "/clangd").toStdString()));
    QVERIFY(host.hasProgram("clangd"));
    QVERIFY(!host.hasProgram("no-such-program-here"));

    // Once it may be run, the first one on the path is taken.
    QVERIFY(QFile::setPermissions(plain + "/clangd", test::kRunnableFile));
    QCOMPARE(lsp::QtLspHostEnvironment([] { return std::string(); }).programPath("clangd"),
             std::optional<std::string>((plain + "/clangd").toStdString()));
}

void TestHostEnvironment::loginShellProbedAtMostOnce()
{
    QTemporaryDir tmp;
    const QString process = tmp.path() + "/process";
    const QString shellOnly = tmp.path() + "/shell-only";
    QVERIFY(QDir().mkpath(process));
    test::writeFile(shellOnly + "/tool", "#!/bin/sh\n", test::kRunnableFile);
    // Our PATH holds the same folder twice, once with a trailing slash.
    qputenv("PATH", (process + ":" + process + "/").toLocal8Bit());

    int calls = 0;
    // Counts how often the host asks the shell. The shell reports the slashed folder again, plus
    // one folder of its own.
    lsp::QtLspHostEnvironment host([&] {
        ++calls;
        return (process + "/:" + shellOnly).toStdString();
    });
    // Neither the combined path nor a program look-up starts the shell.
    QCOMPARE(QString::fromStdString(host.effectivePath()).split(':').mid(0, 2), (QStringList{process, process + "/"}));
    QVERIFY(!host.programPath("tool"));
    QCOMPARE(calls, 0);

    const lsp::DiscoveryEnv extended = host.extendedDiscoveryEnv();
    QCOMPARE(calls, 1);
    // In the extended list, the two spellings of the process folder count as one folder.
    // discoveryEnv keeps PATH exactly as given.
    QCOMPARE(test::qlist(extended.pathDirs), (QStringList{process, shellOnly}));
    QCOMPARE(test::qlist(host.discoveryEnv().pathDirs), (QStringList{process, process + "/"}));
    // Duplicates of our own path stay; the shell's adds only what is new.
    QCOMPARE(QString::fromStdString(host.effectivePath()).split(':').mid(0, 3),
             (QStringList{process, process + "/", shellOnly}));
    // A program only the shell knows is still unknown to programPath.
    QVERIFY(!host.programPath("tool"));
    host.extendedDiscoveryEnv();
    QCOMPARE(calls, 1);

    // A shell that reports nothing is not asked again either.
    int failed = 0;
    // This shell returns nothing. The extended list then holds only the process folder once, and
    // an empty answer is still stored, so the shell is asked only once.
    lsp::QtLspHostEnvironment silent([&] {
        ++failed;
        return std::string();
    });
    QCOMPARE(test::qlist(silent.extendedDiscoveryEnv().pathDirs), QStringList{process});
    silent.extendedDiscoveryEnv();
    QCOMPARE(failed, 1);
    QVERIFY(silent.loginShellDirs().empty());
}

// With PATH unset, discovery relies only on the ecosystem folders. The single empty suffix means
// names are tried exactly as given.
void TestHostEnvironment::withoutPath()
{
    qunsetenv("PATH");
    // The sandbox's home: ~/.local/bin is an ecosystem folder.
    const QString local = QDir::homePath() + "/.local/bin";
    QVERIFY(QDir().mkpath(local));
    // A leftover link from an earlier run is removed first, because QFile::link does not overwrite
    // an existing file.
    QFile::remove(local + "/clangd");
    QVERIFY(QFile::link(clangd_, local + "/clangd"));

    lsp::QtLspHostEnvironment host([] { return std::string(); });
    QVERIFY(host.processDirs().empty());
    const lsp::DiscoveryEnv env = host.discoveryEnv();
    QVERIFY(env.pathDirs.empty());
    QCOMPARE(test::qlist(env.extraDirs), test::qlist(host.ecosystemDirs()));
    QCOMPARE(env.suffixes, std::vector<std::string>{std::string()});
    QVERIFY(test::qlist(env.extraDirs).contains(local));
    QCOMPARE(host.programPath("clangd"), std::optional<std::string>((local + "/clangd").toStdString()));
    QFile::remove(local + "/clangd");
}

// Three cases. If PATH exists, its value is replaced and other variables pass through unchanged.
// If only "Path" is spelled that way, that key is replaced and no PATH is added. If neither
// exists, PATH is appended as the last entry.
void TestHostEnvironment::serverEnvironmentReplacesPath()
{
    qputenv("ZOQ_TEST_SHELL_RUNS", "kept as it is");
    {
        lsp::QtLspHostEnvironment host([] { return std::string(); });
        const Environment environment = host.serverEnvironment();
        QCOMPARE(valueIn(environment, "PATH"), host.effectivePath());
        QCOMPARE(valueIn(environment, "ZOQ_TEST_SHELL_RUNS"), std::optional<std::string>("kept as it is"));
        QCOMPARE(valueIn(environment, "HOME"), QDir::homePath().toStdString());
    }
    qunsetenv("PATH");
    qputenv("Path", "/spelled/otherwise");
    {
        lsp::QtLspHostEnvironment host([] { return std::string(); });
        const Environment environment = host.serverEnvironment();
        QCOMPARE(valueIn(environment, "Path"), host.effectivePath());
        QVERIFY(!valueIn(environment, "PATH"));
    }
    qunsetenv("Path");
    {
        lsp::QtLspHostEnvironment host([] { return std::string(); });
        const Environment environment = host.serverEnvironment();
        QCOMPARE(environment.back().first, std::string("PATH"));
        QCOMPARE(environment.back().second, host.effectivePath());
    }
}

void TestHostEnvironment::fileTests()
{
    QTemporaryDir tmp;
    const std::string root = tmp.path().toStdString();
    test::writeFile(tmp.path() + "/App.SLN", {}, test::kReadableFile);
    test::writeFile(tmp.path() + "/hidden/.secret.sln", {}, test::kReadableFile);
    QVERIFY(QDir().mkpath(tmp.path() + "/folder/sub.sln"));

    lsp::QtLspHostEnvironment host([] { return std::string(); });
    QCOMPARE(host.platform(), lsp::currentPlatform());
    // On the real search path, as a shell would find it.
    QCOMPARE(host.programPath("clangd").value_or(std::string()),
             QStandardPaths::findExecutable(QStringLiteral("clangd")).toStdString());
    QVERIFY(host.hasFileWithExtension(root, ".sln"));
    QVERIFY(!host.hasFileWithExtension(root + "/hidden", ".sln"));
    QVERIFY(!host.hasFileWithExtension(root + "/folder", ".sln"));
    QVERIFY(!host.hasFileWithExtension(root + "/missing", ".sln"));
    QVERIFY(host.exists(root + "/App.SLN"));
    QVERIFY(host.exists(root + "/folder"));
    QVERIFY(!host.exists(root + "/missing"));

    // lookupVar separates a variable set to an empty string (empty optional value) from an unset
    // one (nullopt).
    qputenv("ZOQ_TEST_SHELL_RUNS", "");
    QCOMPARE(host.lookupVar("ZOQ_TEST_SHELL_RUNS"), std::optional<std::string>(std::string()));
    qunsetenv("ZOQ_TEST_SHELL_RUNS");
    QCOMPARE(host.lookupVar("ZOQ_TEST_SHELL_RUNS"), std::nullopt);
}

QTEST_GUILESS_MAIN(TestHostEnvironment)
#include "tst_hostenvironment.moc"
