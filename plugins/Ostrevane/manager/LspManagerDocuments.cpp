// Tracked documents kept in step with their server, and the diagnostics the
// server publishes for them.
#include <algorithm>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTimer>

#include "plugins/Ostrevane/discovery/FileUris.h"
#include "plugins/Ostrevane/manager/LspManager.h"
#include "plugins/Ostrevane/wire/Positions.h"

namespace ZOQ::lsp {

namespace {

using plugin::LogLevel;

// Maps the server's numeric severity onto the host's: 2, 3 and 4 become Warning, Information and
// Hint, and every other value, including 1, 0 and anything out of range, is shown as an Error.
plugin::DiagnosticSeverity hostSeverity(std::int32_t lspSeverity)
{
    switch (lspSeverity) {
    case 2:
        return plugin::DiagnosticSeverity::Warning;
    case 3:
        return plugin::DiagnosticSeverity::Information;
    case 4:
        return plugin::DiagnosticSeverity::Hint;
    default:
        return plugin::DiagnosticSeverity::Error;
    }
}

// The shadow keeps room to grow by a quarter: room the allocator has not
// handed out pages for costs nothing, and an edit that lengthens a long
// document (a comment toggled over all of it) is then made in place instead
// of in a fresh copy.
void setShadow(std::string& shadow, std::string_view text)
{
    shadow.clear();
    // Example: a 4000-byte text reserves 5000 bytes, so edits can add up to 1000 bytes before the
    // buffer moves.
    shadow.reserve(text.size() + text.size() / 4);
    shadow.append(text);
}

// Applies the same replacement the server was just told about, so the shadow keeps matching the
// server's copy. The caller must pass a start and length inside the shadow. Capacity only grows
// when the result would not fit, and then it gets another quarter of room: a 1000-byte shadow with
// capacity 1250 that replaces 10 bytes with 400 reaches 1390 and reserves 1737.
void replaceInShadow(std::string& shadow, std::size_t start, std::size_t length, std::string_view replacement)
{
    const std::size_t size = shadow.size() - length + replacement.size();
    if (size > shadow.capacity())
        shadow.reserve(size + size / 4);
    shadow.replace(start, length, replacement);
}

QString megabytes(std::int64_t bytes)
{
    // Whole MiB print with no decimals and anything else with one: 3145728 bytes gives "3", and
    // 3400000 gives "3.2".
    return QString::number(double(bytes) / double(1 << 20), 'f', bytes % (1 << 20) == 0 ? 0 : 1);
}

} // namespace

// `grew` tells a document dropped after edits pushed it over the limit apart from one that was
// never sent. The log line is always written. The status-bar message is shown only when a status
// bar exists, and it names the file alone, not its full path.
void LspManager::reportTooLarge(const std::string& path, const std::string& language, std::int64_t size, bool grew)
{
    logger.log(LogLevel::Warning, "LSP: " + path + " is " + std::to_string(size) + " bytes long, more than the "
                                      + std::to_string(kMaxServerDocumentBytes) + " a language server is given; "
                                      + (grew ? "the " + language + " server no longer follows it."
                                              : "it is not sent to the " + language + " server."));
    if (!statusBar)
        return;
    const QString name = QFileInfo(QString::fromStdString(path)).fileName();
    const QString text = grew ? QCoreApplication::translate("Ostrevane",
                                                            "%1 has grown too large for the language server (%2 MiB; "
                                                            "the limit is %3 MiB): its diagnostics and code navigation "
                                                            "stop here.")
                              : QCoreApplication::translate("Ostrevane",
                                                            "%1 is too large for the language server (%2 MiB; the "
                                                            "limit is %3 MiB): no diagnostics or code navigation for "
                                                            "it.");
    statusBar->showMessage(text.arg(name, megabytes(size), megabytes(kMaxServerDocumentBytes)).toStdString(),
                           kTooLargeMessageMs, plugin::StatusLevel::Warning);
}

// A path is needed, and the language must have at least one candidate server. A document over the
// limit is never tracked. It is tracked even when its server is disabled, so it still counts for
// hasDocsForLanguage and reopenableDocs. The didOpen is sent now if the connection is initialized
// and otherwise waits in pendingOpens.
void LspManager::onDocumentOpened(std::uint64_t id, const std::string& path)
{
    if (path.empty())
        return;
    const LanguageMatch match = resolveLanguage(configs, path, editor.colorizerId(id));
    if (match.language.empty() || candidatesForLanguage(match.language).empty())
        return;
    if (const std::int64_t size = editor.length(id); size > kMaxServerDocumentBytes) {
        if (isServerEnabled(settings, match.language))
            reportTooLarge(path, match.language, size, false);
        return;
    }

    DocState state;
    state.uri = pathToFileUri(path);
    state.key = documentKeyForUri(state.uri);
    state.language = match.language;
    state.languageId = match.languageId;
    state.root = rootForDocument(path);
    // The latest id wins for a key. forgetDocument removes the entry only while it still points at
    // the id being forgotten.
    docsByKey[state.key] = id;
    // Copies are taken because `state` is moved into docs on the next lines.
    const std::string language = state.language;
    const std::string root = state.root;
    docs.insert_or_assign(id, std::move(state));

    if (!isServerEnabled(settings, language))
        return;
    Connection* conn = ensureConnection(language, root);
    if (!conn)
        return;
    announceConnectionState(language, *conn);
    if (conn->initialized)
        sendDidOpen(*conn, id);
    else
        conn->pendingOpens.push_back(id);
}

// The document switches to incremental sync only when the server announced textDocumentSync kind
// 2. Otherwise every change sends the whole text and no shadow is kept. The didOpen carries the
// current text, so pending edits are cleared and the debounce timer is stopped.
void LspManager::sendDidOpen(Connection& conn, std::uint64_t id)
{
    const auto it = docs.find(id);
    if (it == docs.end() || !conn.client)
        return;
    // false: the server has never seen this document, so no didClose goes out.
    if (dropIfTooLarge(id, false))
        return;
    DocState& doc = it->second;
    std::string copy;
    const std::string_view text = currentText(id, copy);
    doc.incremental = conn.capabilities.textDocumentSync.value_or(0) == 2;
    doc.dirty = false;
    if (doc.debounceTimer)
        doc.debounceTimer->stop();
    conn.client->didOpen(doc.uri, doc.languageId, doc.version, text);
    if (doc.incremental)
        setShadow(doc.shadowText, text);
    else
        doc.shadowText = std::string();
}

// Uses the editor's own buffer when its view covers the whole document. Otherwise it fills `copy`
// and returns a view into it, so the caller's `copy` must outlive the returned view.
std::string_view LspManager::currentText(std::uint64_t id, std::string& copy) const
{
    const std::string_view inPlace = editor.textInPlace(id);
    if (std::int64_t(inPlace.size()) == editor.length(id))
        return inPlace;
    copy = editor.text(id);
    return copy;
}

// Each change restarts a single-shot timer, so a burst of typing reaches the server as one flush
// once kEditQuietMs have passed with no further change. The timer is created on the first change
// and is reused after that.
void LspManager::onTextChanged(std::uint64_t id)
{
    const auto it = docs.find(id);
    if (it == docs.end())
        return;
    DocState& doc = it->second;
    doc.dirty = true;
    if (!doc.debounceTimer) {
        doc.debounceTimer = std::make_unique<QTimer>();
        doc.debounceTimer->setSingleShot(true);
        QObject::connect(doc.debounceTimer.get(), &QTimer::timeout, [this, id] { flushPendingEdits(id); });
    }
    doc.debounceTimer->start(kEditQuietMs);
}

// Also runs directly, for example on save or before a request, so it stops the timer first. The
// dirty flag is cleared before anything is sent. A connection that is not ready drops the edit:
// the full text goes out with the later didOpen.
void LspManager::flushPendingEdits(std::uint64_t id)
{
    const auto it = docs.find(id);
    if (it == docs.end())
        return;
    DocState& doc = it->second;
    if (doc.debounceTimer)
        doc.debounceTimer->stop();
    if (!doc.dirty)
        return;
    doc.dirty = false;
    if (dropIfTooLarge(id, true))
        return;
    Connection* conn = connectionFor(doc.language);
    if (!conn || !conn->initialized || !conn->client)
        return; // the later didOpen carries the whole text

    // The text is read where the view holds it; only the changed stretch is
    // copied, into the shadow.
    std::string copy;
    const std::string_view text = currentText(id, copy);
    if (doc.incremental) {
        // start and end are offsets in the shadow, and newEnd is an offset in the new text. For
        // example, shadow "abc" and text "aXc" are consistent with start 1, end 2 and newEnd 2,
        // which sends "X" for shadow bytes 1 to 2.
        const ChangedSpan change = minimalChangeSpan(doc.shadowText, text);
        if (!change.changed)
            return;
        // The range is measured on the shadow before it is updated, because it describes the
        // server's old text.
        const LspPosition start = lspPositionForByteOffset(doc.shadowText, std::int64_t(change.start));
        const LspPosition end = lspPositionForByteOffset(doc.shadowText, std::int64_t(change.end));
        const std::string_view replacement = text.substr(change.start, change.newEnd - change.start);
        ++doc.version;
        conn->client->didChangeIncremental(doc.uri, doc.version,
                                           LspRange{start.line, start.character, end.line, end.character}, replacement);
        replaceInShadow(doc.shadowText, change.start, change.end - change.start, replacement);
        return;
    }
    ++doc.version;
    conn->client->didChange(doc.uri, doc.version, text);
}

// The dirty ids are collected first because a flush can call dropIfTooLarge, which erases from
// docs while the loop would still be iterating over it.
void LspManager::flushPendingEdits()
{
    std::vector<std::uint64_t> dirty;
    for (const auto& [id, doc] : docs) {
        if (doc.dirty)
            dirty.push_back(id);
    }
    for (const std::uint64_t id : dirty)
        flushPendingEdits(id);
}

// Sends a full didChange even to an incremental server. The shadow is then reset to that text, so
// later diffs start from what the server now holds.
void LspManager::sendWholeText(std::uint64_t id)
{
    const auto it = docs.find(id);
    if (it == docs.end())
        return;
    DocState& doc = it->second;
    Connection* conn = connectionFor(doc.language);
    if (!conn || !conn->initialized || !conn->client)
        return;
    if (doc.debounceTimer)
        doc.debounceTimer->stop();
    std::string copy;
    const std::string_view text = currentText(id, copy);
    ++doc.version;
    conn->client->didChange(doc.uri, doc.version, text);
    // The server now holds exactly this text: the next increment starts from it.
    doc.dirty = false;
    if (doc.incremental)
        setShadow(doc.shadowText, text);
}

void LspManager::onDocumentSaved(std::uint64_t id)
{
    flushPendingEdits(id);
}

// Returns false, and does nothing, while the document is within the limit or untracked. Otherwise
// it stops following the document and clears its diagnostics. It reports the drop only if the
// language's server is enabled. `serverHasIt` decides whether a didClose is sent.
bool LspManager::dropIfTooLarge(std::uint64_t id, bool serverHasIt)
{
    const std::int64_t size = editor.length(id);
    const auto it = docs.find(id);
    if (size <= kMaxServerDocumentBytes || it == docs.end())
        return false;
    DocState& doc = it->second;
    const std::string path = fileUriToPath(doc.uri);
    const std::string language = doc.language;
    // This may run inside the document's own timer: it goes once that returns.
    if (doc.debounceTimer) {
        doc.debounceTimer->stop();
        // release() hands the timer to Qt's deferred delete, so erasing the DocState in
        // forgetDocument does not destroy a timer whose timeout may be running this call.
        doc.debounceTimer.release()->deleteLater();
    }
    forgetDocument(id, serverHasIt);
    diagnostics.publishDiagnostics(id, kDiagnosticsSource, {});
    if (isServerEnabled(settings, language))
        reportTooLarge(path, language, size, true);
    return true;
}

void LspManager::onDocumentClosed(std::uint64_t id)
{
    if (docs.find(id) == docs.end())
        return;
    // Edits that took the document past the limit are not sent: it closes anyway.
    if (editor.length(id) <= kMaxServerDocumentBytes)
        flushPendingEdits(id);
    forgetDocument(id, true);
}

// didClose goes out only when the server has the document and the connection is ready.
// onLanguageIdle fires when the last document of the language is gone.
void LspManager::forgetDocument(std::uint64_t id, bool serverHasIt)
{
    const auto it = docs.find(id);
    if (it == docs.end())
        return;
    // The language is copied because the entry is erased before it is used for the idle check.
    const std::string language = it->second.language;
    Connection* conn = connectionFor(language);
    if (serverHasIt && conn && conn->initialized && conn->client)
        conn->client->didClose(it->second.uri);
    const auto key = docsByKey.find(it->second.key);
    if (key != docsByKey.end() && key->second == id)
        docsByKey.erase(key);
    docs.erase(it);
    if (!hasDocsForLanguage(language) && onLanguageIdle)
        onLanguageIdle(language);
}

bool LspManager::hasDocsForLanguage(const std::string& language) const
{
    return std::any_of(docs.begin(), docs.end(), [&](const auto& entry) { return entry.second.language == language; });
}

// URIs are matched through documentKeyForUri, not compared verbatim. Ranges are mapped against the
// editor's current text, with one LineIndex shared by every conversion. At most kMaxDiagnostics
// diagnostics are kept, the first ones in the server's order.
void LspManager::onDiagnostics(const std::string& uri, const std::vector<LspDiagnostic>& published)
{
    const auto key = docsByKey.find(documentKeyForUri(uri));
    if (key == docsByKey.end() || docs.find(key->second) == docs.end()) {
        logger.log(LogLevel::Debug, "LSP: diagnostics for an untracked document (" + uri + ").");
        return;
    }
    const std::uint64_t id = key->second;
    QElapsedTimer stopwatch;
    stopwatch.start();
    std::string copy;
    const std::string_view text = currentText(id, copy);
    const LineIndex index(text);
    const std::size_t count = std::min(published.size(), kMaxDiagnostics);
    std::vector<plugin::Diagnostic> converted;
    converted.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const LspDiagnostic& source = published[i];
        const auto [start, end] = byteRangeForLspRange(text, index, source.range.startLine, source.range.startCharacter,
                                                       source.range.endLine, source.range.endCharacter);
        plugin::Diagnostic diagnostic;
        diagnostic.start = std::int64_t(start);
        diagnostic.end = std::int64_t(end);
        diagnostic.severity = hostSeverity(source.severity);
        diagnostic.code = source.code;
        diagnostic.message = source.message;
        converted.push_back(std::move(diagnostic));
    }
    diagnostics.publishDiagnostics(id, kDiagnosticsSource, converted);
    const qint64 elapsed = stopwatch.elapsed();
    // Mappings that take 100 ms or more are logged, along with the count and the document size.
    if (elapsed > 99) {
        logger.log(LogLevel::Info, "LSP: mapped " + std::to_string(count) + " diagnostics onto a "
                                       + std::to_string(text.size()) + "-byte document in " + std::to_string(elapsed)
                                       + " ms.");
    }
    // The cap is reported with the total the server sent, so the host can tell how many were left
    // out.
    if (published.size() > kMaxDiagnostics) {
        logger.log(LogLevel::Info, "LSP: " + std::to_string(published.size())
                                       + " diagnostics for one document; showing the first "
                                       + std::to_string(kMaxDiagnostics) + ".");
        if (onDiagnosticsCapped)
            onDiagnosticsCapped(kMaxDiagnostics, published.size());
    }
}

void LspManager::clearDiagnosticsOf(const std::string& language)
{
    std::vector<std::uint64_t> ids;
    for (const auto& [id, doc] : docs) {
        if (doc.language == language)
            ids.push_back(id);
    }
    for (const std::uint64_t id : ids)
        diagnostics.publishDiagnostics(id, kDiagnosticsSource, {});
}

// A null language selects every tracked document. Documents whose URI does not map back to a path
// are skipped.
std::vector<std::pair<std::uint64_t, std::string>> LspManager::reopenableDocs(const std::string* language) const
{
    std::vector<std::pair<std::uint64_t, std::string>> reopen;
    for (const auto& [id, doc] : docs) {
        if (language && doc.language != *language)
            continue;
        std::string path = fileUriToPath(doc.uri);
        if (!path.empty())
            reopen.emplace_back(id, std::move(path));
    }
    return reopen;
}

} // namespace ZOQ::lsp
