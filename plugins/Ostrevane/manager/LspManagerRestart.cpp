// A server that ends by itself: report, clean up, back off and start it
// again, or give up; and the restarts the user or the workspace asks for.
#include <QTimer>

#include "plugins/Ostrevane/manager/LspManager.h"

namespace ZOQ::lsp {

namespace {

using plugin::LogLevel;

} // namespace

void LspManager::onServerClosed(const std::string& language, bool crashed, std::int32_t exitCode)
{
    Connection* conn = connectionFor(language);
    if (!conn)
        return;
    // An invalid uptime timer counts as 0 ms. The log shows whole seconds, so 90500 ms reads as
    // "90s".
    const std::int64_t uptimeMs = conn->uptime.isValid() ? conn->uptime.elapsed() : 0;
    logger.log(LogLevel::Warning, language + " language server exited unexpectedly ("
                                      + (crashed ? std::string("crashed") : "exit code " + std::to_string(exitCode))
                                      + ") after " + std::to_string(uptimeMs / 1000) + "s.");
    // The collapsed tail of standard error and error/warning messages is logged so the exit can be
    // diagnosed.
    for (const std::string& line : serverLog(language))
        logger.log(LogLevel::Warning, language + " server: " + line);

    // The connection is marked uninitialized and its queued opens are dropped before the client
    // goes, so no later path treats it as ready.
    conn->initialized = false;
    conn->pendingOpens.clear();
    conn->client.reset(); // requests in flight are dropped unanswered
    if (conn->transport) {
        // This transport is delivering the notification: keep it alive
        // until the next server ends.
        retiredTransports.clear();
        retiredTransports.push_back(std::move(conn->transport));
    }
    // Diagnostics published by the ended server are cleared.
    clearDiagnosticsOf(language);
    handleServerFailure(language, uptimeMs);
}

void LspManager::handleServerFailure(const std::string& language, std::int64_t uptimeMs)
{
    Connection* conn = connectionFor(language);
    if (!conn)
        return;
    // An empty result means give up. The log then reports it as having used maxRestarts attempts,
    // and the state becomes Failed.
    const std::optional<std::int32_t> delay = conn->restartPolicy.onServerExited(uptimeMs);
    if (!delay) {
        conn->state = ServerState::Failed;
        logger.log(LogLevel::Warning, language + " language server: giving up after "
                                          + std::to_string(conn->restartPolicy.maxRestarts)
                                          + " restart attempts. Restart manually from Preferences > Language Server "
                                            "or the Restart Language Servers command.");
        notifyState(language, ServerState::Failed, conn->restartPolicy.maxRestarts);
        return;
    }
    // restartLanguage acts only while the state is Restarting, so a timer that fires after another
    // path has changed the state does nothing.
    conn->state = ServerState::Restarting;
    logger.log(LogLevel::Info,
               language + " language server: restart attempt " + std::to_string(conn->restartPolicy.restarts) + " of "
                   + std::to_string(conn->restartPolicy.maxRestarts) + " in " + std::to_string(*delay) + " ms.");
    notifyState(language, ServerState::Restarting, conn->restartPolicy.restarts);
    // One timer per connection, started again for each attempt: a failed
    // start inside its own timeout must not delete the timer that is firing.
    if (!conn->restartTimer) {
        conn->restartTimer = std::make_unique<QTimer>();
        conn->restartTimer->setSingleShot(true);
        QObject::connect(conn->restartTimer.get(), &QTimer::timeout, [this, language] { restartLanguage(language); });
    }
    // Starting an already running single-shot timer replaces its pending delay, so only the latest
    // attempt fires.
    conn->restartTimer->start(*delay);
}

void LspManager::restartLanguage(const std::string& language)
{
    Connection* conn = connectionFor(language);
    if (!conn || conn->state != ServerState::Restarting)
        return;
    conn->initialized = false;
    conn->pendingOpens.clear();
    std::string root;
    // Every tracked document of the language is queued to reopen. The root comes from the first
    // matching document met in the docs table's iteration order.
    for (const auto& [id, doc] : docs) {
        if (doc.language != language)
            continue;
        conn->pendingOpens.push_back(id);
        if (root.empty())
            root = doc.root;
    }
    // A failed start counts as another exit with zero uptime and goes back through the policy,
    // unless the state became Unavailable, which ends the retries.
    if (!startConnection(*conn, language, root) && conn->state != ServerState::Unavailable)
        handleServerFailure(language, 0);
}

void LspManager::restartLanguages(const std::vector<std::string>& languages)
{
    for (const std::string& language : languages) {
        const auto it = connections.find(language);
        if (it == connections.end())
            continue;
        // The client is shut down before its transport stops, and erasing the connection destroys
        // its restart timer too.
        if (it->second.client)
            it->second.client->shutdown();
        if (it->second.transport)
            it->second.transport->stop();
        connections.erase(it);
        // Lets the missing-server message be logged again for this language.
        missingServerLogged.erase(language);
        for (const auto& [id, path] : reopenableDocs(&language)) {
            // Each document is erased before being reopened, so onDocumentOpened treats it as a
            // new document.
            docs.erase(id);
            onDocumentOpened(id, path);
        }
    }
}

void LspManager::restartAll()
{
    const std::vector<std::pair<std::uint64_t, std::string>> reopen = reopenableDocs(nullptr);
    shutdownAll();
    // Lets a server that is still missing be reported again after the restart.
    missingServerLogged.clear();
    compileDb.clearNotices();
    for (const auto& [id, path] : reopen)
        onDocumentOpened(id, path);
    logger.log(LogLevel::Info,
               "Language servers restarted (" + std::to_string(reopen.size()) + " document(s) re-opened).");
}

} // namespace ZOQ::lsp
