// Language definition and theme files from the user's folders and plug-ins.
#include <cstddef>
#include <cstdint>
#include <string>

#include "syntax/JsonSyntaxLoader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string json(reinterpret_cast<const char*>(data), size);
    ZOQ::syntax::LoadDiagnostics diagnostics;
    ZOQ::syntax::JsonSyntaxLoader::parseColorizer(json, "fuzz.json", diagnostics);
    ZOQ::syntax::JsonSyntaxLoader::parseTheme(json, "fuzz.json", diagnostics);
    return 0;
}
