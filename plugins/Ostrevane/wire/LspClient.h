#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "plugins/Ostrevane/wire/ProtocolResults.h"

class QJsonObject;

namespace ZOQ::lsp {

class ILspTransport;

struct WorkspaceFolder {
    std::string uri; // a file URI
    std::string name;

    friend bool operator==(const WorkspaceFolder&, const WorkspaceFolder&) = default;
};

struct InitializeParams {
    std::string rootUri;  // empty for none
    std::string rootPath; // empty for none
    std::vector<WorkspaceFolder> workspaceFolders;
};

// The JSON-RPC client of one running language server. Every request answers
// its callback exactly once, with the parsed result or the empty record (an
// error, a null result, a time-out), unless the client is destroyed first.
// The client runs no timer: its owner calls expireTimedOutRequests
// periodically. Everything runs on the thread that owns the client.
class LspClient {
public:
    static constexpr std::int32_t kRequestTimeoutMs = 15000;
    static constexpr std::int32_t kSlowRequestTimeoutMs = 60000; // formatting, workspace symbols

    using ResultHandler = std::function<void(const std::string& resultText)>;

    // The transport is not owned and must outlive the client.
    explicit LspClient(ILspTransport& transport);
    ~LspClient();
    LspClient(const LspClient&) = delete;
    LspClient& operator=(const LspClient&) = delete;

    // An empty clock means the process's monotonic clock.
    void setClock(std::function<std::int64_t()> clock);
    std::int64_t now() const;

    // Sends "initialize"; onInitialized runs once the server has answered it.
    void start(const InitializeParams& params, std::function<void()> onInitialized);

    void didChangeWorkspaceFolders(const std::vector<WorkspaceFolder>& added,
                                   const std::vector<WorkspaceFolder>& removed);
    void didOpen(const std::string& uri, const std::string& languageId, std::int32_t version, std::string_view text);
    void didChange(const std::string& uri, std::int32_t version, std::string_view text);
    void didChangeIncremental(const std::string& uri, std::int32_t version, const LspRange& range,
                              std::string_view text);
    void didClose(const std::string& uri);

    void hover(const std::string& uri, std::int32_t line, std::int32_t character,
               std::function<void(HoverResult)> callback);
    void definition(const std::string& uri, std::int32_t line, std::int32_t character,
                    std::function<void(std::vector<Location>)> callback);
    void references(const std::string& uri, std::int32_t line, std::int32_t character, bool includeDeclaration,
                    std::function<void(std::vector<Location>)> callback);
    void formatting(const std::string& uri, std::int32_t tabSize, bool insertSpaces,
                    std::function<void(std::vector<TextEdit>)> callback);
    void rename(const std::string& uri, std::int32_t line, std::int32_t character, const std::string& newName,
                std::function<void(WorkspaceEdit)> callback);
    void completion(const std::string& uri, std::int32_t line, std::int32_t character,
                    std::function<void(std::vector<CompletionEntry>)> callback);
    void signatureHelp(const std::string& uri, std::int32_t line, std::int32_t character,
                       std::function<void(SignatureHelpResult)> callback);
    void documentSymbol(const std::string& uri, std::function<void(std::vector<SymbolEntry>)> callback);
    void workspaceSymbol(const std::string& query, std::function<void(std::vector<SymbolEntry>)> callback);

    // Answers every request past its deadline with the empty record; returns
    // how many there were.
    std::uint64_t expireTimedOutRequests();

    // Sends "shutdown" and at once "exit"; stopping the process is the
    // transport's business.
    void shutdown();

    // One message body from the server.
    void onIncoming(std::string_view body);
    void trackRequest(std::int32_t id, const char* method, ResultHandler handler, std::int32_t timeoutMs);

    bool isInitialized() const { return initialized_; }
    // The compact JSON of the server's "capabilities"; empty before.
    const std::string& serverCapabilities() const { return serverCapabilities_; }
    const std::vector<WorkspaceFolder>& workspaceFolders() const { return workspaceFolders_; }
    // Requests expired since a response last matched a pending request.
    std::int32_t consecutiveTimeouts() const { return consecutiveTimeouts_; }
    std::size_t pendingRequestCount() const { return pending_.size(); }

    // Set by the owner; an empty one drops its events.
    std::function<void(const std::string& uri, std::vector<LspDiagnostic> diagnostics)> onDiagnostics;
    std::function<void(std::int32_t type, const std::string& message)> onServerMessage;
    std::function<void(const std::string& method)> onRequestTimeout;

private:
    struct Pending {
        ResultHandler handler;
        std::string method;
        std::int64_t deadline = 0;
    };

    std::int32_t takeId() { return nextId_++; }
    void send(const QJsonObject& message);
    template <class Result>
    void sendRequest(const char* method, const QJsonObject& params, std::int32_t timeoutMs,
                     Result (*parse)(std::string_view), std::function<void(Result)> callback);

    ILspTransport& transport_;
    std::int32_t nextId_ = 1;
    std::int32_t initializeId_ = 0;
    bool initialized_ = false;
    std::string serverCapabilities_;
    std::vector<WorkspaceFolder> workspaceFolders_;
    std::function<void()> onInitialized_;
    std::function<std::int64_t()> clock_;
    std::int32_t consecutiveTimeouts_ = 0;
    std::unordered_map<std::int32_t, Pending> pending_;
};

} // namespace ZOQ::lsp
