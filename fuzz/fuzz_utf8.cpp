// UTF-8 validation and encoding detection over the head of a file being
// opened. The first byte says whether the block may end inside a character.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "shared/EncodingDetector.h"
#include "shared/Utf8Validation.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace ZOQ::encoding;
    if (size == 0)
        return 0;
    const bool mayCut = (data[0] & 1) != 0;
    const unsigned char* bytes = data + 1;
    const std::size_t length = size - 1;
    const Utf8Scan scan = scanUtf8(bytes, length, mayCut);
    if (scan.validLength > length)
        std::abort();
    // The valid prefix is valid on its own, and it does not end inside a
    // character unless the block was allowed to.
    const Utf8Scan again = scanUtf8(bytes, scan.validLength, false);
    if (!mayCut && again.validLength != scan.validLength)
        std::abort();
    const DetectionResult detected = EncodingDetector::detect(bytes, length, length);
    if (detected.bomLength > length)
        std::abort();
    EncodingDetector::detect(bytes, length, 64);
    return 0;
}
