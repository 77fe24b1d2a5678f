/*
 * Holds the registered document tab types, each under its registration number with its descriptor
 * and factory, plus an index from type id to registration that open requests go through. An open
 * request makes a tab with the type's factory, gives it a fresh id and hands it to the placeTab
 * callback. It then records the id with its type, so that unregistering the type closes that
 * type's tabs first. Queries, activation and closing go to the TabOps callbacks by tab id; a
 * callback that is not set reads as not open, not closed or nothing done.
 */
#include "services/MainWindowDocumentTabBridge.h"

#include <iterator>
#include <utility>

namespace ZOQ {

MainWindowDocumentTabBridge::MainWindowDocumentTabBridge(plugin::ILogger& logger)
    : logger_(logger)
{
}

MainWindowDocumentTabBridge::~MainWindowDocumentTabBridge()
{
    typeIndex_.clear();
    tabTypes_.clear();
    snapshotProvider = nullptr;
    tabOps = {};
    placeTab = nullptr;
}

void MainWindowDocumentTabBridge::onTabTypeRegistered(std::uint64_t registration,
                                                      plugin::DocumentTabTypeDescriptor const& descriptor,
                                                      std::unique_ptr<plugin::IDocumentTabFactory> factory)
{
    // The index is overwritten, so a type id registered again under a new registration resolves to
    // the newer one.
    typeIndex_[descriptor.typeId] = registration;
    // A second registration under the same id keeps the first entry.
    tabTypes_.try_emplace(registration, TabType{descriptor, std::move(factory)});
    logger_.log(plugin::LogLevel::Info,
                "MainWindowDocumentTabBridge: registered tab type '" + descriptor.typeId + "'.");
}

void MainWindowDocumentTabBridge::onTabTypeUnregistered(std::uint64_t registration)
{
    const auto found = tabTypes_.find(registration);
    if (found == tabTypes_.end())
        return;
    const std::string typeId = found->second.descriptor.typeId;
    // The type's tabs go first: their code may be unloaded with the type.
    std::vector<std::uint64_t> ofType;
    for (const auto& [tabId, madeType] : madeTabs_) {
        if (madeType == typeId)
            ofType.push_back(tabId);
    }
    // Each made tab of the type leaves the record; the ones still open are discarded, or closed
    // through the ordinary close when no discard callback is set.
    for (const std::uint64_t tabId : ofType) {
        madeTabs_.erase(tabId);
        if (!isTabOpen(tabId))
            continue;
        if (tabOps.discard)
            tabOps.discard(tabId);
        else if (tabOps.close)
            tabOps.close(tabId);
    }
    // Only when the index still points at this registration: if the id was re-registered since,
    // e.g. as 2 after 1, removing 1 keeps the index entry for 2.
    if (const auto index = typeIndex_.find(typeId); index != typeIndex_.end() && index->second == registration)
        typeIndex_.erase(index);
    logger_.log(plugin::LogLevel::Info, "MainWindowDocumentTabBridge: unregistered tab type '" + typeId + "'.");
    tabTypes_.erase(found);
}

std::uint64_t MainWindowDocumentTabBridge::onOpenTabRequested(std::string const& typeId,
                                                              plugin::DocumentTabOpenParams params)
{
    const auto index = typeIndex_.find(typeId);
    if (index == typeIndex_.end()) {
        logger_.log(plugin::LogLevel::Warning,
                    "MainWindowDocumentTabBridge: openTab for '" + typeId + "' but type is no longer registered.");
        // 0 is never a tab id, since numbering starts at 1, so it marks every failure in this
        // method.
        return 0;
    }
    const auto entry = tabTypes_.find(index->second);
    if (entry == tabTypes_.end() || !entry->second.factory) {
        logger_.log(plugin::LogLevel::Error,
                    "MainWindowDocumentTabBridge: type '" + typeId + "' has no factory; ignoring openTab.");
        return 0;
    }
    std::unique_ptr<plugin::IDocumentTab> tab = entry->second.factory->create(params);
    if (!tab) {
        logger_.log(plugin::LogLevel::Error,
                    "MainWindowDocumentTabBridge: factory for '" + typeId + "' returned null; nothing to open.");
        return 0;
    }
    if (!placeTab) {
        logger_.log(plugin::LogLevel::Warning,
                    "MainWindowDocumentTabBridge: no placement callback installed; dropping tab of type '" + typeId
                        + "'.");
        return 0;
    }
    // Taken before placement, so a refused tab still uses up its id and no id is handed out twice.
    const std::uint64_t tabId = nextTabId_++;
    const bool placed = placeTab(typeId, tabId, tab);
    // Empty when the placement kept the tab; otherwise the tab is destroyed here, before a refusal
    // is logged.
    tab.reset();
    if (!placed) {
        logger_.log(plugin::LogLevel::Warning,
                    "MainWindowDocumentTabBridge: placement refused a tab of type '" + typeId + "'.");
        return 0;
    }
    // Tabs closed since are forgotten, so the list stays as long as the open ones.
    for (auto it = madeTabs_.begin(); it != madeTabs_.end();)
        it = isTabOpen(it->first) ? std::next(it) : madeTabs_.erase(it);
    madeTabs_[tabId] = typeId;
    return tabId;
}

bool MainWindowDocumentTabBridge::isTabOpen(std::uint64_t tabId) const
{
    // False when no isOpen callback is set, so every tab then counts as closed, both in the
    // pruning after an open and when a type is unregistered.
    return tabOps.isOpen && tabOps.isOpen(tabId);
}

void MainWindowDocumentTabBridge::activateTab(std::uint64_t tabId)
{
    if (tabOps.activate)
        tabOps.activate(tabId);
}

bool MainWindowDocumentTabBridge::closeTab(std::uint64_t tabId)
{
    return tabOps.close && tabOps.close(tabId);
}

std::vector<plugin::OpenDocumentTabState> MainWindowDocumentTabBridge::snapshotOpenTabs() const
{
    return snapshotProvider ? snapshotProvider() : std::vector<plugin::OpenDocumentTabState>{};
}

} // namespace ZOQ
