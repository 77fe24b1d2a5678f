#pragma once

#include <memory>
#include <string_view>

#include "plugin/ISettings.h"

namespace ZOQ::plugin_host {

// The host's only way to persistent settings. The host asks for the scopes
// "app", "pluginManager" and "plugins/<id>".
class ISettingsBackend {
public:
    virtual ~ISettingsBackend() = default;
    // A store that reads and writes the keys of that scope only; may be null.
    virtual std::unique_ptr<plugin::ISettings> createScoped(std::string_view scope) = 0;
};

} // namespace ZOQ::plugin_host
