#include "plugins/Ferrobank/engine/FileScanner.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <optional>
#include <tuple>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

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

char lowerAscii(char c)
{
    return unsigned(static_cast<unsigned char>(c) - 'A') < 26u ? char(c + 32) : c;
}

// The first byte in [p, end) that is a or b.
const char* findEither(const char* p, const char* end, char a, char b)
{
    if (p >= end)
        return nullptr;
    if (a == b) {
        const void* found = std::memchr(p, a, std::size_t(end - p));
        return static_cast<const char*>(found);
    }
#ifdef __SSE2__
    const __m128i va = _mm_set1_epi8(a);
    const __m128i vb = _mm_set1_epi8(b);
    while (end - p >= 16) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const int mask = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(x, va), _mm_cmpeq_epi8(x, vb)));
        if (mask != 0)
            return p + __builtin_ctz(unsigned(mask));
        p += 16;
    }
#endif
    for (; p < end; ++p) {
        if (*p == a || *p == b)
            return p;
    }
    return nullptr;
}

std::size_t countFeeds(const char* p, const char* end)
{
    std::size_t count = 0;
#ifdef __SSE2__
    const __m128i feed = _mm_set1_epi8('\n');
    while (end - p >= 16) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        count += std::size_t(__builtin_popcount(unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(x, feed)))));
        p += 16;
    }
#endif
    for (; p < end; ++p)
        count += *p == '\n' ? 1 : 0;
    return count;
}

// A guess at how often a byte occurs in source text; the needle's least
// frequent byte is searched for first.
int frequency(unsigned char byte)
{
    static constexpr std::string_view kLetters = "etaoinsrhldcumfpgwybvkxjqz";
    if (byte == ' ')
        return 100;
    const char lower = lowerAscii(char(byte));
    const auto at = kLetters.find(lower);
    if (at != std::string_view::npos)
        return (byte == static_cast<unsigned char>(lower) ? 90 : 40) - int(at);
    if (byte >= '0' && byte <= '9')
        return 45;
    if (std::strchr("_;()=,.\t*/-\"", byte) && byte != 0)
        return 60;
    return byte >= 0x80 ? 30 : 20;
}

// A run of plain characters that every match of the expression contains:
// taken outside groups and classes only, and none at all when the
// expression has alternatives.
std::string requiredLiteral(std::string const& pattern)
{
    if (pattern.find('|') != std::string::npos)
        return {};
    std::string best;
    std::string run;
    int depth = 0;
    const auto endRun = [&] {
        if (run.size() > best.size())
            best = run;
        run.clear();
    };
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const char c = pattern[i];
        if (c == '\\') {
            endRun();
            ++i;
            continue;
        }
        if (c == '[') {
            endRun();
            std::size_t j = i + 1;
            if (j < pattern.size() && pattern[j] == '^')
                ++j;
            if (j < pattern.size() && pattern[j] == ']')
                ++j;
            while (j < pattern.size() && pattern[j] != ']') {
                if (pattern[j] == '\\')
                    ++j;
                ++j;
            }
            i = j;
            continue;
        }
        if (c == '(') {
            endRun();
            ++depth;
            continue;
        }
        if (c == ')') {
            endRun();
            --depth;
            continue;
        }
        if (c == '?' || c == '*' || c == '{') {
            if (!run.empty())
                run.pop_back(); // the character before may be absent
            endRun();
            if (c == '{') {
                const std::size_t close = pattern.find('}', i);
                if (close == std::string::npos)
                    return {};
                i = close;
            }
            continue;
        }
        // After "+" the character before is there at least once, but what
        // follows need not come right after it.
        if (c == '+' || c == '.' || c == '^' || c == '$' || c == '}' || c == '\n' || c == '\r' || depth > 0
            || static_cast<unsigned char>(c) >= 0x80) {
            endRun();
            continue;
        }
        run.push_back(c);
    }
    endRun();
    return best;
}

// Characters whose case folding is ASCII ("K" Kelvin, long "s", dotted "I")
// make a byte test of a lower-case needle miss what the text test finds.
bool foldsIntoNeedle(std::string_view text, std::string_view needle)
{
    static constexpr std::pair<char, std::string_view> kFoldsToAscii[] = {
        {'k', "\xE2\x84\xAA"}, {'s', "\xC5\xBF"}, {'i', "\xC4\xB0"}};
    for (auto const& [letter, special] : kFoldsToAscii) {
        if (needle.find(letter) != std::string_view::npos
            && memmem(text.data(), text.size(), special.data(), special.size()) != nullptr)
            return true;
    }
    return false;
}

} // namespace

BufferScanner::BufferScanner(LineMatcher matcher)
    : matcher_(std::move(matcher))
{
    if (matcher_.regex) {
        strategy_ = Strategy::RegexLines;
        std::string literal = requiredLiteral(matcher_.pattern);
        bool ascii = true;
        for (char c : literal)
            ascii = ascii && static_cast<unsigned char>(c) < 0x80;
        if (literal.size() >= 2 && ascii) {
            setNeedle(std::move(literal), !matcher_.matchCase);
            strategy_ = Strategy::RegexLiteral;
        } else if (!hasRegexLineBreakers(matcher_.pattern)) {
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
        setNeedle(matcher_.pattern, false);
        strategy_ = Strategy::Literal;
    } else if (!matcher_.matchCase && matcher_.literalIsAscii()) {
        setNeedle(matcher_.pattern, true);
        strategy_ = Strategy::Literal;
    }
}

void BufferScanner::setNeedle(std::string needle, bool caseless)
{
    caseless_ = caseless;
    if (caseless)
        std::transform(needle.begin(), needle.end(), needle.begin(), lowerAscii);
    needle_ = std::move(needle);
    int rarest = 1000;
    for (std::size_t i = 0; i < needle_.size(); ++i) {
        const int score = frequency(static_cast<unsigned char>(needle_[i]));
        if (score < rarest) {
            rarest = score;
            anchor_ = i;
        }
    }
    anchorLow_ = needle_[anchor_];
    anchorHigh_ = caseless && anchorLow_ >= 'a' && anchorLow_ <= 'z' ? char(anchorLow_ - 32) : anchorLow_;
}

std::size_t BufferScanner::findNeedle(std::string_view text, std::size_t from) const
{
    const std::size_t len = needle_.size();
    const char* base = text.data();
    const char* end = base + text.size();
    while (from + len <= text.size()) {
        const char* hit = findEither(base + from + anchor_, end - (len - anchor_ - 1), anchorLow_, anchorHigh_);
        if (!hit)
            return std::string_view::npos;
        const std::size_t at = std::size_t(hit - base) - anchor_;
        bool equal = true;
        if (caseless_) {
            for (std::size_t i = 0; i < len && equal; ++i)
                equal = lowerAscii(base[at + i]) == needle_[i];
        } else {
            equal = std::memcmp(base + at, needle_.data(), len) == 0;
        }
        if (equal)
            return at;
        from = at + 1;
    }
    return std::string_view::npos;
}

bool BufferScanner::scan(std::string_view text, std::int64_t firstLine, HitSink const& sink)
{
    switch (strategy_) {
    case Strategy::Literal:
    case Strategy::RegexLiteral:
        if (caseless_ && foldsIntoNeedle(text, needle_))
            return scanLines(text, firstLine, sink);
        return scanLiteral(text, firstLine, sink);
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
        if (at <= counted)
            return;
        const char* base = text.data();
        const void* last = memrchr(base + counted, '\n', at - counted);
        if (last) {
            line += std::int64_t(countFeeds(base + counted, base + at));
            lineStart = std::size_t(static_cast<const char*>(last) - base) + 1;
        }
        counted = at;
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

bool BufferScanner::scanLiteral(std::string_view text, std::int64_t firstLine, HitSink const& sink)
{
    LineCursor cursor{text, 0, 0, firstLine};
    const std::size_t n = text.size();
    const std::size_t len = needle_.size();
    const bool verify = strategy_ == Strategy::RegexLiteral;
    std::size_t pos = 0;
    while (pos + len <= n) {
        const std::size_t at = findNeedle(text, pos);
        if (at == std::string_view::npos)
            break;
        cursor.moveTo(at);
        const auto [content, feed] = cursor.ends(at);
        const std::string_view line = text.substr(cursor.lineStart, content - cursor.lineStart);
        std::int64_t start = std::int64_t(at - cursor.lineStart);
        std::int64_t length = std::int64_t(len);
        if (verify) {
            // The line holds the expression's literal: try the expression on it.
            std::tie(start, length) = matcher_.firstMatchUtf8(line);
            if (start < 0) {
                if (feed >= n)
                    break;
                cursor.nextLine(feed);
                pos = feed + 1;
                continue;
            }
        } else {
            const bool inside = at + len <= content;
            const std::size_t inLine = at - cursor.lineStart;
            if (!inside || (matcher_.wholeWord && (wordBefore(line, inLine) || wordAfter(line, inLine + len)))) {
                pos = at + 1;
                continue;
            }
        }
        if (!sink(cursor.line, line, start, length))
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
        nextLine += std::int64_t(countFeeds(chunk.data(), chunk.data() + chunk.size()));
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
