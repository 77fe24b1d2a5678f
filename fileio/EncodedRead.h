#pragma once

#include "plugin/DocumentTypes.h"
#include "shared/CodecLookup.h"
#include "shared/EncodingTable.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

class QTextCodec;

// Turns the bytes of a file into the UTF-8 text every document holds, and
// back. The only place where files are decoded and encoded.
namespace ZOQ::encread {

// What a conversion could not carry over faithfully. Decoding: bytes that are
// not valid in the encoding, or would not be written back the same. Encoding:
// characters the target cannot represent (and malformed UTF-8 in the text).
// Callers use it to warn before editing or to refuse a save.
struct ConversionReport {
    bool complete = true;
    // Byte offset of the first such place: into the input bytes when decoding
    // (byte-order mark included), into the UTF-8 text when encoding; -1 when complete.
    std::int64_t firstProblemOffset = -1;
};

// The detector's sample, and what callers pass as the sample limit.
inline constexpr std::size_t kDetectionSampleLimit = 65536;

plugin::DocumentEncoding toDocumentEncoding(encoding::EncodingId id);

// Same number; a number with no row in the table (0 included) becomes UTF-8.
encoding::EncodingId toEncodingId(plugin::DocumentEncoding encoding);

// Display name after the substitution of toEncodingId: 0 shows "UTF-8".
QString displayName(plugin::DocumentEncoding encoding);

// Maps an EditorConfig charset value (any case); unknown values give UTF-8.
encoding::EncodingId encodingForCharset(std::string_view charset);

// Detects the encoding of `bytes`, replaces `text` with their UTF-8 form and
// returns the detected encoding (never Unknown). Bytes that are not valid
// UTF-8 in a file detected as UTF-8 are kept unchanged in `text` (so that
// saving as UTF-8 writes them back as they were) and reported.
encoding::EncodingId decodeToUtf8(const QByteArray& bytes, std::string& text, ConversionReport* report = nullptr);

// Reads the whole file and decodes it. False, leaving every out-parameter
// alone, when the file cannot be opened or read.
bool readFileAsUtf8(const QString& path, std::string& text, encoding::EncodingId* id,
                    ConversionReport* report = nullptr);

// The detected encoding of the file's first 64 KiB; UTF-8 when it cannot be opened.
encoding::EncodingId detectFileEncoding(const QString& path);

// Decodes bytes known to be in `id`. False, leaving `text` alone, when there
// is no converter for it (Unknown included).
bool decodeAs(encoding::EncodingId id, const QByteArray& bytes, std::string& text, ConversionReport* report = nullptr);

// Whether the bytes to write for a text in `id` are its mark (if any)
// followed by the text itself, so that a writer can take the text where it is.
bool writtenAsUtf8(encoding::EncodingId id);

// The bytes to write for `text` in `id`, byte-order mark included.
QByteArray encodeFromUtf8(encoding::EncodingId id, std::string_view text, ConversionReport* report = nullptr);

// Decodes the bytes of a file that follow its mark, handed over block by
// block, into the text decodeToUtf8 gives for the whole file detected as
// `id` (decodeAs for an encoding the detector does not name). A block may end inside a character (a UTF-16 unit, a
// surrogate pair, a multi-byte sequence): what cannot be decoded yet is either kept in the converter's state or left to
// the caller, who hands it over again in front of the next block. A multi-byte legacy codec sees its input cut where
// the whole-file decoding cuts it when every block but the last is kBlockDecoderPiece bytes long.
class BlockDecoder {
public:
    explicit BlockDecoder(encoding::EncodingId id);
    ~BlockDecoder();
    BlockDecoder(const BlockDecoder&) = delete;
    BlockDecoder& operator=(const BlockDecoder&) = delete;

    // Appends the UTF-8 form of `bytes` to `out`; returns how many bytes it
    // took. Those it left (at most 3, none when `last`) begin the next block.
    std::size_t decode(std::string_view bytes, bool last, std::string& out);

private:
    struct State;
    std::unique_ptr<State> state_;
};

inline constexpr std::size_t kBlockDecoderPiece = std::size_t(1) << 20;

// Counts the first line breaks of a text handed over in pieces and names the
// line ending they use, exactly as detectLineEnding would for the whole text.
class LineEndingTally {
public:
    explicit LineEndingTally(std::size_t maxLines);
    void add(std::string_view piece);
    bool full() const { return seen_ >= maxLines_ && !pendingCr_; }
    plugin::LineEnding result() const;

private:
    std::size_t maxLines_;
    std::size_t crlf_ = 0;
    std::size_t lf_ = 0;
    std::size_t cr_ = 0;
    std::size_t seen_ = 0;
    bool pendingCr_ = false; // a piece ended in CR: the next one tells CR from CRLF
};

// The line ending of the first `maxLines` line breaks of `text`: Unix,
// Windows or Macintosh, never None. Ties go to CRLF, then to CR.
plugin::LineEnding detectLineEnding(std::string_view text, std::size_t maxLines);

// The legacy codec for an encoding, tried by its aliases left to right; null when none.
using encoding::resolveCodec;

} // namespace ZOQ::encread
