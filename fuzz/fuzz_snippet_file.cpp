// Snippet and template files as they come from the resource and user folders,
// and the expansion of every body they yield.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "plugins/Orvanthe/engine/SnippetEngine.h"
#include "plugins/Orvanthe/engine/SnippetFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const ZOQ::snippets::VariableValues values{"a.c", "2024-01-01", "sel", "clip"};
    for (const ZOQ::snippets::Snippet& snippet : ZOQ::snippets::parseSnippetFile(bytes))
        ZOQ::snippets::SnippetEngine::expand(snippet.body, values);
    for (const ZOQ::snippets::FileTemplate& fileTemplate : ZOQ::snippets::parseTemplateFile(bytes))
        ZOQ::snippets::SnippetEngine::expand(fileTemplate.body, values);
    // The bodies themselves, as a user may type them in the settings page.
    ZOQ::snippets::SnippetEngine::expand(bytes, values);
    return 0;
}
