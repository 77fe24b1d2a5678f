#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "plugin/ICompletionRegistry.h"
#include "plugin/IEditorService.h"
#include "plugin/IHoverRegistry.h"
#include "plugin/ISignatureHelpRegistry.h"
#include "plugin/ISymbolRegistry.h"
#include "plugins/Ostrevane/providers/LspProviderRequests.h"
#include "plugins/Ostrevane/wire/LspClient.h"
#include "plugins/Ostrevane/status/ServerState.h"

namespace ZOQ::lsp {

// The host's providers backed by the language servers. Each borrows the
// manager (null before the plug-in starts and after it stops, when every
// request is answered empty at once).

class LspHoverProvider final : public plugin::IHoverProvider {
public:
    void setManager(ILspProviderRequests* manager) { manager_ = manager; }
    void requestHover(const plugin::HoverRequest& request, std::function<void(std::string)> reply) override;

private:
    ILspProviderRequests* manager_ = nullptr;
};

class LspSignatureProvider final : public plugin::ISignatureHelpProvider {
public:
    void setManager(ILspProviderRequests* manager) { manager_ = manager; }
    void requestSignatureHelp(const plugin::SignatureHelpRequest& request,
                              std::function<void(plugin::SignatureHelp)> reply) override;

private:
    ILspProviderRequests* manager_ = nullptr;
};

class LspSymbolProvider final : public plugin::ISymbolProvider {
public:
    void setManager(ILspProviderRequests* manager) { manager_ = manager; }
    void requestDocumentSymbols(const plugin::DocumentSymbolRequest& request, plugin::SymbolReply reply) override;
    void requestWorkspaceSymbols(const plugin::WorkspaceSymbolRequest& request, plugin::SymbolReply reply) override;

private:
    ILspProviderRequests* manager_ = nullptr;
};

// The host asks for completions synchronously, a server answers later: a
// manual request at a word asks the server, and its answer is kept for that
// word of that document and shown by asking the editor to complete again.
// Requests while the user types are answered from that one kept answer.
//
// Only one server request is outstanding at a time. One that will never be
// answered, because its server went away with it, must not block manual
// completion for good: it is given up when a server stops or restarts
// (`serverStateChanged`) and once it is older than the longest time the
// manager takes to answer a request with its time-out.
class LspCompletionProvider final : public plugin::ICompletionProvider {
public:
    // The client's request time-out, plus the manager's once-a-second check for
    // expired requests and some slack.
    static constexpr std::int64_t kGiveUpAfterMs = LspClient::kRequestTimeoutMs + 3000;

    LspCompletionProvider();
    ~LspCompletionProvider() override;
    LspCompletionProvider(const LspCompletionProvider&) = delete;
    LspCompletionProvider& operator=(const LspCompletionProvider&) = delete;

    void setManager(ILspProviderRequests* manager) { manager_ = manager; }
    void setEditor(plugin::IEditorService* editor) { editor_ = editor; }
    // Milliseconds of a monotonic clock; an empty one is the process's.
    void setClock(std::function<std::int64_t()> clock);

    std::vector<plugin::CompletionItem> complete(const plugin::CompletionRequest& request) override;

    // Any state but Ready means the connection's outstanding requests are
    // gone (or never reached a server): stop waiting for one.
    void serverStateChanged(ServerState state);
    // Stop waiting for the outstanding request; its answer, should it still
    // come, is kept all the same.
    void forgetPendingRequest();
    bool pending() const { return pending_; }

private:
    void answer(std::uint64_t request, std::uint64_t doc, std::int64_t anchor, std::vector<CompletionEntry> entries);
    std::int64_t now() const;

    ILspProviderRequests* manager_ = nullptr;
    plugin::IEditorService* editor_ = nullptr;
    bool pending_ = false;
    std::uint64_t cachedDoc_ = 0;
    std::int64_t cachedAnchor_ = -1;
    std::vector<plugin::CompletionItem> cachedItems_;

    std::uint64_t lastRequest_ = 0; // numbers the server requests sent
    std::int64_t pendingSince_ = 0;
    bool inComplete_ = false;
    std::function<std::int64_t()> clock_;
    // Answers hold it weakly: one arriving after the provider is gone is dropped.
    std::shared_ptr<LspCompletionProvider*> self_;
};

} // namespace ZOQ::lsp
