#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "plugin/IPluginFactory.h"

namespace ZOQ::plugin_host::detail {

// The interface version this host implements; plug-ins must match the major
// version exactly and may not need a higher minor version.
inline constexpr std::int32_t kHostApiVersion = 1;
inline constexpr std::int32_t kHostApiMinorVersion = 0;
// Every native plug-in of this system declares its factory under this id.
inline constexpr char const kPluginFactoryIid[] = ZOQ_PLUGIN_FACTORY_IID;
// Position of a plug-in (or of its items in a menu) when it declares none.
inline constexpr std::int32_t kDefaultOrder = 1000;

// Other software a plug-in uses, shown with its licence on the Plugins page.
struct ThirdPartyNotice {
    std::string name;    // never empty
    std::string license; // a licence identifier such as "LGPL-3.0"
    std::string url;
    std::string file; // licence text shipped with the plug-in
};

// One top-level menu a plug-in adds items to.
struct MenuPlacement {
    std::string title;                         // as the user sees it, with an optional '&'
    std::optional<std::int32_t> barPriority;   // position of the menu in the menu bar
    std::int32_t itemPriority = kDefaultOrder; // position of the plug-in's items in it
};

// The content of a package's plugin.json.
struct PluginManifest {
    std::string id;
    std::string name;
    std::string version;
    std::string vendor;
    std::string description;
    std::string entry;  // "native" or "python"
    std::string module; // Python module name
    std::vector<std::string> pyRequires;
    std::vector<std::string> permissions;
    std::vector<ThirdPartyNotice> thirdParty;
    std::int32_t apiVersion = 0;
    std::int32_t apiMinorVersion = 0;   // never negative
    std::vector<std::string> requires_; // "requires" is a keyword
};

// Identity and interface version of one library file, read without loading it.
struct LibraryProbe {
    bool valid = false; // the file is a plug-in of this system
    std::string id;
    std::int32_t apiVersion = 0;
    std::int32_t apiMinorVersion = 0; // never negative
};

using FactoryLoader = std::function<std::unique_ptr<plugin::IPluginFactory>()>;

// One plug-in found by a scan. It can be activated only when it carries a
// factory or a factory loader.
struct PluginCandidate {
    std::string id; // never empty
    std::string name;
    std::string version;
    std::string vendor;
    std::string description;
    std::string path; // absolute path of the library file or plug-in folder
    bool apiCompatible = false;
    std::vector<std::string> permissions;
    std::vector<ThirdPartyNotice> thirdParty;
    std::int32_t order = kDefaultOrder;
    std::vector<std::string> requires_; // "requires" is a keyword
    std::int32_t apiMinorVersion = 0;   // never negative
    bool minorCompatible = true;
    std::vector<MenuPlacement> menus;
    std::unique_ptr<plugin::IPluginFactory> factory;
    FactoryLoader loadFactory;
    bool buildCompatible = true;
};

} // namespace ZOQ::plugin_host::detail
