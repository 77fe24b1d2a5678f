/*
 * Accepts a tab type only when it has a non-empty, unused typeId and a factory. It gives the type
 * a token id from a counter, records the mapping in both directions and passes the factory to the
 * bridge. Tab operations check only the type table or that the tab id is not 0, and otherwise
 * defer to the bridge. Releasing a token removes both mappings before the bridge is told, so the
 * typeId can then be registered again.
 */
#include "pluginhost/DocumentTypeRegistry.h"

#include <utility>

#include "pluginhost/SingleQuoted.h"

namespace ZOQ::plugin_host::detail {

DocumentTypeRegistry::DocumentTypeRegistry(plugin::ILogger& logger, IDocumentTabBridge& bridge)
    : logger_(logger)
    , bridge_(bridge)
{
}

// Registered types are forgotten without telling the bridge.
DocumentTypeRegistry::~DocumentTypeRegistry() = default;

plugin::DocumentTypeToken DocumentTypeRegistry::registerType(plugin::DocumentTabTypeDescriptor descriptor,
                                                             std::unique_ptr<plugin::IDocumentTabFactory> factory)
{
    if (descriptor.typeId.empty()) {
        logger_.log(plugin::LogLevel::Error, "DocumentTypeRegistry: empty typeId; ignoring.");
        return {};
    }
    if (!factory) {
        logger_.log(plugin::LogLevel::Error,
                    "DocumentTypeRegistry: null factory for type " + singleQuoted(descriptor.typeId) + "; ignoring.");
        return {};
    }
    // A typeId already present is refused until its first token is released.
    if (tokenByType_.count(descriptor.typeId) != 0) {
        logger_.log(plugin::LogLevel::Error, "DocumentTypeRegistry: typeId " + singleQuoted(descriptor.typeId)
                                                 + " is already registered; ignoring duplicate.");
        return {};
    }
    std::uint64_t const tokenId = nextTokenId_.fetch_add(1);
    // Both maps are filled before the bridge call, so isTypeRegistered is already true while the
    // bridge handles the registration.
    tokenByType_.emplace(descriptor.typeId, tokenId);
    typeByToken_.emplace(tokenId, descriptor.typeId);
    bridge_.onTabTypeRegistered(tokenId, descriptor, std::move(factory));
    return plugin::DocumentTypeToken(this, tokenId);
}

std::uint64_t DocumentTypeRegistry::openTab(std::string const& typeId, plugin::DocumentTabOpenParams params)
{
    if (tokenByType_.count(typeId) == 0) {
        logger_.log(plugin::LogLevel::Error,
                    "DocumentTypeRegistry: openTab requested for unknown type " + singleQuoted(typeId) + "; ignoring.");
        // Returns 0 for an unknown type; the tab methods below treat 0 as no tab and never pass it
        // to the bridge.
        return 0;
    }
    return bridge_.onOpenTabRequested(typeId, std::move(params));
}

bool DocumentTypeRegistry::isTabOpen(std::uint64_t tabId) const
{
    return tabId != 0 && bridge_.isTabOpen(tabId);
}

void DocumentTypeRegistry::activateTab(std::uint64_t tabId)
{
    if (tabId != 0)
        bridge_.activateTab(tabId);
}

bool DocumentTypeRegistry::closeTab(std::uint64_t tabId)
{
    return tabId != 0 && bridge_.closeTab(tabId);
}

bool DocumentTypeRegistry::isTypeRegistered(std::string const& typeId) const
{
    return tokenByType_.count(typeId) != 0;
}

std::vector<plugin::OpenDocumentTabState> DocumentTypeRegistry::openTabsSnapshot() const
{
    return bridge_.snapshotOpenTabs();
}

void DocumentTypeRegistry::releaseToken(std::uint64_t typeTokenId)
{
    auto found = typeByToken_.find(typeTokenId);
    if (found == typeByToken_.end())
        return;
    // found->second is read before found is erased, so these two erases must stay in this order.
    tokenByType_.erase(found->second);
    typeByToken_.erase(found);
    // Tabs of the type that are open stay open.
    bridge_.onTabTypeUnregistered(typeTokenId);
}

} // namespace ZOQ::plugin_host::detail
