#pragma once

#include <cstddef>

// UTF-8 validation shared by the encoding detector and the file decoder.
// Standard library only, like the rest of the encoding component.
namespace ZOQ::encoding {

struct Utf8Scan {
    // Length of the valid prefix: the whole size when the bytes are valid,
    // else the offset of the lead byte of the first invalid sequence.
    std::size_t validLength = 0;
    // Whether the valid prefix holds at least one multi-byte sequence.
    bool multiByte = false;
};

// Checks `data` against strict UTF-8: no over-long forms, no surrogates,
// nothing above U+10FFFF. With `endMayCutCharacter` a sequence cut short by
// the end of the data is accepted when the bytes present can begin a valid
// character (a sample may end inside one); otherwise it is invalid.
Utf8Scan scanUtf8(const unsigned char* data, std::size_t size, bool endMayCutCharacter) noexcept;

} // namespace ZOQ::encoding
