#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "plugin/PluginInfo.h"
#include "pluginhost/PluginManifest.h"

namespace ZOQ::plugin_host {

enum class PluginOrigin : std::int32_t {
    BuiltIn = 0, // shipped, or found through the environment's plug-in folders
    User = 1,    // installed into the per-user plug-ins folder
};

// One plug-in found by discovery, as the Plugins page lists it.
struct DiscoveredPluginInfo {
    std::string id;
    std::string name;
    std::string version;
    std::string vendor;
    std::string description;
    std::int32_t apiVersion = 1; // 1 when it targets the host's major version, else 0
    std::int32_t apiMinorVersion = 0;
    std::string path; // library file or plug-in folder
    PluginOrigin origin = PluginOrigin::BuiltIn;
    bool enabled = true;
    // Active in this run, or will be once plug-ins are initialised; disabling
    // does not clear it, refusal or a block does.
    bool active = false;
    bool apiCompatible = false;
    bool pendingUninstall = false;
    std::string quarantineReason; // empty: not quarantined
    std::string quarantineDate;   // UTC, YYYY-MM-DD
    std::vector<std::string> permissions;
    std::vector<detail::ThirdPartyNotice> thirdParty;
    std::vector<std::string> requires_; // "requires" is a keyword
    std::int32_t blockReason = 0;       // a detail::BlockReason, 0 for none
    std::string blockedBy;
    bool minorCompatible = true;
    bool buildCompatible = true;
};

// A plug-in object the host created, with what it reported about itself.
struct LoadedPluginInfo {
    plugin::PluginInfo info;
    bool active = false; // initialize() succeeded and no failure was reported since
};

} // namespace ZOQ::plugin_host
