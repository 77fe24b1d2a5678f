// Pattern preparation and the regular-expression scans over what a user
// types: the first byte picks the options, the rest is split at the first NUL
// into the query and a text to search.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "shared/search/SearchEngine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    ZOQ::plugin::SearchOptions options;
    options.mode = static_cast<ZOQ::plugin::SearchMode>(data[0] % 3);
    options.matchCase = (data[0] & 0x04) != 0;
    options.wholeWord = (data[0] & 0x08) != 0;
    options.regexMatchesNewline = (data[0] & 0x10) != 0;
    options.direction = (data[0] & 0x20) != 0 ? ZOQ::plugin::SearchDirection::Backward
                                              : ZOQ::plugin::SearchDirection::Forward;
    const std::string_view input(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::size_t split = input.find('\0');
    const std::string_view query = input.substr(0, split);
    const std::string_view text = split == std::string_view::npos ? input : input.substr(split + 1);

    const std::string decoded = ZOQ::search::decodeExtendedEscapes(query);
    if (decoded.size() > query.size())
        __builtin_trap(); // decoding never grows the text
    const std::string prepared = ZOQ::search::preparePattern(query, options);
    (void)ZOQ::search::patternNeedsWholeDocument(prepared, options);
    const auto length = static_cast<std::int64_t>(text.size());
    const ZOQ::plugin::MatchRange found = ZOQ::search::regexFindInRange(text, prepared, 0, length, options);
    if (found.start >= 0) {
        if (found.end < found.start || found.end > length)
            __builtin_trap();
        (void)ZOQ::search::regexExpandReplacement(text, prepared, found.start, found.end, "[$0\\1$$]", options);
    }
    for (const ZOQ::search::RegexHit& hit : ZOQ::search::regexFindAll(text, prepared, "$1", options)) {
        if (hit.start < 0 || hit.end < hit.start || hit.end > length)
            __builtin_trap();
    }
    return 0;
}
