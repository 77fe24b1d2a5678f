/*
 * Turns file bytes into the UTF-8 text documents hold, and back. Reading detects the encoding from
 * a sample and skips the byte-order mark. decodeBody then picks the UTF-16 or UTF-32 converter or
 * a QTextCodec; UTF-8 is only copied and validated, so bytes that are not valid UTF-8 are kept.
 * Each path reports the offset of the first byte it could not carry over, counted from the start
 * of the input, mark included. BlockDecoder and LineEndingTally do the decoding and the
 * line-ending count piece by piece, holding back a cut character or a trailing CR, so that the
 * result matches the whole-text functions.
 */
#include "fileio/EncodedRead.h"

#include "fileio/EditorConfigResolve.h"
#include "fileio/LargeBuffer.h"
#include "fileio/LegacyCodecConversion.h"
#include "fileio/UnicodeTranscoding.h"
#include "shared/EncodingDetector.h"
#include "shared/Utf8Validation.h"

#include <QFile>
#include <QTextCodec>

#include <algorithm>
#include <cstring>
#include <optional>

namespace ZOQ::encread {

using detail::ByteOrder;
using detail::kAllConverted;
using encoding::EncodingId;

namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

// The problem offset is relative to the decoded body; base adds the mark's length so it points
// into the input. A problem at 5 behind a 3-byte mark gives 8.
ConversionReport reportFor(std::size_t firstProblem, std::size_t base = 0)
{
    if (firstProblem == kAllConverted)
        return {};
    return {false, std::int64_t(base + firstProblem)};
}

void store(ConversionReport* report, const ConversionReport& value)
{
    if (report)
        *report = value;
}

// The string is sized first; the copy is skipped when there are no bytes.
void copyLarge(std::string& out, const char* data, std::size_t size)
{
    detail::resizeLarge(out, size);
    if (size)
        std::memcpy(out.data(), data, size);
}

// Grows the array and copies the bytes in at its old end.
void appendLarge(QByteArray& out, std::string_view bytes)
{
    const qsizetype start = out.size();
    detail::resizeLarge(out, start + qsizetype(bytes.size()));
    if (!bytes.empty())
        std::memcpy(out.data() + start, bytes.data(), bytes.size());
}

bool startsWith(const char* data, std::size_t size, std::string_view mark)
{
    // False when the data is shorter than the mark.
    return size >= mark.size() && std::string_view(data, mark.size()) == mark;
}

std::size_t validateUtf8(const char* data, std::size_t size)
{
    const encoding::Utf8Scan scan = encoding::scanUtf8(reinterpret_cast<const unsigned char*>(data), size, false);
    // validLength is the length of the valid prefix; equal to size means every byte is valid
    // UTF-8.
    return scan.validLength == size ? kAllConverted : scan.validLength;
}

// Decodes the bytes that follow the mark. Empty when there is no converter.
std::optional<std::size_t> decodeBody(EncodingId id, const char* data, std::size_t size, std::string& out,
                                      QTextCodec* codec)
{
    switch (id) {
    case EncodingId::Utf8:
    case EncodingId::Utf8Bom:
        // UTF-8 needs no conversion: the bytes are copied as they are and then only validated.
        copyLarge(out, data, size);
        return validateUtf8(data, size);
    case EncodingId::Utf16BeBom:
    case EncodingId::Utf16Be:
        return detail::utf16ToUtf8(data, size, ByteOrder::BigEndian, out);
    case EncodingId::Utf16LeBom:
    case EncodingId::Utf16Le:
        return detail::utf16ToUtf8(data, size, ByteOrder::LittleEndian, out);
    case EncodingId::Utf32BeBom:
        return detail::utf32ToUtf8(data, size, ByteOrder::BigEndian, out);
    case EncodingId::Utf32LeBom:
        return detail::utf32ToUtf8(data, size, ByteOrder::LittleEndian, out);
    default:
        break;
    }
    // Only encodings without a Unicode converter reach here; nullopt tells the caller to keep the
    // bytes unchanged.
    if (!codec)
        return std::nullopt;
    return detail::decodeWithCodec(*codec, data, size, out);
}

// What a mark-less conversion writes for an encoding that has no converter:
// the text unchanged, faithful only as far as it is ASCII.
ConversionReport passThroughReport(std::string_view text)
{
    // The first byte with the high bit set is where the text stops being faithful: for "abc"
    // followed by a non-ASCII byte, the offset is 3.
    const auto nonAscii = std::find_if(text.begin(), text.end(),
                                       [](char c) { return (static_cast<unsigned char>(c) & 0x80) != 0; });
    if (nonAscii == text.end())
        return {};
    return {false, std::int64_t(nonAscii - text.begin())};
}

} // namespace

plugin::DocumentEncoding toDocumentEncoding(EncodingId id)
{
    // The two enums share their numbering, so the integer value carries over unchanged.
    return static_cast<plugin::DocumentEncoding>(static_cast<std::int32_t>(id));
}

EncodingId toEncodingId(plugin::DocumentEncoding documentEncoding)
{
    const auto id = static_cast<EncodingId>(static_cast<std::int32_t>(documentEncoding));
    // An id the table has no name for, 0 included, is treated as UTF-8.
    if (encoding::toString(id) == "unknown")
        return EncodingId::Utf8;
    return id;
}

QString displayName(plugin::DocumentEncoding documentEncoding)
{
    const std::string_view name = encoding::displayName(toEncodingId(documentEncoding));
    return QString::fromUtf8(name.data(), qsizetype(name.size()));
}

EncodingId encodingForCharset(std::string_view charset)
{
    using zoq::editorconfig::Charset;
    const std::optional<Charset> parsed = zoq::editorconfig::parseCharset(charset);
    if (!parsed)
        return EncodingId::Utf8;
    switch (*parsed) {
    case Charset::Utf8Bom:
        return EncodingId::Utf8Bom;
    case Charset::Latin1:
        return EncodingId::Iso8859_1;
    case Charset::Utf16Le:
        // The UTF-16 charsets map to their marked forms, so a save writes a byte-order mark.
        return EncodingId::Utf16LeBom;
    case Charset::Utf16Be:
        return EncodingId::Utf16BeBom;
    case Charset::Utf8:
        break;
    }
    return EncodingId::Utf8;
}

namespace {

encoding::DetectionResult detect(const char* data, std::size_t size)
{
    return encoding::EncodingDetector::detect(data, size, kDetectionSampleLimit);
}

// The codec a detected encoding is decoded with; null for the Unicode forms,
// which have converters of their own, and for those the detector never names.
QTextCodec* detectedCodec(EncodingId id)
{
    // Every id but Ansi gets null here; such an id without its own converter passes through
    // unchanged in decodeDetected.
    if (id != EncodingId::Ansi)
        return nullptr;
    QTextCodec* codec = resolveCodec(EncodingId::Ansi);
    // When no codec resolves for Ansi, the locale's codec is used.
    return codec ? codec : QTextCodec::codecForLocale();
}

// Decodes a buffer whose encoding was detected; shared by decodeToUtf8 and
// readFileAsUtf8.
ConversionReport decodeDetected(const encoding::DetectionResult& detected, const char* data, std::size_t size,
                                std::string& out)
{
    QTextCodec* codec = detectedCodec(detected.id);
    const std::size_t bom = detected.bomLength;
    const std::optional<std::size_t> problem = decodeBody(detected.id, data + bom, size - bom, out, codec);
    if (!problem) {
        // With no converter, the whole input, mark included, becomes the text and is reported from
        // its first non-ASCII byte.
        out.assign(data, size);
        return passThroughReport(out);
    }
    return reportFor(*problem, bom);
}

} // namespace

EncodingId decodeToUtf8(const QByteArray& bytes, std::string& text, ConversionReport* report)
{
    const encoding::DetectionResult detected = detect(bytes.constData(), std::size_t(bytes.size()));
    std::string out;
    const ConversionReport found = decodeDetected(detected, bytes.constData(), std::size_t(bytes.size()), out);
    // text is replaced only once decoding has finished; the report is written only when a pointer
    // was given.
    text = std::move(out);
    store(report, found);
    return detected.id;
}

bool readFileAsUtf8(const QString& path, std::string& text, EncodingId* id, ConversionReport* report)
{
    QFile file(path);
    // Reads go straight into raw, so QFile keeps no buffer of its own.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return false;
    // Read into a standard string so that UTF-8, the common case, needs no second copy.
    std::string raw;
    const qint64 expected = file.size();
    // A size of 0 leaves raw empty, so the loop goes straight to the 64 KiB reads below.
    if (expected > 0)
        detail::resizeLarge(raw, std::size_t(expected));
    std::size_t filled = 0;
    for (;;) {
        if (filled < raw.size()) {
            // The preallocated space is filled first; a read of 0 ends the loop early when the
            // file is shorter than its reported size.
            const qint64 n = file.read(raw.data() + filled, qint64(raw.size() - filled));
            if (n < 0)
                return false;
            if (n == 0)
                break;
            filled += std::size_t(n);
            continue;
        }
        // The size was unknown or the file grew: go on in small steps.
        char more[1 << 16];
        const qint64 n = file.read(more, qint64(sizeof more));
        if (n < 0)
            return false;
        if (n == 0)
            break;
        raw.append(more, std::size_t(n));
        filled = raw.size();
    }
    // Drops the unused tail of the preallocation when fewer bytes arrived than expected.
    raw.resize(filled);

    const encoding::DetectionResult detected = detect(raw.data(), raw.size());
    ConversionReport found;
    // UTF-8 is validated in place, the mark is erased and raw itself is swapped into text, so the
    // file is never copied a second time.
    if (detected.id == EncodingId::Utf8 || detected.id == EncodingId::Utf8Bom) {
        found = reportFor(validateUtf8(raw.data() + detected.bomLength, raw.size() - detected.bomLength),
                          detected.bomLength);
        raw.erase(0, detected.bomLength);
        text.swap(raw);
    } else {
        std::string out;
        found = decodeDetected(detected, raw.data(), raw.size(), out);
        text.swap(out);
    }
    if (id)
        *id = detected.id;
    store(report, found);
    return true;
}

EncodingId detectFileEncoding(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return EncodingId::Utf8;
    // Only the first kDetectionSampleLimit bytes are read.
    const QByteArray head = file.read(qint64(kDetectionSampleLimit));
    return detect(head.constData(), std::size_t(head.size())).id;
}

bool decodeAs(EncodingId id, const QByteArray& bytes, std::string& text, ConversionReport* report)
{
    const char* data = bytes.constData();
    std::size_t size = std::size_t(bytes.size());
    std::size_t skip = 0;
    switch (id) {
    case EncodingId::Utf8:
    case EncodingId::Utf8Bom:
        // The mark is dropped only when it is present; without it the whole buffer is decoded.
        if (size > 2 && startsWith(data, size, kUtf8Bom))
            skip = 3;
        break;
    case EncodingId::Utf16BeBom:
    case EncodingId::Utf16LeBom:
        // Either mark goes; the value decides the byte order.
        if (startsWith(data, size, "\xFE\xFF") || startsWith(data, size, "\xFF\xFE"))
            skip = 2;
        break;
    case EncodingId::Utf32BeBom:
    case EncodingId::Utf32LeBom:
        // Either UTF-32 mark is skipped, as for UTF-16; the converter's byte order comes from id.
        if (startsWith(data, size, std::string_view("\x00\x00\xFE\xFF", 4))
            || startsWith(data, size, std::string_view("\xFF\xFE\x00\x00", 4)))
            skip = 4;
        break;
    default:
        break;
    }
    std::string out;
    const std::optional<std::size_t> problem = decodeBody(id, data + skip, size - skip, out, resolveCodec(id));
    // No converter: returns false without touching text or report.
    if (!problem)
        return false;
    text = std::move(out);
    store(report, reportFor(*problem, skip));
    return true;
}

bool writtenAsUtf8(EncodingId id)
{
    // Unknown is included because encodeFromUtf8 writes it as plain UTF-8.
    return id == EncodingId::Unknown || id == EncodingId::Utf8 || id == EncodingId::Utf8Bom;
}

QByteArray encodeFromUtf8(EncodingId id, std::string_view text, ConversionReport* report)
{
    QByteArray out;
    // Stays kAllConverted on the UTF-8 paths, which write the text as it is and never report a
    // problem.
    std::size_t problem = kAllConverted;
    switch (id) {
    case EncodingId::Unknown:
    case EncodingId::Utf8:
        // Bytes that were not valid UTF-8 when the file was read go back as they came.
        appendLarge(out, text);
        break;
    case EncodingId::Utf8Bom:
        out.reserve(qsizetype(text.size() + kUtf8Bom.size()));
        out.append(kUtf8Bom.data(), qsizetype(kUtf8Bom.size()));
        appendLarge(out, text);
        break;
    case EncodingId::Utf16BeBom:
        out.append("\xFE\xFF", 2);
        problem = detail::utf8ToUtf16(text, ByteOrder::BigEndian, out);
        break;
    case EncodingId::Utf16LeBom:
        out.append("\xFF\xFE", 2);
        problem = detail::utf8ToUtf16(text, ByteOrder::LittleEndian, out);
        break;
    case EncodingId::Utf16Be:
        problem = detail::utf8ToUtf16(text, ByteOrder::BigEndian, out);
        break;
    case EncodingId::Utf16Le:
        problem = detail::utf8ToUtf16(text, ByteOrder::LittleEndian, out);
        break;
    case EncodingId::Utf32BeBom:
        out.append("\x00\x00\xFE\xFF", 4);
        problem = detail::utf8ToUtf32(text, ByteOrder::BigEndian, out);
        break;
    case EncodingId::Utf32LeBom:
        out.append("\xFF\xFE\x00\x00", 4);
        problem = detail::utf8ToUtf32(text, ByteOrder::LittleEndian, out);
        break;
    default: {
        QTextCodec* codec = resolveCodec(id);
        if (!codec && id == EncodingId::Ansi)
            codec = QTextCodec::codecForLocale();
        // Without a codec, the text's own bytes are written, reported from the first non-ASCII
        // byte.
        if (!codec) {
            // A code page this platform lacks, or a value not in the table.
            store(report, passThroughReport(text));
            return QByteArray(text.data(), qsizetype(text.size()));
        }
        problem = detail::encodeWithCodec(*codec, text, out);
        break;
    }
    }
    // Encoding offsets point into the UTF-8 text, so no mark length is added.
    store(report, reportFor(problem));
    return out;
}

// With equal piece sizes, a legacy multi-byte codec sees its input cut at the same points in block
// decoding as in whole-file decoding.
static_assert(kBlockDecoderPiece == detail::kCodecPieceBytes);

// Set once by the constructor. For Codec, converter keeps a cut sequence between decode calls.
struct BlockDecoder::State {
    enum class Kind { Utf8, Utf16, Utf32, Codec, PassThrough };
    Kind kind = Kind::PassThrough;
    ByteOrder order = ByteOrder::LittleEndian;
    QTextCodec* codec = nullptr;
    QTextCodec::ConverterState converter;
};

BlockDecoder::BlockDecoder(EncodingId id)
    : state_(std::make_unique<State>())
{
    using Kind = State::Kind;
    State& s = *state_;
    switch (id) {
    case EncodingId::Utf8:
    case EncodingId::Utf8Bom:
        s.kind = Kind::Utf8;
        break;
    case EncodingId::Utf16BeBom:
    case EncodingId::Utf16Be:
        s.kind = Kind::Utf16;
        s.order = ByteOrder::BigEndian;
        break;
    case EncodingId::Utf16LeBom:
    case EncodingId::Utf16Le:
        s.kind = Kind::Utf16;
        break;
    case EncodingId::Utf32BeBom:
        s.kind = Kind::Utf32;
        s.order = ByteOrder::BigEndian;
        break;
    case EncodingId::Utf32LeBom:
        s.kind = Kind::Utf32;
        break;
    default:
        // Ansi gets the same locale fallback as detection; any id without a codec becomes
        // PassThrough, which copies the bytes.
        s.codec = id == EncodingId::Ansi ? detectedCodec(id) : resolveCodec(id);
        s.kind = s.codec ? Kind::Codec : Kind::PassThrough;
        break;
    }
}

BlockDecoder::~BlockDecoder() = default;

std::size_t BlockDecoder::decode(std::string_view bytes, bool last, std::string& out)
{
    using Kind = State::Kind;
    State& s = *state_;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    std::size_t take = bytes.size();
    switch (s.kind) {
    case Kind::Utf8:
    case Kind::PassThrough:
        // Bytes that are not UTF-8 are kept as they are, so no sequence needs completing.
        out.append(bytes);
        break;
    case Kind::Utf16:
        if (!last) {
            // An odd trailing byte is left. For 7 bytes: take becomes 6, and if the last unit is a
            // high surrogate, 4, leaving 3 bytes for the next block.
            take -= take % 2;
            // A high surrogate pairs with the unit after it, which is in the next block.
            if (take >= 2) {
                const unsigned unit = s.order == ByteOrder::BigEndian ? (p[take - 2] << 8) | p[take - 1]
                                                                      : (p[take - 1] << 8) | p[take - 2];
                // 0xD800 to 0xDBFF is the high-surrogate range.
                if (unit >= 0xD800 && unit <= 0xDBFF)
                    take -= 2;
            }
        }
        detail::utf16ToUtf8(bytes.data(), take, s.order, out);
        break;
    case Kind::Utf32:
        if (!last)
            take -= take % 4;
        detail::utf32ToUtf8(bytes.data(), take, s.order, out);
        break;
    case Kind::Codec:
        // The converter's state carries a cut sequence over.
        detail::decodePieceWithCodec(*s.codec, s.converter, bytes.data(), bytes.size(), out);
        break;
    }
    // The caller hands bytes.size() minus take bytes over again in front of the next block.
    return take;
}

LineEndingTally::LineEndingTally(std::size_t maxLines)
    : maxLines_(maxLines)
{
}

void LineEndingTally::add(std::string_view piece)
{
    std::size_t i = 0;
    // A CR held from the last piece is settled by this piece's first byte; an empty piece leaves
    // it pending.
    if (pendingCr_ && !piece.empty()) {
        pendingCr_ = false;
        if (piece.front() == '\n') {
            ++crlf_;
            i = 1;
        } else {
            ++cr_;
        }
        ++seen_;
    }
    // Counting stops after maxLines breaks; the rest of the piece is ignored.
    for (; i < piece.size() && seen_ < maxLines_; ++i) {
        if (piece[i] == '\n') {
            ++lf_;
            ++seen_;
        } else if (piece[i] == '\r') {
            // A CR that ends the piece cannot be told from CRLF yet, so seen_ is not raised until
            // the next piece settles it.
            if (i + 1 == piece.size()) {
                pendingCr_ = true;
                return;
            }
            if (piece[i + 1] == '\n') {
                ++crlf_;
                ++i;
            } else {
                ++cr_;
            }
            ++seen_;
        }
    }
}

plugin::LineEnding LineEndingTally::result() const
{
    // A CR that ended the text has no LF after it.
    const std::size_t cr = cr_ + (pendingCr_ ? 1 : 0);
    // No breaks at all gives Unix.
    if (seen_ == 0 && !pendingCr_)
        return plugin::LineEnding::Unix;
    // Ties favour CRLF, then CR: 2 CRLF and 2 LF give Windows, while 1 CR and 1 LF give Macintosh.
    if (crlf_ >= lf_ && crlf_ >= cr)
        return plugin::LineEnding::Windows;
    if (cr >= lf_)
        return plugin::LineEnding::Macintosh;
    return plugin::LineEnding::Unix;
}

plugin::LineEnding detectLineEnding(std::string_view text, std::size_t maxLines)
{
    LineEndingTally tally(maxLines);
    // The whole text is one piece; a CR at its very end is counted by result as a lone CR.
    tally.add(text);
    return tally.result();
}

} // namespace ZOQ::encread
