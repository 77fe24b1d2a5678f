/*
 * Declares what the start-up triage reads and what it returns. TriageInput gathers what the
 * previous run left behind: the crash report, the pending marker, the crash streak, the uptime,
 * the modules on the crash stack, the plug-in states and the last healthy configuration. decide
 * turns that input into a TriageDecision, which is an Action plus the culprit plug-ins, each
 * tagged with a Reason.
 */
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "crash/LastGoodConfig.h"

// The decision whether the previous run's crash or unfinished start should
// disable plug-ins, and which.
namespace ZOQ::triage {

enum class Reason : int { inCrashStack = 0, changedSinceLastGood = 1, safeMode = 2 };

enum class Action : int { None = 0, DisableCulprits = 1, RestoreLastGood = 2, DisableAll = 3 };

struct PluginState {
    std::string id;
    std::string version;
    std::string module;
    bool enabled = true;
};

struct TriageInput {
    bool crashReported = false;
    bool startupPending = false;
    int crashStreak = 0;
    // -1 stands for no uptime; SafeModeController leaves it there when the crash record has no
    // numeric uptimeSeconds.
    std::int64_t uptime = -1;
    std::vector<std::string> crashModules;
    std::vector<PluginState> plugins;
    bool lastGoodKnown = false;
    std::vector<safemode::LastGoodEntry> lastGood;
};

struct Culprit {
    std::string id;
    std::string version;
    Reason reason = Reason::safeMode;
};

struct TriageDecision {
    Action action = Action::None;
    std::vector<Culprit> culprits;
};

std::string_view reasonKey(Reason reason);

TriageDecision decide(const TriageInput& input);

} // namespace ZOQ::triage
