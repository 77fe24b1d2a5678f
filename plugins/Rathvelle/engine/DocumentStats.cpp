/*
 * Counts words, characters, line breaks and bytes of UTF-8 text in one pass, and turns the counts
 * into reading times and a status-bar summary. computeStats takes whole 16-byte ASCII blocks
 * through SSE2 masks when it can. Otherwise it goes byte by byte, using the kAscii table for ASCII
 * and decodeSequence for longer sequences. Both paths share the running counters and the inWord
 * flag, so a word that spans a block edge is counted once. readingTimeFor sorts a word count into
 * a ReadingTime and readingTimeText words it. statusSummaryParts picks the parts the Config asks
 * for, and statusSummaryText joins them.
 */
#include "plugins/Rathvelle/engine/DocumentStats.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <QCoreApplication>
#include <QLocale>

namespace ZOQ::docstats {

namespace {

// Translation context for tr below; it is also passed to readingTimeText, so the reading-time
// texts share it.
constexpr const char* kContext = "ZOQ::docstats::Rathvelle";

// Includes LF and CR, which fall in 0x09–0x0D. computeStats calls it only for bytes or decoded
// code points outside the kAscii path.
constexpr bool isWhitespace(std::uint32_t c)
{
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680
           || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// In computeStats each match counts as one word and ends the current word, so "漢字abc" gives three
// words.
constexpr bool isCjk(std::uint32_t c)
{
    return (c >= 0x3040 && c <= 0x30FF) || (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF)
           || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0x20000 && c <= 0x2FA1F);
}

// Only letters and digits, so an underscore or an apostrophe splits "don't" into two words.
constexpr bool isAsciiWord(std::uint32_t c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Per ASCII byte: bit 0 a word character, bit 1 white space that is not a
// line break, bit 2 a line feed, bit 3 a carriage return.
constexpr std::array<std::uint8_t, 128> kAscii = [] {
    // Built at compile time. For example, 'a' maps to 1, ' ' to 2, '\n' to 4, '\r' to 8 and '.' to
    // 0.
    std::array<std::uint8_t, 128> table{};
    for (std::uint32_t c = 0; c < 128; ++c) {
        std::uint8_t flags = 0;
        if (isAsciiWord(c))
            flags |= 1;
        // Vertical tab and form feed count as spaces. LF and CR get their own bits, so that
        // computeStats can count them as line breaks and still take them out of
        // charactersNoSpaces.
        if (c == 0x09 || c == 0x0B || c == 0x0C || c == 0x20)
            flags |= 2;
        if (c == 0x0A)
            flags |= 4;
        if (c == 0x0D)
            flags |= 8;
        table[c] = flags;
    }
    return table;
}();

// The length of the well-formed sequence that starts at p[i] (2 to 4) and its
// code point, or 0 when the byte stands alone.
int decodeSequence(const unsigned char* p, std::size_t i, std::size_t n, std::uint32_t& codePoint)
{
    const unsigned char lead = p[i];
    int length = 0;
    std::uint32_t value = 0;
    // A lead of 110xxxxx means two bytes, 1110xxxx three and 11110xxx four. Continuation bytes
    // (10xxxxxx) and 0xF8 and above stand alone.
    if ((lead & 0xE0) == 0xC0) {
        length = 2;
        value = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        value = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        value = lead & 0x07;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text stands alone, so its lead is counted as one
    // character.
    if (n - i < std::size_t(length))
        return 0;
    for (int k = 1; k < length; ++k) {
        const unsigned char next = p[i + std::size_t(k)];
        if ((next & 0xC0) != 0x80)
            return 0;
        // For example, C3 A9 gives 0x03 from the lead, then (0x03 << 6) | 0x29 = 0xE9.
        value = (value << 6) | (next & 0x3F);
    }
    // On failure codePoint is left as the caller set it, which is the lead byte.
    codePoint = value;
    return length;
}

#if defined(__SSE2__)
// The set bits of a 16-bit mask. Without the POPCNT instruction in the
// target std::popcount is a library call per mask, a third of the time of a
// count; this stays in registers.
constexpr std::uint32_t bits16(std::uint32_t x)
{
#if defined(__POPCNT__)
    return std::uint32_t(std::popcount(x));
#else
    // Adds bits pairwise, then per nibble, then per byte, and finally sums the two bytes. The
    // result is at most 16, so the 0x1F mask keeps it whole; 0xFFFF gives 16.
    x = x - ((x >> 1) & 0x5555u);
    x = (x & 0x3333u) + ((x >> 2) & 0x3333u);
    x = (x + (x >> 4)) & 0x0F0Fu;
    return (x + (x >> 8)) & 0x1Fu;
#endif
}

// Bit masks over 16 bytes, bit k for byte k.
struct AsciiBlock {
    // When false, the other masks are left at zero and must not be used.
    bool ascii = false;
    std::uint32_t word = 0;
    std::uint32_t space = 0;
    std::uint32_t lineFeed = 0;
    std::uint32_t carriageReturn = 0;
};

AsciiBlock asciiBlock(const unsigned char* p)
{
    AsciiBlock block;
    // An unaligned load that reads 16 bytes from p. The caller checks that n - i >= 16.
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    // movemask collects the top bit of each byte, so any byte from 0x80 up makes the block
    // non-ASCII.
    if (_mm_movemask_epi8(v) != 0)
        return block;
    block.ascii = true;
    // The compares are signed. That is harmless here because every byte is below 0x80. The result
    // is low <= x <= high, written as low-1 < x < high+1.
    const auto between = [](__m128i x, char low, char high) {
        return _mm_and_si128(_mm_cmpgt_epi8(x, _mm_set1_epi8(char(low - 1))),
                             _mm_cmplt_epi8(x, _mm_set1_epi8(char(high + 1))));
    };
    // OR-ing 0x20 folds A–Z onto a–z. No other byte lands in a–z, since 0x40 and 0x5B–0x5F become
    // 0x60 and 0x7B–0x7F.
    const __m128i lower = _mm_or_si128(v, _mm_set1_epi8(0x20));
    const __m128i word = _mm_or_si128(between(v, '0', '9'), between(lower, 'a', 'z'));
    const __m128i space = _mm_or_si128(
        _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(0x20)), _mm_cmpeq_epi8(v, _mm_set1_epi8(0x09))),
        _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(0x0B)), _mm_cmpeq_epi8(v, _mm_set1_epi8(0x0C))));
    block.word = std::uint32_t(_mm_movemask_epi8(word));
    block.space = std::uint32_t(_mm_movemask_epi8(space));
    block.lineFeed = std::uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(0x0A))));
    block.carriageReturn = std::uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(0x0D))));
    return block;
}
#endif

QString tr(const char* text)
{
    return QCoreApplication::translate(kContext, text);
}

} // namespace

// Characters are the bytes less the continuation bytes of the sequences, and
// the characters without spaces are those less white space and line breaks,
// so the ASCII path only counts words, spaces and line breaks; with SSE2 it
// counts sixteen ASCII bytes at a time.
TextStats computeStats(std::string_view text)
{
    TextStats stats;
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    std::int64_t words = 0;
    std::int64_t spaces = 0;
    std::int64_t lineFeeds = 0;
    std::int64_t returns = 0;
    std::int64_t pairs = 0;
    std::int64_t continuations = 0;
    // 1 when the last counted byte was a word character. It carries over between blocks and
    // between the two paths.
    std::uint32_t inWord = 0;
    std::size_t i = 0;
    // Up to this index the bytes are counted one by one: their block held a non-ASCII byte.
    std::size_t scalarUntil = 0;
    while (i < n) {
#if defined(__SSE2__)
        // Taken only past scalarUntil and with 16 bytes left, so a tail shorter than 16 bytes goes
        // byte by byte.
        if (i >= scalarUntil && n - i >= 16) {
            const AsciiBlock block = asciiBlock(p + i);
            if (block.ascii) {
                // A CR just before the block can pair with an LF at bit 0. This covers a CR ending
                // the previous block or byte.
                const std::uint32_t previousReturn = i > 0 && p[i - 1] == 0x0D ? 1 : 0;
                // A word starts at bit k when bit k is set and the bit before it is not. inWord
                // stands in for the bit before bit 0. For example, word bits 0–2 and 5–6 with
                // inWord 1 add one word: the run at 0–2 continues the previous one.
                words += bits16(block.word & ~((block.word << 1) | inWord) & 0xFFFFu);
                // Bit 15 tells whether the block ends inside a word.
                inWord = (block.word >> 15) & 1;
                spaces += bits16(block.space);
                lineFeeds += bits16(block.lineFeed);
                returns += bits16(block.carriageReturn);
                // An LF at bit k pairs with a CR at bit k−1. For example, CR at byte 3 and LF at
                // byte 4 give one pair.
                pairs += bits16(block.lineFeed & ((block.carriageReturn << 1) | previousReturn));
                i += 16;
                continue;
            }
            // The next 16 bytes go one by one, so this block is not tried again at each byte. A
            // sequence that runs past the block's end is still decoded whole.
            scalarUntil = i + 16;
        }
#endif
        const unsigned char c = p[i];
        if (c < 0x80) {
            const std::uint32_t flags = kAscii[c];
            const std::uint32_t word = flags & 1;
            words += word & (inWord ^ 1);
            inWord = word;
            spaces += (flags >> 1) & 1;
            const std::uint32_t lineFeed = (flags >> 2) & 1;
            lineFeeds += lineFeed;
            returns += (flags >> 3) & 1;
            // Same pairing as the block path. It also catches a CR that ended a block.
            pairs += lineFeed & std::uint32_t(i > 0 && p[i - 1] == 0x0D);
            ++i;
            continue;
        }
        // Preset to the byte, so a byte that stands alone counts with its own value as code point.
        std::uint32_t codePoint = c;
        const int length = decodeSequence(p, i, n, codePoint);
        if (length > 0) {
            // Continuation bytes are collected so that characters can be the bytes minus these.
            continuations += length - 1;
            i += std::size_t(length);
        } else {
            ++i;
        }
        if (isCjk(codePoint)) {
            ++words;
            // Ends the word, so a letter right after the ideograph starts a new one.
            inWord = 0;
            continue;
        }
        if (isWhitespace(codePoint))
            ++spaces;
        // Outside ASCII every character that is not white space joins a word, so accented letters
        // and non-ASCII punctuation stay inside words.
        const std::uint32_t word = codePoint < 0x80 ? std::uint32_t(isAsciiWord(codePoint))
                                                    : std::uint32_t(!isWhitespace(codePoint));
        words += word & (inWord ^ 1);
        inWord = word;
    }
    stats.bytes = std::int64_t(n);
    stats.crlf = pairs;
    // lf and cr keep only lone breaks. For "a\r\nb\nc" that is crlf 1, lf 1, cr 0, and so 3 lines;
    // an empty text has 1.
    stats.lf = lineFeeds - pairs;
    stats.cr = returns - pairs;
    stats.lines = stats.crlf + stats.lf + stats.cr + 1;
    stats.words = words;
    // For example, "é!" is 3 bytes with 1 continuation, so 2 characters.
    stats.characters = std::int64_t(n) - continuations;
    // lineFeeds and returns are taken out in full, so a CR LF pair removes two characters.
    stats.charactersNoSpaces = stats.characters - spaces - lineFeeds - returns;
    return stats;
}

double readingTimeMinutes(std::int64_t words, double wordsPerMinute)
{
    // Speeds below 1 are treated as 1.
    if (words <= 0)
        return 0.0;
    return double(words) / std::max(wordsPerMinute, 1.0);
}

ReadingTime readingTimeFor(std::int64_t words, double wordsPerMinute)
{
    if (words < 1)
        return {};
    // Also true for a speed that is not a number.
    if (!(wordsPerMinute >= 1.0))
        wordsPerMinute = 1.0;
    // For example, 100 words at 200 wpm give 0.5 (under one minute), and 450 give 2.25, which
    // reports 2.
    const double minutes = double(words) / wordsPerMinute;
    // An infinite speed gives 0 minutes and so Zero.
    if (!(minutes > 0.0))
        return {};
    if (minutes < 1.0)
        return {ReadingTimeKind::UnderOneMinute, 0};
    // llround rounds halves away from zero: 300 words at 200 wpm is 1.5, giving 2.
    return {ReadingTimeKind::Minutes, std::int64_t(std::llround(minutes))};
}

QString readingTimeText(const ReadingTime& time, const char* context)
{
    switch (time.kind) {
    case ReadingTimeKind::Zero:
        return QCoreApplication::translate(context, "0 min");
    case ReadingTimeKind::UnderOneMinute:
        return QCoreApplication::translate(context, "< 1 min");
    case ReadingTimeKind::Minutes:
        break;
    }
    // Minutes breaks out of the switch to reach this line, and so does any value outside the three
    // kinds.
    return QCoreApplication::translate(context, "%1 min").arg(time.minutes);
}

QStringList statusSummaryParts(const Config& config, const TextStats& stats)
{
    QStringList parts;
    if (!config.statusBarEnabled)
        return parts;
    // The default locale, so numbers get its digit grouping.
    const QLocale locale;
    const auto number = [&locale](std::int64_t value) { return locale.toString(qlonglong(value)); };
    if (config.showWords)
        parts << tr("Words: %1").arg(number(stats.words));
    if (config.showChars)
        parts << tr("Chars: %1").arg(number(stats.characters));
    if (config.showCharsNoSpaces)
        parts << tr("Chars (no spaces): %1").arg(number(stats.charactersNoSpaces));
    if (config.showLines)
        parts << tr("Lines: %1").arg(number(stats.lines));
    if (config.showBytes)
        parts << tr("Bytes: %1").arg(number(stats.bytes));
    if (config.showReadingTime)
        parts << tr("Reading: %1")
                     .arg(readingTimeText(readingTimeFor(stats.words, config.readingWordsPerMinute), kContext));
    return parts;
}

QString statusSummaryText(const Config& config, const TextStats& stats)
{
    // Parts are separated by three spaces; when none is chosen the text is empty.
    return statusSummaryParts(config, stats).join(QStringLiteral("   "));
}

} // namespace ZOQ::docstats
