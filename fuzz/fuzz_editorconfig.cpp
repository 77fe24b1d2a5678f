// .editorconfig files as they are found beside the user's files: the parser,
// every section's glob against a few paths, and the resolution of the
// properties for a file below the folder the file sits in.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "fileio/EditorConfigFile.h"
#include "fileio/EditorConfigGlob.h"
#include "fileio/EditorConfigResolve.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace zoq::editorconfig;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const ConfigFile file = parse(text);
    for (const Section& section : file.sections) {
        for (const std::string_view path : {"a.txt", "src/b.cpp", "docs/sub/c.md", ".hidden"})
            matchGlob(section.glob, path);
        for (const auto& [key, value] : section.properties)
            parseCharset(value);
    }
    const std::vector<ConfigInChain> chain{{"/p", file.root, file.sections}, {"/p/src", false, file.sections}};
    const Properties properties = resolveProperties("/p/src/b.cpp", chain);
    if (const auto indent = resolveIndent(properties); indent && indent->width < 1)
        std::abort();
    if ((properties.indentSize && *properties.indentSize < 1) || (properties.tabWidth && *properties.tabWidth < 1))
        std::abort();
    return 0;
}
