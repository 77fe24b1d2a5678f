#pragma once

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Conversions between UTF-8 and UTF-16/UTF-32 that report where they had to
// substitute. Each returns the byte offset of the first unit it could not
// convert (replaced by U+FFFD), or kAllConverted.
namespace ZOQ::encread::detail {

inline constexpr std::size_t kAllConverted = static_cast<std::size_t>(-1);

enum class ByteOrder { BigEndian, LittleEndian };

// Appends to `out`. A lone surrogate or a cut-off unit at the end is a problem.
std::size_t utf16ToUtf8(const char* data, std::size_t size, ByteOrder order, std::string& out);
std::size_t utf32ToUtf8(const char* data, std::size_t size, ByteOrder order, std::string& out);

// Appends to `out`. Malformed UTF-8 in `text` is a problem.
std::size_t utf8ToUtf16(std::string_view text, ByteOrder order, QByteArray& out);
std::size_t utf8ToUtf32(std::string_view text, ByteOrder order, QByteArray& out);

// Calls sink(code point, offset) for each character of UTF-8 text; a byte
// that does not start a valid sequence gives one U+FFFD. Returns the offset
// of the first such byte.
template <typename Sink>
std::size_t forEachCodePoint(std::string_view text, Sink&& sink)
{
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t size = text.size();
    std::size_t first = kAllConverted;
    std::size_t i = 0;
    while (i < size) {
        const unsigned char lead = p[i];
        if (lead < 0x80) {
            sink(std::uint32_t(lead), i);
            ++i;
            continue;
        }
        std::size_t length = 0;
        std::uint32_t value = 0;
        std::uint32_t minimum = 0;
        if ((lead & 0xE0) == 0xC0) {
            length = 2, value = lead & 0x1F, minimum = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3, value = lead & 0x0F, minimum = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4, value = lead & 0x07, minimum = 0x10000;
        }
        bool valid = length != 0 && length <= size - i;
        for (std::size_t k = 1; valid && k < length; ++k) {
            const unsigned char c = p[i + k];
            valid = (c & 0xC0) == 0x80;
            value = (value << 6) | (c & 0x3F);
        }
        valid = valid && value >= minimum && value <= 0x10FFFF && (value < 0xD800 || value > 0xDFFF);
        if (!valid) {
            if (first == kAllConverted)
                first = i;
            sink(std::uint32_t(0xFFFD), i);
            ++i;
            continue;
        }
        sink(value, i);
        i += length;
    }
    return first;
}

} // namespace ZOQ::encread::detail
