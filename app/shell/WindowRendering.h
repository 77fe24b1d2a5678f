#pragma once

#include <optional>
#include <string>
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

// The Qt platform plug-in a run will use, as far as it is known before the application
// object exists: a -platform argument, else QT_QPA_PLATFORM (without its options);
// empty for the default.
std::string platformName(int argc, const char* const* argv, std::string_view environmentValue);
// Whether GPU composition can work on the platform. The platforms that draw without a
// GPU (offscreen, minimal, linuxfb, vnc) crash in Qt 6.4 when it is asked for.
bool gpuCompositionAvailable(std::string_view platform);

} // namespace ZOQ::window_rendering
