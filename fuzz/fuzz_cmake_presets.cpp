// A project's CMakePresets.json and CMakeUserPresets.json: inheritance,
// conditions and the choice of a preset. A NUL byte splits the input into
// the two files; the host name is taken from the first byte.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "plugins/Ostrevane/discovery/CompileDb.h"

// Any broken check calls std::abort, which libFuzzer reports as a crash.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace ZOQ::lsp;
    if (size == 0)
        return 0;
    static constexpr std::string_view kHosts[] = {"Linux", "Darwin", "Windows"};
    // Only the first byte picks the host; it is not part of either file.
    const std::string_view host = kHosts[data[0] % 3];
    const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::size_t split = bytes.find('\0');
    // Without a NUL there is a single file. Otherwise everything after the first NUL, including
    // further NULs, is the second file.
    std::vector<std::string> texts{std::string(bytes.substr(0, split))};
    if (split != std::string_view::npos)
        texts.emplace_back(bytes.substr(split + 1));

    const std::vector<ConfigurePreset> presets = parseConfigurePresets(texts, host);
    for (const ConfigurePreset& preset : presets) {
        // The condition's integer value must fall in 0 to 2.
        if (preset.name.empty() || int(preset.condition) < 0 || int(preset.condition) > 2)
            std::abort();
    }
    const PresetChoice choice = selectExportablePreset(presets);
    // A preset that was found must have a generator that writes the database, and must not be
    // blocked by its generator.
    if (choice.found && (generatorKind(choice.generator) != GeneratorKind::WritesDatabase || choice.blockedByGenerator))
        std::abort();
    // The command must have a non-empty display form both with and without Ninja.
    for (const bool ninja : {false, true}) {
        const GenerationDecision decision = planGeneration(true, ninja, false, choice);
        CmakeRunRequest request;
        request.sourceDir = "/p";
        request.buildDir = "/p/" + generatedCompileDbSubdir();
        request.presetName = decision.presetName;
        request.useNinja = decision.useNinja;
        if (buildCmakeCommand(request).displayCommand.empty())
            std::abort();
    }
    return 0;
}
