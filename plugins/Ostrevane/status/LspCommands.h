#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "plugins/Ostrevane/status/ServerCapabilities.h"

namespace ZOQ::lsp {

// The four commands that need a running server for the document they act on.
enum class LspCommand : std::int32_t {
    GoToDefinition = 0,
    FindReferences = 1,
    FormatDocument = 2,
    Rename = 3,
};

// The command's id, English title and menu path (menu prefix, then the
// title); empty for a value outside the enumeration.
const char* commandId(LspCommand command);
const char* commandTitle(LspCommand command);
std::string commandMenuPath(LspCommand command);

// Whether the command may run for a document with this status: only for a
// tracked document whose server is ready, and not when the server said it
// lacks the capability. A capability it never mentioned keeps the command.
bool commandEnabled(LspCommand command, const DocumentServerStatus& status);

struct ContextMenuFacts {
    bool applicable = false; // the request is one the context menu serves
    bool readOnly = false;   // the document cannot be changed
    DocumentServerStatus status;
};

// The commands the editor context menu offers, in the menu's order: Go to
// Definition, Find References, Rename, Format Document; the two that change
// the text only on a writable document.
std::vector<LspCommand> contextMenuCommands(const ContextMenuFacts& facts);

// Whether a non-empty selection [start, end] covers the offset, ends included.
bool selectionNamesTarget(std::int64_t selectionStart, std::int64_t selectionEnd, std::int64_t offset);

} // namespace ZOQ::lsp
