// What the language providers ask: hover, completion, signature help and
// symbols. Each reply is called exactly once: with the server's answer, or
// with the empty value, queued on the GUI thread, when the document has no
// ready server. A reply still pending when its client goes is dropped with
// the client, uncalled.
#include <algorithm>
#include <unordered_map>

#include <QObject>
#include <QTimer>

#include "plugins/Ostrevane/discovery/FileUris.h"
#include "plugins/Ostrevane/manager/LspManager.h"
#include "plugins/Ostrevane/wire/Positions.h"

namespace ZOQ::lsp {

namespace {

using plugin::LogLevel;

// Pairs a file's text with its line index, so many symbols in one file convert positions without
// rebuilding the index.
struct IndexedText {
    std::string text;
    LineIndex index;
};

plugin::SymbolInfo symbolInfo(const SymbolEntry& entry, const std::string& path, const IndexedText& file)
{
    plugin::SymbolInfo info;
    info.name = entry.name;
    info.kind = entry.kind;
    info.container = entry.containerName;
    info.path = path;
    const std::int32_t line = std::max(entry.range.startLine, 0);
    const std::uint64_t lineStart = byteOffsetForPosition(file.text, file.index, line, 0);
    const std::uint64_t start = byteOffsetForPosition(file.text, file.index, line, entry.range.startCharacter);
    info.line = line;
    info.column = static_cast<int>(start - lineStart);
    info.position = static_cast<std::int64_t>(start);
    return info;
}

} // namespace

// Never inside the caller's call: a provider may still be setting up what
// the answer goes to. Queued answers die with the manager.
template <class Reply, class Value>
void LspManager::replyLater(Reply reply, Value value)
{
    // The zero-delay single shot runs from the event loop after the current call returns, bound to
    // replyContext_. The lambda is mutable so the captured value can be moved into the reply.
    QTimer::singleShot(0, replyContext_.get(),
                       [reply = std::move(reply), value = std::move(value)]() mutable { reply(std::move(value)); });
}

void LspManager::requestHover(std::uint64_t doc, std::int64_t offset, std::function<void(std::string)> reply)
{
    // A null reply is ignored outright; every other path answers it exactly once.
    if (!reply)
        return;
    // Pending edits are flushed before the offset is converted, so the line and character refer to
    // the text the server has.
    flushPendingEdits(doc);
    LspClient* client = readyClient(doc);
    if (!client) {
        replyLater(std::move(reply), std::string());
        return;
    }
    std::string copy;
    const LspPosition position = lspPositionForByteOffset(currentText(doc, copy), offset);
    client->hover(docs.at(doc).uri, position.line, position.character,
                  [reply = std::move(reply)](HoverResult result) { reply(std::move(result.contents)); });
}

void LspManager::requestCompletion(std::uint64_t doc, std::int64_t offset,
                                   std::function<void(std::vector<CompletionEntry>)> reply)
{
    if (!reply)
        return;
    flushPendingEdits(doc);
    // Tracking is checked apart from readiness only so that the log says which of the two reasons
    // skipped the completion.
    const auto it = docs.find(doc);
    if (it == docs.end()) {
        logger.log(LogLevel::Info, "LSP: completion skipped (document not tracked by a language server).");
        replyLater(std::move(reply), std::vector<CompletionEntry>());
        return;
    }
    LspClient* client = readyClient(doc);
    if (!client) {
        logger.log(LogLevel::Info, "LSP: completion skipped (" + it->second.language + " server not ready).");
        replyLater(std::move(reply), std::vector<CompletionEntry>());
        return;
    }
    std::string copy;
    const LspPosition position = lspPositionForByteOffset(currentText(doc, copy), offset);
    client->completion(it->second.uri, position.line, position.character,
                       [this, reply = std::move(reply)](std::vector<CompletionEntry> entries) {
                           logger.log(LogLevel::Info,
                                      "LSP: completion returned " + std::to_string(entries.size()) + " item(s).");
                           reply(std::move(entries));
                       });
}

void LspManager::requestSignatureHelp(std::uint64_t doc, std::int64_t offset,
                                      std::function<void(SignatureHelpResult)> reply)
{
    if (!reply)
        return;
    flushPendingEdits(doc);
    // The first check avoids sending the whole text when no server is ready. Readiness is checked
    // again after sendWholeText, and the position is computed only then.
    if (!readyClient(doc)) {
        replyLater(std::move(reply), SignatureHelpResult{});
        return;
    }
    // The parenthesis just typed must be in the text the server answers for.
    sendWholeText(doc);
    LspClient* client = readyClient(doc);
    if (!client) {
        replyLater(std::move(reply), SignatureHelpResult{});
        return;
    }
    std::string copy;
    const LspPosition position = lspPositionForByteOffset(currentText(doc, copy), offset);
    client->signatureHelp(docs.at(doc).uri, position.line, position.character, std::move(reply));
}

void LspManager::requestDocumentSymbols(std::uint64_t doc, std::function<void(std::vector<plugin::SymbolInfo>)> reply)
{
    if (!reply)
        return;
    flushPendingEdits(doc);
    if (!readyClient(doc)) {
        replyLater(std::move(reply), std::vector<plugin::SymbolInfo>());
        return;
    }
    // The text is snapshotted here and carried into the callback, so symbol positions are
    // converted against this text even if the editor changes before the answer arrives.
    std::string text = editor.text(doc);
    sendWholeText(doc);
    LspClient* client = readyClient(doc);
    if (!client) {
        replyLater(std::move(reply), std::vector<plugin::SymbolInfo>());
        return;
    }
    client->documentSymbol(docs.at(doc).uri,
                           [reply = std::move(reply), text = std::move(text)](std::vector<SymbolEntry> entries) {
                               // The index is built once per answer. Document symbols get an empty
                               // path, since they all belong to the requested document.
                               IndexedText file{text, LineIndex(text)};
                               std::vector<plugin::SymbolInfo> symbols;
                               symbols.reserve(entries.size());
                               for (const SymbolEntry& entry : entries)
                                   symbols.push_back(symbolInfo(entry, std::string(), file));
                               reply(std::move(symbols));
                           });
}

void LspManager::requestWorkspaceSymbols(const std::string& query,
                                         std::function<void(std::vector<plugin::SymbolInfo>)> reply)
{
    if (!reply)
        return;
    flushPendingEdits();
    // The active document's server is preferred for a workspace search.
    LspClient* client = readyClient(editor.activeDocument());
    if (!client) {
        // Another ready server answers; languages in name order.
        for (const std::string& language : languagesWithServers()) {
            Connection* conn = connectionFor(language);
            // A fallback server must be initialized and still have a client.
            if (conn && conn->initialized && conn->client) {
                client = conn->client.get();
                break;
            }
        }
    }
    if (!client) {
        replyLater(std::move(reply), std::vector<plugin::SymbolInfo>());
        return;
    }
    // Entries whose URI gives no file path are skipped. Each file's text is read and indexed once
    // per answer, cached by URI: five symbols in two files cost two reads.
    client->workspaceSymbol(query, [this, reply = std::move(reply)](std::vector<SymbolEntry> entries) {
        std::unordered_map<std::string, IndexedText> files;
        std::vector<plugin::SymbolInfo> symbols;
        symbols.reserve(entries.size());
        for (const SymbolEntry& entry : entries) {
            const std::string path = fileUriToPath(entry.uri);
            if (path.empty())
                continue;
            auto file = files.find(entry.uri);
            if (file == files.end()) {
                IndexedText indexed;
                indexed.text = textForUri(entry.uri);
                indexed.index = LineIndex(indexed.text);
                file = files.emplace(entry.uri, std::move(indexed)).first;
            }
            symbols.push_back(symbolInfo(entry, path, file->second));
        }
        reply(std::move(symbols));
    });
}

} // namespace ZOQ::lsp
