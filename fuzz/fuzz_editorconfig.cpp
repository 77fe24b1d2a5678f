// ".editorconfig" files as they come from any folder above a document: the
// parse, and each section's glob matched against a few paths.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fileio/EditorConfigFile.h"
#include "fileio/EditorConfigGlob.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const zoq::editorconfig::ConfigFile config = zoq::editorconfig::parse(text);
    for (const zoq::editorconfig::Section& section : config.sections) {
        for (const std::string_view path : {"a.py", "src/lib/x.c", "docs/README.md"})
            zoq::editorconfig::matchGlob(section.glob, path);
    }
    return 0;
}
