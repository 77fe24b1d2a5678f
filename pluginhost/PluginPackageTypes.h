#pragma once

#include <cstdint>
#include <string>

namespace ZOQ::plugin_host {

// What inspecting a package file found; the Plugins page shows it before it
// asks whether to install.
struct PluginPackageInfo {
    bool ok = false;
    std::string error; // why the package is not acceptable; empty when ok
    std::string id;    // from the manifest; empty unless ok
    std::string name;
    std::string version;
    std::int32_t apiVersion = 0;
};

// The outcome of installing a package; the Plugins page words its confirmation
// from it.
struct PluginInstallResult {
    bool ok = false;
    std::string error; // why the installation failed; empty when ok
    std::string id;    // set once the package passed validation
    std::string version;
    bool replacedExisting = false; // the id was listed, or its folder existed
    std::string previousVersion;   // version of the listed plug-in with this id
    bool appliesOnRestart = false; // staged as an update of an active plug-in
};

} // namespace ZOQ::plugin_host
