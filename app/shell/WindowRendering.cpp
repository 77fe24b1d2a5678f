#include "shell/WindowRendering.h"

#include <filesystem>
#include <string>
#include <system_error>

#include "shared/AsciiCase.h"

namespace ZOQ::window_rendering {

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

} // namespace

std::string_view nameOf(Mode mode)
{
    return mode == Mode::Cpu ? "cpu" : "gpu";
}

std::optional<Mode> modeFromName(std::string_view text)
{
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    const std::string lower = asciiLower(text);
    if (lower == "gpu")
        return Mode::Gpu;
    if (lower == "cpu")
        return Mode::Cpu;
    return std::nullopt;
}

std::optional<Mode> modeFromArguments(int argc, const char* const* argv)
{
    if (argv == nullptr || argc < 2)
        return std::nullopt;
    constexpr std::string_view option = "--rendering";
    std::optional<std::string_view> value;
    for (int i = 1; i < argc && argv[i] != nullptr; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--")
            break;
        if (argument == option) {
            if (i + 1 < argc && argv[i + 1] != nullptr)
                value = std::string_view(argv[++i]);
            continue;
        }
        if (argument.size() > option.size() && argument.substr(0, option.size()) == option
            && argument[option.size()] == '=')
            value = argument.substr(option.size() + 1);
    }
    if (!value || value->empty())
        return std::nullopt;
    return modeFromName(*value);
}

Decision decide(std::optional<Mode> argumentMode, std::optional<Mode> storedMode, bool inherited, bool softwareOpenGL)
{
    if (argumentMode == Mode::Gpu)
        return {Mode::Gpu, EnvAction::SetRhi};
    if (argumentMode == Mode::Cpu)
        return {Mode::Cpu, inherited ? EnvAction::UnsetRhi : EnvAction::NoChange};
    const Mode mode = storedMode.value_or(softwareOpenGL && !inherited ? Mode::Cpu : Mode::Gpu);
    if (inherited)
        return {mode, EnvAction::KeepInherited};
    return {mode, mode == Mode::Gpu ? EnvAction::SetRhi : EnvAction::NoChange};
}

std::string platformName(int argc, const char* const* argv, std::string_view environmentValue)
{
    std::string_view name = environmentValue;
    for (int i = 1; argv != nullptr && i < argc && argv[i] != nullptr; ++i) {
        const std::string_view argument = argv[i];
        if ((argument == "-platform" || argument == "--platform") && i + 1 < argc && argv[i + 1] != nullptr)
            name = argv[++i];
    }
    return std::string(name.substr(0, name.find(':')));
}

bool gpuCompositionAvailable(std::string_view platform)
{
    for (const std::string_view software : {"offscreen", "minimal", "linuxfb", "vnc"}) {
        if (platform == software)
            return false;
    }
    return true;
}

bool softwareOpenGL(std::string_view alwaysSoftware, std::string_view galliumDriver, bool gpuDevice)
{
    if (!alwaysSoftware.empty() && alwaysSoftware != "0" && asciiLower(alwaysSoftware) != "false")
        return true;
    const std::string driver = asciiLower(galliumDriver);
    if (driver == "llvmpipe" || driver == "softpipe" || driver == "swrast" || driver == "lavapipe")
        return true;
    return !gpuDevice;
}

bool gpuDevicePresent()
{
#if defined(__linux__)
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", error)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("renderD", 0) == 0 || name.rfind("card", 0) == 0)
            return true;
    }
    return std::filesystem::exists("/dev/nvidia0", error);
#else
    return true;
#endif
}

} // namespace ZOQ::window_rendering
