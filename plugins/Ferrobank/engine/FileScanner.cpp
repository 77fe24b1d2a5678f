#include "plugins/Ferrobank/engine/FileScanner.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <optional>

#include <QFile>
#include <QStringDecoder>

#include "shared/search/Pcre2Regex.h"

namespace ZOQ::findinfiles {

namespace {

constexpr std::size_t kBlock = std::size_t(1) << 20;
// Bytes of a very long line decoded around its match for the hit's text.
constexpr std::int64_t kContextBefore = 200;

bool isContinuation(unsigned char byte)
{
    return (byte & 0xC0) == 0x80;
}

// The code point that starts at `at`, U+FFFD for a broken sequence.
char32_t decodeAt(std::string_view text, std::size_t at)
{
    const auto lead = static_cast<unsigned char>(text[at]);
    if (lead < 0x80)
        return lead;
    int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : -1;
    if (extra < 0 || at + std::size_t(extra) >= text.size() || lead > 0xF4)
        return 0xFFFD;
    char32_t cp = lead & (0x3F >> extra);
    for (int i = 1; i <= extra; ++i) {
        const auto byte = static_cast<unsigned char>(text[at + std::size_t(i)]);
        if (!isContinuation(byte))
            return 0xFFFD;
        cp = (cp << 6) | (byte & 0x3F);
    }
    return cp;
}

// Whether the UTF-16 unit next to a byte offset of the line is a word
// character: the last unit of the character before it, or the first unit of
// the character at it.
bool wordBefore(std::string_view line, std::size_t at)
{
    if (at == 0)
        return false;
    std::size_t start = at - 1;
    while (start > 0 && at - start < 4 && isContinuation(static_cast<unsigned char>(line[start])))
        --start;
    const char32_t cp = decodeAt(line.substr(0, at), start);
    return cp <= 0xFFFF && isLineWordChar(static_cast<char16_t>(cp)); // a low surrogate is no word character
}

bool wordAfter(std::string_view line, std::size_t at)
{
    if (at >= line.size())
        return false;
    const char32_t cp = decodeAt(line, at);
    return cp <= 0xFFFF && isLineWordChar(static_cast<char16_t>(cp));
}

// UTF-16 units of UTF-8 text, as a decoder would produce them.
std::int64_t utf16Length(std::string_view text)
{
    std::int64_t units = 0;
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        units += isContinuation(byte) ? 0 : (byte >= 0xF0 ? 2 : 1);
    }
    return units;
}

bool hasRegexLineBreakers(std::string const& pattern)
{
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const char c = pattern[i];
        if (c == '\n' || c == '\r')
            return true;
        if (c == '\\') {
            if (i + 1 >= pattern.size())
                return true;
            const auto next = static_cast<unsigned char>(pattern[i + 1]);
            const bool allowed = std::strchr("wdbBt", next) != nullptr || (next < 0x80 && !std::isalnum(next));
            if (!allowed)
                return true;
            ++i;
            continue;
        }
        if (c == '[' && i + 1 < pattern.size() && (pattern[i + 1] == '^' || pattern[i + 1] == '['))
            return true;
        if (c == '(' && i + 1 < pattern.size() && pattern[i + 1] == '?')
            return true;
    }
    return false;
}

void foldAscii(std::string_view text, std::string& out)
{
    out.resize(text.size());
    const char* in = text.data();
    char* to = out.data();
    const std::size_t n = text.size();
    for (std::size_t i = 0; i < n; ++i) {
        const auto byte = static_cast<unsigned char>(in[i]);
        to[i] = static_cast<char>(byte + (unsigned(byte - 'A') < 26u ? 32 : 0));
    }
}

} // namespace

BufferScanner::BufferScanner(LineMatcher matcher)
    : matcher_(std::move(matcher))
{
    if (matcher_.regex) {
        strategy_ = Strategy::RegexLines;
        if (!hasRegexLineBreakers(matcher_.pattern)) {
            search::Pcre2Regex::Syntax syntax;
            syntax.matchCase = matcher_.matchCase;
            syntax.multiLine = true;
            syntax.ecmaScript = true;
            candidates_ = std::make_shared<search::Pcre2Regex>(matcher_.pattern, syntax);
            if (candidates_->isValid())
                strategy_ = Strategy::RegexCandidates;
        }
        return;
    }
    const QByteArray roundTrip = matcher_.literal.toUtf8();
    const bool exactBytes = std::string_view(roundTrip.constData(), std::size_t(roundTrip.size())) == matcher_.pattern
                            && !matcher_.literal.contains(QChar(0xFFFD));
    if (matcher_.matchCase && exactBytes) {
        strategy_ = Strategy::Bytes;
        needle_ = matcher_.pattern;
    } else if (!matcher_.matchCase && matcher_.literalIsAscii()) {
        strategy_ = Strategy::FoldedBytes;
        foldAscii(matcher_.pattern, needle_);
    }
}

bool BufferScanner::scan(std::string_view text, std::int64_t firstLine, HitSink const& sink)
{
    switch (strategy_) {
    case Strategy::Bytes:
        return scanLiteral(text, text, firstLine, sink);
    case Strategy::FoldedBytes: {
        // Characters whose case folding is ASCII ("K" Kelvin, long "s",
        // dotted "I") make the byte test miss what the text test finds.
        static constexpr std::string_view kFoldsToAscii[] = {"\xE2\x84\xAA", "\xC5\xBF", "\xC4\xB0"};
        for (std::string_view special : kFoldsToAscii) {
            if (std::search(text.begin(), text.end(), special.begin(), special.end()) != text.end())
                return scanLines(text, firstLine, sink);
        }
        foldAscii(text, folded_);
        return scanLiteral(text, folded_, firstLine, sink);
    }
    case Strategy::RegexCandidates:
        return scanRegexCandidates(text, firstLine, sink);
    case Strategy::Lines:
    case Strategy::RegexLines:
        break;
    }
    return scanLines(text, firstLine, sink);
}

namespace {

// Follows the line that holds a position as the scan moves forward.
struct LineCursor {
    std::string_view text;
    std::size_t counted = 0; // line feeds before this offset are counted
    std::size_t lineStart = 0;
    std::int64_t line = 0;

    void moveTo(std::size_t at)
    {
        const char* base = text.data();
        std::size_t from = counted;
        while (from < at) {
            const void* found = std::memchr(base + from, '\n', at - from);
            if (!found)
                break;
            const std::size_t feed = std::size_t(static_cast<const char*>(found) - base);
            ++line;
            lineStart = feed + 1;
            from = feed + 1;
        }
        counted = std::max(counted, at);
    }
    // End of the current line's content (before CR LF or LF) and of the line (its LF or the text's end).
    std::pair<std::size_t, std::size_t> ends(std::size_t from) const
    {
        const void* found = std::memchr(text.data() + from, '\n', text.size() - from);
        const std::size_t feed = found ? std::size_t(static_cast<const char*>(found) - text.data()) : text.size();
        std::size_t content = feed;
        if (found && content > lineStart && text[content - 1] == '\r')
            --content;
        return {content, feed};
    }
    void nextLine(std::size_t feed)
    {
        ++line;
        lineStart = feed + 1;
        counted = feed + 1;
    }
};

} // namespace

bool BufferScanner::scanLiteral(std::string_view text, std::string_view haystack, std::int64_t firstLine,
                                HitSink const& sink)
{
    LineCursor cursor{text, 0, 0, firstLine};
    const std::size_t n = text.size();
    const std::size_t len = needle_.size();
    std::size_t pos = 0;
    while (pos + len <= n) {
        const void* found = memmem(haystack.data() + pos, n - pos, needle_.data(), len);
        if (!found)
            break;
        const std::size_t at = std::size_t(static_cast<const char*>(found) - haystack.data());
        cursor.moveTo(at);
        const auto [content, feed] = cursor.ends(at);
        const std::string_view line = text.substr(cursor.lineStart, content - cursor.lineStart);
        const std::size_t inLine = at - cursor.lineStart;
        const bool inside = at + len <= content;
        if (!inside || (matcher_.wholeWord && (wordBefore(line, inLine) || wordAfter(line, inLine + len)))) {
            pos = at + 1;
            continue;
        }
        if (!sink(cursor.line, line, std::int64_t(inLine), std::int64_t(len)))
            return false;
        if (feed >= n)
            break;
        cursor.nextLine(feed);
        pos = feed + 1;
    }
    return true;
}

bool BufferScanner::scanLines(std::string_view text, std::int64_t firstLine, HitSink const& sink)
{
    std::size_t start = 0;
    std::int64_t line = firstLine;
    const std::size_t n = text.size();
    while (start < n) {
        const void* found = std::memchr(text.data() + start, '\n', n - start);
        const std::size_t feed = found ? std::size_t(static_cast<const char*>(found) - text.data()) : n;
        std::size_t content = feed;
        if (found && content > start && text[content - 1] == '\r')
            --content;
        const std::string_view view = text.substr(start, content - start);
        const auto [at, length] = matcher_.firstMatchUtf8(view);
        if (at >= 0 && !sink(line, view, at, length))
            return false;
        ++line;
        start = feed + 1;
    }
    return true;
}

bool BufferScanner::scanRegexCandidates(std::string_view text, std::int64_t firstLine, HitSink const& sink)
{
    LineCursor cursor{text, 0, 0, firstLine};
    const std::size_t n = text.size();
    std::size_t pos = 0;
    while (pos < n) {
        const auto outcome = candidates_->match(text, std::int64_t(pos), {});
        if (outcome == search::Pcre2Regex::Outcome::NoMatch)
            break;
        if (outcome == search::Pcre2Regex::Outcome::Failed) {
            cursor.moveTo(pos);
            return scanLines(text.substr(cursor.lineStart), cursor.line, sink);
        }
        const std::size_t at = std::min(n, std::size_t(candidates_->group(0).first));
        cursor.moveTo(at);
        if (cursor.lineStart >= n)
            break;
        const auto [content, feed] = cursor.ends(cursor.lineStart);
        const std::string_view line = text.substr(cursor.lineStart, content - cursor.lineStart);
        const auto [start, length] = matcher_.firstMatchUtf8(line);
        if (start >= 0 && !sink(cursor.line, line, start, length))
            return false;
        if (feed >= n)
            break;
        cursor.nextLine(feed);
        pos = feed + 1;
    }
    return true;
}

FileHit makeHit(QString const& path, std::uint64_t documentId, std::int64_t line, std::string_view text,
                std::int64_t start, std::int64_t length, bool regex)
{
    FileHit hit;
    hit.path = path;
    hit.documentId = documentId;
    hit.line = static_cast<std::int32_t>(std::min<std::int64_t>(line, INT32_MAX));
    const std::int64_t column = regex ? start : utf16Length(text.substr(0, std::size_t(start)));
    hit.column = static_cast<std::int32_t>(std::min<std::int64_t>(column + 1, INT32_MAX));
    hit.byteColumn = static_cast<std::int32_t>(std::min<std::int64_t>(start + 1, INT32_MAX));
    hit.byteLength = static_cast<std::int32_t>(std::min<std::int64_t>(length, INT32_MAX));
    if (std::int64_t(text.size()) <= 3 * kMaxLineText) {
        hit.lineText = QString::fromUtf8(text.data(), qsizetype(text.size()));
        if (hit.lineText.size() <= kMaxLineText)
            return hit;
    }
    // A very long line: keep a window that shows the match.
    std::size_t from = std::size_t(std::max<std::int64_t>(0, start - kContextBefore));
    while (from > 0 && from < text.size() && isContinuation(static_cast<unsigned char>(text[from])))
        --from;
    std::size_t to = std::min(text.size(), from + std::size_t(3 * kMaxLineText));
    while (to < text.size() && to > from && isContinuation(static_cast<unsigned char>(text[to])))
        --to;
    QString window = QString::fromUtf8(text.data() + from, qsizetype(to - from));
    const QString ellipsis(QChar(0x2026));
    const bool cutStart = from > 0;
    const qsizetype room = kMaxLineText - (cutStart ? 1 : 0);
    const bool cutEnd = to < text.size() || window.size() > room;
    if (window.size() > room - (cutEnd ? 1 : 0))
        window.truncate(room - (cutEnd ? 1 : 0));
    hit.lineText = (cutStart ? ellipsis : QString()) + window + (cutEnd ? ellipsis : QString());
    return hit;
}

FileScanOutcome scanFile(QString const& path, BufferScanner& scanner, std::atomic<bool> const& cancel, int limit,
                         std::vector<FileHit>& hits)
{
    FileScanOutcome outcome;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return outcome;
    outcome.opened = true;

    thread_local std::vector<char> buffer;
    if (buffer.size() < kBlock)
        buffer.resize(kBlock);
    std::string decoded; // UTF-8 of a UTF-16 or UTF-32 file
    std::optional<QStringDecoder> decoder;
    std::size_t used = 0; // bytes of an unfinished line kept at the front
    std::int64_t nextLine = 1;
    bool first = true;
    int found = 0;
    const bool regex = scanner.matcher().regex;

    const auto sink = [&](std::int64_t line, std::string_view text, std::int64_t start, std::int64_t length) {
        hits.push_back(makeHit(path, 0, line, text, start, length, regex));
        return ++found < limit && !cancel.load(std::memory_order_relaxed);
    };
    // Scans the whole lines of `text` (all of it when final) and returns how
    // many bytes it consumed; false from `ok` means stop.
    const auto scanLines = [&](std::string_view text, bool final, bool& ok) -> std::size_t {
        std::size_t end = text.size();
        if (!final) {
            const void* last = memrchr(text.data(), '\n', text.size());
            if (!last)
                return 0;
            end = std::size_t(static_cast<const char*>(last) - text.data()) + 1;
        }
        if (end == 0)
            return 0;
        const std::string_view chunk = text.substr(0, end);
        ok = scanner.scan(chunk, nextLine, sink);
        nextLine += std::count(chunk.begin(), chunk.end(), '\n');
        return end;
    };

    while (true) {
        if (cancel.load(std::memory_order_relaxed)) {
            outcome.stopped = true;
            return outcome;
        }
        if (buffer.size() - used < kBlock / 2)
            buffer.resize(buffer.size() * 2); // one line longer than a block
        const qint64 got = file.read(buffer.data() + used, qint64(buffer.size() - used));
        const bool final = got <= 0;
        std::size_t fresh = got > 0 ? std::size_t(got) : 0;
        std::size_t skip = 0;
        if (first) {
            first = false;
            const auto* b = reinterpret_cast<const unsigned char*>(buffer.data());
            const auto starts = [&](std::initializer_list<unsigned char> bom) {
                return fresh >= bom.size() && std::equal(bom.begin(), bom.end(), b);
            };
            if (starts({0xFF, 0xFE, 0x00, 0x00}))
                decoder.emplace(QStringConverter::Utf32LE);
            else if (starts({0x00, 0x00, 0xFE, 0xFF}))
                decoder.emplace(QStringConverter::Utf32BE);
            else if (starts({0xFF, 0xFE}))
                decoder.emplace(QStringConverter::Utf16LE);
            else if (starts({0xFE, 0xFF}))
                decoder.emplace(QStringConverter::Utf16BE);
            else if (starts({0xEF, 0xBB, 0xBF}))
                skip = 3;
            else if (std::memchr(buffer.data(), 0, fresh)) {
                outcome.binary = true;
                return outcome;
            }
        }
        bool ok = true;
        if (decoder) {
            const QString text = decoder->decode(QByteArrayView(buffer.data(), qsizetype(fresh)));
            decoded += text.toUtf8().toStdString();
            const std::size_t consumed = scanLines(decoded, final, ok);
            decoded.erase(0, consumed);
        } else {
            const std::size_t total = used + fresh;
            const std::string_view text(buffer.data() + skip, total - skip);
            const std::size_t consumed = scanLines(text, final, ok);
            used = text.size() - consumed;
            if (used > 0)
                std::memmove(buffer.data(), text.data() + consumed, used);
        }
        if (!ok) {
            outcome.stopped = true;
            return outcome;
        }
        if (final)
            return outcome;
    }
}

} // namespace ZOQ::findinfiles
