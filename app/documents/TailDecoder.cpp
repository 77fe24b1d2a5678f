#include "documents/TailDecoder.h"

#include <QTextCodec>
#include <QTextDecoder>

#include "fileio/EncodedRead.h"

namespace ZOQ {

namespace {

using encoding::EncodingId;

// Length of the prefix of `bytes` that ends on a character boundary of UTF-8.
qsizetype completeUtf8(const QByteArray& bytes)
{
    const qsizetype size = bytes.size();
    for (qsizetype back = 1; back <= 4 && back <= size; ++back) {
        const auto byte = static_cast<unsigned char>(bytes[size - back]);
        if ((byte & 0xC0) == 0x80)
            continue; // continuation byte: look further back for its lead
        const int needed = byte < 0xC2 ? 1 : byte < 0xE0 ? 2 : byte < 0xF0 ? 3 : byte <= 0xF4 ? 4 : 1;
        return back < needed ? size - back : size;
    }
    return size;
}

qsizetype completeUtf16(const QByteArray& bytes, bool littleEndian)
{
    qsizetype size = bytes.size() & ~qsizetype(1);
    if (size >= 2) {
        const auto hi = static_cast<unsigned char>(bytes[size - (littleEndian ? 1 : 2)]);
        if (hi >= 0xD8 && hi <= 0xDB)
            size -= 2; // a high surrogate waits for its low half
    }
    return size;
}

bool isUtf8(EncodingId id)
{
    return id == EncodingId::Utf8 || id == EncodingId::Utf8Bom || id == EncodingId::Unknown;
}

} // namespace

TailDecoder::TailDecoder(encoding::EncodingId id)
    : id_(id)
{
    const bool unicode = isUtf8(id) || (id >= EncodingId::Utf16BeBom && id <= EncodingId::Utf32LeBom);
    if (!unicode) {
        if (QTextCodec* codec = encread::resolveCodec(id))
            decoder_.reset(codec->makeDecoder());
    }
}

TailDecoder::~TailDecoder() = default;

qsizetype TailDecoder::pendingBytes() const
{
    return carry_.size();
}

std::string TailDecoder::feed(const QByteArray& bytes)
{
    if (decoder_)
        return decoder_->toUnicode(bytes).toStdString();
    QByteArray data = carry_ + bytes;
    qsizetype complete = data.size();
    EncodingId bodyId = id_;
    switch (id_) {
    case EncodingId::Utf16LeBom:
    case EncodingId::Utf16Le:
        complete = completeUtf16(data, true);
        bodyId = EncodingId::Utf16Le; // an appended chunk never starts with a byte-order mark
        break;
    case EncodingId::Utf16BeBom:
    case EncodingId::Utf16Be:
        complete = completeUtf16(data, false);
        bodyId = EncodingId::Utf16Be;
        break;
    case EncodingId::Utf32BeBom:
    case EncodingId::Utf32LeBom:
        complete = data.size() & ~qsizetype(3);
        break;
    default:
        if (isUtf8(id_))
            complete = completeUtf8(data);
        break;
    }
    carry_ = data.mid(complete);
    data.truncate(complete);
    if (isUtf8(id_))
        return data.toStdString(); // UTF-8 is shown as it is, exactly as a whole read keeps it
    std::string text;
    if (!encread::decodeAs(bodyId, data, text))
        encread::decodeToUtf8(data, text);
    return text;
}

} // namespace ZOQ
