// EditorConfig section globs: the text before the first NUL is the glob, the
// rest the path it is matched against.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fileio/EditorConfigGlob.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::size_t split = bytes.find('\0');
    const std::string_view glob = bytes.substr(0, split);
    const std::string_view path = split == std::string_view::npos ? std::string_view("a/b.c") : bytes.substr(split + 1);
    zoq::editorconfig::globToRegex(glob);
    zoq::editorconfig::matchGlob(glob, path);
    return 0;
}
