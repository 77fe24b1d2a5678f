#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <QString>

#include "plugins/Ostrevane/wire/ProtocolResults.h"

// Found references as the references panel lists them.
namespace ZOQ::lsp {

struct ReferenceRow {
    std::string path;        // local file path of the reference
    std::string displayPath; // path shortened against the workspace root; rows are grouped by it
    std::int32_t line = 0;   // zero-based line of the reference start
    std::int32_t column = 0; // zero-based byte column of the start within that line
    std::string lineText;    // the whole line, without its terminator
};

// The path without the workspace root and the separators that follow it,
// when it lies inside the root (the root followed by a separator); else the
// whole path. A root that only shares a prefix with a folder name (/w and
// /wx/a.cpp) does not shorten.
std::string displayPath(std::string_view path, std::string_view workspaceRoot);

// The current text of a document URI: the open buffer, else the file.
using TextForUri = std::function<std::string(const std::string& uri)>;

// One row per location in the server's order; locations that are not local
// files are skipped. Each file's text is read once per call.
std::vector<ReferenceRow> buildReferenceRows(const std::vector<Location>& locations, std::string_view workspaceRoot,
                                             const TextForUri& textForUri);

std::int32_t distinctFileCount(const std::vector<ReferenceRow>& rows);

// "Found N reference(s)" or "No references found".
QString referencesHeader(const std::vector<ReferenceRow>& rows);
// "LSP: N references across M file(s)." or "LSP: no references found."
std::string referencesLogLine(const std::vector<ReferenceRow>& rows);

} // namespace ZOQ::lsp
