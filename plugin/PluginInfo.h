#pragma once

#include <cstdint>
#include <string>

namespace ZOQ::plugin {

// The interface version a plug-in built against these headers reports.
inline constexpr std::int32_t kApiVersion = 1;
inline constexpr std::int32_t kApiMinorVersion = 0;

// Identity of a plug-in as it reports it; returned by value from IPlugin::info.
struct PluginInfo {
    std::string id;      // reverse-domain id, the same as in the metadata
    std::string name;    // display name
    std::string version; // the plug-in's own version
    std::string vendor;
    std::string description; // one sentence for the Plugins page
    std::int32_t apiVersion = kApiVersion;
    std::int32_t apiMinorVersion = kApiMinorVersion;
};

} // namespace ZOQ::plugin
