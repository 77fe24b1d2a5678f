// libFuzzer target for the preview's per-file memory ("previewByPath"), read
// from a settings file the user may edit: any bytes load, and what is written
// back loads to the same entries.

#include "shared/previewvisibility/PreviewVisibilityModel.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ZOQ::mdpreview::PreviewVisibilityModel model;
    model.load(std::string_view(reinterpret_cast<const char*>(data), size));
    const std::string written = model.serialize();
    ZOQ::mdpreview::PreviewVisibilityModel again;
    again.load(written);
    if (again.byPath != model.byPath)
        std::abort();
    return 0;
}
