/*
 * Declares the registry through which plug-ins register document tab types and open, query and
 * close tabs. Each type is held by one token, and releasing that token unregisters the type.
 */
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "plugin/IDocumentTypeRegistry.h"
#include "plugin/ILogger.h"
#include "plugin/ITokenSink.h"
#include "pluginhost/IDocumentTabBridge.h"

namespace ZOQ::plugin_host::detail {

// Keeps the registered document tab types by id; the bridge keeps their
// factories and owns the tabs. The registry keeps no list of tabs.
class DocumentTypeRegistry final : public plugin::IDocumentTypeRegistry, public plugin::detail::ITokenSink {
public:
    DocumentTypeRegistry(plugin::ILogger& logger, IDocumentTabBridge& bridge);
    ~DocumentTypeRegistry() override;
    DocumentTypeRegistry(DocumentTypeRegistry const&) = delete;
    DocumentTypeRegistry& operator=(DocumentTypeRegistry const&) = delete;

    plugin::DocumentTypeToken registerType(plugin::DocumentTabTypeDescriptor descriptor,
                                           std::unique_ptr<plugin::IDocumentTabFactory> factory) override;
    // Returns the bridge's id for the new tab, or 0 when the type is not registered.
    std::uint64_t openTab(std::string const& typeId, plugin::DocumentTabOpenParams params) override;
    bool isTabOpen(std::uint64_t tabId) const override;
    void activateTab(std::uint64_t tabId) override;
    bool closeTab(std::uint64_t tabId) override;
    bool isTypeRegistered(std::string const& typeId) const override;
    std::vector<plugin::OpenDocumentTabState> openTabsSnapshot() const override;

    void releaseToken(std::uint64_t typeTokenId) override;

private:
    plugin::ILogger& logger_;
    IDocumentTabBridge& bridge_;
    // Starts at 1, so no type token gets id 0.
    std::atomic<std::uint64_t> nextTokenId_{1};
    // Both maps hold the same pairs in opposite directions and are changed together. tokenByType_
    // answers lookups by typeId and refuses duplicates, while typeByToken_ lets releaseToken find
    // the type from its token id.
    std::unordered_map<std::string, std::uint64_t> tokenByType_;
    std::unordered_map<std::uint64_t, std::string> typeByToken_;
};

} // namespace ZOQ::plugin_host::detail
