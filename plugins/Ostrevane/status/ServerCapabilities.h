#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "plugins/Ostrevane/status/ServerState.h"

namespace ZOQ::lsp {

// What a server advertised in the `capabilities` of its initialize answer.
// An empty optional is a capability the server said nothing usable about.
struct ServerCapabilities {
    std::optional<bool> definition;               // "definitionProvider"
    std::optional<bool> references;               // "referencesProvider"
    std::optional<bool> formatting;               // "documentFormattingProvider"
    std::optional<bool> rename;                   // "renameProvider"
    std::optional<bool> signatureHelp;            // "signatureHelpProvider"
    std::optional<bool> documentSymbol;           // "documentSymbolProvider"
    std::optional<bool> workspaceSymbol;          // "workspaceSymbolProvider"
    std::optional<std::int32_t> textDocumentSync; // a number, or the number under its "change"
    std::optional<bool> workspaceFolderChanges;   // "workspace" / "workspaceFolders" / "changeNotifications"
};

// A provider flag counts when it is a boolean, or an object (true); the
// folder-change flag when it is a boolean, or a string (a registration id,
// true). Text that is empty, malformed or not an object leaves all unknown.
ServerCapabilities parseCapabilities(std::string_view json);

// The server side of one document: whether the manager tracks it, the state
// of its language's connection (Unavailable when untracked or without one)
// and that connection's capabilities (all unknown without one).
struct DocumentServerStatus {
    bool tracked = false;
    ServerState state = ServerState::Unavailable;
    ServerCapabilities capabilities;
};

} // namespace ZOQ::lsp
