#pragma once

#include <functional>
#include <string>
#include <string_view>

#include <QObject>
#include <QString>

class QProcess;
class QTimer;

namespace ZOQ::htmlpreview {

// Suffixes without the dot, in any letter case.
bool isHtmlExtension(std::string_view suffix);
bool isPhpExtension(std::string_view suffix);

// How PHP files are previewed; stored by name in the settings.
enum class PhpMode { Disabled = 0, Cli = 1, BuiltIn = 2, Server = 3 };

std::string phpModeToString(PhpMode mode);
// Any other text, in any letter case, is Disabled.
PhpMode phpModeFromString(std::string_view text);

// The address of a file under a server that serves `docRoot` at `baseUrl`;
// with no root, the file's name alone. Each path segment is percent-encoded.
// Empty when the file lies outside the root or the base is empty.
std::string buildPhpServerUrl(std::string_view baseUrl, std::string_view docRoot, std::string_view filePath);

// The configured interpreter when it names an existing file (no search then);
// else "php" on the search path or in the usual install folders. Empty when
// none is found.
QString resolvePhpExecutable(const QString& configured);

enum class PhpRunStatus { Ok = 0, NotFound = 1, FailedToStart = 2, Crashed = 3, ExitError = 4, TimedOut = 5 };

struct PhpRunResult {
    PhpRunStatus status = PhpRunStatus::Ok;
    QString output;
    QString errorOutput;
    int exitCode = 0;
};

// Runs a PHP text once through the command-line interpreter (the text on its
// standard input, the document's folder as working folder) and reports once.
class PhpCliRunner final : public QObject {
    Q_OBJECT
public:
    using Callback = std::function<void(const PhpRunResult&)>;
    static constexpr int kTimeoutMs = 10000;

    explicit PhpCliRunner(QObject* parent = nullptr);
    ~PhpCliRunner() override;

    void setPhpPath(const QString& path) { phpPath = path; }
    QString resolvePhpExecutable() const;

    // The callback is called exactly once unless the run is cancelled or
    // replaced by another run first.
    void run(const QString& code, const QString& workingDir, Callback callback);
    void cancel();

    // Tests shorten the wait; never below 1 ms.
    void setTimeoutForTesting(int ms) { timeoutMs = ms < 1 ? 1 : ms; }

private:
    void finish(PhpRunResult result);
    void tearDown();

    QString phpPath;
    QProcess* process = nullptr;
    QTimer* timeoutTimer = nullptr;
    Callback callback;
    bool finished = true;
    int timeoutMs = kTimeoutMs;
};

// PHP's built-in web server for one folder on a free loopback port, kept
// running for later previews of the same folder with the same interpreter.
class PhpServerRunner final : public QObject {
    Q_OBJECT
public:
    enum class ServerState { Ready = 0, NotFound = 1, FailedToStart = 2, NotResponding = 3 };
    struct Status {
        ServerState state = ServerState::Ready;
        QString baseUrl;
        QString message;
    };
    using Callback = std::function<void(const Status&)>;

    explicit PhpServerRunner(QObject* parent = nullptr);
    ~PhpServerRunner() override;

    void setPhpPath(const QString& path) { phpPath = path; }
    bool isRunning() const;
    QString baseUrl() const;
    int serverPort() const { return port; }

    // The callback is called exactly once, at once or later.
    void ensureRunning(const QString& docRoot, Callback callback);
    void stop();

    static int pickFreePort();

private:
    void tearDown();
    void start(const QString& interpreter, const QString& root, Callback callback);
    void testReadiness(Callback callback, int attemptsLeft);

    QString phpPath;
    QString docRoot;
    QString executable;
    int port = 0;
    QProcess* process = nullptr;
    bool running = false;
    bool answered = false; // the running server has accepted a connection
};

} // namespace ZOQ::htmlpreview
