#include "fileio/LegacyCodecConversion.h"

#include "fileio/LargeBuffer.h"
#include "fileio/UnicodeTranscoding.h"

#include <QString>
#include <QTextCodec>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace ZOQ::encread::detail {
namespace {

// Large enough to amortise the codec calls, small enough that the UTF-16
// intermediate stays a few megabytes whatever the file size.
constexpr std::size_t kChunkBytes = kCodecPieceBytes;

// Compares a stream that arrives in pieces with an expected byte string.
class StreamMatcher {
public:
    explicit StreamMatcher(std::string_view expected)
        : m_expected(expected)
    {
    }

    void feed(const char* data, std::size_t size)
    {
        if (m_mismatch != kAllConverted)
            return;
        const std::size_t available = m_expected.size() - m_position;
        const std::size_t n = std::min(size, available);
        const char* expected = m_expected.data() + m_position;
        const auto where = std::mismatch(data, data + n, expected);
        if (where.first != data + n) {
            m_mismatch = m_position + std::size_t(where.first - data);
            return;
        }
        if (size > available) {
            m_mismatch = m_expected.size();
            return;
        }
        m_position += size;
    }

    std::size_t finish() const
    {
        if (m_mismatch == kAllConverted && m_position != m_expected.size())
            return m_position;
        return m_mismatch;
    }

private:
    std::string_view m_expected;
    std::size_t m_position = 0;
    std::size_t m_mismatch = kAllConverted;
};

// The codecs never flush a stateful encoder (ISO-2022 would lack its closing
// escape); encoding one ASCII letter returns it to its initial state.
QByteArray flushEncoder(QTextCodec& codec, QTextCodec::ConverterState& state)
{
    const QChar letter(u'A');
    QByteArray tail = codec.fromUnicode(&letter, 1, &state);
    if (tail.endsWith('A'))
        tail.chop(1);
    else
        tail.clear();
    return tail;
}

// Where a chunk of UTF-8 may end without splitting a character.
std::size_t chunkEnd(std::string_view text, std::size_t start)
{
    std::size_t end = std::min(text.size(), start + kChunkBytes);
    for (int k = 0; k < 3 && end < text.size() && end > start + 1; ++k) {
        if ((static_cast<unsigned char>(text[end]) & 0xC0) != 0x80)
            break;
        --end;
    }
    return end;
}

// Most code pages map each byte to one character on its own. Their codec is
// asked once per byte; converting through the table is then exact and many
// times faster than the codec, which matters for files of hundreds of MB.
struct SingleByteTable {
    std::array<bool, 256> reversible{}; // the character encodes back to the same byte
    std::array<std::array<char, 4>, 256> utf8{};
    std::array<unsigned char, 256> utf8Length{};
    std::vector<std::pair<char32_t, unsigned char>> encoded; // sorted; reversible bytes only
    std::array<std::int16_t, 0x800> encodedLow{};            // byte for a code point below U+0800, or -1
    bool asciiAsIs = false;                                  // bytes below 0x80 are those characters, reversibly
};

constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;

std::uint64_t load8(const unsigned char* p)
{
    std::uint64_t word;
    std::memcpy(&word, p, sizeof word);
    return word;
}

std::unique_ptr<SingleByteTable> buildSingleByteTable(QTextCodec& codec)
{
    auto table = std::make_unique<SingleByteTable>();
    for (int b = 0; b < 256; ++b) {
        const char byte = char(b);
        const QString decoded = codec.toUnicode(&byte, 1);
        if (decoded.size() != 1 || decoded.at(0).isSurrogate())
            return nullptr; // a lead byte or a shift: not a single-byte code page
        const QByteArray back = codec.fromUnicode(decoded);
        const char32_t cp = decoded.at(0).unicode();
        table->reversible[b] = back.size() == 1 && back.at(0) == byte;
        const QByteArray utf8 = decoded.toUtf8();
        std::memcpy(table->utf8[b].data(), utf8.constData(), std::size_t(utf8.size()));
        table->utf8Length[b] = static_cast<unsigned char>(utf8.size());
        if (table->reversible[b])
            table->encoded.emplace_back(cp, static_cast<unsigned char>(b));
    }
    table->asciiAsIs = true;
    for (int b = 0; b < 0x80; ++b)
        table->asciiAsIs = table->asciiAsIs && table->reversible[b] && table->utf8Length[b] == 1
                           && table->utf8[b][0] == char(b);
    std::sort(table->encoded.begin(), table->encoded.end());
    table->encodedLow.fill(-1);
    for (const auto& [cp, byte] : table->encoded) {
        if (cp < table->encodedLow.size() && table->encodedLow[cp] < 0)
            table->encodedLow[cp] = byte;
    }
    return table;
}

// Null for a codec that is not single-byte. Codecs live as long as the
// program, so their tables do too.
const SingleByteTable* singleByteTable(QTextCodec& codec)
{
    static std::mutex mutex;
    static std::map<QTextCodec*, std::unique_ptr<SingleByteTable>> tables;
    const std::lock_guard lock(mutex);
    auto it = tables.find(&codec);
    if (it == tables.end())
        it = tables.emplace(&codec, buildSingleByteTable(codec)).first;
    return it->second.get();
}

// Where the first byte of a word of eight with its high bit set is (little
// or big endian alike, counted from the lowest address).
unsigned firstHighByte(std::uint64_t highBits)
{
    if constexpr (std::endian::native == std::endian::little)
        return unsigned(std::countr_zero(highBits)) / 8;
    else
        return unsigned(std::countl_zero(highBits)) / 8;
}

// What the bytes of `p[0, size)` take in UTF-8.
std::size_t decodedLength(const SingleByteTable& table, const unsigned char* p, std::size_t size)
{
    if (!table.asciiAsIs) {
        std::size_t length = 0;
        for (std::size_t i = 0; i < size; ++i)
            length += table.utf8Length[p[i]];
        return length;
    }
    // Every byte takes one at least; only bytes with the high bit set take more.
    std::size_t length = size;
    std::size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        std::uint64_t high = load8(p + i) & kHighBits;
        for (; high != 0; high &= high - 1) {
            const unsigned bit = unsigned(std::countr_zero(high)) / 8;
            const unsigned byte = std::endian::native == std::endian::little ? bit : 7 - bit;
            length += table.utf8Length[p[i + byte]] - 1u;
        }
    }
    for (; i < size; ++i)
        length += table.utf8Length[p[i]] - 1u;
    return length;
}

std::size_t decodeSingleByte(const SingleByteTable& table, const char* data, std::size_t size, std::string& out)
{
    const auto* p = reinterpret_cast<const unsigned char*>(data);
    const std::size_t start = out.size();
    resizeLarge(out, start + decodedLength(table, p, size));
    char* d = out.data() + start;
    std::size_t first = kAllConverted;
    auto put = [&](std::size_t i) {
        const unsigned char b = p[i];
        if (!table.reversible[b] && first == kAllConverted)
            first = i;
        const std::size_t n = table.utf8Length[b];
        if (n == 1) {
            *d++ = table.utf8[b][0];
        } else {
            std::memcpy(d, table.utf8[b].data(), n);
            d += n;
        }
    };
    std::size_t i = 0;
    if (table.asciiAsIs) {
        // Runs of ASCII, most of most texts, go eight bytes at a time; a word
        // that holds other bytes goes as far as the first of them at once.
        while (i + 8 <= size) {
            const std::uint64_t word = load8(p + i);
            const std::uint64_t high = word & kHighBits;
            std::memcpy(d, &word, 8);
            if (high == 0) {
                d += 8;
                i += 8;
                continue;
            }
            const unsigned ascii = firstHighByte(high);
            d += ascii;
            i += ascii;
            put(i++);
        }
    }
    for (; i < size; ++i)
        put(i);
    return first;
}

std::size_t encodeSingleByte(QTextCodec& codec, const SingleByteTable& table, std::string_view text, QByteArray& out)
{
    const qsizetype start = out.size();
    // Every character takes one byte and at least one in the text.
    resizeLarge(out, start + qsizetype(text.size()));
    char* d = out.data() + start;
    char* limit = out.data() + out.size();
    auto put = [&](char c) {
        if (d == limit) {
            const qsizetype used = d - out.data();
            out.resize(out.size() + out.size() / 8 + 64);
            d = out.data() + used;
            limit = out.data() + out.size();
        }
        *d++ = c;
    };
    std::size_t first = kAllConverted;
    const auto begin = table.encoded.begin();
    const auto end = table.encoded.end();
    const std::size_t invalid = forEachCodePoint(text, [&](std::uint32_t cp, std::size_t offset) {
        if (cp < table.encodedLow.size() && table.encodedLow[cp] >= 0) {
            put(char(table.encodedLow[cp]));
            return;
        }
        const auto it = std::lower_bound(begin, end, std::pair<char32_t, unsigned char>(char32_t(cp), 0));
        if (it != end && it->first == cp) {
            put(char(it->second));
            return;
        }
        // Not in the code page: the codec's own substitute, reported.
        if (first == kAllConverted)
            first = offset;
        const char32_t one = char32_t(cp);
        const QByteArray substitute = codec.fromUnicode(QString::fromUcs4(&one, 1));
        for (char c : substitute)
            put(c);
    });
    out.resize(d - out.data());
    return std::min(first, invalid);
}

} // namespace

std::size_t decodeWithCodec(QTextCodec& codec, const char* data, std::size_t size, std::string& out)
{
    if (const SingleByteTable* table = singleByteTable(codec))
        return decodeSingleByte(*table, data, size, out);
    QTextCodec::ConverterState decoder;
    QTextCodec::ConverterState reencoder;
    StreamMatcher matcher(std::string_view(data, size));
    out.reserve(out.size() + size + size / 8);
    for (std::size_t start = 0; start < size; start += kChunkBytes) {
        const int n = int(std::min(kChunkBytes, size - start));
        const QString piece = codec.toUnicode(data + start, n, &decoder);
        const QByteArray utf8 = piece.toUtf8();
        out.append(utf8.constData(), std::size_t(utf8.size()));
        const QByteArray back = codec.fromUnicode(piece.constData(), int(piece.size()), &reencoder);
        matcher.feed(back.constData(), std::size_t(back.size()));
    }
    const QByteArray tail = flushEncoder(codec, reencoder);
    matcher.feed(tail.constData(), std::size_t(tail.size()));
    return matcher.finish();
}

void decodePieceWithCodec(QTextCodec& codec, QTextCodec::ConverterState& state, const char* data, std::size_t size,
                          std::string& out)
{
    if (const SingleByteTable* table = singleByteTable(codec)) {
        decodeSingleByte(*table, data, size, out);
        return;
    }
    for (std::size_t start = 0; start < size; start += kChunkBytes) {
        const int n = int(std::min(kChunkBytes, size - start));
        const QByteArray utf8 = codec.toUnicode(data + start, n, &state).toUtf8();
        out.append(utf8.constData(), std::size_t(utf8.size()));
    }
}

std::size_t encodeWithCodec(QTextCodec& codec, std::string_view text, QByteArray& out)
{
    if (const SingleByteTable* table = singleByteTable(codec))
        return encodeSingleByte(codec, *table, text, out);
    QTextCodec::ConverterState encoder;
    QTextCodec::ConverterState redecoder;
    StreamMatcher matcher(text);
    out.reserve(out.size() + qsizetype(text.size()));
    auto check = [&](const QByteArray& encoded) {
        const QString back = codec.toUnicode(encoded.constData(), int(encoded.size()), &redecoder);
        const QByteArray utf8 = back.toUtf8();
        matcher.feed(utf8.constData(), std::size_t(utf8.size()));
    };
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = chunkEnd(text, start);
        const QString piece = QString::fromUtf8(text.data() + start, qsizetype(end - start));
        const QByteArray encoded = codec.fromUnicode(piece.constData(), int(piece.size()), &encoder);
        out.append(encoded);
        check(encoded);
        start = end;
    }
    const QByteArray tail = flushEncoder(codec, encoder);
    out.append(tail);
    check(tail);
    return matcher.finish();
}

} // namespace ZOQ::encread::detail
