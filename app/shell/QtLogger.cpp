/*
 * Sends the application's own log calls and Qt's messages to standard error and to a size-rotated
 * file. Before a logger exists, beginEarlyCapture installs a handler that echoes messages and
 * keeps up to 1000 of them. installAsQtMessageHandler replays those into the file, frees the
 * buffer, and routes Qt messages to this logger through an atomic pointer. The console threshold
 * is an atomic read without the lock. The config, file, path and rotation limits are guarded by
 * one mutex, under which writeToFile and rotate run.
 */
#include "shell/QtLogger.h"

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include <QDateTime>
#include <QThread>
#include <QtGlobal>

#include "shell/LogFormat.h"
#include "shared/PrivateFolder.h"

namespace ZOQ {

namespace {

// Messages past this count are still echoed but not kept for replay.
constexpr std::size_t earlyCapacity = 1000;

struct EarlyBuffer {
    std::mutex mutex;
    std::vector<std::pair<plugin::LogLevel, std::string>> entries;
};

EarlyBuffer& earlyBuffer()
{
    // A function-local static is built on first use, so the early handler works before any other
    // setup.
    static EarlyBuffer buffer;
    return buffer;
}

std::atomic<QtLogger*> installedLogger{nullptr};

plugin::LogLevel levelOf(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg:
        return plugin::LogLevel::Debug;
    case QtWarningMsg:
        return plugin::LogLevel::Warning;
    case QtCriticalMsg:
    case QtFatalMsg:
        return plugin::LogLevel::Error;
    case QtInfoMsg:
    // Info and any unrecognised type count as Info.
    default:
        return plugin::LogLevel::Info;
    }
}

bool hasThreadPlaceholder(std::string_view format)
{
    return format.find("%t") != std::string_view::npos;
}

// One write per line, so that lines from different threads never interleave.
void writeStderr(std::string_view prefix, std::string_view message)
{
    std::string line;
    line.reserve(prefix.size() + message.size() + 1);
    line += prefix;
    line += message;
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), stderr);
}

void earlyHandler(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    const std::string utf8 = text.toStdString();
    // No settings exist yet, so the threshold comes from the environment alone and is re-read for
    // each message.
    if (meetsThreshold(levelOf(type), LogConfig::earlyConsoleLevel()))
        writeStderr({}, utf8);
    EarlyBuffer& buffer = earlyBuffer();
    const std::lock_guard lock(buffer.mutex);
    if (buffer.entries.size() < earlyCapacity)
        buffer.entries.emplace_back(levelOf(type), utf8);
}

void qtMessageHandler(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    const std::string utf8 = text.toStdString();
    if (QtLogger* logger = installedLogger.load()) {
        logger->logFromQt(levelOf(type), utf8);
        return;
    }
    // Without an installed logger the message is echoed unfiltered and not written to any file.
    writeStderr({}, utf8);
}

} // namespace

QtLogger::QtLogger()
    : m_formatHasThread(hasThreadPlaceholder(m_config.format))
{
}

QtLogger::~QtLogger()
{
    // Only the installed logger resets Qt's handler; destroying another QtLogger leaves the
    // installed one in place.
    if (installedLogger.load() == this) {
        installedLogger.store(nullptr);
        qInstallMessageHandler(nullptr);
    }
    const std::lock_guard lock(m_mutex);
    if (m_file.is_open())
        m_file.close();
}

void QtLogger::setConfig(const LogConfig& config)
{
    const std::lock_guard lock(m_mutex);
    m_config = config;
    m_formatHasThread = hasThreadPlaceholder(m_config.format);
    m_consoleLevel.store(config.level);
}

LogConfig QtLogger::config() const
{
    const std::lock_guard lock(m_mutex);
    return m_config;
}

void QtLogger::beginEarlyCapture()
{
    qInstallMessageHandler(earlyHandler);
}

void QtLogger::installAsQtMessageHandler()
{
    {
        EarlyBuffer& buffer = earlyBuffer();
        const std::lock_guard lock(buffer.mutex);
        for (const auto& [level, text] : buffer.entries)
            writeToFile(level, text);
        // Swapping with an empty vector releases the capacity, not just the elements.
        std::vector<std::pair<plugin::LogLevel, std::string>>().swap(buffer.entries);
    }
    // The pointer is stored before the handler is installed, so the first message through
    // qtMessageHandler already finds it.
    installedLogger.store(this);
    qInstallMessageHandler(qtMessageHandler);
}

void QtLogger::setFileOutput(const std::filesystem::path& path, std::uint64_t rotateAtBytes, int keepCopies)
{
    const std::lock_guard lock(m_mutex);
    if (m_file.is_open())
        m_file.close();
    // Resets failure flags left by an earlier failed open or write.
    m_file.clear();
    m_path = path;
    m_rotateAt = rotateAtBytes;
    // A negative count becomes 0: rotation then truncates the file with no copies kept.
    m_keepCopies = keepCopies < 0 ? 0 : keepCopies;
    if (m_path.empty())
        return;
    // The log tells what the user opened and did: its folder is theirs alone.
    QString why;
    if (!platform::makePrivateFolder(QString::fromStdString(m_path.parent_path().string()), platform::OpenFolder::Close,
                                     &why)) {
        writeStderr("[zoq] ", "No log file: " + why.toStdString());
        return;
    }
    // Appends to existing content; if the open fails, the file stays closed and writeToFile skips
    // every line.
    m_file.open(m_path, std::ios::out | std::ios::app | std::ios::binary);
}

void QtLogger::log(plugin::LogLevel level, std::string_view message)
{
    if (meetsThreshold(level, m_consoleLevel.load()))
        writeStderr("[zoq] ", message);
    writeToFile(level, message);
}

void QtLogger::logFromQt(plugin::LogLevel level, std::string_view message)
{
    if (meetsThreshold(level, m_consoleLevel.load()))
        writeStderr({}, message);
    writeToFile(level, message);
}

void QtLogger::writeToFile(plugin::LogLevel level, std::string_view message)
{
    const std::lock_guard lock(m_mutex);
    if (!m_file.is_open() || !meetsThreshold(level, m_config.fileLevel))
        return;
    const std::string time = QDateTime::currentDateTimeUtc().toString(Qt::ISODate).toStdString();
    std::string threadId;
    if (m_formatHasThread) {
        char text[32];
        // Formatted only when the format contains %t.
        std::snprintf(text, sizeof text, "%p", static_cast<void*>(QThread::currentThreadId()));
        threadId = text;
    }
    std::string line = formatLogLine(m_config.format, level, time, threadId, message);
    line += '\n';
    m_file.write(line.data(), static_cast<std::streamsize>(line.size()));
    // Flushing before tellp makes the position include everything just written.
    m_file.flush();
    // A limit of zero turns rotation off.
    if (m_rotateAt != 0 && m_file.good()) {
        const std::streamoff position = m_file.tellp();
        // With a limit of 1048576, the line that brings the file to or past it triggers rotation,
        // so a file can end slightly over the limit.
        if (position >= 0 && static_cast<std::int64_t>(position) >= static_cast<std::int64_t>(m_rotateAt))
            rotate();
    }
}

void QtLogger::rotate()
{
    m_file.close();
    const auto copy = [this](int i) {
        std::filesystem::path name = m_path;
        name += "." + std::to_string(i);
        return name;
    };
    // Errors are ignored: copies that do not exist yet, as in the first rotations, are normal.
    std::error_code ignored;
    const int n = m_keepCopies;
    // With n = 3: delete .3, rename .2 to .3 and .1 to .2, then the log to .1. With n = 0 nothing
    // is renamed.
    if (n >= 1)
        std::filesystem::remove(copy(n), ignored);
    for (int i = n; i >= 2; --i)
        std::filesystem::rename(copy(i - 1), copy(i), ignored);
    if (n >= 1)
        std::filesystem::rename(m_path, copy(1), ignored);
    m_file.clear();
    // trunc starts an empty file: after the renames the path is gone, and with n = 0 this discards
    // the old content.
    m_file.open(m_path, std::ios::out | std::ios::trunc | std::ios::binary);
}

} // namespace ZOQ
