#pragma once

#include "shared/EncodingTable.h"

#include <cstddef>
#include <span>

namespace ZOQ::encoding {

struct DetectionResult {
    EncodingId id = EncodingId::Utf8;
    float confidence = 1.0f;   // informative only
    std::size_t bomLength = 0; // leading bytes that form the byte-order mark
};

// Guesses the encoding of a byte buffer from its byte-order mark, a zero-byte
// heuristic for UTF-16 without a mark and a UTF-8 validation. Looks at no
// more than `sampleLimit` bytes beyond the mark; keeps no state, allocates nothing.
class EncodingDetector {
public:
    static DetectionResult detect(std::span<const std::byte> data, std::size_t sampleLimit) noexcept;
    static DetectionResult detect(const void* data, std::size_t size, std::size_t sampleLimit) noexcept;
};

} // namespace ZOQ::encoding
