#include "shared/Utf8Validation.h"

#include <cstdint>
#include <cstring>

namespace ZOQ::encoding {
namespace {

// Whether `size` bytes (fewer than the sequence needs) form the start of a
// valid sequence: a lead byte that can begin a character (never C0, C1 or F5
// to FF), a second byte in the range that lead allows (so no over-long E0 80,
// no surrogate ED A0, nothing above U+10FFFF), then continuation bytes.
bool canBeginCharacter(const unsigned char* data, std::size_t size) noexcept
{
    const unsigned char lead = data[0];
    if (lead < 0xC2 || lead > 0xF4)
        return false;
    if (size < 2)
        return true;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead == 0xE0)
        low = 0xA0;
    else if (lead == 0xED)
        high = 0x9F;
    else if (lead == 0xF0)
        low = 0x90;
    else if (lead == 0xF4)
        high = 0x8F;
    if (data[1] < low || data[1] > high)
        return false;
    for (std::size_t k = 2; k < size; ++k) {
        if ((data[k] & 0xC0) != 0x80)
            return false;
    }
    return true;
}

} // namespace

Utf8Scan scanUtf8(const unsigned char* data, std::size_t size, bool endMayCutCharacter) noexcept
{
    constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;
    std::size_t i = 0;
    bool multiByte = false;
    while (i < size) {
        // Most text is ASCII: skip it sixteen bytes at a time.
        while (i + 16 <= size) {
            std::uint64_t a;
            std::uint64_t b;
            std::memcpy(&a, data + i, 8);
            std::memcpy(&b, data + i + 8, 8);
            if ((a | b) & kHighBits)
                break;
            i += 16;
        }
        if (i >= size)
            break;
        const unsigned char lead = data[i];
        if (lead < 0x80) {
            ++i;
            continue;
        }
        std::size_t length;
        std::uint32_t value;
        std::uint32_t minimum;
        if ((lead & 0xE0) == 0xC0) {
            length = 2;
            value = lead & 0x1F;
            minimum = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3;
            value = lead & 0x0F;
            minimum = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4;
            value = lead & 0x07;
            minimum = 0x10000;
        } else {
            return {i, multiByte};
        }
        if (length > size - i) {
            // A cut character is accepted only where the bytes present can
            // still begin a valid one.
            if (!endMayCutCharacter || !canBeginCharacter(data + i, size - i))
                return {i, multiByte};
            return {size, true};
        }
        for (std::size_t k = 1; k < length; ++k) {
            const unsigned char c = data[i + k];
            if ((c & 0xC0) != 0x80)
                return {i, multiByte};
            value = (value << 6) | (c & 0x3F);
        }
        if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
            return {i, multiByte};
        multiByte = true;
        i += length;
    }
    return {size, multiByte};
}

} // namespace ZOQ::encoding
