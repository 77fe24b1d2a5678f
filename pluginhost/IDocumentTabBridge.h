#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "plugin/IDocumentTypeRegistry.h"

namespace ZOQ::plugin_host {

// The main window's side of the document type registry: it keeps the
// factories and makes, places and owns the tabs.
class IDocumentTabBridge {
public:
    virtual ~IDocumentTabBridge() = default;
    // Records the type and keeps its factory.
    virtual void onTabTypeRegistered(std::uint64_t typeTokenId, plugin::DocumentTabTypeDescriptor const& descriptor,
                                     std::unique_ptr<plugin::IDocumentTabFactory> factory) = 0;
    // Drops the type and its factory; open tabs of the type are the bridge's concern.
    virtual void onTabTypeUnregistered(std::uint64_t typeTokenId) = 0;
    // Creates a tab through the type's factory and places it; the new tab's id
    // (non-zero, from a counter of its own), or 0 after logging the failure.
    virtual std::uint64_t onOpenTabRequested(std::string const& typeId, plugin::DocumentTabOpenParams params) = 0;
    virtual bool isTabOpen(std::uint64_t tabId) const = 0;
    virtual void activateTab(std::uint64_t tabId) = 0;
    virtual bool closeTab(std::uint64_t tabId) = 0;
    // Groups in order and their plug-in tabs in order; tabs whose session
    // parameters are empty are left out.
    virtual std::vector<plugin::OpenDocumentTabState> snapshotOpenTabs() const = 0;
};

} // namespace ZOQ::plugin_host
