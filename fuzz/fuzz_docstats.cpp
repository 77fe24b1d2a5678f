// libFuzzer target for the document statistics: any bytes are counted, and
// the counts keep their relations (characters within the bytes, the line
// endings adding up to the lines).

#include "plugins/Rathvelle/engine/DocumentStats.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto stats = ZOQ::docstats::computeStats(std::string_view(reinterpret_cast<const char*>(data), size));
    const bool consistent = stats.bytes == std::int64_t(size) && stats.characters <= stats.bytes
                            && stats.characters >= (stats.bytes + 3) / 4 && stats.charactersNoSpaces <= stats.characters
                            && stats.lines == stats.crlf + stats.lf + stats.cr + 1 && stats.words <= stats.characters
                            && stats.words >= 0 && stats.charactersNoSpaces >= 0;
    if (!consistent)
        std::abort();
    return 0;
}
