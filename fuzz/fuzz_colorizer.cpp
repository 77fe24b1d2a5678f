// Colorizer and colour theme JSON files from the resource and user folders.
#include <cstddef>
#include <cstdint>
#include <string>

#include "syntax/JsonSyntaxLoader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using ZOQ::syntax::JsonSyntaxLoader;
    const std::string json(reinterpret_cast<const char*>(data), size);
    ZOQ::syntax::LoadDiagnostics diagnostics;
    JsonSyntaxLoader::parseColorizer(json, "fuzz.json", diagnostics);
    // A theme that reads is written back, and the written form reads again.
    if (const auto theme = JsonSyntaxLoader::parseTheme(json, "fuzz.json", diagnostics))
        JsonSyntaxLoader::parseTheme(JsonSyntaxLoader::serializeTheme(*theme), "again.json", diagnostics);
    return 0;
}
