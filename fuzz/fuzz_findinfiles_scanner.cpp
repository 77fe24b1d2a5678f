// The find-in-files scanner over file contents: the first byte picks the
// options, the rest is split at the first NUL into the query and the text of
// a file. On valid UTF-8 the block scanner must find exactly what the line
// matcher finds line by line.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <QString>

#include "plugins/Ferrobank/engine/FileScanner.h"
#include "plugins/Ferrobank/engine/LineMatcher.h"

namespace {

struct Found {
    std::int64_t line;
    std::int64_t start;
    std::int64_t length;
    bool operator==(Found const&) const = default;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    ZOQ::plugin::SearchOptions options;
    options.mode = static_cast<ZOQ::plugin::SearchMode>(data[0] % 3);
    options.matchCase = (data[0] & 0x04) != 0;
    options.wholeWord = (data[0] & 0x08) != 0;
    const std::string_view input(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::size_t split = input.find('\0');
    if (split == std::string_view::npos)
        return 0;
    const std::string_view query = input.substr(0, split);
    const std::string_view text = input.substr(split + 1);
    const auto matcher = ZOQ::findinfiles::LineMatcher::create(QString::fromUtf8(query.data(), qsizetype(query.size())),
                                                               options);
    if (!matcher)
        return 0;

    std::vector<Found> scanned;
    ZOQ::findinfiles::BufferScanner scanner(matcher->fresh());
    scanner.scan(text, 1, [&](std::int64_t line, std::string_view lineText, std::int64_t start, std::int64_t length) {
        if (start < 0 || length < 0 || std::size_t(start + length) > lineText.size())
            __builtin_trap();
        const auto hit = ZOQ::findinfiles::makeHit({}, 0, line, lineText, start, length, matcher->regex);
        if (hit.lineText.size() > ZOQ::findinfiles::kMaxLineText)
            __builtin_trap();
        scanned.push_back({line, start, length});
        return true;
    });

    const QByteArray roundTrip = QString::fromUtf8(text.data(), qsizetype(text.size())).toUtf8();
    if (std::string_view(roundTrip.constData(), std::size_t(roundTrip.size())) != text)
        return 0; // broken UTF-8 is decoded with replacement characters: no exact reference
    std::vector<Found> expected;
    std::size_t start = 0;
    std::int64_t line = 1;
    while (start < text.size()) {
        std::size_t feed = text.find('\n', start);
        const bool hasFeed = feed != std::string_view::npos;
        if (!hasFeed)
            feed = text.size();
        std::size_t content = feed;
        if (hasFeed && content > start && text[content - 1] == '\r')
            --content;
        const auto [at, length] = matcher->firstMatchUtf8(text.substr(start, content - start));
        if (at >= 0)
            expected.push_back({line, at, length});
        ++line;
        start = feed + 1;
    }
    if (scanned != expected)
        __builtin_trap();
    return 0;
}
