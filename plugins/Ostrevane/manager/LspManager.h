#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <QElapsedTimer>

#include "plugin/IDiagnosticsSink.h"
#include "plugin/IEditorService.h"
#include "plugin/ILogger.h"
#include "plugin/IPromptService.h"
#include "plugin/ISettings.h"
#include "plugin/IStatusBar.h"
#include "plugins/Ostrevane/assistant/CompileDbResolution.h"
#include "plugins/Ostrevane/discovery/HostEnvironment.h"
#include "plugins/Ostrevane/discovery/ProjectRoot.h"
#include "plugins/Ostrevane/discovery/ServerConfig.h"
#include "plugins/Ostrevane/discovery/ServerSettings.h"
#include "plugins/Ostrevane/providers/LspProviderRequests.h"
#include "plugins/Ostrevane/status/LspDocumentActions.h"
#include "plugins/Ostrevane/status/ServerCapabilities.h"
#include "plugins/Ostrevane/status/ServerState.h"
#include "plugins/Ostrevane/ui/ReferenceRows.h"
#include "plugins/Ostrevane/wire/LspClient.h"
#include "plugins/Ostrevane/wire/LspTransport.h"
#include "plugins/Ostrevane/wire/Positions.h"

class QObject;
class QTimer;

namespace ZOQ::lsp {

// One language server per language, the documents it keeps in step, and
// what its process says and does when it fails. Everything runs on the GUI
// thread; server answers, process ends and timers arrive through the event
// loop. Callbacks of a connection name its language and its launch, never
// the record itself, so that a record destroyed while something is still
// queued for it is looked up again and found gone.
class LspManager : public ILspDocumentActions, public ILspProviderRequests {
public:
    using TransportFactory = std::function<std::unique_ptr<ILspServerTransport>()>;

    static constexpr int kEditQuietMs = 150;
    static constexpr int kWatchdogIntervalMs = 1000;
    static constexpr std::size_t kStderrTailLines = 400;
    static constexpr std::size_t kServerLogLines = 40;
    static constexpr std::size_t kMaxDiagnostics = 2000;
    // A document longer than this is not given to a language server: the
    // server would parse it for minutes and hold it several times over, and
    // the client would keep a copy and build a message as long as the text.
    static constexpr std::int64_t kMaxServerDocumentBytes = std::int64_t(16) << 20;
    static constexpr int kTooLargeMessageMs = 10000;
    static constexpr const char* kDiagnosticsSource = "org.zoq.lsp";

    struct Connection {
        std::unique_ptr<ILspServerTransport> transport; // destroyed last
        std::unique_ptr<LspClient> client;
        const ServerConfig* config = nullptr; // into configs; set once a program was found
        bool initialized = false;
        std::vector<std::uint64_t> pendingOpens;
        ServerState state = ServerState::Starting;
        ServerCapabilities capabilities;
        std::vector<std::string> roots; // the first is the primary root
        std::string compileDbDir;
        std::deque<std::string> stderrTail; // oldest first, at most kStderrTailLines
        std::string compileDbNote;
        std::string markerNote;
        bool notResponding = false;
        LspRestartPolicy restartPolicy{1000, 30000, 5, 60000};
        QElapsedTimer uptime;
        std::unique_ptr<QTimer> restartTimer; // destroyed first
        // Which launch the client and transport callbacks belong to.
        std::uint64_t launch = 0;

        Connection();
        ~Connection();
        Connection(Connection&&) noexcept;
        Connection& operator=(Connection&&) noexcept;
    };

    struct DocState {
        std::string uri;
        std::string key;
        std::string language;
        std::string languageId;
        std::string root;
        std::int32_t version = 1;
        std::string shadowText; // what the server holds; kept for incremental servers only
        bool incremental = false;
        bool dirty = false;
        std::unique_ptr<QTimer> debounceTimer;

        DocState();
        ~DocState();
        DocState(DocState&&) noexcept;
        DocState& operator=(DocState&&) noexcept;
    };

    LspManager(plugin::IEditorService& editor, plugin::IDiagnosticsSink& diagnostics, plugin::ILogger& logger,
               plugin::ISettings& settings, std::vector<ServerConfig> configs, const ILspHostEnvironment& env,
               TransportFactory transportFactory);
    ~LspManager() override;
    LspManager(const LspManager&) = delete;
    LspManager& operator=(const LspManager&) = delete;

    // Connections
    Connection* ensureConnection(const std::string& language, const std::string& root);
    bool startConnection(Connection& conn, const std::string& language, const std::string& root);
    std::vector<std::string> launchArgs(const ServerConfig& config, const std::string& root,
                                        const std::string& compileDbDir) const;
    void flushPending(const std::string& language);
    std::vector<const ServerConfig*> candidatesForLanguage(const std::string& language) const;
    const ServerConfig* configForLanguage(const std::string& language) const;
    std::string serverCommandForLanguage(const std::string& language) const;
    std::vector<std::string> languagesWithServers() const;
    std::string primaryRootForLanguage(const std::string& language) const;
    void notifyState(const std::string& language, ServerState state, int count);
    void announceConnectionState(const std::string& language, const Connection& conn);
    std::string rootForDocument(const std::string& path) const;
    WorkspaceFolder folderFor(const std::string& root) const;
    void shutdownAll();

    // Documents and diagnostics
    void onDocumentOpened(std::uint64_t id, const std::string& path);
    void sendDidOpen(Connection& conn, std::uint64_t id);
    void onTextChanged(std::uint64_t id);
    void flushPendingEdits(std::uint64_t id);
    void flushPendingEdits();
    // Sends the document's whole current text, for requests that need the
    // server to hold exactly our text; what was sent becomes the shadow, so
    // later increments are computed against it.
    void sendWholeText(std::uint64_t id);
    // Stops tracking the document; a server that was sent it is told it is closed.
    void forgetDocument(std::uint64_t id, bool serverHasIt);
    // A tracked document that has grown past the limit is forgotten, and the user told.
    bool dropIfTooLarge(std::uint64_t id, bool serverHasIt);
    void reportTooLarge(const std::string& path, const std::string& language, std::int64_t size, bool grew);
    // The document's text where its view holds it, valid until the document
    // changes; a copy in `copy` when the editor cannot lend it.
    std::string_view currentText(std::uint64_t id, std::string& copy) const;
    void onDocumentSaved(std::uint64_t id);
    void onDocumentClosed(std::uint64_t id);
    bool hasDocsForLanguage(const std::string& language) const;
    void onDiagnostics(const std::string& uri, const std::vector<LspDiagnostic>& diagnostics);

    // Failure and restart
    void onServerClosed(const std::string& language, bool crashed, std::int32_t exitCode);
    void handleServerFailure(const std::string& language, std::int64_t uptimeMs);
    void restartLanguage(const std::string& language);
    void restartLanguages(const std::vector<std::string>& languages);
    void restartAll();

    // Notes, watchdog and server output
    std::string composeNote(const Connection& conn) const;
    std::string projectMarkerNote(const ServerConfig& config, const std::string& root) const;
    void notifyNote(const std::string& language, const std::string& note);
    void ensureRequestTimer();
    void tickRequests();
    void onServerStderr(const std::string& language, const std::string& line);
    void onServerMessage(const std::string& language, std::int32_t type, const std::string& text);
    std::vector<std::string> serverLog(const std::string& language) const;

    // Navigation, references, rename and formatting (LspManagerNavigation.cpp).
    // The forms without arguments act on the active document at its caret;
    // the ones ending in At on a document and byte offset (the context menu).
    DocumentServerStatus statusForDocument(std::uint64_t doc) const override;
    bool servedAndReady(std::uint64_t doc) const;
    std::int64_t caretOffsetIn(std::uint64_t doc, std::string_view text) const;
    void goToDefinition();
    void goToDefinitionAt(std::uint64_t doc, std::int64_t offset) override;
    void goToDefinitionFrom(std::uint64_t doc, std::optional<std::int64_t> offset);
    void findReferences();
    void findReferencesAt(std::uint64_t doc, std::int64_t offset) override;
    void findReferencesFrom(std::uint64_t doc, std::optional<std::int64_t> offset);
    void rename();
    void renameAt(std::uint64_t doc, std::int64_t offset) override;
    void renameFrom(std::uint64_t doc, std::optional<std::int64_t> offset);
    void formatDocument();
    void formatDocument(std::uint64_t doc) override;
    void navigateTo(const std::vector<Location>& locations);
    void presentReferences(const std::vector<Location>& locations);
    std::vector<ReferenceRow> buildReferenceRows(const std::vector<Location>& locations) const;
    // The current text of a URI: its open tracked buffer, else the file.
    std::string textForUri(const std::string& uri) const;
    void openReference(const std::string& path, std::int32_t line, std::int32_t column);
    void applyFormattingEdits(std::uint64_t doc, const std::vector<TextEdit>& edits);
    // Returns the number of documents changed; nothing is saved.
    std::int32_t applyWorkspaceEdit(const WorkspaceEdit& edit);

    // Provider requests (LspManagerRequests.cpp): each reply is called
    // exactly once, and never from inside the call; a request outstanding
    // when its connection's client goes is dropped without a call.
    void requestHover(std::uint64_t doc, std::int64_t offset, std::function<void(std::string)> reply) override;
    void requestSignatureHelp(std::uint64_t doc, std::int64_t offset,
                              std::function<void(SignatureHelpResult)> reply) override;
    void requestDocumentSymbols(std::uint64_t doc, std::function<void(std::vector<plugin::SymbolInfo>)> reply) override;
    void requestWorkspaceSymbols(const std::string& query,
                                 std::function<void(std::vector<plugin::SymbolInfo>)> reply) override;
    void requestCompletion(std::uint64_t doc, std::int64_t offset,
                           std::function<void(std::vector<CompletionEntry>)> reply) override;

    // Compile databases (LspManagerCompileDb.cpp).
    CompileDbStatus resolveCompileDb(const std::string& language, const std::string& root, std::string& note);
    void suppressCompileDbPrompt(const std::string& root);
    void allowCompileDbPrompt(const std::string& root);
    CompileDbTarget compileDbTargetForDocument(std::uint64_t doc) const;
    void reloadCompileDatabases();

    // Workspace root (LspManagerWorkspace.cpp)
    // The file tests of the project-root search, answered by the host
    // environment; they refer to this manager and must not outlive it.
    ProjectProbe probe() const;
    // Adopts a new workspace root: every document's root is chosen again, a
    // server that takes folder changes and keeps its primary root is told
    // the folders added and removed, any other whose roots change is
    // restarted, and documents left without a server are opened again.
    void setWorkspaceRoot(const std::string& root);

    plugin::IEditorService& editor;
    plugin::IDiagnosticsSink& diagnostics;
    plugin::ILogger& logger;
    plugin::ISettings& settings;
    std::vector<ServerConfig> configs;
    const ILspHostEnvironment& env;
    TransportFactory transportFactory;
    std::string workspaceRoot;
    std::string dataDir;
    std::function<std::int64_t()> clock;
    std::function<void(const std::string& language, ServerState state, int count)> onStateChanged;
    std::function<void(const std::string& language)> onLanguageIdle;
    std::function<void(const std::string& language, const std::string& note)> onNote;
    std::function<void(std::size_t shown, std::size_t total)> onDiagnosticsCapped;
    std::unordered_map<std::string, Connection> connections;
    std::unordered_map<std::uint64_t, DocState> docs;
    std::unordered_map<std::string, std::uint64_t> docsByKey;
    std::set<std::string> missingServerLogged;
    std::vector<std::unique_ptr<ILspServerTransport>> retiredTransports;
    std::unique_ptr<QTimer> requestTimer;
    // Copied into every new connection; tests shorten its delays.
    LspRestartPolicy restartPolicyTemplate{1000, 30000, 5, 60000};

    // Set by the plug-in (navigation, rename and compile databases).
    std::function<void(const std::string& header, std::vector<ReferenceRow> rows)> referencesPresenter;
    std::function<void(const CompileDbNotice& notice)> onCompileDbNotice;
    // The rename flow's questions; without one a rename asks nothing and does nothing.
    plugin::IPromptService* prompts = nullptr;
    // Where a dropped late answer is reported (time-out 0).
    plugin::IStatusBar* statusBar = nullptr;
    // Which roots were announced without a database, and the prompt keys.
    CompileDbResolver compileDb;

private:
    Connection* connectionFor(const std::string& language);
    const Connection* connectionFor(const std::string& language) const;
    // The connection only while it still runs the given launch.
    Connection* connectionForLaunch(const std::string& language, std::uint64_t launch);
    void appendToTail(Connection& conn, const std::string& line);
    void clearDiagnosticsOf(const std::string& language);
    std::vector<std::pair<std::uint64_t, std::string>> reopenableDocs(const std::string* language) const;

    std::uint64_t nextLaunch_ = 1;

    // Requests: the queued empty answers, and the checks of the flows
    // that wait for a server or a dialog.
    template <class Reply, class Value>
    void replyLater(Reply reply, Value value);
    void runLater(std::function<void()> work);
    void reportDropped(const std::string& message);
    LspClient* readyClient(std::uint64_t doc);
    // A position request of a document at a byte offset, or at its caret:
    // pending edits sent first, the position taken from the current text.
    struct PositionedRequest {
        LspClient* client = nullptr;
        std::string uri;
        LspPosition position;
    };
    std::optional<PositionedRequest> positionedRequest(std::uint64_t doc, std::optional<std::int64_t> offset);
    bool documentChangedSince(std::uint64_t doc, std::int32_t version, const std::string& textThen);
    std::map<std::uint64_t, std::int32_t> trackedVersions() const;
    bool renameStillFits(std::uint64_t doc, const std::map<std::uint64_t, std::int32_t>& versions,
                         const WorkspaceEdit& edit);
    void onRenameAnswer(std::uint64_t doc, const std::map<std::uint64_t, std::int32_t>& versions,
                        const WorkspaceEdit& edit);
    std::unique_ptr<QObject> replyContext_; // queued answers die with the manager
};

} // namespace ZOQ::lsp
