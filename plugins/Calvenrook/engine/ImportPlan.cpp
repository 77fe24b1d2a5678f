/*
 * Decides the id under which each theme of one import is installed, given the themes already
 * installed. planImport goes through the requested ids in order, checking each against the
 * installed list through existingKind and against the set of ids already assigned in this import.
 * An id that clashes gets a numeric suffix.
 */
#include "plugins/Calvenrook/engine/ImportPlan.h"

#include <set>

namespace ZOQ::themeimport {

ExistingKind existingKind(const std::string& id, const std::vector<plugin::ThemeSummary>& installed)
{
    for (const plugin::ThemeSummary& theme : installed) {
        if (theme.id == id)
            return theme.builtIn ? ExistingKind::BuiltIn : ExistingKind::Custom;
    }
    return ExistingKind::None;
}

std::vector<PlannedInstall> planImport(const std::vector<std::string>& ids,
                                       const std::vector<plugin::ThemeSummary>& installed)
{
    std::vector<PlannedInstall> plan;
    std::set<std::string> taken;
    for (const std::string& requested : ids) {
        PlannedInstall entry{requested, false, false};
        const bool earlier = taken.count(requested) != 0;
        // Only a first use within the import is checked against shipped themes; a repeat is
        // renamed anyway, and builtInClash then stays false.
        const bool shipped = !earlier && existingKind(requested, installed) == ExistingKind::BuiltIn;
        if (earlier || shipped) {
            entry.builtInClash = shipped;
            // Tries "-2", "-3" and so on, taking the first candidate that is neither taken in this
            // import nor shipped: with "dark" shipped and "dark-2" already taken, the result is
            // "dark-3". A candidate that matches a custom theme may be chosen.
            for (unsigned long long n = 2;; ++n) {
                std::string candidate = requested + "-" + std::to_string(n);
                if (taken.count(candidate) == 0 && existingKind(candidate, installed) != ExistingKind::BuiltIn) {
                    entry.id = std::move(candidate);
                    break;
                }
            }
        }
        // Checked against the final id, so a renamed id that lands on a custom theme is also
        // marked as replacing it.
        entry.replacesExisting = existingKind(entry.id, installed) == ExistingKind::Custom;
        taken.insert(entry.id);
        plan.push_back(std::move(entry));
    }
    return plan;
}

} // namespace ZOQ::themeimport
