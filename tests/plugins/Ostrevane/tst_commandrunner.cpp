/*
 * Exercises QProcessCommandRunner with real python3 and env processes. Each test calls run with a
 * CommandSpec and a callback, then spins the event loop until the CommandResult arrives. The
 * checks cover how the process ended, its merged and capped output, its exact environment and
 * working folder, and that destroying the runner ends the process and its children without calling
 * back. The tests expect the callback never to run inside run, to run once per command, and to be
 * free to destroy the runner.
 */
#include <QtTest>

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <chrono>
#include <memory>
#include <thread>

#include "LspTestSupport.h"
#include "plugins/Ostrevane/wire/CommandRunner.h"

#include <signal.h>

using namespace ZOQ;
using lsp::CommandResult;
using lsp::CommandSpec;

namespace {

constexpr int kWaitMs = 20000;

// Builds a spec that runs python3 -c with the script as one argument; displayCommand is a fixed
// label here.
CommandSpec python(const std::string& script)
{
    CommandSpec spec;
    spec.program = test::python3Program();
    spec.args = {"-c", script};
    spec.displayCommand = "python3 -c ...";
    return spec;
}

} // namespace

class TestCommandRunner : public QObject {
    Q_OBJECT

private slots:
    void reportsHowTheCommandEnded_data();
    void reportsHowTheCommandEnded();
    void mergesOutputAndCapsIt();
    void missingProgramCallsBackOnce();
    void runsAreIndependent();
    void givesTheExactEnvironmentAndFolder();
    void destroyedRunnerKillsWithoutCallingBack();
    void destroyedRunnerEndsWhatTheCommandStarted();
    void callbackMayDestroyTheRunner();
};

void TestCommandRunner::reportsHowTheCommandEnded_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<bool>("exitedNormally");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("output");
    QTest::newRow("success") << "print('configured')" << true << 0 << QByteArray("configured\n");
    QTest::newRow("failure code") << "import sys; sys.stderr.write('CMake Error\\n'); sys.exit(1)" << true << 1
                                  << QByteArray("CMake Error\n");
    // A negative exitCode marks a row whose code is not compared, so after the signal only
    // exitedNormally and the empty output are checked.
    QTest::newRow("crash") << "import os, signal; os.kill(os.getpid(), signal.SIGSEGV)" << false << -2 << QByteArray();
    // The child's stdin reads as empty at once, so the script prints the repr of an empty string
    // rather than blocking.
    QTest::newRow("reads its input") << "import sys; print(repr(sys.stdin.read()))" << true << 0 << QByteArray("''\n");
}

void TestCommandRunner::reportsHowTheCommandEnded()
{
    QFETCH(QString, script);
    QFETCH(bool, exitedNormally);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, output);
    lsp::QProcessCommandRunner runner;
    std::vector<CommandResult> results;
    runner.run(python(script.toStdString()), [&](CommandResult r) { results.push_back(std::move(r)); });
    // Right after run returns nothing has been delivered; the result arrives only through the
    // event loop.
    QVERIFY(results.empty());
    QTRY_COMPARE_WITH_TIMEOUT(results.size(), std::size_t(1), kWaitMs);
    QCOMPARE(results[0].exitedNormally, exitedNormally);
    if (exitCode >= 0)
        QCOMPARE(results[0].exitCode, exitCode);
    QCOMPARE(QByteArray::fromStdString(results[0].output), output);
}

void TestCommandRunner::mergesOutputAndCapsIt()
{
    // 100 KiB in 1 KiB chunks, both channels, each chunk numbered.
    const std::string script = "import sys, time\n"
                               "for i in range(100):\n"
                               "    s = sys.stdout if i % 2 else sys.stderr\n"
                               "    s.write(('%04d' % i) + 'x' * 1019 + '\\n'); s.flush()\n"
                               "    time.sleep(0.002)\n";
    lsp::QProcessCommandRunner runner;
    std::vector<CommandResult> results;
    runner.run(python(script), [&](CommandResult r) { results.push_back(std::move(r)); });
    QTRY_COMPARE_WITH_TIMEOUT(results.size(), std::size_t(1), kWaitMs);
    const std::string& output = results[0].output;
    // At least the cap yet under the full 102400 bytes shows the output was cut short.
    QVERIFY2(output.size() >= std::size_t(lsp::QProcessCommandRunner::kOutputCap),
             std::to_string(output.size()).c_str());
    QVERIFY2(output.size() < 100 * 1024, std::to_string(output.size()).c_str());
    std::string expectedStart;
    // Each chunk is 4 digits, 1019 x and a newline, 1024 bytes, with even chunks on stderr and odd
    // ones on stdout. The first 64 chunks, 65536 bytes, must appear whole and in order, so both
    // channels are merged in the order they were written.
    for (int i = 0; i < 64; ++i)
        expectedStart += QByteArray::number(i).rightJustified(4, '0').toStdString() + std::string(1019, 'x') + "\n";
    QCOMPARE(output.substr(0, expectedStart.size()), expectedStart);
}

void TestCommandRunner::missingProgramCallsBackOnce()
{
    lsp::QProcessCommandRunner runner;
    std::vector<CommandResult> results;
    CommandSpec spec;
    spec.program = "/nonexistent/cmake";
    runner.run(spec, [&](CommandResult r) { results.push_back(std::move(r)); });
    QVERIFY(results.empty()); // never from inside run
    QTRY_COMPARE_WITH_TIMEOUT(results.size(), std::size_t(1), kWaitMs);
    QCOMPARE(results[0].exitedNormally, false);
    // exitedNormally false with exitCode -1 marks a program that never started.
    QCOMPARE(results[0].exitCode, -1);
    // Extra event-loop turns would expose a second callback, for example one for the start failure
    // and another for the finish.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    QCOMPARE(results.size(), std::size_t(1));
}

void TestCommandRunner::runsAreIndependent()
{
    lsp::QProcessCommandRunner runner;
    std::string first;
    std::string second;
    // The slow run starts first; each callback still gets only its own process's output.
    runner.run(python("import time; time.sleep(0.2); print('first')"), [&](CommandResult r) { first = r.output; });
    runner.run(python("print('second')"), [&](CommandResult r) { second = r.output; });
    QTRY_VERIFY_WITH_TIMEOUT(!first.empty() && !second.empty(), kWaitMs);
    QCOMPARE(first, std::string("first\n"));
    QCOMPARE(second, std::string("second\n"));
}

void TestCommandRunner::givesTheExactEnvironmentAndFolder()
{
    QTemporaryDir folder;
    lsp::QProcessCommandRunner runner;
    CommandSpec spec;
    spec.program = "/usr/bin/env";
    spec.workingDirectory = folder.path().toStdString();
    // The given environment replaces the inherited one, so env prints exactly this pair; the
    // program is named by absolute path because no PATH is passed.
    spec.environment = {{"ZOQ_PROBE", "1"}};
    std::string output;
    runner.run(spec, [&](CommandResult r) { output = r.output; });
    QTRY_VERIFY_WITH_TIMEOUT(!output.empty(), kWaitMs);
    QCOMPARE(output, std::string("ZOQ_PROBE=1\n")); // and no PATH

    CommandSpec pwd = python("import os; print(os.getcwd())");
    pwd.workingDirectory = folder.path().toStdString();
    std::string where;
    runner.run(pwd, [&](CommandResult r) { where = r.output; });
    QTRY_VERIFY_WITH_TIMEOUT(!where.empty(), kWaitMs);
    // canonicalPath resolves symlinks in the temporary path, matching what os.getcwd reports.
    QCOMPARE(where, QDir(folder.path()).canonicalPath().toStdString() + "\n");
}

void TestCommandRunner::destroyedRunnerKillsWithoutCallingBack()
{
    QTemporaryDir folder;
    const QString pidFile = folder.filePath("pid");
    // The counter is shared, so the callback holds its own reference after the runner's scope has
    // closed.
    auto called = std::make_shared<int>(0);
    {
        lsp::QProcessCommandRunner runner;
        CommandSpec spec = python("import os, time\n"
                                  "open("
                                  + QString("'%1'").arg(pidFile).toStdString()
                                  + ", 'w').write(str(os.getpid()))\n"
                                    "time.sleep(60)\n");
        runner.run(spec, [called](CommandResult) { ++*called; });
        // The pid file appears once the script is running, so the runner is destroyed while the
        // process sleeps.
        QTRY_VERIFY_WITH_TIMEOUT(!test::readWhole(pidFile).empty(), kWaitMs);
    }
    const pid_t pid = pid_t(std::stoi(test::readWhole(pidFile)));
    // Signal 0 only probes; -1 means no such process, so the child was both killed and reaped,
    // since a zombie would still answer.
    QCOMPARE(::kill(pid, 0), -1); // killed and collected
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    QCOMPARE(*called, 0);
}

// A configure runs compilers and scripts of its own: killing only the
// command would leave them running without a parent.
void TestCommandRunner::destroyedRunnerEndsWhatTheCommandStarted()
{
    QTemporaryDir folder;
    const QString pidFile = folder.filePath("pid");
    {
        lsp::QProcessCommandRunner runner;
        // The script writes the pid of the process it started, not its own, because that
        // grandchild is what must end.
        CommandSpec spec = python("import subprocess, sys, time\n"
                                  "child = subprocess.Popen([sys.executable, '-c', 'import time; time.sleep(60)'])\n"
                                  "open("
                                  + QString("'%1'").arg(pidFile).toStdString()
                                  + ", 'w').write(str(child.pid))\n"
                                    "time.sleep(60)\n");
        runner.run(spec, [](CommandResult) {});
        QTRY_VERIFY_WITH_TIMEOUT(!test::readWhole(pidFile).empty(), kWaitMs);
    }
    const pid_t grandchild = pid_t(std::stoi(test::readWhole(pidFile)));
    // Killed; being no child of ours, it is collected by whoever adopted it.
    QTRY_VERIFY_WITH_TIMEOUT(::kill(grandchild, 0) == -1
                                 || test::readWhole(QString("/proc/%1/stat").arg(grandchild)).find(") Z ")
                                        != std::string::npos,
                             5000);
}

void TestCommandRunner::callbackMayDestroyTheRunner()
{
    // Held in a unique_ptr so the callback can reset it while the runner is delivering the result.
    auto runner = std::make_unique<lsp::QProcessCommandRunner>();
    int calls = 0;
    runner->run(python("print('done')"), [&](CommandResult result) {
        ++calls;
        QCOMPARE(result.output, std::string("done\n"));
        runner.reset();
    });
    // The runner is null once the callback has run; the extra turns then show it ran exactly once.
    QTRY_VERIFY_WITH_TIMEOUT(!runner, kWaitMs);
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    QCOMPARE(calls, 1);
}

QTEST_GUILESS_MAIN(TestCommandRunner)
#include "tst_commandrunner.moc"
