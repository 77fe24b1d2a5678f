/*
 * Decides, before the application object exists, whether windows are composed on the GPU or in
 * software, and what to do with QT_WIDGETS_RHI. A mode comes from text or from the last
 * --rendering option of the raw command line. decide combines it with a stored choice and with
 * whether the variable was inherited. platformName and gpuCompositionAvailable screen out platform
 * plug-ins that cannot compose on a GPU.
 */
#include "shell/WindowRendering.h"

#include <string>

#include "shared/AsciiCase.h"

namespace ZOQ::window_rendering {

namespace {

bool isBlank(char c)
{
    // The same six characters that isspace accepts in the C locale.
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
    // A later --rendering wins: "--rendering=cpu --rendering gpu" gives gpu. A trailing
    // "--rendering" with no value keeps the earlier value, but "--rendering=" replaces it with an
    // empty one, which ends in nullopt.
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

// An explicit gpu always sets the variable, and an explicit cpu removes it only when it was
// inherited. Without an argument the stored mode is used, else Gpu, and an inherited variable is
// left to decide.
Decision decide(std::optional<Mode> argumentMode, std::optional<Mode> storedMode, bool inherited)
{
    if (argumentMode == Mode::Gpu)
        return {Mode::Gpu, EnvAction::SetRhi};
    if (argumentMode == Mode::Cpu)
        return {Mode::Cpu, inherited ? EnvAction::UnsetRhi : EnvAction::NoChange};
    const Mode mode = storedMode.value_or(Mode::Gpu);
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
    // Options after ":" are cut off: "xcb:foo" gives "xcb". A later -platform argument overrides
    // an earlier one and the environment.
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

} // namespace ZOQ::window_rendering
