// Discovery, activation and shutdown of the plug-ins of a PluginHost.

#include <algorithm>
#include <utility>

#include "pluginhost/PluginCallGuard.h"
#include "pluginhost/PluginHost.h"
#include "pluginhost/SingleQuoted.h"

namespace ZOQ::plugin_host::detail {

namespace {

// Supplies the wording after "which" in the not-activated warning; the empty fallback covers a
// value outside the listed cases.
char const* blockWords(BlockReason reason)
{
    switch (reason) {
    case BlockReason::NotInstalled:
        return "is not installed";
    case BlockReason::RequirementDisabled:
        return "is disabled";
    case BlockReason::RequirementNotLoaded:
        return "did not load";
    case BlockReason::DependencyCycle:
        return "requires it in turn (a cycle)";
    }
    return "";
}

// The descriptive part of a discovered plug-in's record.
DiscoveredPluginInfo recordOf(PluginCandidate const& candidate)
{
    // apiVersion becomes the host's version only for an API-compatible candidate, and 0 otherwise;
    // active starts true whenever the candidate carries a factory or a loader.
    DiscoveredPluginInfo info;
    info.id = candidate.id;
    info.name = candidate.name;
    info.version = candidate.version;
    info.vendor = candidate.vendor;
    info.description = candidate.description;
    info.apiVersion = candidate.apiCompatible ? kHostApiVersion : 0;
    info.apiMinorVersion = candidate.apiMinorVersion;
    info.path = candidate.path;
    info.active = candidate.factory || candidate.loadFactory;
    info.apiCompatible = candidate.apiCompatible;
    info.pendingUninstall = false;
    info.permissions = candidate.permissions;
    info.thirdParty = candidate.thirdParty;
    info.requires_ = candidate.requires_;
    info.minorCompatible = candidate.minorCompatible;
    info.buildCompatible = candidate.buildCompatible;
    return info;
}

std::string aboutPlugin(char const* call, std::string const& id)
{
    return std::string("PluginHost: ") + call + " of plugin " + singleQuoted(id);
}

} // namespace

// Gathers candidates from the native backend and, if one exists, the Python backend, then records
// each new id. It queues a factory entry for every candidate with a factory or loader and returns
// how many were queued. A repeated id gets no second record but still adds an entry; activation
// uses the first entry with that id.
int PluginHost::discoverPlugins(std::filesystem::path const& dir)
{
    ensureBackend();
    ensurePythonBackend();
    std::vector<PluginCandidate> candidates = nativeBackend_->discover(dir, enabledFilter_);
    if (pythonBackend_) {
        std::vector<PluginCandidate> python = pythonBackend_->discover(dir, enabledFilter_);
        std::move(python.begin(), python.end(), std::back_inserter(candidates));
    }

    int count = 0;
    for (PluginCandidate& candidate : candidates) {
        // The first candidate with an id fixes its record and order, with enabled and quarantine
        // state read from the pluginManager settings.
        if (!findDiscovered(candidate.id)) {
            DiscoveredPluginInfo info = recordOf(candidate);
            info.origin = originFor(candidate.path);
            info.enabled = isPluginEnabled(candidate.id);
            info.quarantineReason = pluginManagerSettings_->getString(candidate.id + "/quarantineReason", "");
            info.quarantineDate = pluginManagerSettings_->getString(candidate.id + "/quarantineDate", "");
            discovered_.push_back(std::move(info));
            orderById_[candidate.id] = candidate.order;
        }
        // Candidates without a factory or loader stay listed but are never activated.
        if (!candidate.factory && !candidate.loadFactory)
            continue;
        for (MenuPlacement const& placement : candidate.menus) {
            // Bar priorities are set for every candidate first, and applyTopLevelMenuOrder runs
            // once after the loop, so the bar order reflects all of this folder's plug-ins.
            if (placement.barPriority)
                services_.menuBridge->setTopLevelMenuPriority(placement.title, *placement.barPriority);
        }
        if (!candidate.menus.empty())
            menusById_[candidate.id] = candidate.menus;
        factoryEntries_.push_back(
            FactoryEntry{candidate.id, std::move(candidate.factory), std::move(candidate.loadFactory)});
        ++count;
    }
    services_.menuBridge->applyTopLevelMenuOrder();
    // After initializeAll, newly discovered plug-ins are activated at once; before it, they wait
    // for initializeAll.
    if (initialized_)
        activateDiscovered();
    return count;
}

void PluginHost::activateDiscovered()
{
    // Each pass rebuilds the plan from the current records, marks newly blocked ids, then
    // activates at most one plan-ordered id not yet handled. The loop ends when every id in the
    // order has been handled.
    for (;;) {
        std::vector<PluginNode> nodes;
        nodes.reserve(discovered_.size());
        for (DiscoveredPluginInfo const& info : discovered_) {
            auto const order = orderById_.find(info.id);
            nodes.push_back(PluginNode{info.id, order == orderById_.end() ? kDefaultOrder : order->second,
                                       info.requires_, planStateOf(info)});
        }
        ActivationPlan const plan = planActivation(nodes);

        for (PluginNode const& node : nodes) {
            auto const block = plan.blocked.find(node.id);
            // handledIds_ keeps each block warning to one per id, even though the plan is rebuilt
            // on every pass.
            if (block == plan.blocked.end() || handledIds_.contains(node.id))
                continue;
            if (DiscoveredPluginInfo* info = findDiscovered(node.id)) {
                info->blockReason = static_cast<std::int32_t>(block->second.reason);
                info->blockedBy = block->second.requirement;
                info->active = false;
            }
            handledIds_.insert(node.id);
            services_.logger->log(plugin::LogLevel::Warning, "PluginHost: plugin " + singleQuoted(node.id)
                                                                 + " is not activated: it requires "
                                                                 + singleQuoted(block->second.requirement) + ", which "
                                                                 + blockWords(block->second.reason) + ".");
        }

        auto const next = std::find_if(plan.order.begin(), plan.order.end(),
                                       [this](std::string const& id) { return !handledIds_.contains(id); });
        if (next == plan.order.end())
            return;
        std::string const id = *next;
        // The id is marked handled before the attempt, so a plug-in that fails is not retried in a
        // later pass.
        handledIds_.insert(id);

        std::unique_ptr<plugin::IPluginFactory> factory;
        auto const entry = std::find_if(factoryEntries_.begin(), factoryEntries_.end(),
                                        [&id](FactoryEntry const& e) { return e.id == id; });
        if (entry != factoryEntries_.end()) {
            // The ready factory is moved out of its entry, so it is handed over only once. Without
            // one, the loader is called, and it may return null.
            factory = std::move(entry->factory);
            if (!factory && entry->loadFactory)
                factory = entry->loadFactory();
        }

        bool activated = false;
        if (factory) {
            auto slot = std::make_unique<Slot>();
            slot->factory = std::move(factory);
            Slot& added = *slot;
            // The slot is stored before initialization so it stays owned if the plug-in fails. A
            // failed slot remains in slots_ with no plug-in until shutdownAll.
            slots_.push_back(std::move(slot));
            initializeSlot(added, id);
            activated = added.initialized;
        }
        // Having no entry, a null loader result or a failed initialization all put the id in
        // notLoadedIds_.
        if (!activated) {
            notLoadedIds_.insert(id);
            if (DiscoveredPluginInfo* info = findDiscovered(id))
                info->active = false;
        }
        // The next plan sees this outcome: dependants of a failure are blocked.
    }
}

void PluginHost::initializeSlot(Slot& slot, std::string const& expectedId)
{
    // Does nothing for a slot that is already initialized or has no factory.
    if (slot.initialized || !slot.factory)
        return;
    plugin::ILogger& logger = *services_.logger;
    // Messages written before the plug-in reports its own id use the discovered id, or
    // "(in-process)" for factories registered directly.
    std::string const known = expectedId.empty() ? std::string("(in-process)") : expectedId;

    std::unique_ptr<plugin::IPlugin> created;
    // If the create() call is reported as failed, the function returns without touching the slot.
    if (!callPluginCode(
            logger, [&] { return aboutPlugin("create()", known); }, "it is not loaded.",
            [&] { created = slot.factory->create(); }))
        return;
    // Any earlier plug-in and context in the slot are released before the new instance is stored.
    releasePlugin(slot);
    slot.plugin = std::move(created);
    if (!slot.plugin) {
        logger.log(plugin::LogLevel::Error, "PluginHost: factory returned null plugin instance.");
        return;
    }

    plugin::PluginInfo info;
    if (!callPluginCode(
            logger, [&] { return aboutPlugin("info()", known); }, "unloading.", [&] { info = slot.plugin->info(); })) {
        slot.plugin.reset();
        return;
    }
    // slot.info keeps the reported info even when the checks below reject the plug-in; shutdownAll
    // uses its id in messages.
    slot.info = info;
    std::string const& id = slot.info.id;

    // Both the major and minor API versions must equal the host's exactly. For instance, if the
    // host's minor were 3, a plug-in reporting 2 or 4 would be rejected.
    if (info.apiVersion != kHostApiVersion) {
        logger.log(plugin::LogLevel::Error,
                   "PluginHost: API version mismatch for plugin " + singleQuoted(id) + " (plugin reports "
                       + std::to_string(static_cast<std::uint32_t>(info.apiVersion)) + ", host expects "
                       + std::to_string(kHostApiVersion) + "); unloading.");
        slot.plugin.reset();
        return;
    }
    if (info.apiMinorVersion != kHostApiMinorVersion) {
        logger.log(plugin::LogLevel::Error, "PluginHost: plugin " + singleQuoted(id) + " needs API minor "
                                                + std::to_string(static_cast<std::uint32_t>(info.apiMinorVersion))
                                                + ", this host provides " + std::to_string(kHostApiMinorVersion)
                                                + "; unloading.");
        // The mismatch is written back to every discovery record with the reported id, so the
        // plug-in list shows it as minor-incompatible and inactive.
        for (DiscoveredPluginInfo& record : discovered_) {
            if (record.id == id) {
                record.minorCompatible = false;
                record.active = false;
            }
        }
        slot.plugin.reset();
        return;
    }
    // Checked before any context is built, because the settings scope and data folder are keyed by
    // the id.
    if (id.empty()) {
        logger.log(plugin::LogLevel::Error, "PluginHost: plugin reported empty id; unloading.");
        slot.plugin.reset();
        return;
    }

    slot.context = makeContext(id);

    // The plug-in's item priorities are set on the menu registry only for the initialize() call,
    // and reset to null right after it whatever the outcome.
    MenuRegistry::MenuPriorities priorities;
    if (auto const menus = menusById_.find(id); menus != menusById_.end()) {
        for (MenuPlacement const& placement : menus->second)
            priorities[placement.title] = placement.itemPriority;
    }
    if (!priorities.empty())
        menuRegistry_.setCurrentMenuPriorities(&priorities);
    bool accepted = false;
    bool const returned = callPluginCode(
        logger, [&] { return aboutPlugin("initialize()", id); }, "unloading.",
        [&] { accepted = slot.plugin->initialize(*slot.context); });
    menuRegistry_.setCurrentMenuPriorities(nullptr);

    // The explicit error is logged only when initialize() completed and returned false. Either
    // way, shutdown() is still called before the plug-in and its context are released.
    if (!accepted) {
        if (returned)
            logger.log(plugin::LogLevel::Error,
                       "PluginHost: initialize() returned false for plugin " + singleQuoted(id) + "; unloading.");
        callPluginCode(
            logger, [&] { return aboutPlugin("shutdown()", id); }, "destroying it anyway.",
            [&] { slot.plugin->shutdown(); });
        releasePlugin(slot);
        return;
    }
    // A plug-in that reported a failure through recordPluginFailure during initialize() stays in
    // its slot but is not marked initialized. shutdownAll therefore skips its shutdown() and only
    // releases it.
    slot.initialized = !hasFailed(id);
}

void PluginHost::releasePlugin(Slot& slot)
{
    // The plug-in is destroyed before the context it was initialized with.
    slot.plugin.reset();
    slot.context.reset();
}

void PluginHost::registerInProcessFactory(std::unique_ptr<plugin::IPluginFactory> factory)
{
    if (!factory) {
        services_.logger->log(plugin::LogLevel::Error, "PluginHost: refused null in-process factory.");
        return;
    }
    auto slot = std::make_unique<Slot>();
    slot->factory = std::move(factory);
    Slot& added = *slot;
    slots_.push_back(std::move(slot));
    // Before initializeAll the slot waits; after it, the plug-in is created and initialized at
    // once.
    if (initialized_)
        initializeSlot(added, {});
}

void PluginHost::initializeAll()
{
    if (initialized_)
        return;
    initialized_ = true;
    // initialized_ is set before the loop, so slots added during it are initialized by
    // registerInProcessFactory itself. Walking by index up to the starting count stays valid while
    // slots_ grows.
    std::size_t const existing = slots_.size();
    for (std::size_t i = 0; i < existing; ++i)
        initializeSlot(*slots_[i], {});
    activateDiscovered();
}

void PluginHost::shutdownAll()
{
    if (!initialized_ && slots_.empty())
        return;
    // Slots are shut down in reverse order, later plug-ins before earlier ones. shutdown() is
    // called only for slots that initialized, and the flag is cleared before the call.
    for (auto it = slots_.rbegin(); it != slots_.rend(); ++it) {
        Slot& slot = **it;
        if (slot.plugin && slot.initialized) {
            slot.initialized = false;
            callPluginCode(
                *services_.logger, [&] { return aboutPlugin("shutdown()", slot.info.id); }, "destroying it anyway.",
                [&] { slot.plugin->shutdown(); });
        }
        releasePlugin(slot);
    }
    slots_.clear();
    // Entries are removed from the back, with the loader cleared before the factory, while the
    // loader backends are still alive.
    while (!factoryEntries_.empty()) {
        factoryEntries_.back().loadFactory = nullptr;
        factoryEntries_.back().factory.reset();
        factoryEntries_.pop_back();
    }
    // Clearing these lets a later initializeAll plan from scratch. failedIds_ and discovered_ are
    // kept, so a failed id stays failed for the host's lifetime.
    handledIds_.clear();
    notLoadedIds_.clear();
    initialized_ = false;
}

void PluginHost::recordPluginFailure(std::string_view id, std::string_view reason)
{
    // Empty ids and repeats are ignored, so each failure is logged only once.
    if (id.empty() || !failedIds_.emplace(id).second)
        return;
    services_.logger->log(plugin::LogLevel::Error, "PluginHost: plugin " + singleQuoted(id) + " failed: "
                                                       + std::string(reason) + "; it is no longer loaded.");
}

bool PluginHost::hasFailed(std::string_view id) const
{
    return failedIds_.contains(id);
}

} // namespace ZOQ::plugin_host::detail
