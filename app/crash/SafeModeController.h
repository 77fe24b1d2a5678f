#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "crash/CrashTriage.h"
#include "crash/LastGoodConfig.h"

namespace ZOQ::plugin {
class ISettings;
class ILogger;
} // namespace ZOQ::plugin

namespace ZOQ {

// Start-up bookkeeping of the plug-in safe mode: the startup-pending marker,
// the crash streak and the last healthy configuration, kept in the
// pluginManager settings scope.
class SafeModeController {
public:
    SafeModeController(std::filesystem::path diagnosticsFolder, plugin::ISettings& settings,
                       plugin::ILogger* logger = nullptr);

    std::filesystem::path markerPath() const;
    triage::TriageDecision runStartupTriage(const std::function<bool(const std::string&)>& isEnabled);
    void markStartupPending() const;
    void noteHealthy(const std::vector<safemode::LastGoodEntry>& plugins);

private:
    std::filesystem::path m_folder;
    plugin::ISettings& m_settings;
    plugin::ILogger* m_logger;
    bool m_healthyNoted = false;
};

} // namespace ZOQ
