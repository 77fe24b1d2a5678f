/*
 * Runs a language server as a child process and moves framed messages over its pipes. Each
 * outgoing payload gets a frame header first. A payload is written at once when nothing is queued
 * and it fits in one slice; otherwise it waits in `unsent_`, which the bytesWritten signal drains
 * a slice at a time. Standard output goes into `reader_`, whose complete bodies reach the payload
 * callback, and a reader fault kills the server. Standard error is cut into bounded lines for the
 * stderr callback, and the process's end reaches the closed callback through a queued call, unless
 * `stop` has begun.
 */
#include "plugins/Ostrevane/wire/QProcessTransport.h"

#include <algorithm>
#include <limits>
#include <vector>

#include <QPointer>
#include <QProcessEnvironment>
#include <QStringList>

#include "plugin/ILogger.h"

namespace ZOQ::lsp {

namespace {

// An empty span counts as blank, so empty lines are dropped along with whitespace-only ones.
bool isBlank(const char* data, qsizetype size)
{
    for (qsizetype i = 0; i < size; ++i) {
        const char c = data[i];
        if (!(c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'))
            return false;
    }
    return true;
}

} // namespace

std::vector<std::string> takeStderrLines(QByteArray& buffer, bool wanted)
{
    std::vector<std::string> lines;
    const char* data = buffer.constData();
    qsizetype lineStart = 0;
    // Each search starts after the previous line feed, so `lineStart` ends one past the last one.
    // For "ab\r\ncd\nef" this gives "ab" and "cd", and "ef" stays in the buffer as the unfinished
    // line.
    for (qsizetype lf = buffer.indexOf('\n'); lf >= 0; lf = buffer.indexOf('\n', lineStart)) {
        qsizetype length = lf - lineStart;
        if (length > 0 && data[lineStart + length - 1] == '\r')
            --length;
        // Lines past the limit, or any line when none are wanted, are still consumed from the
        // buffer; they just are not returned.
        if (wanted && lines.size() < std::size_t(QProcessTransport::kMaxStderrLinesPerRead)
            && !isBlank(data + lineStart, length)) {
            // A 1000-byte line comes back as its first 400 bytes followed by "...".
            const qsizetype kept = std::min(length, QProcessTransport::kMaxStderrLineBytes);
            std::string& line = lines.emplace_back(data + lineStart, std::size_t(kept));
            if (length > kept)
                line += "...";
        }
        lineStart = lf + 1;
    }
    // One removal per read, not one per line: a flood of short lines stays linear.
    buffer.remove(0, lineStart);
    // An unfinished line of 70000 bytes keeps only its last 400, so a server that never writes a
    // line feed cannot grow the buffer without bound.
    if (buffer.size() > QProcessTransport::kMaxStderrPartialBytes)
        buffer = buffer.right(QProcessTransport::kMaxStderrLineBytes);
    return lines;
}

QProcessTransport::QProcessTransport(QObject* parent, plugin::ILogger* logger)
    : QObject(parent)
    , logger_(logger)
{
    connect(&process_, &QProcess::readyReadStandardOutput, this, &QProcessTransport::drainStdout);
    connect(&process_, &QProcess::readyReadStandardError, this, &QProcessTransport::drainStderr);
    connect(&process_, &QProcess::finished, this, &QProcessTransport::onFinished);
    connect(&process_, &QProcess::errorOccurred, this, &QProcessTransport::onError);
    // Each time the process's write buffer shrinks, the queue is topped up by one more slice.
    connect(&process_, &QProcess::bytesWritten, this, [this] { writeUnsent(kWriteSliceBytes); });
}

QProcessTransport::~QProcessTransport()
{
    // The owners behind the callbacks may be gone already (the client goes
    // before its transport), and the waits below still deliver output.
    onPayload_ = nullptr;
    onStderr_ = nullptr;
    onClosed_ = nullptr;
    // Run with the callbacks already cleared and `stopping_` set, so output and the end that the
    // waits produce reach no owner.
    stop();
    // Signals the member process emits during its destruction, which follows this body, then reach
    // no slot of this object.
    disconnect(&process_, nullptr, this, nullptr);
}

bool QProcessTransport::start(const ServerLaunch& launch)
{
    if (!launch.workingDirectory.empty())
        process_.setWorkingDirectory(QString::fromStdString(launch.workingDirectory));
    if (!launch.environment.empty()) {
        QProcessEnvironment environment;
        for (const auto& [name, value] : launch.environment)
            environment.insert(QString::fromStdString(name), QString::fromStdString(value));
        process_.setProcessEnvironment(environment);
    }
    process_.setProcessChannelMode(QProcess::SeparateChannels);
    QStringList args;
    args.reserve(qsizetype(launch.args.size()));
    for (const std::string& arg : launch.args)
        args.append(QString::fromStdString(arg));
    process_.start(QString::fromStdString(launch.program), args, QIODevice::ReadWrite);
    // A process still in the Starting state counts as started; a later failure to start arrives
    // through onError instead.
    return process_.state() != QProcess::NotRunning;
}

void QProcessTransport::stop()
{
    // Set even when nothing runs, so a close noticed afterwards is never reported.
    stopping_ = true;
    if (process_.state() == QProcess::NotRunning)
        return;
    // What is still queued goes first, as it would have without the slices.
    writeUnsent(std::numeric_limits<std::size_t>::max());
    process_.closeWriteChannel();
    if (!process_.waitForFinished(kStopGraceMs)) {
        process_.kill();
        process_.waitForFinished(kKillWaitMs);
    }
}

void QProcessTransport::sendPayload(std::string_view payload)
{
    // A header is queued only when something already waits. The payload then queues too, so bytes
    // keep their order.
    enqueue(frameHeader(payload.size()));
    if (unsent_.empty() && payload.size() <= kWriteSliceBytes)
        process_.write(payload.data(), qint64(payload.size()));
    else
        enqueue(std::string(payload));
    writeUnsent(kWriteSliceBytes);
}

void QProcessTransport::sendOwnedPayload(std::string payload)
{
    enqueue(frameHeader(payload.size()));
    enqueue(std::move(payload));
    writeUnsent(kWriteSliceBytes);
}

void QProcessTransport::enqueue(std::string bytes)
{
    if (unsent_.empty() && bytes.size() <= kWriteSliceBytes) {
        process_.write(bytes.data(), qint64(bytes.size()));
        return;
    }
    unsent_.push_back(std::move(bytes));
}

// Hands queued bytes to the process while its write buffer holds less than
// a slice, or all of them up to `upTo` bytes at once when stopping. Without a
// running process they are dropped, as its write would drop them.
void QProcessTransport::writeUnsent(std::size_t upTo)
{
    while (!unsent_.empty() && std::size_t(process_.bytesToWrite()) < upTo) {
        const std::string& first = unsent_.front();
        // In normal sending `upTo` is one slice. A 200 KiB payload on an empty buffer writes 64
        // KiB, after which `bytesToWrite` is no longer below the slice, and the rest waits for
        // bytesWritten.
        const std::size_t length = std::min(first.size() - unsentOffset_, std::max(upTo, kWriteSliceBytes));
        process_.write(first.data() + unsentOffset_, qint64(length));
        unsentOffset_ += length;
        if (unsentOffset_ == first.size()) {
            unsent_.pop_front();
            unsentOffset_ = 0;
        }
        if (process_.state() == QProcess::NotRunning) {
            unsent_.clear();
            unsentOffset_ = 0;
        }
    }
}

std::size_t QProcessTransport::unsentBytes() const
{
    std::size_t total = 0;
    for (const std::string& bytes : unsent_)
        total += bytes.size();
    // The first string's leading `unsentOffset_` bytes are already with the process.
    return total - unsentOffset_;
}

void QProcessTransport::setOnPayload(std::function<void(std::string)> onPayload)
{
    onPayload_ = std::move(onPayload);
}

void QProcessTransport::setOnClosed(std::function<void(bool, std::int32_t)> onClosed)
{
    onClosed_ = std::move(onClosed);
}

void QProcessTransport::setOnStderr(std::function<void(std::string)> onStderr)
{
    onStderr_ = std::move(onStderr);
}

void QProcessTransport::drainStdout()
{
    const QByteArray chunk = process_.readAllStandardOutput();
    reader_.feed(std::string_view(chunk.constData(), std::size_t(chunk.size())));
    // Bytes are always fed, but only the outermost call hands out bodies. A callback that reenters
    // through the event loop adds to the same loop.
    if (draining_)
        return; // the call further up the stack hands these out too
    draining_ = true;
    QPointer<QProcessTransport> alive(this);
    while (auto body = reader_.next()) {
        // Without a callback the bodies are still taken and discarded, so the reader does not keep
        // them.
        if (!onPayload_)
            continue;
        const auto deliver = onPayload_; // the callback may replace itself
        deliver(std::move(*body));
        // A callback may destroy the transport; then no member is touched again.
        if (!alive)
            return;
    }
    draining_ = false;
    // The fault is acted on once; the kill makes the finished signal report a crash.
    if (reader_.fault() != MessageReader::Fault::None && !streamFailed_)
        abandonStream();
}

void QProcessTransport::abandonStream()
{
    streamFailed_ = true;
    if (logger_) {
        logger_->log(plugin::LogLevel::Warning, "LSP: stopping the language server " + process_.program().toStdString()
                                                    + ": its standard output carried " + reader_.faultDescription()
                                                    + ".");
    }
    process_.kill();
}

void QProcessTransport::drainStderr()
{
    stderrBuffer_.append(process_.readAllStandardError());
    // Cut before delivering, so that a callback that runs the event loop and
    // reads more cannot disturb the cutting.
    std::vector<std::string> lines = takeStderrLines(stderrBuffer_, bool(onStderr_));
    QPointer<QProcessTransport> alive(this);
    for (std::string& line : lines) {
        // Checked before each line because the previous callback may have destroyed the transport
        // or cleared the callback.
        if (!alive || !onStderr_)
            return;
        const auto deliver = onStderr_; // the callback may replace itself
        deliver(std::move(line));
    }
}

void QProcessTransport::onFinished(int exitCode, QProcess::ExitStatus status)
{
    unsent_.clear();
    unsentOffset_ = 0;
    // Queued bytes can no longer reach a finished process.
    notifyClosed(status == QProcess::CrashExit || streamFailed_, exitCode);
}

void QProcessTransport::onError(QProcess::ProcessError error)
{
    // Other errors are followed by the finished signal.
    if (error == QProcess::FailedToStart)
        notifyClosed(true, -1);
}

// Checked again when the queued call runs, since `stop` or a cleared callback may come in between.
void QProcessTransport::notifyClosed(bool crashed, std::int32_t exitCode)
{
    if (stopping_ || !onClosed_)
        return;
    // Never from inside the process's signal: its owner may destroy us.
    QMetaObject::invokeMethod(
        this,
        [this, crashed, exitCode] {
            if (stopping_ || !onClosed_)
                return;
            const auto closed = onClosed_;
            closed(crashed, exitCode);
        },
        Qt::QueuedConnection);
}

} // namespace ZOQ::lsp
