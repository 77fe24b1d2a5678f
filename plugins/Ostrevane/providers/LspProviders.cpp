/*
 * These providers adapt the host's provider calls to the manager's asynchronous requests, and each
 * answers empty at once while no manager is set. Completion is pulled synchronously by the host,
 * so the completion provider serves a cached list for the word at the same document and anchor. A
 * manual request starts at most one manager request at a time, and the answer fills the cache,
 * then asks the editor to trigger completion so the host's next complete call hits it. A weak
 * pointer to self_ lets answers arriving after destruction be dropped, and a give-up time or a
 * server leaving Ready frees the single pending slot.
 */
#include "plugins/Ostrevane/providers/LspProviders.h"

#include <chrono>
#include <utility>

namespace ZOQ::lsp {

void LspHoverProvider::requestHover(const plugin::HoverRequest& request, std::function<void(std::string)> reply)
{
    if (!manager_) {
        reply(std::string());
        return;
    }
    // The manager's reply is passed straight through, since both sides use a plain string.
    manager_->requestHover(request.doc, request.position, std::move(reply));
}

void LspSignatureProvider::requestSignatureHelp(const plugin::SignatureHelpRequest& request,
                                                std::function<void(plugin::SignatureHelp)> reply)
{
    if (!manager_) {
        reply(plugin::SignatureHelp{});
        return;
    }
    // Converts the manager's result into the host's type; the active-parameter span becomes the
    // highlight range.
    manager_->requestSignatureHelp(request.doc, request.position,
                                   [reply = std::move(reply)](SignatureHelpResult result) {
                                       plugin::SignatureHelp help;
                                       help.label = std::move(result.label);
                                       help.highlightStart = result.activeParameterStart;
                                       help.highlightEnd = result.activeParameterEnd;
                                       reply(std::move(help));
                                   });
}

void LspSymbolProvider::requestDocumentSymbols(const plugin::DocumentSymbolRequest& request, plugin::SymbolReply reply)
{
    if (!manager_) {
        reply({});
        return;
    }
    manager_->requestDocumentSymbols(request.doc, std::move(reply));
}

void LspSymbolProvider::requestWorkspaceSymbols(const plugin::WorkspaceSymbolRequest& request,
                                                plugin::SymbolReply reply)
{
    if (!manager_) {
        reply({});
        return;
    }
    manager_->requestWorkspaceSymbols(request.query, std::move(reply));
}

// self_ is the only owner of this pointer; destroying the provider expires every weak copy held by
// outstanding callbacks.
LspCompletionProvider::LspCompletionProvider()
    : self_(std::make_shared<LspCompletionProvider*>(this))
{
}

LspCompletionProvider::~LspCompletionProvider() = default;

void LspCompletionProvider::setClock(std::function<std::int64_t()> clock)
{
    clock_ = std::move(clock);
}

// When an injected clock is set it replaces the steady clock; only differences between readings
// are used.
std::int64_t LspCompletionProvider::now() const
{
    if (clock_)
        return clock_();
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The anchor is the start of the word; e.g. position 120 with prefix "fo" gives 118, and typing on
// to "foo" at 121 still gives 118, so the cache is hit. Non-manual requests are only ever served
// from the cache, and a pending request older than kGiveUpAfterMs is released.
std::vector<plugin::CompletionItem> LspCompletionProvider::complete(const plugin::CompletionRequest& request)
{
    const std::int64_t anchor = request.position - static_cast<std::int64_t>(request.prefix.size());
    if (request.doc == cachedDoc_ && anchor == cachedAnchor_)
        return cachedItems_;
    if (!request.manual || !manager_)
        return {};
    if (pending_ && now() - pendingSince_ >= kGiveUpAfterMs)
        forgetPendingRequest();
    if (pending_)
        return {};

    pending_ = true;
    pendingSince_ = now();
    const std::uint64_t number = ++lastRequest_;
    const std::uint64_t doc = request.doc;
    std::weak_ptr<LspCompletionProvider*> weak = self_;
    // The flag tells answer that it is being called inside this call, so it must not re-trigger
    // completion.
    inComplete_ = true;
    manager_->requestCompletion(doc, request.position,
                                [weak, number, doc, anchor](std::vector<CompletionEntry> entries) {
                                    if (const auto self = weak.lock())
                                        (*self)->answer(number, doc, anchor, std::move(entries));
                                });
    inComplete_ = false;
    // A manager that answers at once has filled the cache for this very word.
    if (doc == cachedDoc_ && anchor == cachedAnchor_)
        return cachedItems_;
    return {};
}

// The cache is overwritten even by a late, superseded answer, keyed by that request's own document
// and anchor. An empty insertText falls back to the label.
void LspCompletionProvider::answer(std::uint64_t request, std::uint64_t doc, std::int64_t anchor,
                                   std::vector<CompletionEntry> entries)
{
    // A given-up request that answers late must not free the slot of a newer one.
    if (request == lastRequest_)
        pending_ = false;
    cachedDoc_ = doc;
    cachedAnchor_ = anchor;
    cachedItems_.clear();
    cachedItems_.reserve(entries.size());
    for (CompletionEntry& entry : entries) {
        plugin::CompletionItem item;
        item.text = entry.insertText.empty() ? std::move(entry.label) : std::move(entry.insertText);
        item.detail = std::move(entry.detail);
        item.kind = 3;
        cachedItems_.push_back(std::move(item));
    }
    // Inside `complete` the host is showing this very list already.
    if (editor_ && !cachedItems_.empty() && !inComplete_)
        editor_->triggerCompletion(doc);
}

// The manager drops outstanding requests without a call when the connection goes, so without this
// the slot would stay taken until the give-up time.
void LspCompletionProvider::serverStateChanged(ServerState state)
{
    if (state != ServerState::Ready)
        forgetPendingRequest();
}

void LspCompletionProvider::forgetPendingRequest()
{
    pending_ = false;
}

} // namespace ZOQ::lsp
