// Construction, shutdown and the connections: which program serves a
// language, how it is launched, and the hand-over once it has answered
// "initialize".
#include "plugins/Ostrevane/manager/LspManager.h"

#include <algorithm>

#include <QObject>
#include <QTimer>

#include "plugins/Ostrevane/discovery/CompileDb.h"
#include "plugins/Ostrevane/discovery/FileUris.h"
#include "plugins/Ostrevane/discovery/ProjectRoot.h"

namespace ZOQ::lsp {

namespace {

using plugin::LogLevel;

// Wraps an empty argument, or one containing a space, in double quotes so the logged command line
// shows argument boundaries. Embedded quotes are left as they are.
std::string quoteForLog(const std::string& text)
{
    if (text.empty() || text.find(' ') != std::string::npos)
        return "\"" + text + "\"";
    return text;
}

} // namespace

// These special members are defined here, where QTimer is complete. The header only
// forward-declares it, and unique_ptr needs the complete type to destroy it.
LspManager::Connection::Connection() = default;
LspManager::Connection::~Connection() = default;
LspManager::Connection::Connection(Connection&&) noexcept = default;
LspManager::Connection& LspManager::Connection::operator=(Connection&&) noexcept = default;

LspManager::DocState::DocState() = default;
LspManager::DocState::~DocState() = default;
LspManager::DocState::DocState(DocState&&) noexcept = default;
LspManager::DocState& LspManager::DocState::operator=(DocState&&) noexcept = default;

LspManager::LspManager(plugin::IEditorService& editorService, plugin::IDiagnosticsSink& diagnosticsSink,
                       plugin::ILogger& log, plugin::ISettings& pluginSettings, std::vector<ServerConfig> definitions,
                       const ILspHostEnvironment& host, TransportFactory factory)
    : editor(editorService)
    , diagnostics(diagnosticsSink)
    , logger(log)
    , settings(pluginSettings)
    , configs(std::move(definitions))
    , env(host)
    , transportFactory(std::move(factory))
    , compileDb(host, log, &pluginSettings)
{
    replyContext_ = std::make_unique<QObject>();
    // The lambda reads onCompileDbNotice at each notice, so the plug-in may set or replace that
    // callback after construction.
    compileDb.onCompileDbNotice = [this](const CompileDbNotice& notice) {
        if (onCompileDbNotice)
            onCompileDbNotice(notice);
    };
}

LspManager::~LspManager()
{
    // Runs while every member these servers call back into is still alive.
    shutdownAll();
}

void LspManager::shutdownAll()
{
    // Each client is sent shutdown before its transport is stopped. Destroying a Connection then
    // drops restartTimer first and transport last.
    for (auto& [language, conn] : connections) {
        if (conn.client)
            conn.client->shutdown();
        if (conn.transport)
            conn.transport->stop();
    }
    connections.clear();
    docs.clear();
    docsByKey.clear();
    // Retired transports are destroyed newest first.
    while (!retiredTransports.empty())
        retiredTransports.pop_back();
    requestTimer.reset();
}

LspManager::Connection* LspManager::connectionFor(const std::string& language)
{
    const auto it = connections.find(language);
    return it == connections.end() ? nullptr : &it->second;
}

const LspManager::Connection* LspManager::connectionFor(const std::string& language) const
{
    const auto it = connections.find(language);
    return it == connections.end() ? nullptr : &it->second;
}

// A restart gives the record a new launch number. Callbacks captured with launch 3 find 4 stored
// and get null, so they are ignored.
LspManager::Connection* LspManager::connectionForLaunch(const std::string& language, std::uint64_t launch)
{
    Connection* conn = connectionFor(language);
    return conn && conn->launch == launch ? conn : nullptr;
}

// A document inside the workspace root uses that root, compared case-blind on Windows. Otherwise
// the project-root search starts at the document's folder with the host's file tests. With no root
// found the folder itself is used: workspace "/w" and file "/tmp/x/a.py" without markers give
// "/tmp/x".
std::string LspManager::rootForDocument(const std::string& path) const
{
    const bool caseInsensitive = env.platform() == HostPlatform::Windows;
    if (!workspaceRoot.empty() && pathIsWithin(path, workspaceRoot, caseInsensitive))
        return workspaceRoot;
    const std::string folder = parentDirectoryOf(path);
    ProjectProbe probe;
    probe.exists = [this](const std::string& candidate) { return env.exists(candidate); };
    probe.hasFileWithExtension = [this](const std::string& directory, std::string_view ending) {
        return env.hasFileWithExtension(directory, ending);
    };
    probe.isEditorConfigRoot = [this](const std::string& file) { return env.isEditorConfigRoot(file); };
    std::string root = findProjectRootForDir(folder, probe);
    return root.empty() ? folder : root;
}

WorkspaceFolder LspManager::folderFor(const std::string& root) const
{
    WorkspaceFolder folder;
    folder.uri = pathToFileUri(root);
    // The name is the last path component. A root with no separator, or ending in one, keeps the
    // whole root: "/home/p/proj" gives "proj", and "C:\\" stays "C:\\".
    const std::size_t slash = root.find_last_of("/\\");
    folder.name = slash == std::string::npos || slash + 1 == root.size() ? root : root.substr(slash + 1);
    return folder;
}

std::vector<const ServerConfig*> LspManager::candidatesForLanguage(const std::string& language) const
{
    return configsForLanguage(configs, language);
}

// This is the lowest priority value definition, which need not be the one a running connection
// chose by discovery or path override; serverCommandForLanguage reads that one.
const ServerConfig* LspManager::configForLanguage(const std::string& language) const
{
    const std::vector<const ServerConfig*> candidates = candidatesForLanguage(language);
    return candidates.empty() ? nullptr : candidates.front();
}

std::string LspManager::serverCommandForLanguage(const std::string& language) const
{
    const Connection* conn = connectionFor(language);
    return conn && conn->config ? conn->config->command : std::string();
}

// Lists every connection record whatever its state, sorted because unordered_map order varies.
std::vector<std::string> LspManager::languagesWithServers() const
{
    std::vector<std::string> languages;
    languages.reserve(connections.size());
    for (const auto& entry : connections)
        languages.push_back(entry.first);
    std::sort(languages.begin(), languages.end());
    return languages;
}

std::string LspManager::primaryRootForLanguage(const std::string& language) const
{
    const Connection* conn = connectionFor(language);
    return conn && !conn->roots.empty() ? conn->roots.front() : std::string();
}

void LspManager::notifyState(const std::string& language, ServerState state, int count)
{
    if (onStateChanged)
        onStateChanged(language, state, count);
}

// Restarting reports the restarts granted so far, Failed reports the limit, and any other state
// reports 0.
void LspManager::announceConnectionState(const std::string& language, const Connection& conn)
{
    int count = 0;
    if (conn.state == ServerState::Restarting)
        count = conn.restartPolicy.restarts;
    else if (conn.state == ServerState::Failed)
        count = conn.restartPolicy.maxRestarts;
    notifyState(language, conn.state, count);
}

LspManager::Connection* LspManager::ensureConnection(const std::string& language, const std::string& root)
{
    Connection* conn = connectionFor(language);
    // The record is inserted before starting because startConnection fills it in place. On failure
    // it is erased and null returned, so the next document of that language tries again.
    if (!conn) {
        Connection fresh;
        fresh.restartPolicy = restartPolicyTemplate;
        auto [it, inserted] = connections.emplace(language, std::move(fresh));
        if (!startConnection(it->second, language, root)) {
            connections.erase(language);
            return nullptr;
        }
        return &connections.at(language);
    }
    // An empty root, or one already served, reuses the connection unchanged.
    if (root.empty() || std::find(conn->roots.begin(), conn->roots.end(), root) != conn->roots.end())
        return conn;
    // A new root is added only after the initialize answer and only if the server announced
    // folder-change support. Otherwise the document is served under the existing primary root and
    // this is logged.
    if (conn->initialized && conn->client && conn->capabilities.workspaceFolderChanges.value_or(false)) {
        conn->roots.push_back(root);
        conn->client->didChangeWorkspaceFolders({folderFor(root)}, {});
        logger.log(LogLevel::Info, language + " language server: added workspace folder " + root + ".");
        return conn;
    }
    logger.log(LogLevel::Info, language + " language server: " + root
                                   + " is outside its workspace and the server cannot take folder changes; it is "
                                     "served under "
                                   + (conn->roots.empty() ? std::string("no root") : conn->roots.front()) + ".");
    return conn;
}

bool LspManager::startConnection(Connection& conn, const std::string& language, const std::string& root)
{
    const std::vector<const ServerConfig*> candidates = candidatesForLanguage(language);
    if (candidates.empty() || !transportFactory)
        return false;

    // A path from settings skips discovery. configForExecutable picks the candidate whose command
    // or alias matches that file name, else the first one, and resolveServer checks the path
    // against it.
    const std::string configured = serverPathOverride(settings, language);
    const ServerConfig* chosen = nullptr;
    ServerResolution resolution;
    if (configured.empty()) {
        DiscoveredServer found = discoverServer(candidates, env);
        chosen = found.config;
        resolution = std::move(found.resolution);
    } else {
        chosen = configForExecutable(candidates, configured);
        if (chosen) {
            const VarLookup lookup = [this](std::string_view name) { return env.lookupVar(name); };
            resolution = resolveServer(toServerSpec(*chosen, lookup, env.platform()), configured, env.discoveryEnv());
        }
    }

    if (!resolution.found || !chosen) {
        // "server --stdio", which splits into two arguments and is not an existing file, counts as
        // a command line typed into the path field.
        const bool looksLikeCommandLine = !configured.empty() && splitCommandArguments(configured).size() >= 2
                                          && !env.exists(configured);
        // The explanation is logged once per language, but Unavailable is announced on every
        // failed start.
        if (missingServerLogged.insert(language).second) {
            if (looksLikeCommandLine) {
                logger.log(LogLevel::Warning,
                           "The " + language + " server path looks like a command line rather than a path: \""
                               + configured
                               + "\". Put the executable in Preferences > Language Server > Executable path and its "
                                 "arguments in Extra arguments.");
            } else {
                // Docs anchors of the candidates that have one are joined with ", ".
                std::string anchors;
                for (const ServerConfig* candidate : candidates) {
                    if (candidate->docsAnchor.empty())
                        continue;
                    if (!anchors.empty())
                        anchors += ", ";
                    anchors += candidate->docsAnchor;
                }
                logger.log(LogLevel::Info, "No " + language + " language server found; see the LSP docs (" + anchors
                                               + ") to install one.");
            }
        }
        conn.state = ServerState::Unavailable;
        notifyState(language, ServerState::Unavailable, 0);
        return false;
    }

    // Per-launch notes are cleared before being recomputed so a restart shows none from the
    // previous run. The compile database is only resolved for definitions that pass it as an
    // argument.
    conn.config = chosen;
    conn.compileDbDir.clear();
    conn.compileDbNote.clear();
    conn.markerNote.clear();
    conn.notResponding = false;
    if (!chosen->compileCommandsArg.empty())
        conn.compileDbDir = resolveCompileDb(language, root, conn.compileDbNote).directory;
    conn.markerNote = projectMarkerNote(*chosen, root);
    notifyNote(language, composeNote(conn));

    // The previous run's client goes before its transport.
    conn.client.reset();
    std::unique_ptr<ILspServerTransport> transport = transportFactory();
    if (!transport)
        return false;
    conn.transport = std::move(transport);
    conn.client = std::make_unique<LspClient>(*conn.transport);
    if (clock)
        conn.client->setClock(clock);

    // The onRequestTimeout callback does not check the launch, so a timeout of an older client is
    // still logged. Stderr of an older launch goes to the debug log instead of the tail.
    const std::uint64_t launch = nextLaunch_++;
    conn.launch = launch;
    conn.client->onDiagnostics = [this, language, launch](const std::string& uri,
                                                          std::vector<LspDiagnostic> published) {
        if (connectionForLaunch(language, launch))
            onDiagnostics(uri, published);
    };
    conn.client->onServerMessage = [this, language, launch](std::int32_t type, const std::string& text) {
        if (connectionForLaunch(language, launch))
            onServerMessage(language, type, text);
    };
    conn.client->onRequestTimeout = [this, language](const std::string& method) {
        logger.log(LogLevel::Warning, language + " language server: no answer to " + method + " within the timeout.");
    };
    conn.transport->setOnStderr([this, language, launch](std::string line) {
        if (connectionForLaunch(language, launch))
            onServerStderr(language, line);
        else
            logger.log(LogLevel::Debug, language + " server: " + line);
    });
    conn.transport->setOnClosed([this, language, launch](bool crashed, std::int32_t exitCode) {
        // A process of an earlier launch ending late says nothing about this one.
        if (connectionForLaunch(language, launch))
            onServerClosed(language, crashed, exitCode);
    });

    ServerLaunch serverLaunch;
    serverLaunch.program = resolution.path;
    serverLaunch.args = launchArgs(*chosen, root, conn.compileDbDir);
    // Without a project root the server runs in the workspace root.
    serverLaunch.workingDirectory = root.empty() ? workspaceRoot : root;
    serverLaunch.environment = env.serverEnvironment();

    // Started just before the process, so the measured run includes process start-up.
    conn.uptime.start();
    if (!conn.transport->start(serverLaunch)) {
        logger.log(LogLevel::Warning, "Failed to start " + language + " language server: " + serverLaunch.program);
        conn.client.reset();
        conn.transport.reset();
        return false;
    }

    // Starting is announced and the request timer ensured only once the process has launched.
    conn.state = ServerState::Starting;
    notifyState(language, ServerState::Starting, 0);
    ensureRequestTimer();

    // Roots are reset to this start's root, so folders added to a previous run are not carried
    // over. The initialize parameters carry a root only when one is known.
    conn.roots.clear();
    InitializeParams params;
    if (!root.empty()) {
        conn.roots.push_back(root);
        params.rootUri = pathToFileUri(root);
        params.rootPath = root;
        params.workspaceFolders.push_back(folderFor(root));
    }
    // Called once the initialize answer arrives; flushPending then marks the connection ready.
    conn.client->start(params, [this, language, launch] {
        if (connectionForLaunch(language, launch))
            flushPending(language);
    });

    // For example: Started python language server (x): /usr/bin/x --stdio in /home/p.
    std::string line = "Started " + language + " language server (" + chosen->command
                       + "): " + quoteForLog(serverLaunch.program);
    for (const std::string& arg : serverLaunch.args)
        line += " " + quoteForLog(arg);
    line += root.empty() ? std::string(" (no project root)") : " in " + root;
    logger.log(LogLevel::Info, line);
    return true;
}

// Definition arguments are expanded first, then the user's extra arguments, split like a command
// line, are appended. Extra text `-v "a b"` adds "-v" and "a b". rootHash is computed only for a
// non-empty root, case-blind on Windows. With no root, a ${rootHash} reference is left as written.
std::vector<std::string> LspManager::launchArgs(const ServerConfig& config, const std::string& root,
                                                const std::string& compileDbDir) const
{
    ArgContext context;
    context.dataDir = dataDir;
    context.rootHash = root.empty() ? std::string() : projectRootHash(root, env.platform() == HostPlatform::Windows);
    context.dir = compileDbDir;
    std::vector<std::string> args = expandLaunchArgs(config, context);
    for (std::string& extra : splitCommandArguments(serverArgsOverride(settings, config.language)))
        args.push_back(std::move(extra));
    return args;
}

void LspManager::flushPending(const std::string& language)
{
    Connection* conn = connectionFor(language);
    if (!conn)
        return;
    // Capabilities are read from the client's initialize answer; without a client, defaults are
    // used.
    conn->initialized = true;
    conn->state = ServerState::Ready;
    conn->capabilities = conn->client ? parseCapabilities(conn->client->serverCapabilities()) : ServerCapabilities{};
    notifyState(language, ServerState::Ready, 0);
    // The list is moved into a local and then cleared, because a moved-from vector's contents are
    // unspecified. Documents queued during this loop are not sent by it.
    const std::vector<std::uint64_t> pending = std::move(conn->pendingOpens);
    conn->pendingOpens.clear();
    for (const std::uint64_t id : pending) {
        // A callback above may have restarted the language.
        conn = connectionFor(language);
        // If the record is gone or belongs to a restart not yet initialized, the remaining ids of
        // this list are dropped.
        if (!conn || !conn->initialized)
            return;
        sendDidOpen(*conn, id);
    }
}

} // namespace ZOQ::lsp
