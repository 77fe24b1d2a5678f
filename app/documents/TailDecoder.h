#pragma once

#include <memory>
#include <string>

#include <QByteArray>

#include "shared/EncodingTable.h"

class QTextDecoder;

namespace ZOQ {

// Decodes the bytes a followed file grows by, chunk after chunk, in the
// document's encoding. A character split between two chunks is held back until
// its last byte arrives, so the text shown is what a whole read would give.
class TailDecoder {
public:
    explicit TailDecoder(encoding::EncodingId id);
    ~TailDecoder();
    TailDecoder(const TailDecoder&) = delete;
    TailDecoder& operator=(const TailDecoder&) = delete;

    // The UTF-8 text of every complete character in what is held back plus `bytes`.
    std::string feed(const QByteArray& bytes);
    // Bytes held back for the next chunk.
    qsizetype pendingBytes() const;

private:
    encoding::EncodingId id_;
    QByteArray carry_;
    std::unique_ptr<QTextDecoder> decoder_; // legacy multi-byte encodings keep their state here
};

} // namespace ZOQ
