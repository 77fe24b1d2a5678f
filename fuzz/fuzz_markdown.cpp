// libFuzzer target for the Markdown preview's renderer: any bytes, both
// option sets. The renderer has no failure result, so only crashes, hangs
// and sanitizer reports count.

#include "plugins/Duskwillow/renderer/MarkdownRenderer.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    ZOQ::mdpreview::renderMarkdownDocument(text, {true, true});
    ZOQ::mdpreview::renderMarkdownToHtml(text, {false, false});
    return 0;
}
