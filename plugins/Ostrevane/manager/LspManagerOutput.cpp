// What the status segment shows next to a server, the watchdog that expires
// unanswered requests, and what the servers say on standard error and in
// their messages.
#include <QCoreApplication>
#include <QTimer>

#include "plugins/Ostrevane/manager/LspManager.h"
#include "plugins/Ostrevane/status/CollapseRepeats.h"

namespace ZOQ::lsp {

namespace {

using plugin::LogLevel;

// Looks the text up under the "Ostrevane" translation context and returns it as a std::string, so
// the user-facing notes below can be returned directly.
std::string tr(const char* text)
{
    return QCoreApplication::translate("Ostrevane", text).toStdString();
}

} // namespace

// Picks one note by priority: the not-responding warning hides everything else, then the
// compile-database note, then the project-marker note, which may be empty. For example, a server
// with both a compile-database note and a marker note shows only the compile-database note.
std::string LspManager::composeNote(const Connection& conn) const
{
    if (conn.notResponding)
        return tr("server not responding");
    if (!conn.compileDbNote.empty())
        return conn.compileDbNote;
    return conn.markerNote;
}

std::string LspManager::projectMarkerNote(const ServerConfig& config, const std::string& root) const
{
    // The existence test goes through env, so missingProjectMarker never touches the file system
    // itself. An empty result means no marker is missing, and no note is shown.
    const std::string marker = missingProjectMarker(config, root,
                                                    [this](const std::string& path) { return env.exists(path); });
    if (marker.empty())
        return {};
    return QCoreApplication::translate("Ostrevane", "no %1").arg(QString::fromStdString(marker)).toStdString();
}

void LspManager::notifyNote(const std::string& language, const std::string& note)
{
    // Without a listener the note is dropped.
    if (onNote)
        onNote(language, note);
}

void LspManager::ensureRequestTimer()
{
    // Only the first call creates and starts the watchdog; later calls do nothing. The timer is
    // owned by the manager, so it is destroyed with it and stops calling tickRequests.
    if (requestTimer)
        return;
    requestTimer = std::make_unique<QTimer>();
    requestTimer->setInterval(kWatchdogIntervalMs);
    QObject::connect(requestTimer.get(), &QTimer::timeout, [this] { tickRequests(); });
    requestTimer->start();
}

void LspManager::tickRequests()
{
    // Expired requests answer their callers, which may restart servers:
    // each connection is looked up again after them.
    std::vector<std::string> languages;
    // Names are copied first because iterating the map itself while expiry callbacks can insert or
    // erase connections would invalidate the loop.
    for (const auto& [language, conn] : connections) {
        if (conn.client)
            languages.push_back(language);
    }
    for (const std::string& language : languages) {
        Connection* conn = connectionFor(language);
        if (!conn || !conn->client)
            continue;
        conn->client->expireTimedOutRequests();
        conn = connectionFor(language);
        if (!conn || !conn->client)
            continue;
        // The third timeout in a row flags the server, and fewer than three clears the flag. The
        // note is only re-sent when the flag flips, so a steady state sends nothing each tick.
        const bool notResponding = conn->client->consecutiveTimeouts() > 2;
        if (notResponding == conn->notResponding)
            continue;
        conn->notResponding = notResponding;
        notifyNote(language, composeNote(*conn));
    }
}

void LspManager::appendToTail(Connection& conn, const std::string& line)
{
    conn.stderrTail.push_back(line);
    // The tail keeps the newest kStderrTailLines entries and drops the oldest first.
    while (conn.stderrTail.size() > kStderrTailLines)
        conn.stderrTail.pop_front();
}

void LspManager::onServerStderr(const std::string& language, const std::string& line)
{
    if (Connection* conn = connectionFor(language)) {
        // Checked before appending: a line equal to the previous one is still stored in the tail
        // but is not logged again. Lines from a language with no connection are always logged.
        const bool repeated = !conn->stderrTail.empty() && conn->stderrTail.back() == line;
        appendToTail(*conn, line);
        if (repeated)
            return;
    }
    logger.log(LogLevel::Debug, language + " server: " + line);
}

void LspManager::onServerMessage(const std::string& language, std::int32_t type, const std::string& text)
{
    LogLevel level = LogLevel::Debug;
    // Types 1, 2 and 3 map to Error, Warning and Info; any other type is logged at Debug.
    if (type == 1)
        level = LogLevel::Error;
    else if (type == 2)
        level = LogLevel::Warning;
    else if (type == 3)
        level = LogLevel::Info;
    logger.log(level, language + " server: " + text);
    // Types of 2 or below also go into the tail, so serverLog, and the crash report in
    // onServerClosed, show them next to standard error.
    if (type <= 2) {
        if (Connection* conn = connectionFor(language))
            appendToTail(*conn, text);
    }
}

std::vector<std::string> LspManager::serverLog(const std::string& language) const
{
    const Connection* conn = connectionFor(language);
    if (!conn)
        return {};
    std::vector<std::string> lines = collapseRepeats({conn->stderrTail.begin(), conn->stderrTail.end()});
    // The limit applies after collapsing. For example, if collapsing leaves 30 lines and
    // kServerLogLines were 20, the first 10 are erased and the newest 20 are returned.
    if (lines.size() > kServerLogLines)
        lines.erase(lines.begin(), lines.end() - std::ptrdiff_t(kServerLogLines));
    return lines;
}

} // namespace ZOQ::lsp
