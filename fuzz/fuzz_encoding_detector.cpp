// Bytes of any file being opened: the encoding guess over the whole buffer and
// over a sample cut at any length, and the strict UTF-8 scan.
#include <cstddef>
#include <cstdint>

#include "shared/EncodingDetector.h"
#include "shared/Utf8Validation.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ZOQ::encoding::EncodingDetector::detect(data, size, size);
    ZOQ::encoding::EncodingDetector::detect(data, size, size / 2);
    ZOQ::encoding::scanUtf8(data, size, false);
    ZOQ::encoding::scanUtf8(data, size, true);
    return 0;
}
