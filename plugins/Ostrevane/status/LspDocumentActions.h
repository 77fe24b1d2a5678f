#pragma once

#include <cstdint>

#include "plugins/Ostrevane/status/ServerCapabilities.h"

namespace ZOQ::lsp {

// What the editor context menu asks of the language server manager: a
// document's server status and the four actions at a given document and byte
// offset. The manager implements it; the menu only borrows it.
class ILspDocumentActions {
public:
    virtual ~ILspDocumentActions() = default;
    // Untracked (also for 0): {false, Unavailable, all unknown}.
    virtual DocumentServerStatus statusForDocument(std::uint64_t doc) const = 0;
    virtual void goToDefinitionAt(std::uint64_t doc, std::int64_t offset) = 0;
    virtual void findReferencesAt(std::uint64_t doc, std::int64_t offset) = 0;
    virtual void renameAt(std::uint64_t doc, std::int64_t offset) = 0;
    virtual void formatDocument(std::uint64_t doc) = 0;
};

} // namespace ZOQ::lsp
