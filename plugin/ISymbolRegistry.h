#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "plugin/BasicToken.h"

namespace ZOQ::plugin {

struct DocumentSymbolRequest {
    std::uint64_t doc = 0;
    std::string languageId;
};

struct WorkspaceSymbolRequest {
    std::string query;
};

struct SymbolInfo {
    std::string name;
    int kind = 0; // the Language Server Protocol's symbol kind, 1 to 26
    std::string container;
    std::string path;
    std::int64_t position = 0;
    // Where the palette puts the caret: line and column count from 0.
    int line = 0;
    int column = 0;
};

using SymbolReply = std::function<void(std::vector<SymbolInfo>)>;

// Replies once, now or later, with an empty list when it has nothing.
class ISymbolProvider {
public:
    virtual ~ISymbolProvider() = default;
    virtual void requestDocumentSymbols(DocumentSymbolRequest const& request, SymbolReply reply) = 0;
    virtual void requestWorkspaceSymbols(WorkspaceSymbolRequest const& request, SymbolReply reply) = 0;
};

struct SymbolProviderTokenTag {};
using SymbolProviderToken = BasicToken<SymbolProviderTokenTag>;

class ISymbolRegistry {
public:
    virtual ~ISymbolRegistry() = default;
    // The provider is borrowed and must outlive the token.
    virtual SymbolProviderToken registerProvider(ISymbolProvider& provider) = 0;
    virtual void requestDocumentSymbols(DocumentSymbolRequest const& request, SymbolReply callback) const = 0;
    virtual void requestWorkspaceSymbols(WorkspaceSymbolRequest const& request, SymbolReply callback) const = 0;
};

} // namespace ZOQ::plugin
