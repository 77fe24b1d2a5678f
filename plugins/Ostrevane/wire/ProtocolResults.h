#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class QJsonArray;

namespace ZOQ::lsp {

// Positions in these records are the protocol's: zero-based line and UTF-16
// character (Positions.h converts them to byte offsets).
struct LspRange {
    std::int32_t startLine = 0;
    std::int32_t startCharacter = 0;
    std::int32_t endLine = 0;
    std::int32_t endCharacter = 0;

    friend bool operator==(const LspRange&, const LspRange&) = default;
};

struct Location {
    std::string uri;
    LspRange range;
};

struct TextEdit {
    LspRange range;
    std::string newText;
};

struct FileEdits {
    std::string uri;
    std::vector<TextEdit> edits;
};

struct WorkspaceEdit {
    std::vector<FileEdits> files; // one entry per document, in the order read
};

struct HoverResult {
    std::string contents;
    LspRange range;
    bool hasRange = false;
};

struct CompletionEntry {
    std::string label;
    std::string insertText; // never empty in a delivered entry
    std::string detail;
    std::int32_t kind = 0;
};

// The active signature; the parameter span is a byte range of `label`.
struct SignatureHelpResult {
    std::string label;
    std::int32_t activeParameterStart = 0;
    std::int32_t activeParameterEnd = 0;
};

struct SymbolEntry {
    std::string name;
    std::int32_t kind = 0;
    std::string containerName;
    std::string uri; // empty for the symbols of a hierarchical document result
    LspRange range;
};

struct LspDiagnostic {
    LspRange range;
    std::int32_t severity = 0; // 1 error, 2 warning, 3 information, 4 hint; 0 when absent
    std::string message;
    std::string code;
};

// Readers of a request's result text: the compact JSON of the response's
// "result" when that is an object or an array, else empty. They never fail:
// an empty or malformed text, or an unexpected shape, gives the empty record.
HoverResult parseHover(std::string_view text);
std::vector<Location> parseLocations(std::string_view text);
std::vector<TextEdit> parseFormattingEdits(std::string_view text);
WorkspaceEdit parseWorkspaceEdit(std::string_view text);
std::vector<CompletionEntry> parseCompletion(std::string_view text);
SignatureHelpResult parseSignatureHelp(std::string_view text);
std::vector<SymbolEntry> parseSymbols(std::string_view text);

// The "diagnostics" array of a publishDiagnostics notification.
std::vector<LspDiagnostic> parseDiagnostics(const QJsonArray& diagnostics);

} // namespace ZOQ::lsp
