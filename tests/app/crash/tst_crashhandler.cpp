// The crash handler in real processes: this executable re-runs itself as a
// child that installs the handlers and then dies of a real fault.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <dlfcn.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "crash/CrashHandler.h"
#include "crash/PreCrashRecord.h"
#include "app/ProgramRun.h"
#include "shell/HostPaths.h"
#include "shell/Version.h"

// The parent's environment is read from here in runChild, which copies it into the spawned child's
// environment while replacing HOME and XDG_DATA_HOME.
extern char** environ;

namespace {

// Volatile forces each read to happen at run time, so the compiler can neither work out seven
// divided by zero nor drop the division; the fault happens when the program runs.
volatile int g_zero = 0;
volatile int g_seven = 7;

// The faults below are made on purpose: the sanitizer build must let them
// reach the crash handler instead of reporting them itself.
__attribute__((no_sanitize("undefined"))) int crashingCompare(const void*, const void*)
{
    // Volatile keeps the store through the null pointer in the code. The write runs inside the
    // comparator that qsort calls, so the faulting stack passes through libc, which
    // fatalSignalLeavesRecord looks for among the frame modules.
    volatile int* nowhere = nullptr;
    *nowhere = 1; // SIGSEGV inside libc's qsort
    return 0;
}

// Called only by the "fpe" case of dieOf, where the expected signal is SIGFPE.
__attribute__((no_sanitize("undefined"))) int divideByZero()
{
    return g_seven / g_zero;
}

// Faults at a known address inside a page that may not be touched, which it
// leaves in $HOME/fault-address for the test.
void faultAtKnownAddress()
{
    // A PROT_NONE anonymous page faults on any access, so the fault address reported for the
    // signal is exactly the target pointer.
    auto* page = static_cast<char*>(::mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    // The offset of 16 keeps the expected address off the page start, so a record that holds only
    // the page base would not match.
    volatile char* target = page + 16;
    // runChild sets HOME to the test's temporary directory, so faultAddressOnlyForAFault reads
    // this file from home.filePath("fault-address").
    const std::string where = std::string(std::getenv("HOME")) + "/fault-address";
    if (FILE* out = std::fopen(where.c_str(), "w")) {
        // Written as decimal digits, because the test parses it with QByteArray::toULongLong and
        // no base.
        std::fprintf(out, "%llu", static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(target)));
        std::fclose(out);
    }
    *target = 1;
}

// Every branch is meant to end the process by a signal. Falling through to _Exit(3) tells the
// parent that the chosen fault did not happen, and an unknown name takes the same path.
[[noreturn]] void dieOf(const std::string& how)
{
    if (how == "fault-at") {
        faultAtKnownAddress();
    } else if (how == "kill") {
        ::kill(::getpid(), SIGSEGV);
    } else if (how == "raise") {
        ::raise(SIGSEGV);
    } else if (how == "queue") {
        ::sigqueue(::getpid(), SIGSEGV, sigval{7});
    } else if (how == "late") {
        // Loaded after the handlers were installed: only the memory map knows it.
        void* library = ::dlopen(ZOQ_LATE_LIBRARY, RTLD_NOW);
        // If dlopen fails, nothing is called and the child exits with 3 instead of a signal.
        if (library != nullptr)
            reinterpret_cast<void (*)()>(::dlsym(library, "zoqFaultInLateLibrary"))();
    } else if (how == "segv") {
        // qsort needs at least one comparison to order four elements, so crashingCompare is
        // reached.
        int values[4] = {4, 3, 2, 1};
        std::qsort(values, 4, sizeof(int), &crashingCompare);
    } else if (how == "bus") {
        // Touching a mapped page past the end of its file raises SIGBUS.
        char path[] = "/tmp/zoq-crash-bus-XXXXXX";
        // mkstemp creates an empty file. Unlinking it right away leaves no file behind, while the
        // descriptor keeps it open for the mapping.
        const int fd = ::mkstemp(path);
        ::unlink(path);
        // The file has length zero, so page[0] lies past its end. Reading that byte raises SIGBUS
        // rather than SIGSEGV.
        auto* page = static_cast<volatile char*>(::mmap(nullptr, 4096, PROT_READ, MAP_SHARED, fd, 0));
        const char c = page[0];
        (void)c;
    } else if (how == "fpe") {
        // Storing into a volatile keeps the call and its division from being dropped as unused.
        volatile int result = divideByZero();
        (void)result;
    } else if (how == "abrt") {
        // abort raises SIGABRT; recordWithoutPreCrash and unpreparedFolderStillDiesBySignal rely
        // on this case.
        std::abort();
    } else if (how == "ill") {
        // The trap instruction is expected to end the child with SIGILL, as
        // fatalSignalLeavesRecord_data states.
        __builtin_trap();
    }
    std::_Exit(3); // the fault did not happen
}

// Exit codes tell setup failures apart: 4 means the prepared state was not the one expected, 5
// means the pre-crash write failed, and 6 means libc could not be noted. Only a death by signal
// counts as success.
int crashChild(const std::string& how, const std::string& mode)
{
    // A zero core limit keeps the many deliberate crashes from writing core files.
    struct rlimit noCore {
        0, 0
    };
    ::setrlimit(RLIMIT_CORE, &noCore);
    // The handlers are installed first in every mode. The result says whether a diagnostics folder
    // was prepared.
    const bool prepared = ZOQ::crash::installCrashHandlers();
    // With an unwritable data folder, the child must report no folder at all, neither the flag nor
    // a non-empty path. Only then does it still fault, so the parent can check that the signal
    // ends it.
    if (mode == "unprepared") {
        if (prepared || ZOQ::crash::preparedDiagnosticsDirectory()[0] != '\0')
            return 4;
        dieOf(how);
    }
    if (!prepared)
        return 4;
    // "precrash" mode writes a pre-crash record into the prepared folder before faulting.
    // fatalSignalLeavesRecord then expects its single plugin, libPellucor.so, inside the crash
    // record.
    const bool withPreCrash = mode == "precrash";
    const std::string folder = ZOQ::crash::preparedDiagnosticsDirectory();
    if (withPreCrash) {
        ZOQ::precrash::Info info;
        info.appVersion = "1.0.1";
        info.buildConfig = "Release";
        info.loadedPlugins = {{"org.zoq.lines", "1.0.1", "libPellucor.so"}};
        if (!ZOQ::PreCrashWriter(folder).refresh(info))
            return 5;
    }
    // dladdr on qsort yields the path of the loaded libc. Noting it as a loaded module lets its
    // frames be named, which the libc check in fatalSignalLeavesRecord needs.
    Dl_info libc{};
    if (::dladdr(reinterpret_cast<void*>(&std::qsort), &libc) == 0 || !ZOQ::crash::noteLoadedModule(libc.dli_fname))
        return 6;
    dieOf(how);
}

// The defaults describe a spawn that failed: not signalled, with exitCode -1.
struct ChildResult {
    bool signalled = false;
    int signal = 0;
    int exitCode = -1;
};

// A null home or dataHome removes that variable from the child's environment instead of setting
// it. An empty but non-null string would instead set it to an empty value.
ChildResult runChild(const QString& home, const QString& dataHome, const std::string& how, const std::string& mode)
{
    const QByteArray self = QCoreApplication::applicationFilePath().toLocal8Bit();
    std::vector<std::string> args = {self.toStdString(), "--crash-child", how, mode};
    std::vector<std::string> env;
    // The parent's HOME and XDG_DATA_HOME are dropped so that only the values given here reach the
    // child.
    for (char** e = environ; *e != nullptr; ++e) {
        if (std::strncmp(*e, "HOME=", 5) != 0 && std::strncmp(*e, "XDG_DATA_HOME=", 14) != 0)
            env.emplace_back(*e);
    }
    if (!home.isNull())
        env.push_back("HOME=" + home.toStdString());
    if (!dataHome.isNull())
        env.push_back("XDG_DATA_HOME=" + dataHome.toStdString());
    // argv and envp point into the strings owned by args and env. Those vectors must not change
    // until posix_spawn has returned, and both arrays end with the null entry that exec requires.
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (auto& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    pid_t pid = 0;
    ChildResult result;
    // argv[0] is the absolute executable path, so no PATH search is needed. If the spawn fails,
    // the default result is returned and the caller's signalled check fails.
    if (::posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), envp.data()) != 0)
        return result;
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A child killed by a signal fills signal; a normal exit fills exitCode with the code from
    // crashChild or dieOf.
    if (WIFSIGNALED(status)) {
        result.signalled = true;
        result.signal = WTERMSIG(status);
    } else if (WIFEXITED(status)) {
        result.exitCode = WEXITSTATUS(status);
    }
    return result;
}

// A missing or unreadable record yields an empty object, so later comparisons fail instead of the
// test reading bad data.
QJsonObject readRecord(const QString& dataHome)
{
    QFile file(dataHome + "/Quorvane/Tarnwick/Diagnostics/last-crash.json");
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

// The module names of the frames; a frame with no module or a zero base
// makes the list empty, which every caller reports as a failure.
QStringList frameModules(const QJsonArray& stack)
{
    // For example, a moduleBase of "0x0000000000000000" parses to 0 and empties the whole list, as
    // does any frame whose base lacks the "0x" prefix.
    QStringList modules;
    for (const QJsonValue& value : stack) {
        const QJsonObject frame = value.toObject();
        const QString module = frame.value("module").toString();
        const QString base = frame.value("moduleBase").toString();
        if (module.isEmpty() || !base.startsWith("0x") || base.mid(2).toULongLong(nullptr, 16) == 0)
            return {};
        modules << module;
    }
    return modules;
}

} // namespace

// Every crash test runs a child process and inspects last-crash.json under the child's
// XDG_DATA_HOME. The format tests call the record and text helpers directly, in this process.
class TestCrashHandler : public QObject {
    Q_OBJECT

private slots:
    void fatalSignalLeavesRecord_data();
    void fatalSignalLeavesRecord();
    void faultAddressOnlyForAFault_data();
    void faultAddressOnlyForAFault();
    void frameInALibraryLoadedLater();
    void programKilledBySignal();
    void recordWithoutPreCrash();
    void unpreparedFolderStillDiesBySignal();
    void timeFormat_data();
    void timeFormat();
    void embeddableObject_data();
    void embeddableObject();
    void artifactLayout();
    void artifactEscapingAndCutOff();
    void signalNames();
    void oneDiagnosticsFolder_data();
    void oneDiagnosticsFolder();
    void aLoadedLibraryIsKnownByAnyPathToIt();
};

// The plug-in host reports each library it loaded under the path it opened;
// the library is found by that path, or by any other path to the same file.
void TestCrashHandler::aLoadedLibraryIsKnownByAnyPathToIt()
{
    Dl_info libc{};
    // dli_fname is the path under which the dynamic loader lists libc, and it is used as the
    // reference name for the checks below.
    QVERIFY(::dladdr(reinterpret_cast<void*>(&std::qsort), &libc) != 0 && libc.dli_fname);
    const QString listed = QString::fromLocal8Bit(libc.dli_fname);
    QVERIFY(ZOQ::crash::noteLoadedModule(libc.dli_fname));
    const QFileInfo file(listed);
    // "/./" gives a different text for the same file, so matching cannot be a plain string
    // comparison.
    QVERIFY(ZOQ::crash::noteLoadedModule(QString(file.absolutePath() + "/./" + file.fileName()).toLocal8Bit()));
    QTemporaryDir dir;
    // A symbolic link is another path to the same file and must be accepted too.
    QVERIFY(QFile::link(listed, dir.filePath("linked.so")));
    QVERIFY(ZOQ::crash::noteLoadedModule(dir.filePath("linked.so").toLocal8Bit()));
    // A file that is no loaded library, and none at all.
    QVERIFY(!ZOQ::crash::noteLoadedModule(QCoreApplication::applicationFilePath().toLocal8Bit() + ".none"));
    // A copy has the same bytes as libc but is a different, unloaded file, so it is rejected.
    // Identical contents or file names are not enough to match.
    QFile copy(dir.filePath("copy.so"));
    QVERIFY(QFile::copy(listed, copy.fileName()));
    QVERIFY(!ZOQ::crash::noteLoadedModule(copy.fileName().toLocal8Bit()));
    QVERIFY(!ZOQ::crash::noteLoadedModule(""));
}

void TestCrashHandler::oneDiagnosticsFolder_data()
{
    QTest::addColumn<QString>("dataHome"); // empty: unset
    QTest::newRow("XDG_DATA_HOME set") << QStringLiteral("/data-home");
    QTest::newRow("XDG_DATA_HOME unset") << QString();
    // A relative value is passed through unchanged, and the child's folder must still be under the
    // temporary HOME.
    QTest::newRow("XDG_DATA_HOME relative, so ignored") << QStringLiteral("relative/data");
}

// The crash handler computes its folder before Qt exists; the program's own
// function, used by the log, the plug-in host and the triage, must name the
// same folder, or a crash record is written where nobody looks.
void TestCrashHandler::oneDiagnosticsFolder()
{
    QFETCH(QString, dataHome);
    QTemporaryDir home;
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("HOME", home.path());
    // An empty row removes the variable. An absolute row is placed below the temporary HOME, so
    // "/data-home" never reaches the real file system root.
    if (dataHome.isEmpty())
        environment.remove("XDG_DATA_HOME");
    else
        environment.insert("XDG_DATA_HOME", dataHome.startsWith('/') ? home.path() + dataHome : dataHome);
    child.setProcessEnvironment(environment);
    // The working directory is HOME, so a relative XDG_DATA_HOME resolved against it would also
    // land inside the temporary directory.
    child.setWorkingDirectory(home.path());
    child.start(QCoreApplication::applicationFilePath(), {"--folder-child"});
    QVERIFY(child.waitForFinished(30000));
    const QList<QByteArray> lines = child.readAllStandardOutput().split('\n');
    // Line one is the folder prepared before Qt existed and line two is the one the program
    // computes. Both must lie under the temporary HOME and match byte for byte.
    QVERIFY(lines.size() >= 2);
    QVERIFY2(lines[0].startsWith(home.path().toUtf8()), lines[0].constData());
    QCOMPARE(lines[0], lines[1]);
}

void TestCrashHandler::fatalSignalLeavesRecord_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("signal");
    QTest::addColumn<QString>("name");
    QTest::newRow("segv") << "segv" << SIGSEGV << "SIGSEGV";
    QTest::newRow("bus") << "bus" << SIGBUS << "SIGBUS";
    QTest::newRow("fpe") << "fpe" << SIGFPE << "SIGFPE";
    QTest::newRow("abrt") << "abrt" << SIGABRT << "SIGABRT";
    QTest::newRow("ill") << "ill" << SIGILL << "SIGILL";
}

void TestCrashHandler::fatalSignalLeavesRecord()
{
    QFETCH(QString, how);
    QFETCH(int, signal);
    QFETCH(QString, name);
    QTemporaryDir home;
    QVERIFY(home.isValid());
    const QString dataHome = home.path() + "/data";

    const ChildResult child = runChild(home.path(), dataHome, how.toStdString(), "precrash");
    // When the child exits instead of dying, its exit code (3 to 6, or -1 if the spawn failed)
    // appears in the message.
    QVERIFY2(child.signalled, qPrintable(QString("child exited with %1").arg(child.exitCode)));
    QCOMPARE(child.signal, signal);

    const QString folder = dataHome + "/Quorvane/Tarnwick/Diagnostics";
    // The folder must be 0700 and the record 0600, so only the owner can read crash data.
    struct stat info {};
    QCOMPARE(::stat(QFile::encodeName(folder).constData(), &info), 0);
    QCOMPARE(info.st_mode & 0777, 0700u);
    const QString path = folder + "/last-crash.json";
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &info), 0);
    QCOMPARE(info.st_mode & 0777, 0600u);

    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    // The record must end with its closing brace and a newline, so a file cut off during the write
    // fails here.
    QVERIFY(text.endsWith("\n}\n"));
    QJsonParseError error{};
    const QJsonObject record = QJsonDocument::fromJson(text, &error).object();
    QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(error.errorString() + "\n" + text));
    QCOMPARE(record.value("schema").toInt(), 1);
    // A timestamp in the form "2026-01-02T03:04:05Z" is exactly 20 characters.
    QCOMPARE(record.value("ts").toString().size(), 20);
    // toInteger(-1) turns a missing or non-integer value into -1, which then fails the check.
    QVERIFY(record.value("uptimeSeconds").toInteger(-1) >= 0);
    const QJsonObject sig = record.value("signal").toObject();
    QCOMPARE(sig.value("kind").toString(), QString("POSIX"));
    QCOMPARE(sig.value("code").toInt(), signal);
    QCOMPARE(sig.value("name").toString(), name);
    QVERIFY(sig.value("address").toString().startsWith("0x"));
    const QJsonArray stack = record.value("stack").toArray();
    QVERIFY(!stack.isEmpty());
    const QJsonArray plugins = record.value("preCrash").toObject().value("loadedPlugins").toArray();
    QCOMPARE(plugins.size(), 1);
    QCOMPARE(plugins.at(0).toObject().value("module").toString(), QString("libPellucor.so"));

    // Every frame names the object it lies in and where that was loaded;
    // the process's own frames and libc's are always among them.
    const QStringList modules = frameModules(stack);
    // The child is this test executable, so its own file name must appear among the frame modules.
    QVERIFY2(modules.contains(QFileInfo(QCoreApplication::applicationFilePath()).fileName()), text.constData());
    QVERIFY2(!modules.filter(QRegularExpression("^libc\\.so")).isEmpty(), text.constData());
}

void TestCrashHandler::faultAddressOnlyForAFault_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("signal");
    QTest::addColumn<bool>("carriesAddress");
    QTest::newRow("real segfault") << "fault-at" << SIGSEGV << true;
    QTest::newRow("bus error") << "bus" << SIGBUS << true;
    QTest::newRow("illegal instruction") << "ill" << SIGILL << true;
    QTest::newRow("division by zero") << "fpe" << SIGFPE << true;
    // Sent by a process: si_addr overlaps the sender's process id there.
    QTest::newRow("kill -SEGV") << "kill" << SIGSEGV << false;
    QTest::newRow("raise") << "raise" << SIGSEGV << false;
    QTest::newRow("sigqueue") << "queue" << SIGSEGV << false;
    QTest::newRow("abort") << "abrt" << SIGABRT << false;
}

void TestCrashHandler::faultAddressOnlyForAFault()
{
    QFETCH(QString, how);
    QFETCH(int, signal);
    QFETCH(bool, carriesAddress);
    QTemporaryDir home;
    const QString dataHome = home.path() + "/data";
    const ChildResult child = runChild(home.path(), dataHome, how.toStdString(), "plain");
    QVERIFY2(child.signalled, qPrintable(QString("child exited with %1").arg(child.exitCode)));
    QCOMPARE(child.signal, signal);
    const QJsonObject record = readRecord(dataHome);
    const QJsonObject sig = record.value("signal").toObject();
    QCOMPARE(sig.value("code").toInt(), signal);
    // mid(2) strips "0x". A missing address becomes an empty string and parses to 0, which passes
    // only the rows without an address.
    const quint64 address = sig.value("address").toString().mid(2).toULongLong(nullptr, 16);
    if (!carriesAddress) {
        QCOMPARE(address, quint64(0));
    } else if (how == "fault-at") {
        QFile expected(home.filePath("fault-address"));
        QVERIFY(expected.open(QIODevice::ReadOnly));
        QCOMPARE(address, expected.readAll().toULongLong());
    } else {
        QVERIFY(address != 0);
    }
    QVERIFY(!frameModules(record.value("stack").toArray()).isEmpty());
}

void TestCrashHandler::frameInALibraryLoadedLater()
{
    QTemporaryDir home;
    const QString dataHome = home.path() + "/data";
    const ChildResult child = runChild(home.path(), dataHome, "late", "plain");
    QVERIFY2(child.signalled, qPrintable(QString("child exited with %1").arg(child.exitCode)));
    QCOMPARE(child.signal, SIGSEGV);
    const QJsonObject record = readRecord(dataHome);
    const QStringList modules = frameModules(record.value("stack").toArray());
    // The library was opened after the handlers were installed, yet its file name must still be
    // given to the faulting frame.
    QVERIFY2(modules.contains(QFileInfo(ZOQ_LATE_LIBRARY).fileName()), qPrintable(modules.join(' ')));
}

void TestCrashHandler::programKilledBySignal()
{
    // The real program, sent SIGSEGV by another process once it has started.
    QTemporaryDir home;
    // The runtime directory is owner-only, with read, write and execute, because other permissions
    // on XDG_RUNTIME_DIR are treated as unsafe.
    QVERIFY(QDir(home.path()).mkpath("runtime"));
    QFile::setPermissions(home.filePath("runtime"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QString dataHome = home.filePath("data");
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("HOME", home.path());
    environment.insert("XDG_DATA_HOME", dataHome);
    environment.insert("XDG_CONFIG_HOME", home.filePath("config"));
    environment.insert("XDG_CACHE_HOME", home.filePath("cache"));
    environment.insert("XDG_RUNTIME_DIR", home.filePath("runtime"));
    // The offscreen platform lets the real program start without a display.
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    ProgramRun run;
    run.setEnvironment(environment);
    run.start({});
    const QString preCrash = dataHome + "/Quorvane/Tarnwick/Diagnostics/pre-crash.json";
    // The wait ends once pre-crash.json exists, meaning the program has got far enough to write
    // it, or once the program has exited. The next check tells these two outcomes apart.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(preCrash) || !run.running(), 30000);
    QVERIFY(run.running());
    // The signal comes from this process, so it carries no fault address, and the record must show
    // sixteen zero hex digits.
    QCOMPARE(::kill(static_cast<pid_t>(run.processId()), SIGSEGV), 0);
    QVERIFY(run.waitForExit());
    QCOMPARE(run.exitStatus(), QProcess::CrashExit);

    const QJsonObject record = readRecord(dataHome);
    const QJsonObject sig = record.value("signal").toObject();
    QCOMPARE(sig.value("name").toString(), QString("SIGSEGV"));
    QCOMPARE(sig.value("address").toString(), QString("0x0000000000000000"));
    const QJsonArray stack = record.value("stack").toArray();
    QVERIFY(!stack.isEmpty());
    QVERIFY2(!frameModules(stack).isEmpty(), QJsonDocument(stack).toJson().constData());
}

void TestCrashHandler::recordWithoutPreCrash()
{
    QTemporaryDir home;
    const QString dataHome = home.path() + "/data";
    const ChildResult child = runChild(home.path(), dataHome, "abrt", "plain");
    QVERIFY(child.signalled);
    QFile file(dataHome + "/Quorvane/Tarnwick/Diagnostics/last-crash.json");
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QJsonObject record = QJsonDocument::fromJson(file.readAll()).object();
    QCOMPARE(record.value("signal").toObject().value("name").toString(), QString("SIGABRT"));
    // In "plain" mode no pre-crash record was written, so the crash record must have no preCrash
    // key at all, not even an empty one.
    QVERIFY(!record.contains("preCrash"));
}

void TestCrashHandler::unpreparedFolderStillDiesBySignal()
{
    // A data folder below a regular file cannot be created: no record, yet the
    // handlers are installed and the process still ends by its signal.
    QTemporaryDir home;
    // A regular file named "blocker" makes "blocker/data" impossible to create as a directory.
    QFile blocker(home.path() + "/blocker");
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const ChildResult child = runChild(home.path(), home.path() + "/blocker/data", "abrt", "unprepared");
    QVERIFY2(child.signalled, qPrintable(QString("child exited with %1").arg(child.exitCode)));
    QCOMPARE(child.signal, SIGABRT);
}

void TestCrashHandler::timeFormat_data()
{
    QTest::addColumn<qint64>("seconds");
    QTest::addColumn<int>("capacity");
    QTest::addColumn<QString>("expected");
    QTest::newRow("epoch") << qint64(0) << 24 << "1970-01-01T00:00:00Z";
    // A negative time is clamped to the epoch.
    QTest::newRow("negative") << qint64(-5) << 24 << "1970-01-01T00:00:00Z";
    QTest::newRow("leap day") << qint64(951782400) << 24 << "2000-02-29T00:00:00Z";
    QTest::newRow("end of day") << qint64(1767225599) << 24 << "2025-12-31T23:59:59Z";
    // The timestamp is 20 characters. Capacity 23 still produces it, while 22 produces nothing at
    // all rather than a cut-off text.
    QTest::newRow("capacity 23") << qint64(86400) << 23 << "1970-01-02T00:00:00Z";
    QTest::newRow("capacity 22") << qint64(86400) << 22 << "";
}

void TestCrashHandler::timeFormat()
{
    QFETCH(qint64, seconds);
    QFETCH(int, capacity);
    QFETCH(QString, expected);
    char buffer[32];
    // Filling with '#' shows whether the formatter wrote past the n bytes it reports. For capacity
    // 22, buffer[0] must stay '#'.
    std::memset(buffer, '#', sizeof buffer);
    const std::size_t n = ZOQ::crash::formatUnixTimeIso8601(seconds, buffer, static_cast<std::size_t>(capacity));
    QCOMPARE(QString::fromLatin1(buffer, static_cast<int>(n)), expected);
    QCOMPARE(buffer[n], '#'); // no terminating NUL
}

void TestCrashHandler::embeddableObject_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("embeddable");
    QTest::newRow("object") << QByteArray("{\"a\": 1}") << true;
    QTest::newRow("white space around") << QByteArray("  \n{ }\r\n\t") << true;
    QTest::newRow("array") << QByteArray("[{}]") << false;
    QTest::newRow("cut short") << QByteArray("{\"a\": ") << false;
    QTest::newRow("empty") << QByteArray("") << false;
    // A control byte after the object makes the text non-embeddable, while spaces, tabs, CR and LF
    // are allowed around it.
    QTest::newRow("trailing control") << QByteArray("{}\x01") << false;
}

void TestCrashHandler::embeddableObject()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, embeddable);
    QCOMPARE(ZOQ::crash::isEmbeddableJsonObject(text.constData()), embeddable);
    QVERIFY(!ZOQ::crash::isEmbeddableJsonObject(nullptr));
}

void TestCrashHandler::artifactLayout()
{
    ZOQ::crash::CrashRecord record{};
    std::strcpy(record.timeText, "2026-01-02T03:04:05Z");
    // A negative uptime is printed unchanged as -2.
    record.uptime = -2;
    std::strcpy(record.kind, "POSIX");
    std::strcpy(record.name, "SIGSEGV");
    record.code = 11;
    record.address = 0x1234;
    char out[4096];

    // This overload takes no pre-crash text and prints an empty stack for frameCount 0. Addresses
    // are always written as 0x and 16 hex digits.
    std::size_t n = ZOQ::crash::formatCrashArtifact(record, out, sizeof out);
    QCOMPARE(QByteArray(out, static_cast<int>(n)),
             QByteArray("{\n"
                        "\t\"schema\": 1,\n"
                        "\t\"ts\": \"2026-01-02T03:04:05Z\",\n"
                        "\t\"uptimeSeconds\": -2,\n"
                        "\t\"signal\": { \"kind\": \"POSIX\", \"code\": 11, \"name\": \"SIGSEGV\", "
                        "\"address\": \"0x0000000000001234\" },\n"
                        "\t\"stack\": []\n"
                        "}\n"));

    // Frame 0 has no module, so it prints an empty name and a zero base. frameModules would reject
    // that frame.
    record.frameCount = 2;
    record.frames[0].returnAddress = 0xabc;
    record.frames[1].returnAddress = 0xdef;
    record.frames[1].moduleBase = 0x10;
    std::strcpy(record.frames[1].moduleName, "libX.so");
    // The leading space and newlines of the pre-crash text are copied verbatim after
    // "\"preCrash\": ", as the expected output shows.
    const char* preCrash = " \n{\n\t\"a\": 1\n}\n";
    n = ZOQ::crash::formatCrashArtifact(record, preCrash, out, sizeof out);
    const QByteArray text(out, static_cast<int>(n));
    QVERIFY(text.contains(
        "\t\"stack\": [\n"
        "\t\t{ \"address\": \"0x0000000000000abc\", \"module\": \"\", \"moduleBase\": \"0x0000000000000000\" },\n"
        "\t\t{ \"address\": \"0x0000000000000def\", \"module\": \"libX.so\", \"moduleBase\": \"0x0000000000000010\" }\n"
        "\t],\n"
        "\t\"preCrash\":  \n{\n\t\"a\": 1\n}\n\n}\n"));
    // The combined text, with the embedded pre-crash object, must still parse as JSON.
    QVERIFY(!QJsonDocument::fromJson(text).isNull());

    // A pre-crash text that is not an object is left out.
    n = ZOQ::crash::formatCrashArtifact(record, "[1]", out, sizeof out);
    QVERIFY(!QByteArray(out, static_cast<int>(n)).contains("preCrash"));
}

void TestCrashHandler::artifactEscapingAndCutOff()
{
    ZOQ::crash::CrashRecord record{};
    record.frameCount = 1;
    std::strcpy(record.frames[0].moduleName, "a\"b\x01");
    char out[4096];
    const std::size_t n = ZOQ::crash::formatCrashArtifact(record, out, sizeof out);
    QVERIFY(QByteArray(out, static_cast<int>(n)).contains("\"module\": \"a\\\"b\\u0001\""));

    char one[4] = {'#', '#', '#', '#'};
    // With capacity 1, only '{' is written and 1 is returned. The byte after it stays '#'.
    QCOMPARE(ZOQ::crash::formatCrashArtifact(record, one, 1), std::size_t(1));
    QCOMPARE(one[0], '{');
    QCOMPARE(one[1], '#');
}

void TestCrashHandler::signalNames()
{
    QCOMPARE(QString(ZOQ::crash::signalName(SIGSEGV)), QString("SIGSEGV"));
    QCOMPARE(QString(ZOQ::crash::signalName(SIGBUS)), QString("SIGBUS"));
    QCOMPARE(QString(ZOQ::crash::signalName(SIGILL)), QString("SIGILL"));
    // Signals outside the formatter's table, such as SIGTERM or signal 5, all get the generic name
    // "SIGNAL".
    QCOMPARE(QString(ZOQ::crash::signalName(SIGTERM)), QString("SIGNAL"));
    QCOMPARE(QString(ZOQ::crash::signalName(5)), QString("SIGNAL"));
}

// Prints the folder the crash handler prepared before Qt existed, then the
// one the program computes once it has its names, one per line.
int folderChild(int argc, char** argv)
{
    (void)ZOQ::crash::installCrashHandlers();
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QString::fromLatin1(ZOQ::organizationName));
    QCoreApplication::setApplicationName(QString::fromLatin1(ZOQ::applicationName));
    std::printf("%s\n%s\n", ZOQ::crash::preparedDiagnosticsDirectory(), ZOQ::hostpaths::diagnosticsFolder().c_str());
    return 0;
}

int main(int argc, char** argv)
{
    // The child modes are chosen before any QCoreApplication is built, so a crash child never
    // starts Qt. A missing mode argument defaults to "plain".
    if (argc >= 3 && std::strcmp(argv[1], "--crash-child") == 0)
        return crashChild(argv[2], argc >= 4 ? argv[3] : "plain");
    if (argc >= 2 && std::strcmp(argv[1], "--folder-child") == 0)
        return folderChild(argc, argv);
    QCoreApplication app(argc, argv);
    TestCrashHandler test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_crashhandler.moc"
