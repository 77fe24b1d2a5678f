/*
 * Runs the start-up crash triage and keeps its bookkeeping between runs. markStartupPending writes
 * the startup-pending marker. noteHealthy removes the marker, resets crashStreak and stores the
 * given plug-ins as lastGoodConfig. At the next start, runStartupTriage reads the marker and
 * last-crash.json, raises the streak and hands a TriageInput to triage::decide, so a start that
 * left the marker behind is seen even without a crash record. Each record's ts is stored under
 * lastTriagedCrashTs so the same record is triaged only once.
 */
#include "crash/SafeModeController.h"

#include <cmath>
#include <fstream>
#include <system_error>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "crash/PreCrashRecord.h"
#include "plugin/ILogger.h"
#include "plugin/ISettings.h"

namespace ZOQ {
namespace {

// Only a record whose schema is exactly 1 is used; a lower, missing or non-numeric schema and a
// higher one are each logged and ignored.
constexpr int kCrashSchema = 1;

// What was taken from last-crash.json; reported is set only for a record that passed every check.
struct CrashReading {
    bool reported = false;
    std::string ts;
    std::int64_t uptime = -1;
    std::vector<std::string> modules;
    std::vector<precrash::LoadedPlugin> plugins;
};

std::vector<triage::PluginState> toStates(const std::vector<precrash::LoadedPlugin>& plugins)
{
    std::vector<triage::PluginState> states;
    states.reserve(plugins.size());
    for (const auto& plugin : plugins)
        states.push_back(triage::PluginState{plugin.id, plugin.version, plugin.module, true});
    return states;
}

} // namespace

SafeModeController::SafeModeController(std::filesystem::path diagnosticsFolder, plugin::ISettings& settings,
                                       plugin::ILogger* logger)
    : m_folder(std::move(diagnosticsFolder))
    , m_settings(settings)
    , m_logger(logger)
{
}

std::filesystem::path SafeModeController::markerPath() const
{
    return m_folder / "startup-pending";
}

triage::TriageDecision SafeModeController::runStartupTriage(const std::function<bool(const std::string&)>& isEnabled)
{
    std::error_code ec;
    // An error while checking for the marker counts as no marker.
    const bool pending = std::filesystem::exists(markerPath(), ec);

    CrashReading crash;
    const std::filesystem::path recordPath = m_folder / "last-crash.json";
    QFile file(QString::fromStdString(recordPath.string()));
    if (file.exists()) {
        auto ignore = [&](const std::string& why) {
            if (m_logger != nullptr)
                m_logger->log(plugin::LogLevel::Warning,
                              "SafeMode: ignoring crash record '" + recordPath.string() + "': " + why + ".");
        };
        if (!file.open(QIODevice::ReadOnly)) {
            ignore("it cannot be read");
        } else {
            QJsonParseError error{};
            const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
            // On a document that is not an object this gives an empty object, so looking up schema
            // here is harmless; the checks below still report the parse error or the non-object
            // first.
            const QJsonObject record = document.object();
            const QJsonValue schema = record.value(QLatin1String("schema"));
            if (error.error != QJsonParseError::NoError) {
                ignore("it is not valid JSON (" + error.errorString().toStdString() + ")");
            } else if (!document.isObject()) {
                ignore("it is not a JSON object");
            } else if (!schema.isDouble() || schema.toDouble() < kCrashSchema) {
                ignore("it has no valid schema number");
            } else if (schema.toDouble() > kCrashSchema) {
                ignore("it was written by a newer schema (" + std::to_string(schema.toInteger()) + ")");
            } else {
                crash.reported = true;
                crash.ts = record.value(QLatin1String("ts")).toString().toStdString();
                const QJsonValue uptime = record.value(QLatin1String("uptimeSeconds"));
                // An uptimeSeconds of 12.9 gives 12; a missing or non-numeric value leaves the -1
                // default.
                if (uptime.isDouble() && std::isfinite(uptime.toDouble()))
                    crash.uptime = static_cast<std::int64_t>(std::trunc(uptime.toDouble()));
                for (const QJsonValue& frame : record.value(QLatin1String("stack")).toArray()) {
                    const QString module = frame.toObject().value(QLatin1String("module")).toString();
                    // Frames without a module string add nothing.
                    if (!module.isEmpty())
                        crash.modules.push_back(module.toStdString());
                }
                const QJsonObject preCrash = record.value(QLatin1String("preCrash")).toObject();
                crash.plugins = precrash::readPluginList(preCrash.value(QLatin1String("loadedPlugins")).toArray());
            }
        }
    }

    // A record whose ts was already triaged on an earlier start is treated as absent, so the same
    // last-crash.json does not raise the streak twice. A record without ts is never deduplicated.
    if (crash.reported && !crash.ts.empty() && crash.ts == m_settings.getString("lastTriagedCrashTs", ""))
        crash = CrashReading{};

    // No new crash and the last start finished: the streak stays unchanged and the default
    // decision, Action::None with no culprits, is returned.
    if (!crash.reported && !pending)
        return {};

    // The new streak is stored and synced before deciding. Two unfinished starts in a row with no
    // healthy start between them give a streak of 2.
    const auto streak = m_settings.getInt("crashStreak", 0) + 1;
    m_settings.setInt("crashStreak", streak);
    if (crash.reported && !crash.ts.empty())
        m_settings.setString("lastTriagedCrashTs", crash.ts);
    m_settings.sync();

    triage::TriageInput input;
    input.crashReported = crash.reported;
    input.startupPending = pending;
    input.crashStreak = static_cast<int>(streak);
    input.uptime = crash.uptime;
    input.crashModules = std::move(crash.modules);
    // The plug-in list embedded in the record is preferred; when it is empty, the separate
    // pre-crash.json in the folder is read instead.
    input.plugins = toStates(crash.plugins.empty() ? readPreCrashPlugins(m_folder) : crash.plugins);
    if (isEnabled) {
        for (auto& plugin : input.plugins)
            plugin.enabled = isEnabled(plugin.id);
    }
    // lastGoodKnown separates a setting that was never written from a stored empty list, which
    // decodes to no entries.
    input.lastGoodKnown = m_settings.contains("lastGoodConfig");
    if (input.lastGoodKnown)
        input.lastGood = safemode::decodeLastGood(m_settings.getString("lastGoodConfig", ""));
    return triage::decide(input);
}

void SafeModeController::markStartupPending() const
{
    std::error_code ignored;
    std::filesystem::create_directories(m_folder, ignored);
    std::ofstream out(markerPath(), std::ios::binary | std::ios::trunc);
    if (out.is_open())
        out << "pending\n";
}

void SafeModeController::noteHealthy(const std::vector<safemode::LastGoodEntry>& plugins)
{
    // Only the first call on a controller acts; later calls return at once.
    if (m_healthyNoted)
        return;
    m_healthyNoted = true;
    std::error_code ignored;
    std::filesystem::remove(markerPath(), ignored);
    m_settings.setInt("crashStreak", 0);
    m_settings.setString("lastGoodConfig", safemode::encodeLastGood(plugins));
    m_settings.sync();
}

} // namespace ZOQ
