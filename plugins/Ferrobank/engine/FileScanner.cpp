#include "plugins/Ferrobank/engine/FileScanner.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <optional>
#include <tuple>

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

#include <QChar>
#include <QFile>
#include <QStringDecoder>

#include "shared/search/Pcre2Regex.h"

namespace ZOQ::findinfiles {

namespace {

// Read size: small enough that a block read is still in the processor's
// cache when it is searched.
constexpr std::size_t kBlock = std::size_t(256) << 10;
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

// How often a byte occurs in source code and text, on a logarithmic scale
// from 0 (never) to 255 (the space); the rarest bytes of a needle are probed.
constexpr unsigned char kByteFrequency[256] = {
    0,   0,   0,   0,   0,   0,   0,   30,  0,   180, 225, 0,   52,  0,   0,   0,   0,   0,   0,   0,   0,   0,
    0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   255, 150, 193, 203, 184, 151, 163, 204, 217, 217, 211, 162,
    216, 193, 199, 197, 207, 201, 194, 187, 180, 196, 181, 180, 182, 195, 198, 197, 178, 191, 186, 151, 164, 210,
    194, 212, 199, 218, 198, 195, 183, 211, 163, 189, 212, 199, 213, 214, 210, 162, 211, 223, 213, 193, 185, 167,
    198, 182, 160, 174, 183, 174, 141, 236, 162, 225, 201, 223, 221, 238, 218, 206, 213, 229, 163, 211, 221, 210,
    230, 226, 218, 172, 226, 231, 233, 214, 197, 194, 200, 207, 173, 180, 168, 180, 152, 0,   115, 117, 110, 107,
    104, 102, 103, 116, 114, 104, 100, 97,  103, 101, 100, 120, 104, 112, 104, 104, 110, 106, 123, 101, 102, 112,
    105, 100, 105, 102, 100, 134, 106, 102, 100, 102, 106, 102, 103, 106, 103, 106, 100, 96,  98,  100, 102, 99,
    102, 104, 102, 103, 103, 102, 102, 103, 131, 116, 99,  104, 109, 103, 103, 100, 0,   0,   101, 119, 91,  95,
    53,  51,  55,  68,  62,  45,  58,  38,  125, 108, 138, 122, 57,  55,  50,  58,  103, 118, 101, 101, 50,  48,
    17,  0,   0,   0,   130, 100, 135, 100, 75,  91,  91,  86,  84,  79,  76,  75,  73,  63,  0,   99,  133, 0,
    0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0};

// The lead bytes of the UTF-8 forms of the text characters that fold to
// ASCII letters: the Kelvin sign (to "k") and the long s (to "s").
constexpr unsigned char kKelvinLead = 0xE2;
constexpr unsigned char kLongSLead = 0xC5;

bool foldsFromOutside(char lower)
{
    return lower == 'k' || lower == 's';
}

// How often a byte class passes, on the scale of kByteFrequency.
int frequency(ByteClass const& test)
{
    int most = 0;
    int members = 0;
    for (int b = 0; b < 256; ++b) {
        if (test.passes(static_cast<unsigned char>(b))) {
            most = std::max<int>(most, kByteFrequency[b]);
            ++members;
        }
    }
    return most + 4 * (members - 1);
}

// A class of one, two bytes that differ in one bit, or such a pair and one
// more; empty when the bytes cannot be put so.
std::optional<ByteClass> classOf(std::vector<unsigned char> bytes)
{
    std::sort(bytes.begin(), bytes.end());
    bytes.erase(std::unique(bytes.begin(), bytes.end()), bytes.end());
    const auto oneBit = [](unsigned char a, unsigned char b) {
        const unsigned d = unsigned(a ^ b);
        return d != 0 && (d & (d - 1)) == 0;
    };
    ByteClass test;
    if (bytes.size() == 1) {
        test.value = bytes[0];
        return test;
    }
    if (bytes.size() == 2) {
        if (oneBit(bytes[0], bytes[1])) {
            test.value = bytes[0] | bytes[1];
            test.fold = bytes[0] ^ bytes[1];
        } else {
            test.value = bytes[0];
            test.extra = bytes[1];
            test.hasExtra = true;
        }
        return test;
    }
    if (bytes.size() == 3) {
        for (std::size_t i = 0; i < 3; ++i) {
            const unsigned char a = bytes[(i + 1) % 3];
            const unsigned char b = bytes[(i + 2) % 3];
            if (oneBit(a, b)) {
                test.value = a | b;
                test.fold = a ^ b;
                test.extra = bytes[i];
                test.hasExtra = true;
                return test;
            }
        }
    }
    return std::nullopt;
}

// The case folding of every UTF-16 unit, as a case-insensitive comparison
// of Qt strings takes it.
std::vector<char16_t> const& unitFolds()
{
    static const std::vector<char16_t> folds = [] {
        std::vector<char16_t> all(0x10000);
        for (char32_t unit = 0; unit < 0x10000; ++unit)
            all[unit] = char16_t(QChar::toCaseFolded(unit));
        return all;
    }();
    return folds;
}

// The lead bytes of the UTF-8 forms of every character that folds as `unit`.
std::vector<unsigned char> foldedLeads(char16_t unit)
{
    std::vector<char16_t> const& folds = unitFolds();
    std::vector<unsigned char> leads;
    for (char32_t other = 0; other < 0x10000; ++other) {
        if (folds[other] != folds[unit] || (other >= 0xD800 && other <= 0xDFFF))
            continue;
        leads.push_back(other < 0x80    ? static_cast<unsigned char>(other)
                        : other < 0x800 ? static_cast<unsigned char>(0xC0 | (other >> 6))
                                        : static_cast<unsigned char>(0xE0 | (other >> 12)));
    }
    return leads;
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
    } else if (!matcher_.matchCase && setAnchor()) {
        strategy_ = Strategy::Anchored;
    }
}

void BufferScanner::setNeedle(std::string needle, bool caseless)
{
    caseless_ = caseless;
    if (caseless)
        std::transform(needle.begin(), needle.end(), needle.begin(), lowerAscii);
    needle_ = std::move(needle);
    foldsFromOutside_ = false;
    std::vector<ByteProbe> probes(needle_.size());
    std::vector<bool> outside(needle_.size());
    for (std::size_t i = 0; i < needle_.size(); ++i) {
        const char c = needle_[i];
        probes[i].offset = i;
        probes[i].test.value = static_cast<unsigned char>(c);
        if (caseless && c >= 'a' && c <= 'z') {
            probes[i].test.fold = 0x20;
            if (foldsFromOutside(c)) {
                // The folding character from outside ASCII starts where the
                // letter would.
                probes[i].test.extra = c == 'k' ? kKelvinLead : kLongSLead;
                probes[i].test.hasExtra = true;
                outside[i] = true;
                foldsFromOutside_ = true;
            }
        }
    }
    std::vector<int> score(needle_.size());
    for (std::size_t i = 0; i < needle_.size(); ++i)
        score[i] = frequency(probes[i].test);
    // The pair of the two rarest bytes whose distance is the same in every
    // match: none of the characters from the first up to the second may be
    // one that a longer character folds to.
    std::size_t single = 0;
    for (std::size_t i = 1; i < needle_.size(); ++i) {
        if (score[i] < score[single])
            single = i;
    }
    first_ = probes[single];
    paired_ = false;
    int best = 1 << 30;
    for (std::size_t i = 0; i < needle_.size(); ++i) {
        if (outside[i])
            continue;
        for (std::size_t j = i + 1; j < needle_.size(); ++j) {
            if (score[i] + score[j] < best) {
                best = score[i] + score[j];
                first_ = probes[i];
                second_ = probes[j];
                paired_ = true;
            }
            if (outside[j])
                break;
        }
    }
    if (!paired_)
        first_ = probes[single];
}

// A needle that is not ASCII and ignores case: the probe is the lead byte of
// the text characters that fold as its rarest character.
bool BufferScanner::setAnchor()
{
    paired_ = false;
    int best = 1 << 30;
    bool found = false;
    QString const& literal = matcher_.literal;
    std::vector<char16_t> tried;
    for (qsizetype i = 0; i < literal.size() && tried.size() < 32; ++i) {
        const char16_t unit = literal.at(i).unicode();
        if ((unit >= 0xD800 && unit <= 0xDFFF) || unit == 0xFFFD)
            continue; // a broken byte decodes to U+FFFD: no lead byte to probe
        if (std::find(tried.begin(), tried.end(), unit) != tried.end())
            continue;
        tried.push_back(unit);
        const std::optional<ByteClass> test = classOf(foldedLeads(unit));
        if (!test)
            continue;
        const int score = frequency(*test);
        if (score < best) {
            best = score;
            first_ = ByteProbe{0, *test};
            found = true;
        }
    }
    return found;
}

bool BufferScanner::needleAt(const char* at) const
{
    if (!caseless_)
        return std::memcmp(at, needle_.data(), needle_.size()) == 0;
    for (std::size_t i = 0; i < needle_.size(); ++i) {
        if (lowerAscii(at[i]) != needle_[i])
            return false;
    }
    return true;
}

bool BufferScanner::scan(std::string_view text, std::int64_t firstLine, HitSink const& sink)
{
    switch (strategy_) {
    case Strategy::Literal:
    case Strategy::RegexLiteral:
        return scanLiteral(text, firstLine, sink);
    case Strategy::Anchored:
        return scanAnchored(text, firstLine, sink);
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

bool holdsOutsideFolds(std::string_view line)
{
    for (const char c : line) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte == kKelvinLead || byte == kLongSLead)
            return true;
    }
    return false;
}

} // namespace

bool BufferScanner::scanLiteral(std::string_view text, std::int64_t firstLine, HitSink const& sink)
{
    LineCursor cursor{text, 0, 0, firstLine};
    const std::size_t n = text.size();
    const std::size_t len = needle_.size();
    if (len == 0 || len > n)
        return true;
    const bool verify = strategy_ == Strategy::RegexLiteral;
    const std::size_t last = n - len;
    // The line whose decoded comparison was asked for, once known.
    std::size_t lineEnd = std::string_view::npos;
    bool lineDecoded = false;
    std::size_t pos = 0;
    while (pos <= last) {
        const std::size_t at = findProbes(text, pos, last, first_, paired_ ? &second_ : nullptr);
        if (at == std::string_view::npos)
            break;
        // The probed byte lies inside the match, so on its line.
        cursor.moveTo(at + first_.offset);
        const auto [content, feed] = cursor.ends(std::max(at, cursor.lineStart));
        const std::string_view line = text.substr(cursor.lineStart, content - cursor.lineStart);
        if (foldsFromOutside_ && lineEnd != feed) {
            lineEnd = feed;
            lineDecoded = holdsOutsideFolds(line);
        }
        std::int64_t start = -1;
        std::int64_t length = std::int64_t(len);
        bool decided = false; // the line's first match, or that it has none, is known
        if (foldsFromOutside_ && lineDecoded) {
            std::tie(start, length) = matcher_.firstMatchUtf8(line);
            decided = true;
        } else if (at >= cursor.lineStart && at + len <= content && needleAt(text.data() + at)) {
            const std::size_t inLine = at - cursor.lineStart;
            if (verify) {
                std::tie(start, length) = matcher_.firstMatchUtf8(line);
                decided = true;
            } else if (!matcher_.wholeWord || (!wordBefore(line, inLine) && !wordAfter(line, inLine + len))) {
                start = std::int64_t(inLine);
                decided = true;
            }
        }
        if (!decided) {
            pos = at + 1;
            continue;
        }
        if (start >= 0 && !sink(cursor.line, line, start, length))
            return false;
        if (feed >= n)
            break;
        cursor.nextLine(feed);
        pos = feed + 1;
    }
    return true;
}

bool BufferScanner::scanAnchored(std::string_view text, std::int64_t firstLine, HitSink const& sink)
{
    LineCursor cursor{text, 0, 0, firstLine};
    const std::size_t n = text.size();
    std::size_t pos = 0;
    while (pos < n) {
        const std::size_t at = findProbes(text, pos, n - 1, first_, nullptr);
        if (at == std::string_view::npos)
            break;
        cursor.moveTo(at);
        const auto [content, feed] = cursor.ends(at);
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

namespace {

// An open file descriptor, closed when it goes.
class FileHandle {
public:
    explicit FileHandle(int fd)
        : fd_(fd)
    {
    }
    ~FileHandle()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    FileHandle(FileHandle const&) = delete;
    FileHandle& operator=(FileHandle const&) = delete;
    int get() const { return fd_; }

    // Reads what is there up to `room` bytes; 0 at the end, and for an error
    // (the rest of the file is then taken as missing).
    std::size_t read(char* into, std::size_t room) const
    {
        while (true) {
            const ssize_t got = ::read(fd_, into, room);
            if (got >= 0)
                return std::size_t(got);
            if (errno != EINTR)
                return 0;
        }
    }

private:
    int fd_;
};

} // namespace

FileScanOutcome scanFile(QString const& path, BufferScanner& scanner, std::atomic<bool> const& cancel, int limit,
                         std::vector<FileHit>& hits)
{
    return scanFile(QFile::encodeName(path).toStdString(), path, scanner, cancel, limit, hits);
}

FileScanOutcome scanFile(std::string const& localPath, QString const& path, BufferScanner& scanner,
                         std::atomic<bool> const& cancel, int limit, std::vector<FileHit>& hits)
{
    FileScanOutcome outcome;
    // Not blocking: a file that became a pipe after the walk listed it must
    // not hold the reader.
    const FileHandle file(::open(localPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (file.get() < 0) {
        outcome.denied = errno == EACCES || errno == EPERM;
        return outcome;
    }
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
        if (!final) // the lines of the last block need no counting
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
        const std::size_t fresh = file.read(buffer.data() + used, buffer.size() - used);
        const bool final = fresh == 0;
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
