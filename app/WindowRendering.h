#pragma once

#include <optional>
#include <string_view>

namespace ZOQ::window_rendering {

// Whether Qt Widgets composes windows through its GPU rendering interface or in software.
enum class Mode { Gpu = 0, Cpu = 1 };

enum class EnvAction {
    SetRhi,        // set QT_WIDGETS_RHI to "1"
    UnsetRhi,      // remove QT_WIDGETS_RHI
    NoChange,      // touch nothing
    KeepInherited, // touch nothing: the inherited value decides
};

struct Decision {
    Mode mode = Mode::Gpu;
    EnvAction action = EnvAction::SetRhi;
};

std::string_view nameOf(Mode mode);
std::optional<Mode> modeFromName(std::string_view text);
// The last --rendering value of the raw process arguments, before "--".
std::optional<Mode> modeFromArguments(int argc, const char* const* argv);
Decision decide(std::optional<Mode> argumentMode, std::optional<Mode> storedMode, bool inherited);

} // namespace ZOQ::window_rendering
