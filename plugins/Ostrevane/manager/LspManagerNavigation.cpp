// The code actions: go to definition, find references, rename and format.
// Requests go out for the text the server holds (pending edits are flushed
// first) at a byte offset turned into a server position; answers come back
// as server positions turned into byte columns of the target's text. An
// answer that rewrites text is applied only to the text it was computed for.
#include <QCoreApplication>
#include <QFile>
#include <QObject>
#include <QTimer>

#include "plugins/Ostrevane/discovery/FileUris.h"
#include "plugins/Ostrevane/manager/LspManager.h"
#include "plugins/Ostrevane/ui/EditHelpers.h"
#include "plugins/Ostrevane/wire/Positions.h"

namespace ZOQ::lsp {

namespace {

using plugin::LogLevel;

// Translates in the same "Ostrevane" context used elsewhere and returns UTF-8.
std::string tr(const char* text)
{
    return QCoreApplication::translate("Ostrevane", text).toStdString();
}

// Strips leading and trailing whitespace as QString::trimmed defines it.
std::string trimmed(const std::string& text)
{
    return QString::fromStdString(text).trimmed().toStdString();
}

// Negative values become 0 and values above INT32_MAX become INT32_MAX, so -5 gives 0.
std::int32_t clampToInt32(std::int64_t value)
{
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, 0, INT32_MAX));
}

// These identifiers go to the host with each prompt, one per kind of question.
constexpr const char* kRenamePromptId = "lspRenameSymbol";
constexpr const char* kRenameUnavailablePromptId = "lspRenameUnavailable";
constexpr const char* kRenameConfirmPromptId = "lspRenameAcrossFiles";

} // namespace

// Document 0 and untracked documents get a default status. A tracked document with no connection
// has `tracked` set but a default state.
DocumentServerStatus LspManager::statusForDocument(std::uint64_t doc) const
{
    DocumentServerStatus status;
    const auto it = docs.find(doc);
    if (doc == 0 || it == docs.end())
        return status;
    status.tracked = true;
    const Connection* conn = connectionFor(it->second.language);
    if (!conn)
        return status;
    status.state = conn->state;
    status.capabilities = conn->capabilities;
    return status;
}

bool LspManager::servedAndReady(std::uint64_t doc) const
{
    const auto it = docs.find(doc);
    if (doc == 0 || it == docs.end())
        return false;
    const Connection* conn = connectionFor(it->second.language);
    return conn && conn->initialized && conn->client;
}

// docs.at cannot throw here, because servedAndReady has just found the document.
LspClient* LspManager::readyClient(std::uint64_t doc)
{
    if (!servedAndReady(doc))
        return nullptr;
    return connectionFor(docs.at(doc).language)->client.get();
}

// The caret's line and column are clamped into int32 and then turned into a byte offset in the
// given text.
std::int64_t LspManager::caretOffsetIn(std::uint64_t doc, std::string_view text) const
{
    const plugin::EditorPosition caret = editor.caret(doc);
    return byteOffsetForCaret(text, clampToInt32(caret.line), clampToInt32(caret.column));
}

void LspManager::goToDefinition()
{
    const std::uint64_t doc = editor.activeDocument();
    if (servedAndReady(doc))
        goToDefinitionFrom(doc, std::nullopt);
}

void LspManager::goToDefinitionAt(std::uint64_t doc, std::int64_t offset)
{
    goToDefinitionFrom(doc, offset);
}

// Pending edits are flushed first, so the server holds the same text the position is computed in.
// Without an explicit offset, the caret is used. Returns nullopt for document 0 or when no ready
// client serves the document.
std::optional<LspManager::PositionedRequest> LspManager::positionedRequest(std::uint64_t doc,
                                                                           std::optional<std::int64_t> offset)
{
    if (doc == 0)
        return std::nullopt;
    flushPendingEdits(doc);
    LspClient* client = readyClient(doc);
    if (!client)
        return std::nullopt;
    const std::string text = editor.text(doc);
    return PositionedRequest{client, docs.at(doc).uri,
                             lspPositionForByteOffset(text, offset ? *offset : caretOffsetIn(doc, text))};
}

void LspManager::goToDefinitionFrom(std::uint64_t doc, std::optional<std::int64_t> offset)
{
    const std::optional<PositionedRequest> request = positionedRequest(doc, offset);
    if (!request)
        return;
    const LspPosition position = request->position;
    // The server's answer is handled on a later turn of the event loop through runLater.
    request->client->definition(request->uri, position.line, position.character,
                                [this](std::vector<Location> locations) {
                                    // Opening a file may ask the user something: not
                                    // inside the client's delivery.
                                    runLater([this, locations = std::move(locations)] { navigateTo(locations); });
                                });
}

void LspManager::findReferences()
{
    const std::uint64_t doc = editor.activeDocument();
    if (servedAndReady(doc))
        findReferencesFrom(doc, std::nullopt);
}

void LspManager::findReferencesAt(std::uint64_t doc, std::int64_t offset)
{
    findReferencesFrom(doc, offset);
}

void LspManager::findReferencesFrom(std::uint64_t doc, std::optional<std::int64_t> offset)
{
    const std::optional<PositionedRequest> request = positionedRequest(doc, offset);
    if (!request)
        return;
    const LspPosition position = request->position;
    request->client->references(request->uri, position.line, position.character, true,
                                [this](std::vector<Location> locations) { presentReferences(locations); });
}

// Only the first location is used. The file is opened first because the server's character offset
// is turned into a byte column in that file's own text. A negative line becomes 0.
void LspManager::navigateTo(const std::vector<Location>& locations)
{
    if (locations.empty()) {
        logger.log(LogLevel::Info, "No definition found.");
        return;
    }
    const Location& target = locations.front();
    const std::string path = fileUriToPath(target.uri);
    if (path.empty())
        return;
    const std::uint64_t doc = editor.openFile(path);
    if (doc == 0)
        return;
    const std::int32_t line = std::max(target.range.startLine, 0);
    const std::int32_t column = byteColumnForPosition(editor.text(doc), line, target.range.startCharacter);
    editor.openFileAt(path, plugin::EditorPosition{line, column});
}

void LspManager::presentReferences(const std::vector<Location>& locations)
{
    if (!referencesPresenter)
        return;
    std::vector<ReferenceRow> rows = buildReferenceRows(locations);
    logger.log(LogLevel::Info, referencesLogLine(rows));
    const std::string header = referencesHeader(rows).toStdString();
    referencesPresenter(header, std::move(rows));
}

std::vector<ReferenceRow> LspManager::buildReferenceRows(const std::vector<Location>& locations) const
{
    return lsp::buildReferenceRows(locations, workspaceRoot,
                                   [this](const std::string& uri) { return textForUri(uri); });
}

// A tracked document's editor text is preferred, so unsaved edits count. Otherwise the file is
// read from disk. The result is empty for a URI with no path or a file that cannot be opened.
std::string LspManager::textForUri(const std::string& uri) const
{
    const auto key = docsByKey.find(documentKeyForUri(uri));
    if (key != docsByKey.end() && docs.contains(key->second))
        return editor.text(key->second);
    const std::string path = fileUriToPath(uri);
    if (path.empty())
        return {};
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll().toStdString();
}

void LspManager::openReference(const std::string& path, std::int32_t line, std::int32_t column)
{
    if (path.empty())
        return;
    editor.openFileAt(path, plugin::EditorPosition{line, column});
}

void LspManager::formatDocument()
{
    formatDocument(editor.activeDocument());
}

// The tab size falls back to 4 when the editor reports no positive width, and spaces are requested
// unless the document indents with tabs. The version and the full text are captured now, so the
// answer can be checked against them.
void LspManager::formatDocument(std::uint64_t doc)
{
    if (doc == 0)
        return;
    flushPendingEdits(doc);
    LspClient* client = readyClient(doc);
    if (!client)
        return;
    const plugin::Indentation indentation = editor.indentation(doc);
    const std::int32_t tabSize = indentation.width > 0 ? indentation.width : 4;
    const std::int32_t version = docs.at(doc).version;
    // The answer may take up to a minute; what is typed meanwhile must not
    // receive edits computed for the text as it was.
    client->formatting(docs.at(doc).uri, tabSize, !indentation.useTabs,
                       [this, doc, version, textThen = editor.text(doc)](std::vector<TextEdit> edits) {
                           // An empty answer or a closed document makes nothing to apply.
                           if (edits.empty() || !docs.contains(doc))
                               return;
                           if (documentChangedSince(doc, version, textThen)) {
                               reportDropped(tr("Formatting was not applied: the document changed while the "
                                                "language server was formatting it."));
                               return;
                           }
                           applyFormattingEdits(doc, edits);
                       });
}

// Flushes first, so the stored version and the text the server holds are current. An untracked
// document counts as changed. The text alone decides: the version is only written to the log.
bool LspManager::documentChangedSince(std::uint64_t doc, std::int32_t version, const std::string& textThen)
{
    flushPendingEdits(doc);
    const auto it = docs.find(doc);
    if (it == docs.end())
        return true;
    // A later version whose text is still the same only re-sent it (signature
    // help and document symbols do); the text decides.
    if (editor.text(doc) == textThen)
        return false;
    logger.log(LogLevel::Info, "LSP: an answer for version " + std::to_string(version) + " of " + it->second.uri
                                   + " arrived at version " + std::to_string(it->second.version)
                                   + " after the text changed; it was dropped.");
    return true;
}

void LspManager::runLater(std::function<void()> work)
{
    // A zero-delay single shot runs the work once control returns to the event loop. Because
    // replyContext_ is the context object, the work is dropped if that object is destroyed first.
    QTimer::singleShot(0, replyContext_.get(), std::move(work));
}

void LspManager::reportDropped(const std::string& message)
{
    if (statusBar)
        statusBar->showMessage(message, 0, plugin::StatusLevel::Warning);
}

void LspManager::applyFormattingEdits(std::uint64_t doc, const std::vector<TextEdit>& edits)
{
    if (edits.empty() || !docs.contains(doc))
        return;
    const std::string current = editor.text(doc);
    const std::string updated = applyTextEdits(current, edits);
    // setText is called only when the edits actually change the text.
    if (updated != current)
        editor.setText(doc, updated);
}

// Files the edit touches are reused when they are tracked, found through their document key, and
// opened otherwise. The returned count is logged as the number of files renamed.
std::int32_t LspManager::applyWorkspaceEdit(const WorkspaceEdit& edit)
{
    WorkspaceEditTarget target;
    target.documentFor = [this](const std::string& uri, const std::string& path) -> std::uint64_t {
        const auto key = docsByKey.find(documentKeyForUri(uri));
        if (key != docsByKey.end() && docs.contains(key->second))
            return key->second;
        return editor.openFile(path);
    };
    target.text = [this](std::uint64_t document) { return editor.text(document); };
    target.setText = [this](std::uint64_t document, const std::string& text) { editor.setText(document, text); };
    return lsp::applyWorkspaceEdit(edit, target);
}

void LspManager::rename()
{
    const std::uint64_t doc = editor.activeDocument();
    if (servedAndReady(doc))
        renameFrom(doc, std::nullopt);
}

void LspManager::renameAt(std::uint64_t doc, std::int64_t offset)
{
    renameFrom(doc, offset);
}

// The proposal is built from the caret or offset, the selection and the selected text. An empty
// name, a cancelled dialog or an unchanged name ends the rename.
void LspManager::renameFrom(std::uint64_t doc, std::optional<std::int64_t> offset)
{
    if (doc == 0)
        return;
    flushPendingEdits(doc);
    if (!readyClient(doc))
        return;
    if (!prompts) {
        logger.log(LogLevel::Warning, "LSP: rename needs the host's prompts, which are not available.");
        return;
    }
    const std::string text = editor.text(doc);
    const std::int64_t at = offset ? *offset : caretOffsetIn(doc, text);
    const plugin::MatchRange selection = editor.selectionRange(doc);
    const std::string proposal = renameProposal(text, at, selection.start, selection.end, editor.selectedText(doc));

    const std::optional<std::string> answer = prompts->askText(
        plugin::TextInputRequest{kRenamePromptId, tr("Rename Symbol"), tr("New name:"), proposal});
    if (!answer)
        return;
    const std::string newName = trimmed(*answer);
    if (newName.empty() || newName == proposal)
        return;

    // The dialog ran an event loop: the server may have gone, the document
    // may have been closed or changed. Everything is looked up again.
    flushPendingEdits(doc);
    LspClient* client = readyClient(doc);
    if (!client) {
        reportDropped(tr("Rename was cancelled: the language server is no longer ready for this document."));
        return;
    }
    const std::string now = editor.text(doc);
    // The text is compared with the one the proposal was computed on. If it changed, the offset
    // may no longer point at the same symbol.
    if (now != text) {
        reportDropped(tr("Rename was cancelled: the document changed while the new name was asked for."));
        return;
    }
    const LspPosition position = lspPositionForByteOffset(now, offset ? *offset : caretOffsetIn(doc, now));
    client->rename(
        docs.at(doc).uri, position.line, position.character, newName,
        [this, doc, versions = trackedVersions()](WorkspaceEdit edit) { onRenameAnswer(doc, versions, edit); });
}

std::map<std::uint64_t, std::int32_t> LspManager::trackedVersions() const
{
    std::map<std::uint64_t, std::int32_t> versions;
    for (const auto& [id, state] : docs)
        versions.emplace(id, state.version);
    return versions;
}

// Flushes every document so versions are current. Then it checks the document asked about and each
// tracked document the edit names. Documents closed since, or missing from the snapshot, are
// skipped. Unlike formatting, any version difference rejects the edit, even if the text is the
// same.
bool LspManager::renameStillFits(std::uint64_t doc, const std::map<std::uint64_t, std::int32_t>& versions,
                                 const WorkspaceEdit& edit)
{
    flushPendingEdits();
    if (!servedAndReady(doc)) {
        reportDropped(tr("Rename was not applied: the language server is no longer ready for this document."));
        return false;
    }
    // The document asked about and every tracked document the edit touches
    // must still hold the text the server renamed in.
    std::vector<std::uint64_t> involved{doc};
    for (const FileEdits& file : edit.files) {
        const auto key = docsByKey.find(documentKeyForUri(file.uri));
        if (key != docsByKey.end())
            involved.push_back(key->second);
    }
    for (const std::uint64_t id : involved) {
        const auto it = docs.find(id);
        const auto then = versions.find(id);
        if (it == docs.end() || then == versions.end() || it->second.version == then->second)
            continue;
        logger.log(LogLevel::Info, "LSP: a rename answer computed for version " + std::to_string(then->second) + " of "
                                       + it->second.uri + " arrived at version " + std::to_string(it->second.version)
                                       + "; it was dropped.");
        reportDropped(tr("Rename was not applied: a document changed while the language server was renaming."));
        return false;
    }
    return true;
}

// An empty edit tells the user renaming is unavailable. Edits that touch one file are applied at
// once. Edits that span several files need a yes to a question whose default is no, and are
// checked again after it.
void LspManager::onRenameAnswer(std::uint64_t doc, const std::map<std::uint64_t, std::int32_t>& versions,
                                const WorkspaceEdit& edit)
{
    if (edit.files.empty()) {
        logger.log(LogLevel::Info, "LSP: rename produced no changes.");
        if (prompts) {
            prompts->showInformation(plugin::MessageRequest{kRenameUnavailablePromptId, tr("Rename Symbol"),
                                                            tr("Renaming is not available for this symbol.")});
        }
        return;
    }
    if (!renameStillFits(doc, versions, edit))
        return;
    if (edit.files.size() > 1) {
        std::size_t occurrences = 0;
        // Occurrences are the sum of the edits in every file.
        for (const FileEdits& file : edit.files)
            occurrences += file.edits.size();
        const std::string question = QCoreApplication::translate(
                                         "Ostrevane",
                                         "Rename will change %1 occurrence(s) across %2 file(s). Each file is "
                                         "updated as a separate undo step and left modified for you to review and "
                                         "save. Continue?")
                                         .arg(occurrences)
                                         .arg(edit.files.size())
                                         .toStdString();
        if (!prompts
            || !prompts->askYesNo(
                plugin::QuestionRequest{kRenameConfirmPromptId, tr("Rename Symbol"), question, false}))
            return;
        // The question ran an event loop too.
        if (!renameStillFits(doc, versions, edit))
            return;
    }
    const std::int32_t changed = applyWorkspaceEdit(edit);
    logger.log(LogLevel::Info, "LSP: renamed across " + std::to_string(changed) + " file(s).");
}

} // namespace ZOQ::lsp
