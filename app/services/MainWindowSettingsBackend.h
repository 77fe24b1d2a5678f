#pragma once

#include <memory>
#include <string_view>

#include "pluginhost/ISettingsBackend.h"

class QSettings;

namespace ZOQ {

// Every scope the plug-in host asks for is a key prefix of the one per-user
// settings store the main window owns.
class MainWindowSettingsBackend final : public plugin_host::ISettingsBackend {
public:
    // The settings must outlive the backend and every scope made from it.
    explicit MainWindowSettingsBackend(QSettings& settings);

    std::unique_ptr<plugin::ISettings> createScoped(std::string_view scope) override;

private:
    QSettings& settings_;
};

} // namespace ZOQ
