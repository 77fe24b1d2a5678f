#pragma once

#include "fileio/EncodedRead.h"

#include <QByteArray>
#include <QIODevice>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace ZOQ::encread {

// Reads a file for the editor without holding it twice. The encoding is
// detected from the head of the file; the text is then handed out block by
// block as it is read: UTF-8 (with or without a mark) exactly as on disk (the
// mark dropped), other encodings decoded block by block into UTF-8, so the
// reader keeps no more than a block of each. The result equals decodeToUtf8
// of the whole file.
class FileTextReader {
public:
    static constexpr std::size_t kBlockSize = std::size_t(1) << 20;
    // What the decoder may leave of a block, and the most a block may decode
    // to: no encoding takes fewer bytes for a character than its UTF-8 form
    // over three.
    static constexpr std::size_t kMaxLeftBytes = 4;
    static constexpr std::size_t kMaxDecodedBlock = 3 * (kBlockSize + kMaxLeftBytes);
    static constexpr std::size_t kEolSampleLines = 512;
    // The first line is kept for language detection, up to this many bytes.
    static constexpr std::size_t kFirstLineLimit = std::size_t(64) << 10;

    // `device` is open for reading; it stays the caller's.
    explicit FileTextReader(QIODevice& device);

    // Reads the head (for UTF-8) or the first block, decoded (other
    // encodings). False on a read error, with errorString() saying why.
    bool start();
    encoding::EncodingId encoding() const { return encoding_; }
    // How many bytes of text are still to come, as far as the device knows
    // (0 for a device of unknown size). Exact for UTF-8 and for a file whose
    // text is all in the first block; for other encodings an estimate from
    // the first block's share of decoded bytes.
    std::uint64_t sizeHint() const;

    // The next block of text: empty at the end, nullopt on a read error. A
    // block stays valid until the next call.
    std::optional<std::string_view> next();
    // All the text that is still to come, appended to `text`; false on a read error.
    bool readAll(std::string& text);

    // Of the blocks handed out so far.
    plugin::LineEnding lineEnding() const { return endings_.result(); }
    const std::string& firstLine() const { return firstLine_; }
    QString errorString() const { return error_; }

private:
    // Reads up to `size` bytes into `data`, fewer only at the end of the file; -1 on error.
    qint64 readFully(char* data, qint64 size);
    std::string_view handOut(std::string_view block);
    // Reads the next raw block behind what the decoder left and decodes it into `out`.
    bool decodeNextBlock(std::string& out);

    QIODevice& device_;
    encoding::EncodingId encoding_ = encoding::EncodingId::Utf8;
    bool streaming_ = false; // UTF-8: blocks come straight from the device
    bool ended_ = false;
    std::string head_;          // the detection sample, then (other encodings) the first decoded block
    std::size_t headStart_ = 0; // the mark's length: where the text in head_ starts
    bool headGiven_ = false;
    std::string block_;
    // Other encodings: the raw bytes, beginning with those the decoder left.
    std::unique_ptr<BlockDecoder> decoder_;
    std::string raw_;
    bool rawEnded_ = false;
    bool readAgain_ = false;  // the next block is still to be read behind what is left
    double decodedShare_ = 1; // decoded bytes per raw byte in the first block
    LineEndingTally endings_{kEolSampleLines};
    std::string firstLine_;
    bool firstLineDone_ = false;
    QString error_;
};

} // namespace ZOQ::encread
