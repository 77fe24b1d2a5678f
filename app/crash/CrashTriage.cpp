/*
 * Picks which enabled plugins to blame after a reported crash or an unfinished startup. First it
 * blames plugins whose module matches one of the crash's modules, ignoring ASCII case. Failing
 * that, if a last-good list is known and startup is pending or the crash came early, it blames
 * plugins that differ from that list. A crash streak of two restores the last good set, and any
 * other streak of two or more disables every enabled plugin.
 */
#include "crash/CrashTriage.h"

#include "shared/AsciiCase.h"

#include <algorithm>

namespace ZOQ::triage {
namespace {

bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (asciiLower(a[i]) != asciiLower(b[i]))
            return false;
    }
    return true;
}

bool inLastGood(const PluginState& plugin, const std::vector<safemode::LastGoodEntry>& lastGood)
{
    return std::any_of(lastGood.begin(), lastGood.end(), [&plugin](const safemode::LastGoodEntry& entry) {
        // Both id and version must match, so an upgraded plugin counts as changed.
        return entry.id == plugin.id && entry.version == plugin.version;
    });
}

TriageDecision decision(Action action, const std::vector<const PluginState*>& plugins, Reason reason)
{
    TriageDecision result;
    result.action = action;
    for (const PluginState* plugin : plugins)
        result.culprits.push_back(Culprit{plugin->id, plugin->version, reason});
    return result;
}

} // namespace

std::string_view reasonKey(Reason reason)
{
    switch (reason) {
    case Reason::inCrashStack:
        return "inCrashStack";
    case Reason::changedSinceLastGood:
        return "changedSinceLastGood";
    // Any other reason, safeMode included, yields "safeMode".
    default:
        return "safeMode";
    }
}

TriageDecision decide(const TriageInput& input)
{
    if (!input.crashReported && !input.startupPending)
        return {};

    std::vector<const PluginState*> enabled;
    for (const PluginState& plugin : input.plugins) {
        if (plugin.enabled)
            enabled.push_back(&plugin);
    }
    // Only evaluated on the paths where a last-good list is known.
    auto changedSinceLastGood = [&]() {
        std::vector<const PluginState*> changed;
        for (const PluginState* plugin : enabled) {
            if (!inLastGood(*plugin, input.lastGood))
                changed.push_back(plugin);
        }
        return changed;
    };

    if (input.crashReported) {
        std::vector<const PluginState*> inStack;
        for (const PluginState* plugin : enabled) {
            // A plugin with no module name can never be found in the stack.
            if (plugin->module.empty())
                continue;
            const bool found = std::any_of(
                input.crashModules.begin(), input.crashModules.end(),
                [plugin](const std::string& module) { return equalsIgnoringCase(module, plugin->module); });
            if (found)
                inStack.push_back(plugin);
        }
        if (!inStack.empty())
            return decision(Action::DisableCulprits, inStack, Reason::inCrashStack);

        // A negative uptime is not treated as early; for example, 30 is early and 60 is not.
        const bool earlyCrash = input.uptime >= 0 && input.uptime <= 59;
        if (input.lastGoodKnown && (input.startupPending || earlyCrash)) {
            const auto changed = changedSinceLastGood();
            if (!changed.empty())
                return decision(Action::DisableCulprits, changed, Reason::changedSinceLastGood);
        }
    }

    // Also reached after a reported crash with no culprit, and when only the startup is pending.
    if (input.crashStreak >= 2 && !enabled.empty()) {
        if (input.crashStreak == 2 && input.lastGoodKnown) {
            const auto changed = changedSinceLastGood();
            // At streak 2 with nothing changed since last good, there is nothing to restore, so no
            // action is taken.
            if (changed.empty())
                return {};
            return decision(Action::RestoreLastGood, changed, Reason::safeMode);
        }
        // Streaks of 3 or more, or streak 2 without a last-good list, blame every enabled plugin.
        return decision(Action::DisableAll, enabled, Reason::safeMode);
    }
    return {};
}

} // namespace ZOQ::triage
