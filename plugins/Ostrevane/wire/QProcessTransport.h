#pragma once

#include <deque>
#include <string>
#include <vector>

#include <QByteArray>
#include <QObject>
#include <QProcess>

#include "plugins/Ostrevane/wire/LspTransport.h"
#include "plugins/Ostrevane/wire/MessageFraming.h"

namespace ZOQ::plugin {
class ILogger;
}

namespace ZOQ::lsp {

// A language server as a child process: framed messages on its standard
// input and output, log lines on its standard error. Everything runs on the
// thread that owns the transport.
class QProcessTransport : public QObject, public ILspServerTransport {
    Q_OBJECT

public:
    static constexpr int kMaxStderrLinesPerRead = 50;
    static constexpr qsizetype kMaxStderrLineBytes = 400;
    // An unfinished standard-error line beyond this keeps only its tail.
    static constexpr qsizetype kMaxStderrPartialBytes = 65536;
    static constexpr int kStopGraceMs = 2000;
    static constexpr int kKillWaitMs = 1000;
    // Outgoing bytes are handed to the process a slice at a time, as it
    // takes them: a message of a whole document is not copied at once into
    // fresh memory of the process's write buffer (slices this small come
    // from memory the allocator reuses).
    static constexpr std::size_t kWriteSliceBytes = 64 * 1024;

    // The logger, when given, hears why a server was stopped for its output.
    explicit QProcessTransport(QObject* parent = nullptr, plugin::ILogger* logger = nullptr);
    ~QProcessTransport() override;

    bool start(const ServerLaunch& launch) override;
    void stop() override;
    void sendPayload(std::string_view payload) override;
    void sendOwnedPayload(std::string payload) override;
    void setOnPayload(std::function<void(std::string)> onPayload) override;
    void setOnClosed(std::function<void(bool crashed, std::int32_t exitCode)> onClosed) override;
    void setOnStderr(std::function<void(std::string)> onStderr) override;

    // Standard-error bytes held without a line end yet.
    qsizetype pendingStderrBytes() const { return stderrBuffer_.size(); }
    // Standard-output bytes held and not yet cut into messages.
    std::size_t pendingStdoutBytes() const { return reader_.pendingBytes(); }
    // Outgoing bytes not yet handed to the process.
    std::size_t unsentBytes() const;

private:
    void drainStdout();
    void drainStderr();
    void onFinished(int exitCode, QProcess::ExitStatus status);
    void onError(QProcess::ProcessError error);
    void notifyClosed(bool crashed, std::int32_t exitCode);
    void abandonStream();
    void enqueue(std::string bytes);
    void writeUnsent(std::size_t upTo);

    QProcess process_;
    MessageReader reader_;
    QByteArray stderrBuffer_;
    std::deque<std::string> unsent_;
    std::size_t unsentOffset_ = 0; // of the first one, already written
    std::function<void(std::string)> onPayload_;
    std::function<void(std::string)> onStderr_;
    std::function<void(bool, std::int32_t)> onClosed_;
    plugin::ILogger* logger_ = nullptr;
    bool draining_ = false;
    bool stopping_ = false;
    // Set when the output broke the reader's limits; the server was killed
    // and its end is reported as a crash.
    bool streamFailed_ = false;
};

// Cuts the complete lines out of one read's standard-error bytes and
// removes them: at most 50 lines come back (none unless `wanted`), each
// without its CR LF or LF, blank ones dropped, longer ones cut to 400 bytes
// and "..."; an unfinished line beyond 64 KiB keeps only its last 400 bytes.
std::vector<std::string> takeStderrLines(QByteArray& buffer, bool wanted);

} // namespace ZOQ::lsp
