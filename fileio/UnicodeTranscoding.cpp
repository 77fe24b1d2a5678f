/*
 * Converts between UTF-8 and UTF-16/UTF-32 in either byte order, substituting U+FFFD and reporting
 * the byte offset of the first substitution. The decoders walk the input code unit by code unit
 * and hand each code point to a sink. toUtf8 runs a walk twice: first to add up the UTF-8 length,
 * then to write into `out` grown once to that size. The encoders follow the same two-pass pattern
 * over forEachCodePoint. Each converter returns the offset found by the writing pass.
 */
#include "fileio/UnicodeTranscoding.h"

#include "fileio/LargeBuffer.h"

#include <cstdint>

namespace ZOQ::encread::detail {
namespace {

constexpr std::uint32_t kReplacement = 0xFFFD;

// Bytes 0x12 0x34 give 0x1234 in big-endian order and 0x3412 in little-endian order.
inline std::uint32_t load16(const unsigned char* p, ByteOrder order)
{
    return order == ByteOrder::BigEndian ? (std::uint32_t(p[0]) << 8) | p[1] : (std::uint32_t(p[1]) << 8) | p[0];
}

inline std::uint32_t load32(const unsigned char* p, ByteOrder order)
{
    return order == ByteOrder::BigEndian
               ? (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3]
               : (std::uint32_t(p[3]) << 24) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[1]) << 8) | p[0];
}

inline bool isSurrogate(std::uint32_t v)
{
    return v >= 0xD800 && v <= 0xDFFF;
}

inline std::size_t utf8Length(std::uint32_t cp)
{
    // Must choose the same branch as putUtf8 for every value, because toUtf8 sizes the buffer from
    // this count and then writes with putUtf8.
    return cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4;
}

// Example: U+20AC takes the three-byte branch, giving 0xE2, 0x82, 0xAC.
inline char* putUtf8(char* d, std::uint32_t cp)
{
    if (cp < 0x80) {
        *d++ = char(cp);
    } else if (cp < 0x800) {
        *d++ = char(0xC0 | (cp >> 6));
        *d++ = char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        *d++ = char(0xE0 | (cp >> 12));
        *d++ = char(0x80 | ((cp >> 6) & 0x3F));
        *d++ = char(0x80 | (cp & 0x3F));
    } else {
        *d++ = char(0xF0 | (cp >> 18));
        *d++ = char(0x80 | ((cp >> 12) & 0x3F));
        *d++ = char(0x80 | ((cp >> 6) & 0x3F));
        *d++ = char(0x80 | (cp & 0x3F));
    }
    return d;
}

// The pointer is taken by reference so that each call advances the caller's write position.
inline void store16(char*& d, std::uint32_t u, ByteOrder order)
{
    if (order == ByteOrder::BigEndian) {
        *d++ = char(u >> 8);
        *d++ = char(u);
    } else {
        *d++ = char(u);
        *d++ = char(u >> 8);
    }
}

inline void store32(char*& d, std::uint32_t u, ByteOrder order)
{
    if (order == ByteOrder::BigEndian) {
        *d++ = char(u >> 24);
        *d++ = char(u >> 16);
        *d++ = char(u >> 8);
        *d++ = char(u);
    } else {
        *d++ = char(u);
        *d++ = char(u >> 8);
        *d++ = char(u >> 16);
        *d++ = char(u >> 24);
    }
}

// Calls sink(code point) for every code point of the UTF-16 data.
template <typename Sink>
std::size_t walkUtf16(const unsigned char* p, std::size_t size, ByteOrder order, Sink&& sink)
{
    std::size_t first = kAllConverted;
    std::size_t i = 0;
    while (i + 2 <= size) {
        const std::uint32_t u = load16(p + i, order);
        if (!isSurrogate(u)) {
            sink(u);
            i += 2;
            continue;
        }
        // A high surrogate followed by a low one forms a pair: D83D DE00 gives 0x10000 + (0x3D <<
        // 10) + 0x200 = U+1F600.
        if (u <= 0xDBFF && i + 4 <= size) {
            const std::uint32_t low = load16(p + i + 2, order);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                sink(0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
                i += 4;
                continue;
            }
        }
        // A lone or unpaired surrogate advances only 2 bytes, so a following unit is read again on
        // its own.
        if (first == kAllConverted)
            first = i;
        sink(kReplacement);
        i += 2;
    }
    // An odd trailing byte becomes one replacement at its own offset.
    if (i < size) {
        if (first == kAllConverted)
            first = i;
        sink(kReplacement);
    }
    return first;
}

template <typename Sink>
std::size_t walkUtf32(const unsigned char* p, std::size_t size, ByteOrder order, Sink&& sink)
{
    std::size_t first = kAllConverted;
    std::size_t i = 0;
    for (; i + 4 <= size; i += 4) {
        const std::uint32_t v = load32(p + i, order);
        // Values above U+10FFFF and surrogate values are not code points, so each becomes one
        // replacement.
        if (v > 0x10FFFF || isSurrogate(v)) {
            if (first == kAllConverted)
                first = i;
            sink(kReplacement);
        } else {
            sink(v);
        }
    }
    // One to three leftover bytes give a single replacement.
    if (i < size) {
        if (first == kAllConverted)
            first = i;
        sink(kReplacement);
    }
    return first;
}

// Two passes, so that the output is allocated once at its exact size.
template <typename Walk>
std::size_t toUtf8(Walk walk, std::string& out)
{
    // The result of the counting pass is discarded; both passes see the same input, so the writing
    // pass returns the same offset.
    std::size_t length = 0;
    walk([&length](std::uint32_t cp) { length += utf8Length(cp); });
    const std::size_t start = out.size();
    resizeLarge(out, start + length);
    char* d = out.data() + start;
    return walk([&d](std::uint32_t cp) { d = putUtf8(d, cp); });
}

} // namespace

std::size_t utf16ToUtf8(const char* data, std::size_t size, ByteOrder order, std::string& out)
{
    // Unsigned bytes keep values of 0x80 and above from sign-extending in the shifts of load16 and
    // load32.
    const auto* p = reinterpret_cast<const unsigned char*>(data);
    return toUtf8([&](auto&& sink) { return walkUtf16(p, size, order, sink); }, out);
}

std::size_t utf32ToUtf8(const char* data, std::size_t size, ByteOrder order, std::string& out)
{
    const auto* p = reinterpret_cast<const unsigned char*>(data);
    return toUtf8([&](auto&& sink) { return walkUtf32(p, size, order, sink); }, out);
}

std::size_t utf8ToUtf16(std::string_view text, ByteOrder order, QByteArray& out)
{
    qsizetype length = 0;
    // Code points at or above 0x10000 need a surrogate pair of 4 bytes. A malformed UTF-8 byte
    // comes through as U+FFFD and takes 2 bytes.
    forEachCodePoint(text, [&length](std::uint32_t cp, std::size_t) { length += cp < 0x10000 ? 2 : 4; });
    const qsizetype start = out.size();
    resizeLarge(out, start + length);
    char* d = out.data() + start;
    return forEachCodePoint(text, [&](std::uint32_t cp, std::size_t) {
        if (cp < 0x10000) {
            store16(d, cp, order);
        } else {
            // For U+1F600, 0xF600 >> 10 = 0x3D gives D83D and 0xF600 & 0x3FF = 0x200 gives DE00.
            store16(d, 0xD800 + ((cp - 0x10000) >> 10), order);
            store16(d, 0xDC00 + ((cp - 0x10000) & 0x3FF), order);
        }
    });
}

std::size_t utf8ToUtf32(std::string_view text, ByteOrder order, QByteArray& out)
{
    qsizetype count = 0;
    // Every code point, including U+FFFD for a bad byte, takes exactly 4 bytes.
    forEachCodePoint(text, [&count](std::uint32_t, std::size_t) { ++count; });
    const qsizetype start = out.size();
    resizeLarge(out, start + count * 4);
    char* d = out.data() + start;
    return forEachCodePoint(text, [&](std::uint32_t cp, std::size_t) { store32(d, cp, order); });
}

} // namespace ZOQ::encread::detail
