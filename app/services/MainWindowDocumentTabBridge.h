#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "plugin/ILogger.h"
#include "pluginhost/IDocumentTabBridge.h"

namespace ZOQ {

// Keeps the registered document tab types with their factories, makes tabs
// through them and hands each to the main window, which places and owns it.
// Queries, activation and closing go back to the window by tab id.
class MainWindowDocumentTabBridge final : public plugin_host::IDocumentTabBridge {
public:
    using PlaceTab =
        std::function<bool(std::string const& typeId, std::uint64_t tabId, std::unique_ptr<plugin::IDocumentTab>& tab)>;

    struct TabOps {
        std::function<bool(std::uint64_t)> isOpen;
        std::function<void(std::uint64_t)> activate;
        std::function<bool(std::uint64_t)> close;
        // Closes without asking the tab; used when its type goes away, since
        // the tab's code may go with it.
        std::function<void(std::uint64_t)> discard;
    };

    struct TabType {
        plugin::DocumentTabTypeDescriptor descriptor;
        std::unique_ptr<plugin::IDocumentTabFactory> factory;
    };

    explicit MainWindowDocumentTabBridge(plugin::ILogger& logger);
    ~MainWindowDocumentTabBridge() override;

    void onTabTypeRegistered(std::uint64_t registration, plugin::DocumentTabTypeDescriptor const& descriptor,
                             std::unique_ptr<plugin::IDocumentTabFactory> factory) override;
    void onTabTypeUnregistered(std::uint64_t registration) override;
    std::uint64_t onOpenTabRequested(std::string const& typeId, plugin::DocumentTabOpenParams params) override;
    bool isTabOpen(std::uint64_t tabId) const override;
    void activateTab(std::uint64_t tabId) override;
    bool closeTab(std::uint64_t tabId) override;
    std::vector<plugin::OpenDocumentTabState> snapshotOpenTabs() const override;

    // Set by the main window right after construction. The placement takes the
    // tab out of the pointer when it keeps it; what it leaves is destroyed.
    PlaceTab placeTab;
    TabOps tabOps;
    std::function<std::vector<plugin::OpenDocumentTabState>()> snapshotProvider;

private:
    plugin::ILogger& logger_;
    std::uint64_t nextTabId_ = 1;
    std::unordered_map<std::uint64_t, TabType> tabTypes_;
    std::unordered_map<std::string, std::uint64_t> typeIndex_;
    // The tabs this bridge made, by tab id, with their type id.
    std::map<std::uint64_t, std::string> madeTabs_;
};

} // namespace ZOQ
