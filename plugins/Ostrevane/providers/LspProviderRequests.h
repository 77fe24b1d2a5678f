#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "plugin/ISymbolRegistry.h"
#include "plugins/Ostrevane/wire/ProtocolResults.h"

namespace ZOQ::lsp {

// The requests the language providers hand to the language server manager.
// Each answers its callback exactly once, later, on the GUI thread: with the
// server's result, or with the empty result when the document is not tracked,
// its server is not ready, or the request fails or times out. A request still
// outstanding when its server's connection goes (the server stopped, failed or
// was restarted) is dropped without a call.
class ILspProviderRequests {
public:
    virtual ~ILspProviderRequests() = default;
    virtual void requestHover(std::uint64_t doc, std::int64_t offset, std::function<void(std::string)> reply) = 0;
    virtual void requestSignatureHelp(std::uint64_t doc, std::int64_t offset,
                                      std::function<void(SignatureHelpResult)> reply) = 0;
    virtual void requestDocumentSymbols(std::uint64_t doc,
                                        std::function<void(std::vector<plugin::SymbolInfo>)> reply) = 0;
    virtual void requestWorkspaceSymbols(const std::string& query,
                                         std::function<void(std::vector<plugin::SymbolInfo>)> reply) = 0;
    virtual void requestCompletion(std::uint64_t doc, std::int64_t offset,
                                   std::function<void(std::vector<CompletionEntry>)> reply) = 0;
};

} // namespace ZOQ::lsp
