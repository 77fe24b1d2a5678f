/*
 * Both symbol requests pass a snapshot of the providers to fanOut, which asks each one and merges
 * the replies through a FanOutState shared by every reply closure, so answers may arrive after the
 * request call returns. The first non-empty list reaches the requester; when every provider
 * answers empty, one empty list does. releaseToken drops a provider from the live list that fanOut
 * checks before asking it.
 */
#include "pluginhost/SymbolRegistry.h"

#include <memory>
#include <utility>
#include <vector>

#include "pluginhost/PluginCallGuard.h"

namespace ZOQ::plugin_host::detail {

namespace {

using Ask = std::function<void(plugin::ISymbolProvider&, plugin::SymbolReply)>;

// Held through a shared_ptr by every reply closure; done stops delivery once the requester has
// been called, and outstanding counts the providers yet to answer.
struct FanOutState {
    bool done = false;
    std::int32_t outstanding = 0;
    plugin::SymbolReply requester;
};

// Every provider's answer counts once toward the outstanding count, even a
// second one. A provider that was withdrawn before it could be asked, or that
// threw without answering, counts as an empty answer, so that the others'
// empty answers still end the request.
void fanOut(plugin::ILogger& logger, SymbolRegistry::Providers const& live,
            std::vector<SymbolRegistry::Providers::Entry> providers, plugin::SymbolReply requester, Ask const& ask)
{
    if (!requester)
        return;
    // Null entries are dropped before counting so they never keep outstanding above zero; if none
    // remain, the requester gets an empty list at once.
    std::erase_if(providers, [](auto const& entry) { return entry.provider == nullptr; });
    if (providers.empty()) {
        requester({});
        return;
    }
    auto state = std::make_shared<FanOutState>();
    state->outstanding = static_cast<std::int32_t>(providers.size());
    state->requester = std::move(requester);
    auto answer = [state](std::vector<plugin::SymbolInfo> symbols) {
        if (state->done)
            return;
        --state->outstanding;
        // Example with three providers: empty, empty, empty takes outstanding from 3 to 2, 1, 0,
        // and only the third answer reaches the requester; empty then non-empty delivers the list
        // at outstanding 1 and sets done, so the third answer is dropped.
        if (symbols.empty() && state->outstanding > 0)
            return;
        state->done = true;
        state->requester(std::move(symbols));
    };

    for (auto const& entry : providers) {
        // A provider released after the snapshot was taken is not called.
        if (!live.contains(entry.tokenId)) {
            answer({});
            continue;
        }
        auto answered = std::make_shared<bool>(false);
        plugin::SymbolReply reply = [answer, answered](std::vector<plugin::SymbolInfo> symbols) {
            *answered = true;
            answer(std::move(symbols));
        };
        bool const asked = callPluginCode(
            logger, [&] { return describeProvider("SymbolRegistry", entry.tokenId, typeid(*entry.provider)); },
            "taking it as no symbols.", [&] { ask(*entry.provider, std::move(reply)); });
        // The answered flag keeps a provider that replied and then threw from being counted twice.
        if (!asked && !*answered)
            answer({});
    }
}

} // namespace

SymbolRegistry::SymbolRegistry(plugin::ILogger& logger)
    : logger_(logger)
{
}

SymbolRegistry::~SymbolRegistry() = default;

plugin::SymbolProviderToken SymbolRegistry::registerProvider(plugin::ISymbolProvider& provider)
{
    return plugin::SymbolProviderToken(this, providers_.add(provider));
}

void SymbolRegistry::requestDocumentSymbols(plugin::DocumentSymbolRequest const& request,
                                            plugin::SymbolReply callback) const
{
    fanOut(logger_, providers_, providers_.snapshot(), std::move(callback),
           [request](plugin::ISymbolProvider& provider, plugin::SymbolReply reply) {
               provider.requestDocumentSymbols(request, std::move(reply));
           });
}

void SymbolRegistry::requestWorkspaceSymbols(plugin::WorkspaceSymbolRequest const& request,
                                             plugin::SymbolReply callback) const
{
    fanOut(logger_, providers_, providers_.snapshot(), std::move(callback),
           [request](plugin::ISymbolProvider& provider, plugin::SymbolReply reply) {
               provider.requestWorkspaceSymbols(request, std::move(reply));
           });
}

void SymbolRegistry::releaseToken(std::uint64_t tokenId)
{
    providers_.remove(tokenId);
}

} // namespace ZOQ::plugin_host::detail
