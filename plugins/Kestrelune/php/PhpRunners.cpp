/*
 * Holds the PHP helpers of the HTML preview: extension checks, the mode names, mapping a file to a
 * URL under a server, finding the php executable, and two runners. PhpCliRunner runs one piece of
 * code at a time by writing it to php's standard input. It reports exactly one result through its
 * callback, or none when the run is cancelled or replaced, and a timer bounds each run.
 * PhpServerRunner keeps a single "php -S" server on a free loopback port and reuses it while the
 * folder and interpreter stay the same. It reports the server ready only after a TCP connection to
 * it succeeds.
 */
#include "plugins/Kestrelune/php/PhpRunners.h"

#include <cctype>
#include <filesystem>

#include <QFileInfo>
#include <QHostAddress>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace ZOQ::htmlpreview {

namespace {

// Up to 40 retries 50 ms apart, roughly two seconds of waiting on top of connect time, before a
// server counts as not responding.
constexpr int kReadinessAttempts = 40;
constexpr int kReadinessDelayMs = 50;
constexpr int kCliKillWaitMs = 200;
constexpr int kServerKillWaitMs = 500;

// Lowers ASCII letters byte by byte; the cast to unsigned char matters because passing a negative
// char to std::tolower is undefined.
std::string lowered(std::string_view text)
{
    std::string result(text);
    for (char& c : result)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return result;
}

// Searched after the search path, in order.
const QStringList& fallbackFolders()
{
#ifdef Q_OS_MACOS
    static const QStringList folders{"/opt/homebrew/bin", "/usr/local/bin", "/opt/local/bin", "/usr/bin"};
#else
    static const QStringList folders{"/usr/local/bin", "/usr/bin"};
#endif
    return folders;
}

} // namespace

bool isHtmlExtension(std::string_view suffix)
{
    const std::string s = lowered(suffix);
    return s == "html" || s == "htm" || s == "xhtml";
}

bool isPhpExtension(std::string_view suffix)
{
    const std::string s = lowered(suffix);
    return s == "php" || s == "php3" || s == "php4" || s == "phtml";
}

std::string phpModeToString(PhpMode mode)
{
    switch (mode) {
    case PhpMode::Cli:
        return "cli";
    case PhpMode::BuiltIn:
        return "builtin";
    case PhpMode::Server:
        return "server";
    case PhpMode::Disabled:
        break;
    }
    return "disabled";
}

PhpMode phpModeFromString(std::string_view text)
{
    const std::string s = lowered(text);
    if (s == "cli")
        return PhpMode::Cli;
    if (s == "builtin")
        return PhpMode::BuiltIn;
    if (s == "server")
        return PhpMode::Server;
    return PhpMode::Disabled;
}

std::string buildPhpServerUrl(std::string_view baseUrl, std::string_view docRoot, std::string_view filePath)
{
    std::string base(baseUrl);
    while (!base.empty() && base.back() == '/')
        base.pop_back();
    if (base.empty() || filePath.empty())
        return {};
    namespace fs = std::filesystem;
    fs::path relative;
    if (!docRoot.empty()) {
        std::string root(docRoot);
        // Stopping at one character keeps a root of "/" from being trimmed to nothing.
        while (root.size() > 1 && root.back() == '/')
            root.pop_back();
        relative = fs::path(std::string(filePath)).lexically_relative(fs::path(root));
        // An empty result (paths that cannot be related) or a leading ".." means the file lies
        // outside the document root, which yields no URL.
        if (relative.empty() || *relative.begin() == "..")
            return {};
    } else {
        // Without a document root, only the file name is used, so folders above the file are
        // dropped.
        relative = fs::path(std::string(filePath)).filename();
    }
    std::string encoded;
    for (const fs::path& segment : relative) {
        const std::string text = segment.generic_string();
        // A file equal to the root gives the single segment ".", which leaves nothing encoded and
        // so yields an empty URL.
        if (text.empty() || text == ".")
            continue;
        if (!encoded.empty())
            encoded += '/';
        encoded += QByteArray::fromStdString(text).toPercentEncoding().toStdString();
    }
    if (encoded.empty())
        return {};
    return base + "/" + encoded;
}

QString resolvePhpExecutable(const QString& configured)
{
    // A configured path is final: if it does not name a file, the result is empty rather than
    // falling back to a search.
    if (!configured.isEmpty()) {
        const QFileInfo info(configured);
        return info.isFile() ? info.absoluteFilePath() : QString();
    }
    const QString onPath = QStandardPaths::findExecutable(QStringLiteral("php"));
    if (!onPath.isEmpty())
        return onPath;
    return QStandardPaths::findExecutable(QStringLiteral("php"), fallbackFolders());
}

// ---- command line ----------------------------------------------------------

PhpCliRunner::PhpCliRunner(QObject* parent)
    : QObject(parent)
{
}

// Clearing the callback and marking the run finished first means tearing the process down cannot
// report anything during destruction.
PhpCliRunner::~PhpCliRunner()
{
    callback = nullptr;
    finished = true;
    tearDown();
}

QString PhpCliRunner::resolvePhpExecutable() const
{
    return htmlpreview::resolvePhpExecutable(phpPath);
}

void PhpCliRunner::run(const QString& code, const QString& workingDir, Callback newCallback)
{
    // A run still in progress is abandoned quietly: its callback is dropped, not called.
    finished = true;
    callback = nullptr;
    tearDown();

    const QString interpreter = resolvePhpExecutable();
    if (interpreter.isEmpty()) {
        // NotFound is reported synchronously, before run returns.
        if (newCallback)
            newCallback(PhpRunResult{PhpRunStatus::NotFound, {}, {}, 0});
        return;
    }
    callback = std::move(newCallback);
    finished = false;

    process = new QProcess(this);
    if (!workingDir.isEmpty())
        process->setWorkingDirectory(workingDir);
    const QByteArray bytes = code.toUtf8();
    // The handler captures this process rather than the member, which a later run replaces.
    // Closing the write channel gives php end of input, so it runs the code.
    QProcess* const started = process;
    connect(process, &QProcess::started, this, [started, bytes] {
        started->write(bytes);
        started->closeWriteChannel();
    });
    connect(process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        // A crash can raise both errorOccurred and finished for the same run; the finished flag
        // lets only the first produce a result.
        if (finished || !process)
            return;
        PhpRunResult result;
        result.status = error == QProcess::FailedToStart ? PhpRunStatus::FailedToStart : PhpRunStatus::Crashed;
        result.errorOutput = QString::fromUtf8(process->readAllStandardError());
        finish(std::move(result));
    });
    connect(process, &QProcess::finished, this, [this](int exitCode, QProcess::ExitStatus exitStatus) {
        if (finished || !process)
            return;
        PhpRunResult result;
        result.output = QString::fromUtf8(process->readAllStandardOutput());
        result.errorOutput = QString::fromUtf8(process->readAllStandardError());
        result.exitCode = exitCode;
        if (exitStatus == QProcess::CrashExit)
            result.status = PhpRunStatus::Crashed;
        else
            result.status = exitCode == 0 ? PhpRunStatus::Ok : PhpRunStatus::ExitError;
        finish(std::move(result));
    });

    timeoutTimer = new QTimer(this);
    timeoutTimer->setSingleShot(true);
    connect(timeoutTimer, &QTimer::timeout, this, [this] {
        if (finished || !process)
            return;
        PhpRunResult result;
        result.status = PhpRunStatus::TimedOut;
        result.output = QString::fromUtf8(process->readAllStandardOutput());
        result.errorOutput = QString::fromUtf8(process->readAllStandardError());
        process->kill();
        finish(std::move(result));
    });
    timeoutTimer->start(timeoutMs);
    process->start(interpreter, {}, QIODevice::ReadWrite);
}

void PhpCliRunner::cancel()
{
    finished = true;
    callback = nullptr;
    tearDown();
}

// The callback is taken out and the run torn down before it is called, so the callback may start a
// new run without that run's state being cleared afterwards.
void PhpCliRunner::finish(PhpRunResult result)
{
    finished = true;
    Callback taken = std::move(callback);
    callback = nullptr;
    tearDown();
    if (taken)
        taken(result);
}

void PhpCliRunner::tearDown()
{
    if (timeoutTimer) {
        timeoutTimer->stop();
        timeoutTimer->deleteLater();
        timeoutTimer = nullptr;
    }
    if (process) {
        // Disconnecting first keeps the kill from reaching the handlers above. The wait is bounded
        // at 200 ms, and deletion is deferred because this may run inside one of the process's own
        // signals.
        process->disconnect(this);
        if (process->state() != QProcess::NotRunning) {
            process->kill();
            process->waitForFinished(kCliKillWaitMs);
        }
        process->deleteLater();
        process = nullptr;
    }
}

// ---- built-in server -------------------------------------------------------

PhpServerRunner::PhpServerRunner(QObject* parent)
    : QObject(parent)
{
}

PhpServerRunner::~PhpServerRunner()
{
    tearDown();
}

bool PhpServerRunner::isRunning() const
{
    // running is cleared by the error and finished handlers; the process state is checked as well
    // in case those have not fired yet.
    return running && process && process->state() != QProcess::NotRunning;
}

QString PhpServerRunner::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(port);
}

// Listening on port 0 makes the system choose a free loopback port. It is read and then released
// so php can bind it; -1 means no port could be had.
int PhpServerRunner::pickFreePort()
{
    QTcpServer server;
    if (!server.listen(QHostAddress::LocalHost, 0))
        return -1;
    const int chosen = server.serverPort();
    server.close();
    return chosen;
}

void PhpServerRunner::ensureRunning(const QString& root, Callback callback)
{
    const QString interpreter = htmlpreview::resolvePhpExecutable(phpPath);
    if (interpreter.isEmpty()) {
        if (callback)
            callback(Status{ServerState::NotFound, {}, {}});
        return;
    }
    // The server is reused only for the same folder and interpreter; a change in either stops it
    // and starts a new one.
    if (isRunning() && root == docRoot && interpreter == executable) {
        // A server still starting is ready only once it answers.
        if (!answered) {
            testReadiness(std::move(callback), kReadinessAttempts);
            return;
        }
        if (callback)
            callback(Status{ServerState::Ready, baseUrl(), {}});
        return;
    }
    tearDown();
    start(interpreter, root, std::move(callback));
}

void PhpServerRunner::stop()
{
    tearDown();
    // Forgetting the folder and interpreter makes the next ensureRunning always start afresh.
    docRoot.clear();
    executable.clear();
    port = 0;
}

void PhpServerRunner::tearDown()
{
    if (process) {
        process->disconnect(this);
        if (process->state() != QProcess::NotRunning) {
            process->kill();
            process->waitForFinished(kServerKillWaitMs);
        }
        process->deleteLater();
        process = nullptr;
    }
    running = false;
    answered = false;
}

void PhpServerRunner::start(const QString& interpreter, const QString& root, Callback callback)
{
    const int candidate = pickFreePort();
    if (candidate < 1) {
        if (callback)
            callback(Status{ServerState::FailedToStart, {}, {}});
        return;
    }
    port = candidate;
    docRoot = root;
    executable = interpreter;
    running = true;
    process = new QProcess(this);
    // With a root, php runs in that folder and "-t" serves it; without one, php serves its working
    // directory.
    if (!root.isEmpty())
        process->setWorkingDirectory(root);
    // These handlers only clear the flag; the readiness check finds the stopped process through
    // its state.
    connect(process, &QProcess::errorOccurred, this, [this] { running = false; });
    connect(process, &QProcess::finished, this, [this] { running = false; });
    QStringList arguments{QStringLiteral("-S"), QStringLiteral("127.0.0.1:%1").arg(port)};
    if (!root.isEmpty())
        arguments << QStringLiteral("-t") << root;
    process->start(interpreter, arguments, QIODevice::ReadWrite);
    testReadiness(std::move(callback), kReadinessAttempts);
}

// Each attempt opens a fresh socket. A connection sets answered, so later ensureRunning calls
// report Ready at once; an error retries after 50 ms until attemptsLeft reaches 0 and then reports
// NotResponding. If the process has exited, the attempts stop and the server is reported as failed
// to start.
void PhpServerRunner::testReadiness(Callback callback, int attemptsLeft)
{
    if (!process || process->state() == QProcess::NotRunning) {
        running = false;
        // When php has already exited, its standard error explains the failure, for example a
        // folder it could not serve.
        const QString message = process ? QString::fromUtf8(process->readAllStandardError()) : QString();
        if (callback)
            callback(Status{ServerState::FailedToStart, {}, message});
        return;
    }
    auto* socket = new QTcpSocket(this);
    connect(socket, &QTcpSocket::connected, this, [this, socket, callback] {
        socket->disconnect(this);
        socket->abort();
        socket->deleteLater();
        answered = true;
        if (callback)
            callback(Status{ServerState::Ready, baseUrl(), {}});
    });
    connect(socket, &QTcpSocket::errorOccurred, this, [this, socket, callback, attemptsLeft] {
        socket->disconnect(this);
        socket->deleteLater();
        if (attemptsLeft <= 0) {
            if (callback)
                callback(Status{ServerState::NotResponding, {}, {}});
            return;
        }
        QTimer::singleShot(kReadinessDelayMs, this,
                           [this, callback, attemptsLeft] { testReadiness(callback, attemptsLeft - 1); });
    });
    socket->connectToHost(QHostAddress::LocalHost, quint16(port));
}

} // namespace ZOQ::htmlpreview
