#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "plugin/IThemeService.h"

namespace ZOQ::themeimport {

// Who already has a theme id.
enum class ExistingKind : std::int32_t { None = 0, BuiltIn = 1, Custom = 2 };

// Where one imported theme goes in.
struct PlannedInstall {
    std::string id;
    bool replacesExisting = false; // a custom theme of that id is overwritten, after asking
    bool builtInClash = false;     // a shipped theme has the requested id, so id is a new one
};

// The first installed theme of that id decides.
ExistingKind existingKind(const std::string& id, const std::vector<plugin::ThemeSummary>& installed);

// One entry per requested id, in order: a shipped theme is never
// overwritten, and two themes of one import never share an id.
std::vector<PlannedInstall> planImport(const std::vector<std::string>& ids,
                                       const std::vector<plugin::ThemeSummary>& installed);

} // namespace ZOQ::themeimport
