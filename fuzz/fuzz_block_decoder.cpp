// Decoding a file block by block, as the reader hands it to the view, gives
// the text of decoding it whole, wherever the blocks end. The first byte
// picks the encoding, the second the block size; the rest is the file body.
#include <QByteArray>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fileio/EncodedRead.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using ZOQ::encoding::EncodingId;
    static constexpr std::array<EncodingId, 8> kEncodings{
        EncodingId::Utf16Le, EncodingId::Utf16BeBom, EncodingId::Utf32LeBom, EncodingId::Utf32BeBom,
        EncodingId::Ansi,    EncodingId::ShiftJis,   EncodingId::Gb18030,    EncodingId::Utf8};
    if (size < 2)
        return 0;
    const EncodingId id = kEncodings[data[0] % kEncodings.size()];
    const std::size_t block = 1 + data[1] % 16;
    const std::string_view body(reinterpret_cast<const char*>(data + 2), size - 2);
    // The reader drops the byte-order mark before the first block, and the
    // whole-file decoding drops it too: a body that starts with one is not
    // what the block decoder is given.
    static constexpr std::array<std::string_view, 5> kMarks{
        std::string_view("\xEF\xBB\xBF", 3), std::string_view("\xFE\xFF", 2), std::string_view("\xFF\xFE", 2),
        std::string_view("\x00\x00\xFE\xFF", 4), std::string_view("\xFF\xFE\x00\x00", 4)};
    for (const std::string_view mark : kMarks) {
        if (body.substr(0, mark.size()) == mark)
            return 0;
    }

    std::string whole;
    if (!ZOQ::encread::decodeAs(id, QByteArray(body.data(), qsizetype(body.size())), whole))
        return 0;
    ZOQ::encread::BlockDecoder decoder(id);
    std::string text;
    std::string pending;
    for (std::size_t at = 0;;) {
        const std::size_t n = std::min(block, body.size() - at);
        pending.append(body.substr(at, n));
        at += n;
        const bool last = at == body.size();
        const std::size_t taken = decoder.decode(pending, last, text);
        if (taken > pending.size() || pending.size() - taken > 3 || (last && taken != pending.size()))
            std::abort();
        pending.erase(0, taken);
        if (last)
            break;
    }
    if (text != whole)
        std::abort();
    return 0;
}
