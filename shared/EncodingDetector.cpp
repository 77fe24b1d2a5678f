#include "shared/EncodingDetector.h"

#include "shared/Utf8Validation.h"

#include <algorithm>
#include <cstdint>
#include <initializer_list>

namespace ZOQ::encoding {
namespace {

bool startsWith(const unsigned char* p, std::size_t size, std::initializer_list<unsigned char> mark)
{
    return size >= mark.size() && std::equal(mark.begin(), mark.end(), p);
}

// A four-byte mark is taken for UTF-32 only when the sampled units after it
// are code points (and a wholly sampled buffer holds whole units):
// FF FE 00 00 may also be UTF-16 LE starting with U+0000.
bool sampleIsUtf32(const unsigned char* p, std::size_t size, std::size_t sampleSize, bool bigEndian)
{
    if (sampleSize == size && size % 4 != 0)
        return false;
    for (std::size_t i = 4; i + 4 <= sampleSize; i += 4) {
        const std::uint32_t v = bigEndian ? (std::uint32_t(p[i]) << 24) | (std::uint32_t(p[i + 1]) << 16)
                                                | (std::uint32_t(p[i + 2]) << 8) | p[i + 3]
                                          : (std::uint32_t(p[i + 3]) << 24) | (std::uint32_t(p[i + 2]) << 16)
                                                | (std::uint32_t(p[i + 1]) << 8) | p[i];
        if (v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF))
            return false;
    }
    return true;
}

enum class Utf16Guess { None, BigEndian, LittleEndian };

Utf16Guess guessUtf16NoBom(const unsigned char* p, std::size_t n)
{
    if (n < 32)
        return Utf16Guess::None;
    const std::size_t pairs = n / 2;
    std::size_t evenZeros = 0;
    std::size_t oddZeros = 0;
    for (std::size_t i = 0; i < pairs * 2; i += 2) {
        evenZeros += p[i] == 0;
        oddZeros += p[i + 1] == 0;
    }
    const std::size_t threshold = (pairs * 7) / 10;
    const std::size_t limit = n / 10;
    if (evenZeros >= threshold && oddZeros <= limit)
        return Utf16Guess::BigEndian;
    if (oddZeros >= threshold && evenZeros <= limit)
        return Utf16Guess::LittleEndian;
    return Utf16Guess::None;
}

} // namespace

DetectionResult EncodingDetector::detect(std::span<const std::byte> data, std::size_t sampleLimit) noexcept
{
    return detect(data.data(), data.size(), sampleLimit);
}

DetectionResult EncodingDetector::detect(const void* data, std::size_t size, std::size_t sampleLimit) noexcept
{
    if (size == 0)
        return {EncodingId::Utf8, 1.0f, 0};
    const auto* p = static_cast<const unsigned char*>(data);
    const std::size_t n = std::min(size, sampleLimit);

    // Marks are read from the whole buffer, whatever the sample limit.
    if (startsWith(p, size, {0x00, 0x00, 0xFE, 0xFF}) && sampleIsUtf32(p, size, n, true))
        return {EncodingId::Utf32BeBom, 1.0f, 4};
    if (startsWith(p, size, {0xFF, 0xFE, 0x00, 0x00}) && sampleIsUtf32(p, size, n, false))
        return {EncodingId::Utf32LeBom, 1.0f, 4};
    if (startsWith(p, size, {0xEF, 0xBB, 0xBF}))
        return {EncodingId::Utf8Bom, 1.0f, 3};
    if (startsWith(p, size, {0xFE, 0xFF}))
        return {EncodingId::Utf16BeBom, 1.0f, 2};
    if (startsWith(p, size, {0xFF, 0xFE}))
        return {EncodingId::Utf16LeBom, 1.0f, 2};

    switch (guessUtf16NoBom(p, n)) {
    case Utf16Guess::BigEndian:
        return {EncodingId::Utf16Be, 0.85f, 0};
    case Utf16Guess::LittleEndian:
        return {EncodingId::Utf16Le, 0.85f, 0};
    case Utf16Guess::None:
        break;
    }

    // Only a sample may end inside a character; at the end of the whole
    // buffer a cut character means the text is not UTF-8.
    const Utf8Scan scan = scanUtf8(p, n, n < size);
    if (scan.validLength != n)
        return {EncodingId::Ansi, 0.1f, 0};
    return {EncodingId::Utf8, scan.multiByte ? 0.9f : 1.0f, 0};
}

} // namespace ZOQ::encoding
