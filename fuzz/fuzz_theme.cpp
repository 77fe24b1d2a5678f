// The application theme file format, as written by users and theme imports.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "shared/ThemeFormat.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ZOQ::plugin::theme_format::parse(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
