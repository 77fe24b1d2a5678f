/*
 * Each createScoped call builds a new QSettingsStore over the one shared QSettings, passing it the
 * scope as an owned std::string.
 */
#include "services/MainWindowSettingsBackend.h"

#include <string>

#include "pluginhost/QSettingsStore.h"

namespace ZOQ {

MainWindowSettingsBackend::MainWindowSettingsBackend(QSettings& settings)
    : settings_(settings)
{
}

std::unique_ptr<plugin::ISettings> MainWindowSettingsBackend::createScoped(std::string_view scope)
{
    return std::make_unique<plugin_host::detail::QSettingsStore>(settings_, std::string(scope));
}

} // namespace ZOQ
