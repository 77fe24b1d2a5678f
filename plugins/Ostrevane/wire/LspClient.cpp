/*
 * Builds the JSON-RPC traffic for one language server and routes the server's messages back to the
 * owner. Most messages are built as QJsonObject and written in compact form by send. The three
 * notifications that carry document text are written straight as bytes with the JsonText helpers
 * and handed over through sendOwnedPayload. start installs the payload callback and sends
 * "initialize"; onIncoming waits for that answer, then answers server requests, matches responses
 * to pending_ entries by id, and passes diagnostics and log messages to the owner's callbacks.
 * Requests carry a deadline taken from now(), and expireTimedOutRequests answers overdue ones with
 * empty result text.
 */
#include "plugins/Ostrevane/wire/LspClient.h"

#include <algorithm>
#include <chrono>

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include "plugins/Ostrevane/wire/JsonText.h"
#include "plugins/Ostrevane/wire/LspTransport.h"

namespace ZOQ::lsp {

namespace {

// Takes the view's explicit length, so the text needs no terminator; QString::fromUtf8 turns bytes
// that are not UTF-8 into U+FFFD.
QString qs(std::string_view text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// An empty string stands for "none" and becomes JSON null, e.g. rootUri "" is sent as
// "rootUri":null.
QJsonValue stringOrNull(const std::string& text)
{
    return text.empty() ? QJsonValue(QJsonValue::Null) : QJsonValue(qs(text));
}

// Compact form has no whitespace, and QJsonObject writes its keys in sorted order; the byte-built
// messages below copy that order.
QByteArray toCompact(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// Ids of this client's own requests are always integers from takeId.
QJsonObject requestMessage(std::int32_t id, const char* method, const QJsonValue& params)
{
    return {{QLatin1String("jsonrpc"), QLatin1String("2.0")},
            {QLatin1String("id"), id},
            {QLatin1String("method"), QLatin1String(method)},
            {QLatin1String("params"), params}};
}

QJsonObject notification(const char* method, const QJsonValue& params)
{
    return {{QLatin1String("jsonrpc"), QLatin1String("2.0")},
            {QLatin1String("method"), QLatin1String(method)},
            {QLatin1String("params"), params}};
}

// The id is passed as a QJsonValue so the server's id comes back in the form it was sent in,
// whether number or string.
QJsonObject response(const QJsonValue& id, const QJsonValue& result)
{
    return {
        {QLatin1String("jsonrpc"), QLatin1String("2.0")}, {QLatin1String("id"), id}, {QLatin1String("result"), result}};
}

// -32601 is JSON-RPC's "method not found" code, sent for every server request that
// serverRequestResult does not know.
QJsonObject errorResponse(const QJsonValue& id)
{
    return {{QLatin1String("jsonrpc"), QLatin1String("2.0")},
            {QLatin1String("id"), id},
            {QLatin1String("error"), QJsonObject{{QLatin1String("code"), -32601},
                                                 {QLatin1String("message"), QLatin1String("Method not found")}}}};
}

QJsonObject textDocumentId(const std::string& uri)
{
    return {{QLatin1String("uri"), qs(uri)}};
}

QJsonObject positionObj(std::int32_t line, std::int32_t character)
{
    return {{QLatin1String("line"), line}, {QLatin1String("character"), character}};
}

QJsonObject documentPosition(const std::string& uri, std::int32_t line, std::int32_t character)
{
    return {{QLatin1String("textDocument"), textDocumentId(uri)},
            {QLatin1String("position"), positionObj(line, character)}};
}

QJsonArray foldersArray(const std::vector<WorkspaceFolder>& folders)
{
    QJsonArray array;
    for (const WorkspaceFolder& folder : folders)
        array.append(QJsonObject{{QLatin1String("uri"), qs(folder.uri)}, {QLatin1String("name"), qs(folder.name)}});
    return array;
}

// Each text is wrapped as a Latin-1 literal, so only ASCII names belong here.
QJsonArray strings(std::initializer_list<const char*> texts)
{
    QJsonArray array;
    for (const char* text : texts)
        array.append(QLatin1String(text));
    return array;
}

// What this client can do, and nothing more.
QJsonObject clientCapabilities()
{
    // Dynamic registration is declared false here, so registerCapability requests are only
    // acknowledged and never acted on.
    const QJsonObject textDocument{
        {QLatin1String("hover"), QJsonObject{{QLatin1String("contentFormat"), strings({"markdown", "plaintext"})}}},
        {QLatin1String("signatureHelp"), QJsonObject{}},
        {QLatin1String("documentSymbol"), QJsonObject{{QLatin1String("hierarchicalDocumentSymbolSupport"), true}}},
        {QLatin1String("synchronization"), QJsonObject{{QLatin1String("dynamicRegistration"), false},
                                                       {QLatin1String("willSave"), false},
                                                       {QLatin1String("willSaveWaitUntil"), false},
                                                       {QLatin1String("didSave"), false}}},
        {QLatin1String("publishDiagnostics"),
         QJsonObject{{QLatin1String("relatedInformation"), false}, {QLatin1String("versionSupport"), false}}},
        {QLatin1String("completion"),
         QJsonObject{{QLatin1String("completionItem"),
                      QJsonObject{{QLatin1String("snippetSupport"), false},
                                  {QLatin1String("documentationFormat"), strings({"markdown", "plaintext"})}}}}},
        {QLatin1String("rename"), QJsonObject{{QLatin1String("prepareSupport"), false}}},
        {QLatin1String("definition"), QJsonObject{{QLatin1String("linkSupport"), false}}},
        {QLatin1String("formatting"), QJsonObject{}},
        {QLatin1String("references"), QJsonObject{}},
    };
    const QJsonObject workspace{
        {QLatin1String("symbol"), QJsonObject{}},
        {QLatin1String("configuration"), true},
        {QLatin1String("workspaceFolders"), true},
        {QLatin1String("didChangeWatchedFiles"), QJsonObject{{QLatin1String("dynamicRegistration"), false}}},
    };
    // With "utf-16" as the only position encoding, every line and character sent or received
    // counts UTF-16 code units.
    return {{QLatin1String("textDocument"), textDocument},
            {QLatin1String("workspace"), workspace},
            {QLatin1String("general"), QJsonObject{{QLatin1String("positionEncodings"), strings({"utf-16"})}}}};
}

// The result as the handlers read it: compact JSON of an object or an array,
// else empty.
std::string resultText(const QJsonValue& result)
{
    // A null, a scalar or a missing result leaves this empty, so the handler gets "", the same
    // text a time-out gives it.
    QByteArray compact;
    if (result.isObject())
        compact = QJsonDocument(result.toObject()).toJson(QJsonDocument::Compact);
    else if (result.isArray())
        compact = QJsonDocument(result.toArray()).toJson(QJsonDocument::Compact);
    return compact.toStdString();
}

// Sets `known` to false only for methods not listed below; the caller then sends errorResponse
// instead of a result.
QJsonValue serverRequestResult(const QString& method, const QJsonObject& params,
                               const std::vector<WorkspaceFolder>& folders, bool& known)
{
    known = true;
    if (method == QLatin1String("workspace/configuration")) {
        QJsonArray answers;
        // One null answer per requested item, in order: a request with 3 items gets
        // [null,null,null].
        const qsizetype items = params.value(QLatin1String("items")).toArray().size();
        for (qsizetype i = 0; i < items; ++i)
            answers.append(QJsonValue(QJsonValue::Null));
        return answers;
    }
    // These are acknowledged with a null result and nothing else.
    if (method == QLatin1String("client/registerCapability") || method == QLatin1String("client/unregisterCapability")
        || method == QLatin1String("window/workDoneProgress/create")
        || method == QLatin1String("window/showMessageRequest"))
        return QJsonValue(QJsonValue::Null);
    // Answers from the client's own folder list, kept current by start and
    // didChangeWorkspaceFolders; null when the list is empty.
    if (method == QLatin1String("workspace/workspaceFolders"))
        return folders.empty() ? QJsonValue(QJsonValue::Null) : QJsonValue(foldersArray(folders));
    known = false;
    return {};
}

// The messages that carry a document's text are written as bytes (see
// JsonText.h), their keys in the order QJsonObject sorts them into.
std::string notificationHead(const char* method, std::size_t payload)
{
    std::string head;
    // Room for the text, about one byte in sixteen for escapes, and 256 bytes for keys and the
    // URI's framing, so the appends rarely reallocate.
    head.reserve(payload + payload / 16 + 256);
    // Keys appear as jsonrpc, method, params, the sorted order that toCompact would give.
    head += R"j({"jsonrpc":"2.0","method":")j";
    head += method;
    head += R"j(","params":)j";
    return head;
}

void appendPosition(std::string& out, std::int32_t line, std::int32_t character)
{
    // "character" comes before "line" to match the sorted key order.
    out += R"j({"character":)j";
    appendJsonInteger(out, character);
    out += R"j(,"line":)j";
    appendJsonInteger(out, line);
    out += '}';
}

void appendDocumentVersion(std::string& out, const std::string& uri, std::int32_t version)
{
    // Written without braces around it: the caller's object supplies them and its other keys.
    out += R"j("textDocument":{"uri":)j";
    appendJsonString(out, uri);
    out += R"j(,"version":)j";
    appendJsonInteger(out, version);
    out += '}';
}

} // namespace

LspClient::LspClient(ILspTransport& transport)
    : transport_(transport)
{
}

LspClient::~LspClient()
{
    // The transport outlives the client and must not hand it another message.
    transport_.setOnPayload(nullptr);
}

void LspClient::setClock(std::function<std::int64_t()> clock)
{
    // An empty function restores the steady clock in now().
    clock_ = std::move(clock);
}

std::int64_t LspClient::now() const
{
    if (clock_)
        return clock_();
    // A monotonic clock, so wall-clock changes never move request deadlines; values are
    // milliseconds.
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void LspClient::send(const QJsonObject& message)
{
    // The bytes are borrowed by the view only for the duration of sendPayload.
    const QByteArray text = toCompact(message);
    transport_.sendPayload(std::string_view(text.constData(), std::size_t(text.size())));
}

void LspClient::start(const InitializeParams& params, std::function<void()> onInitialized)
{
    // The payload callback is installed before "initialize" goes out, so the answer cannot arrive
    // with no handler.
    onInitialized_ = std::move(onInitialized);
    // The folders are copied so later workspace/workspaceFolders requests can be answered from
    // them.
    workspaceFolders_ = params.workspaceFolders;
    transport_.setOnPayload([this](std::string body) { onIncoming(body); });

    const QJsonObject initialize{
        {QLatin1String("processId"), QJsonValue(QJsonValue::Null)},
        {QLatin1String("rootUri"), stringOrNull(params.rootUri)},
        {QLatin1String("rootPath"), stringOrNull(params.rootPath)},
        {QLatin1String("workspaceFolders"), params.workspaceFolders.empty()
                                                ? QJsonValue(QJsonValue::Null)
                                                : QJsonValue(foldersArray(params.workspaceFolders))},
        {QLatin1String("capabilities"), clientCapabilities()},
    };
    // The initialize id is not put in pending_: it never times out and is matched by id at the top
    // of onIncoming.
    initializeId_ = takeId();
    send(requestMessage(initializeId_, "initialize", initialize));
}

void LspClient::didChangeWorkspaceFolders(const std::vector<WorkspaceFolder>& added,
                                          const std::vector<WorkspaceFolder>& removed)
{
    // Removals come first, so a folder both removed and added ends up in the list.
    for (const WorkspaceFolder& folder : removed)
        std::erase_if(workspaceFolders_, [&](const WorkspaceFolder& known) { return known.uri == folder.uri; });
    for (const WorkspaceFolder& folder : added) {
        // An added folder whose uri is already known is not appended twice, though the
        // notification still lists it as given.
        const bool known = std::any_of(workspaceFolders_.begin(), workspaceFolders_.end(),
                                       [&](const WorkspaceFolder& f) { return f.uri == folder.uri; });
        if (!known)
            workspaceFolders_.push_back(folder);
    }
    send(notification(
        "workspace/didChangeWorkspaceFolders",
        QJsonObject{{QLatin1String("event"), QJsonObject{{QLatin1String("added"), foldersArray(added)},
                                                         {QLatin1String("removed"), foldersArray(removed)}}}}));
}

void LspClient::didOpen(const std::string& uri, const std::string& languageId, std::int32_t version,
                        std::string_view text)
{
    // Keys are written in sorted order: languageId, text, uri, version.
    std::string message = notificationHead("textDocument/didOpen", uri.size() + languageId.size() + text.size());
    message += R"j({"textDocument":{"languageId":)j";
    appendJsonString(message, languageId);
    message += R"j(,"text":)j";
    appendJsonString(message, text);
    message += R"j(,"uri":)j";
    appendJsonString(message, uri);
    message += R"j(,"version":)j";
    appendJsonInteger(message, version);
    // Closes textDocument, params and the message.
    message += "}}}";
    // The string is moved into the transport, avoiding a copy of a possibly large document.
    transport_.sendOwnedPayload(std::move(message));
}

void LspClient::didChange(const std::string& uri, std::int32_t version, std::string_view text)
{
    // One contentChanges entry holding only "text" replaces the whole document.
    std::string message = notificationHead("textDocument/didChange", uri.size() + text.size());
    message += R"j({"contentChanges":[{"text":)j";
    appendJsonString(message, text);
    message += "}],";
    appendDocumentVersion(message, uri, version);
    message += "}}";
    transport_.sendOwnedPayload(std::move(message));
}

void LspClient::didChangeIncremental(const std::string& uri, std::int32_t version, const LspRange& range,
                                     std::string_view text)
{
    std::string message = notificationHead("textDocument/didChange", uri.size() + text.size());
    // "end" is written before "start" because of the sorted key order.
    message += R"j({"contentChanges":[{"range":{"end":)j";
    appendPosition(message, range.endLine, range.endCharacter);
    message += R"j(,"start":)j";
    appendPosition(message, range.startLine, range.startCharacter);
    // "}," closes the range object before the replacement text.
    message += R"j(},"text":)j";
    appendJsonString(message, text);
    message += "}],";
    appendDocumentVersion(message, uri, version);
    message += "}}";
    transport_.sendOwnedPayload(std::move(message));
}

void LspClient::didClose(const std::string& uri)
{
    send(notification("textDocument/didClose", QJsonObject{{QLatin1String("textDocument"), textDocumentId(uri)}}));
}

template <class Result>
void LspClient::sendRequest(const char* method, const QJsonObject& params, std::int32_t timeoutMs,
                            Result (*parse)(std::string_view), std::function<void(Result)> callback)
{
    // The request is tracked before it is sent, so an answer delivered during send finds its
    // entry.
    const std::int32_t id = takeId();
    // The typed callback is wrapped into a ResultHandler: parse runs on the result text, which is
    // empty on error, null result or time-out.
    trackRequest(
        id, method, [parse, callback = std::move(callback)](const std::string& text) { callback(parse(text)); },
        timeoutMs);
    send(requestMessage(id, method, params));
}

void LspClient::hover(const std::string& uri, std::int32_t line, std::int32_t character,
                      std::function<void(HoverResult)> callback)
{
    sendRequest("textDocument/hover", documentPosition(uri, line, character), kRequestTimeoutMs, &parseHover,
                std::move(callback));
}

void LspClient::definition(const std::string& uri, std::int32_t line, std::int32_t character,
                           std::function<void(std::vector<Location>)> callback)
{
    sendRequest("textDocument/definition", documentPosition(uri, line, character), kRequestTimeoutMs, &parseLocations,
                std::move(callback));
}

void LspClient::references(const std::string& uri, std::int32_t line, std::int32_t character, bool includeDeclaration,
                           std::function<void(std::vector<Location>)> callback)
{
    QJsonObject params = documentPosition(uri, line, character);
    // includeDeclaration decides whether the declaration itself is listed among the references.
    params.insert(QLatin1String("context"), QJsonObject{{QLatin1String("includeDeclaration"), includeDeclaration}});
    sendRequest("textDocument/references", params, kRequestTimeoutMs, &parseLocations, std::move(callback));
}

void LspClient::formatting(const std::string& uri, std::int32_t tabSize, bool insertSpaces,
                           std::function<void(std::vector<TextEdit>)> callback)
{
    const QJsonObject params{{QLatin1String("textDocument"), textDocumentId(uri)},
                             {QLatin1String("options"), QJsonObject{{QLatin1String("tabSize"), tabSize},
                                                                    {QLatin1String("insertSpaces"), insertSpaces}}}};
    // Formatting uses the 60-second limit instead of the usual 15.
    sendRequest("textDocument/formatting", params, kSlowRequestTimeoutMs, &parseFormattingEdits, std::move(callback));
}

void LspClient::rename(const std::string& uri, std::int32_t line, std::int32_t character, const std::string& newName,
                       std::function<void(WorkspaceEdit)> callback)
{
    QJsonObject params = documentPosition(uri, line, character);
    params.insert(QLatin1String("newName"), qs(newName));
    sendRequest("textDocument/rename", params, kRequestTimeoutMs, &parseWorkspaceEdit, std::move(callback));
}

void LspClient::completion(const std::string& uri, std::int32_t line, std::int32_t character,
                           std::function<void(std::vector<CompletionEntry>)> callback)
{
    sendRequest("textDocument/completion", documentPosition(uri, line, character), kRequestTimeoutMs, &parseCompletion,
                std::move(callback));
}

void LspClient::signatureHelp(const std::string& uri, std::int32_t line, std::int32_t character,
                              std::function<void(SignatureHelpResult)> callback)
{
    sendRequest("textDocument/signatureHelp", documentPosition(uri, line, character), kRequestTimeoutMs,
                &parseSignatureHelp, std::move(callback));
}

void LspClient::documentSymbol(const std::string& uri, std::function<void(std::vector<SymbolEntry>)> callback)
{
    sendRequest("textDocument/documentSymbol", QJsonObject{{QLatin1String("textDocument"), textDocumentId(uri)}},
                kRequestTimeoutMs, &parseSymbols, std::move(callback));
}

void LspClient::workspaceSymbol(const std::string& query, std::function<void(std::vector<SymbolEntry>)> callback)
{
    sendRequest("workspace/symbol", QJsonObject{{QLatin1String("query"), qs(query)}}, kSlowRequestTimeoutMs,
                &parseSymbols, std::move(callback));
}

void LspClient::trackRequest(std::int32_t id, const char* method, ResultHandler handler, std::int32_t timeoutMs)
{
    // A repeated id replaces the earlier entry. Deadline example: now() 1000 with 15000 ms gives
    // 16000, expired once now() reaches 16000.
    pending_[id] = Pending{std::move(handler), method, now() + timeoutMs};
}

std::uint64_t LspClient::expireTimedOutRequests()
{
    // One reading of the clock decides for every entry, so all requests sharing a deadline expire
    // together.
    const std::int64_t time = now();
    std::vector<Pending> expired;
    for (auto it = pending_.begin(); it != pending_.end();) {
        if (it->second.deadline <= time) {
            expired.push_back(std::move(it->second));
            it = pending_.erase(it);
        } else {
            ++it;
        }
    }
    // All are out of the table before the first callback, which may send more.
    for (Pending& request : expired) {
        // Counts each expired request; only a response matched in onIncoming resets it.
        ++consecutiveTimeouts_;
        if (onRequestTimeout)
            onRequestTimeout(request.method);
        // An empty text, the same as an error response, so the parser yields its empty record.
        if (request.handler)
            request.handler(std::string());
    }
    return expired.size();
}

void LspClient::shutdown()
{
    // The shutdown request is not tracked, so its reply finds no pending entry and is dropped;
    // "exit" follows without waiting for it.
    send(requestMessage(takeId(), "shutdown", QJsonValue(QJsonValue::Null)));
    send(notification("exit", QJsonValue(QJsonValue::Null)));
}

void LspClient::onIncoming(std::string_view body)
{
    // fromRawData wraps the body without copying; the bytes only need to live through this call.
    const QJsonDocument document = QJsonDocument::fromJson(
        QByteArray::fromRawData(body.data(), qsizetype(body.size())));
    // Invalid JSON and array bodies are ignored.
    if (!document.isObject())
        return;
    const QJsonObject message = document.object();
    const bool hasId = message.contains(QLatin1String("id"));

    // An initialize answer carrying "error" instead of "result" fails this test, falls through to
    // the pending lookup, finds nothing and is dropped, so onInitialized_ does not run.
    if (!initialized_ && hasId && message.value(QLatin1String("id")).toInt(-1) == initializeId_
        && message.contains(QLatin1String("result"))) {
        const QJsonObject result = message.value(QLatin1String("result")).toObject();
        // A missing capabilities member is stored as "{}".
        serverCapabilities_ = toCompact(result.value(QLatin1String("capabilities")).toObject()).toStdString();
        // "initialized" is sent before the owner's callback, so anything the callback sends
        // follows it on the wire.
        send(notification("initialized", QJsonObject{}));
        initialized_ = true;
        if (onInitialized_)
            onInitialized_();
        return;
    }

    const QString method = message.value(QLatin1String("method")).toString();
    const QJsonObject params = message.value(QLatin1String("params")).toObject();

    // An id together with a method is a request from the server and must be answered.
    if (hasId && !method.isEmpty()) {
        const QJsonValue id = message.value(QLatin1String("id"));
        bool known = false;
        const QJsonValue result = serverRequestResult(method, params, workspaceFolders_, known);
        // The request is answered with null, choosing no action, and its text is shown through
        // onServerMessage, type 3 when absent.
        if (method == QLatin1String("window/showMessageRequest") && onServerMessage)
            onServerMessage(params.value(QLatin1String("type")).toInt(3),
                            params.value(QLatin1String("message")).toString().toStdString());
        send(known ? response(id, result) : errorResponse(id));
        return;
    }

    // An id without a method is a response to one of this client's requests.
    if (hasId) {
        const auto it = pending_.find(message.value(QLatin1String("id")).toInt(-1));
        if (it == pending_.end())
            return; // late, untracked or not ours
        // The entry is taken out before the handler runs, so the handler may send new requests
        // without disturbing the table.
        ResultHandler handler = std::move(it->second.handler);
        pending_.erase(it);
        consecutiveTimeouts_ = 0;
        // An error response has no "result", so its handler gets the empty text.
        const std::string text = resultText(message.value(QLatin1String("result")));
        if (handler)
            handler(text);
        return;
    }

    // Notifications from the server; any method not named here is dropped.
    if (method == QLatin1String("textDocument/publishDiagnostics")) {
        if (onDiagnostics)
            onDiagnostics(params.value(QLatin1String("uri")).toString().toStdString(),
                          parseDiagnostics(params.value(QLatin1String("diagnostics")).toArray()));
    } else if (method == QLatin1String("window/logMessage") || method == QLatin1String("window/showMessage")) {
        // A missing type is reported as 4.
        if (onServerMessage)
            onServerMessage(params.value(QLatin1String("type")).toInt(4),
                            params.value(QLatin1String("message")).toString().toStdString());
    }
}

} // namespace ZOQ::lsp
