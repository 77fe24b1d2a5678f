/*
 * Tests loginShellPath, which asks the login shell for its search path. It starts $SHELL with -l
 * -c printenv PATH and returns the trimmed output, or an empty string when the shell is missing,
 * prints nothing, fails, crashes or hangs. A bash script written into a temporary directory is set
 * as SHELL. ZOQ_TEST_SHELL_MODE selects what the script does, and the script logs each run and its
 * arguments to files that the tests read back. initTestCase writes the script and saves the
 * caller's SHELL, init clears the logs and points SHELL at the script before each test, and
 * cleanupTestCase restores SHELL.
 */
#include <QtTest>

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include "shared/programsearch/ProgramSearch.h"

using namespace ZOQ;

namespace {

// A login shell that records how it was started and counts its runs; what
// it does then is chosen by ZOQ_TEST_SHELL_MODE.
constexpr char kShell[] = R"(#!/bin/bash
echo run >> "$ZOQ_TEST_SHELL_DIR/runs"
printf '%s\n' "$@" > "$ZOQ_TEST_SHELL_DIR/args"
case "$ZOQ_TEST_SHELL_MODE" in
    path) printf '  \n/known/a:/known/b\t\n\n' ;;
    login) exec /bin/bash "$@" ;;
    noisy) echo "Welcome back"; echo "/x:/y" ;;
    empty) ;;
    fail) echo "/known/a"; exit 1 ;;
    crash) echo "/known/a"; kill -SEGV $$ ;;
    hang) exec sleep 30 ;;
esac
)";

// Returns the file's bytes, or an empty array when the file cannot be opened, such as when the
// shell never ran.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestLoginShell : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void whatTheShellSays_data();
    void whatTheShellSays();
    void noShell();
    void hangingShellIsKilled();

private:
    QTemporaryDir dir_;
    QByteArray shell_;
};

void TestLoginShell::initTestCase()
{
    QVERIFY(dir_.isValid());
    // Kept so that cleanupTestCase can restore it. qgetenv gives a null array when the variable is
    // unset, which is how unset is told apart from empty.
    shell_ = qgetenv("SHELL");
    QFile script(dir_.path() + "/shell");
    QVERIFY(script.open(QIODevice::WriteOnly));
    script.write(kShell);
    script.close();
    // The script must be executable by its owner to be started as a shell.
    QVERIFY(script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    // Inherited by the shell, this tells the script where to write its logs.
    qputenv("ZOQ_TEST_SHELL_DIR", dir_.path().toLocal8Bit());
}

void TestLoginShell::cleanupTestCase()
{
    if (shell_.isNull())
        qunsetenv("SHELL");
    else
        qputenv("SHELL", shell_);
}

void TestLoginShell::init()
{
    // Clearing the logs makes the run count start at zero in every test.
    QFile::remove(dir_.path() + "/runs");
    QFile::remove(dir_.path() + "/args");
    qputenv("SHELL", (dir_.path() + "/shell").toLocal8Bit());
}

void TestLoginShell::whatTheShellSays_data()
{
    QTest::addColumn<QByteArray>("mode");
    QTest::addColumn<QString>("path");
    // In path mode the script wraps the path in blank lines, spaces and a tab, and all of it is
    // trimmed away.
    QTest::newRow("trimmed") << QByteArray("path") << "/known/a:/known/b";
    // Start-up text printed before the path is kept; only the surrounding whitespace is removed.
    QTest::newRow("start-up text kept") << QByteArray("noisy") << "Welcome back\n/x:/y";
    QTest::newRow("nothing") << QByteArray("empty") << QString();
    // A failing exit or a crash yields nothing, even though /known/a was printed first.
    QTest::newRow("exit 1") << QByteArray("fail") << QString();
    QTest::newRow("crash") << QByteArray("crash") << QString();
}

void TestLoginShell::whatTheShellSays()
{
    QFETCH(QByteArray, mode);
    QFETCH(QString, path);
    qputenv("ZOQ_TEST_SHELL_MODE", mode);
    QCOMPARE(QString::fromStdString(aiagent::loginShellPath()), path);
    // Each argument is logged on its own line, showing the shell is started as a login shell that
    // runs printenv PATH.
    QCOMPARE(readAll(dir_.path() + "/args"), QByteArray("-l\n-c\nprintenv PATH\n"));
    // Every call asks the shell again.
    aiagent::loginShellPath();
    // Two runs are logged, so the result is not cached between calls.
    QCOMPARE(readAll(dir_.path() + "/runs"), QByteArray("run\nrun\n"));
}

void TestLoginShell::noShell()
{
    qunsetenv("SHELL");
    QCOMPARE(aiagent::loginShellPath(), std::string());
    qputenv("SHELL", "");
    QCOMPARE(aiagent::loginShellPath(), std::string());
    qputenv("SHELL", (dir_.path() + "/missing-shell").toLocal8Bit());
    QCOMPARE(aiagent::loginShellPath(), std::string());

    // bash itself, started as a login shell, answers with a search path.
    qputenv("ZOQ_TEST_SHELL_MODE", "login");
    // In login mode the script hands its arguments to the real bash, so the answer is that shell's
    // own PATH, which should include a system bin directory.
    qputenv("SHELL", (dir_.path() + "/shell").toLocal8Bit());
    const QString path = QString::fromStdString(aiagent::loginShellPath());
    QVERIFY2(path.split(':').contains("/usr/bin") || path.split(':').contains("/bin"), qPrintable(path));
}

void TestLoginShell::hangingShellIsKilled()
{
    qputenv("ZOQ_TEST_SHELL_MODE", "hang");
    QElapsedTimer timer;
    timer.start();
    // In hang mode the script becomes sleep 30, yet the call must still return an empty string.
    QCOMPARE(aiagent::loginShellPath(), std::string());
    // Given up after its three seconds, not after the shell's thirty.
    QVERIFY2(timer.elapsed() < 10000, qPrintable(QString::number(timer.elapsed())));
}

QTEST_GUILESS_MAIN(TestLoginShell)
#include "tst_loginshell.moc"
