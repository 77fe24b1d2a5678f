// libFuzzer target for the document statistics: any bytes are counted, and
// the counts keep their relations (characters within the bytes, the line
// endings adding up to the lines); the counts kept per stretch, before and
// after an edit of the text, equal those of one pass.

#include "plugins/Rathvelle/engine/DocumentStats.h"
#include "plugins/Rathvelle/engine/IncrementalStats.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

void countAll(ZOQ::docstats::IncrementalStats& counts, std::string_view text)
{
    while (const auto range = counts.firstPending()) {
        const std::string_view stretch = text.substr(std::size_t(range->start), std::size_t(range->length));
        if (counts.count(stretch) != range->length)
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto stats = ZOQ::docstats::computeStats(text);
    const bool consistent = stats.bytes == std::int64_t(size) && stats.characters <= stats.bytes
                            && stats.characters >= (stats.bytes + 3) / 4 && stats.charactersNoSpaces <= stats.characters
                            && stats.lines == stats.crlf + stats.lf + stats.cr + 1 && stats.words <= stats.characters
                            && stats.words >= 0 && stats.charactersNoSpaces >= 0;
    if (!consistent)
        std::abort();

    // The first bytes choose the stretch length and an edit: the middle
    // third replaced by the first few bytes.
    const std::int64_t stretchBytes = size > 0 ? 1 + data[0] % 32 : 1;
    ZOQ::docstats::IncrementalStats counts(stretchBytes);
    counts.reset(std::int64_t(size));
    countAll(counts, text);
    if (!(counts.total() == stats))
        std::abort();
    const std::size_t position = size / 3;
    const std::size_t removed = size / 3;
    const std::string inserted(text.substr(0, size > 1 ? data[1] % 8 : 0));
    std::string edited(text);
    edited.replace(position, removed, inserted);
    if (!counts.apply({std::int64_t(position), std::int64_t(inserted.size()), std::int64_t(removed)}))
        std::abort();
    countAll(counts, edited);
    if (!(counts.total() == ZOQ::docstats::computeStats(edited)))
        std::abort();
    return 0;
}
