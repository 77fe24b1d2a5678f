#include "shared/LineBreaks.h"

namespace ZOQ {

std::vector<std::int64_t> lineStartOffsets(std::string_view text)
{
    std::vector<std::int64_t> starts;
    // One entry per 32 bytes covers ordinary text without a second allocation.
    starts.reserve(text.size() / 32 + 1);
    starts.push_back(0);
    forEachBrokenLine(text, [&starts](std::size_t, std::size_t, std::size_t next) {
        starts.push_back(static_cast<std::int64_t>(next));
    });
    return starts;
}

std::string_view firstLineBreak(std::string_view text)
{
    const std::size_t at = text.find_first_of("\r\n");
    if (at == std::string_view::npos)
        return {};
    return text.substr(at, lineBreakLengthAt(text, at));
}

} // namespace ZOQ
