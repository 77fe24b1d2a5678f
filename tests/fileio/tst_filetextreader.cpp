/*
 * Checks that FileTextReader, once start() has read a QIODevice, hands out through next() or
 * readAll() the same UTF-8 text, encoding, line ending and first line that encread::decodeToUtf8
 * gives for the whole byte array. Helpers build inputs of exact sizes, put UTF-16 text around the
 * reader's first block edge, and make a device that fails after a set number of bytes to drive the
 * error paths. Other tests cut byte strings at every pair of points to check that BlockDecoder
 * keeps at most three bytes pending. Text is also cut at every point to check that LineEndingTally
 * matches detectLineEnding.
 */
#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "fileio/EncodedRead.h"
#include "fileio/FileTextReader.h"

using namespace ZOQ;
using encoding::EncodingId;
using encread::FileTextReader;

namespace {

// A device that reads like a file but fails after a number of bytes.
class FailingDevice : public QIODevice {
public:
    // Opens itself read-only and unbuffered, so the reader's reads go straight to readData and
    // meet the failure offset there.
    FailingDevice(QByteArray bytes, qint64 failAt)
        : bytes_(std::move(bytes))
        , failAt_(failAt)
    {
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }
    // Random access with a known size, as a file has, so pos() is the offset readData reads from.
    bool isSequential() const override { return false; }
    qint64 size() const override { return bytes_.size(); }

protected:
    // Serves bytes from pos() but never past failAt_, and fails any read that starts at or beyond
    // it. With failAt_ 10 and pos 4, a request for 100 bytes returns 6 and the next read returns
    // -1 with the error string set. When the bytes run out before failAt_, n is 0, which reads as
    // the end of data.
    qint64 readData(char* data, qint64 max) override
    {
        const qint64 at = pos();
        if (at >= failAt_) {
            setErrorString(QStringLiteral("Input/output error"));
            return -1;
        }
        const qint64 n = std::min({max, failAt_ - at, qint64(bytes_.size()) - at});
        std::memcpy(data, bytes_.constData() + at, size_t(n));
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray bytes_;
    qint64 failAt_;
};

// Repeats line until there are at least bytes bytes, then cuts to exactly that many, so the last
// line may stop part-way: lines("abc\n", 6) gives "abc\nab". A count of 0 gives an empty array.
QByteArray lines(const QByteArray& line, qint64 bytes)
{
    QByteArray out;
    while (out.size() < bytes)
        out += line;
    out.truncate(bytes);
    return out;
}

// Writes each UTF-16 code unit of text as two bytes with no mark, high byte first when bigEndian.
// Lone surrogates pass through as single units, which the block decoder rows rely on. For example,
// 'a' gives 00 61 big-endian and 61 00 little-endian.
QByteArray utf16(const QString& text, bool bigEndian)
{
    QByteArray out;
    for (const QChar c : text) {
        const char high = char(c.unicode() >> 8), low = char(c.unicode() & 0xFF);
        out += bigEndian ? QByteArray{&high, 1} + QByteArray{&low, 1} : QByteArray{&low, 1} + QByteArray{&high, 1};
    }
    return out;
}

// A file of `bytes` bytes in UTF-16 whose text `across` begins `before` bytes
// ahead of the reader's first block edge (the mark counts for nothing there).
QByteArray utf16File(const QByteArray& mark, const QString& across, int before, qint64 bytes, bool bigEndian)
{
    const QByteArray filler = utf16(QStringLiteral("caf\u00E9 text\r\n"), bigEndian);
    // The body fills up to kBlockSize - before bytes, so the text starts that far from the edge.
    // With before 2 and one surrogate pair, the high unit takes the last two bytes before offset
    // kBlockSize of the body and the low unit the first two after it.
    QByteArray body = lines(filler, qint64(FileTextReader::kBlockSize) - before);
    body += utf16(across, bigEndian);
    // Tops the body up so that the mark plus the body is exactly bytes long.
    body += lines(filler, bytes - mark.size() - body.size());
    return mark + body;
}

} // namespace

// Each test uses decoding of the whole input as the reference and compares the reader's output
// with it. dir holds the files that the file-based tests write and lasts as long as the test
// object.
class FileTextReaderTest : public QObject {
    Q_OBJECT

private slots:
    void handsOutWhatDecodingTheWholeFileGives_data();
    void handsOutWhatDecodingTheWholeFileGives();
    void fileThatEndsInsideACharacterIsNotUtf8_data();
    void fileThatEndsInsideACharacterIsNotUtf8();
    void utf8ComesInBoundedBlocks();
    void blockDecoderAgreesWithTheWholeDecodingWhereverTheBlocksEnd_data();
    void blockDecoderAgreesWithTheWholeDecodingWhereverTheBlocksEnd();
    void legacyEncodingsComeInBoundedBlocksAndEncodeBackByteForByte_data();
    void legacyEncodingsComeInBoundedBlocksAndEncodeBackByteForByte();
    void readErrorsAreReported();
    void lineEndingTallyAgreesWithTheWholeText_data();
    void lineEndingTallyAgreesWithTheWholeText();

private:
    QTemporaryDir dir;
};

void FileTextReaderTest::handsOutWhatDecodingTheWholeFileGives_data()
{
    // Rows sized exactly at the detection sample and one byte past it probe the point where
    // detection stops looking.
    const qint64 sample = qint64(encread::kDetectionSampleLimit);
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("mark only") << QByteArray("\xEF\xBB\xBF");
    QTest::newRow("short utf-8") << QByteArray("caf\xC3\xA9\r\nline two");
    QTest::newRow("exactly the sample") << lines("abc\n", sample);
    QTest::newRow("sample and one byte") << lines("abc\r\n", sample + 1);
    QTest::newRow("utf-8 with mark, over blocks")
        << QByteArray("\xEF\xBB\xBF") + lines("\xE2\x82\xAC uro\n", 3 * qint64(FileTextReader::kBlockSize) + 7);
    // Bytes past the sample that are not UTF-8 stay as they are.
    QTest::newRow("invalid after the sample") << lines("plain\n", sample + 100) + QByteArray("\xFF\xFE bad\n");
    // The non-UTF-8 bytes sit in the first line, inside the sample, and twice the sample in
    // padding makes the reader go on well past it.
    QTest::newRow("latin-1") << QByteArray("caf\xE9 cr\xE8me\n") + lines("x\n", sample * 2);
    // The length is given because the literal holds zero bytes, which would otherwise end the
    // array early; the same holds for the 6- and 12-byte rows below.
    QTest::newRow("utf-16 le with mark") << QByteArray("\xFF\xFE"
                                                       "a\0\r\0\n\0\xE9\0",
                                                       10);
    QTest::newRow("utf-16 be without mark") << lines(QByteArray("\0a\0b\0\n", 6), 4096);
    QTest::newRow("utf-32 le with mark") << QByteArray("\xFF\xFE\0\0"
                                                       "a\0\0\0\n\0\0\0",
                                                       12);
    // A first line of 100000 bytes with no early newline checks that firstLine is cut at
    // kFirstLineLimit.
    QTest::newRow("long first line") << lines("y", 100000) + "\nsecond\n";
}

// Writes the row to a file, then reads it twice: block by block through next() on an unbuffered
// QFile, and at once through readAll on a buffered one. Both reads must match the whole decoding
// and report the same line ending.
void FileTextReaderTest::handsOutWhatDecodingTheWholeFileGives()
{
    QFETCH(QByteArray, bytes);
    const QString path = dir.filePath(QStringLiteral("sample.txt"));
    QFile out(path);
    QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(out.write(bytes), bytes.size());
    out.close();

    std::string whole;
    // The one-shot decoder gives both the reference text and the encoding the reader must pick.
    const EncodingId expected = encread::decodeToUtf8(bytes, whole);

    // Block by block.
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly | QIODevice::Unbuffered));
    FileTextReader reader(file);
    QVERIFY(reader.start());
    QVERIFY(reader.encoding() == expected);
    // Right after start, sizeHint must equal the whole decoded size exactly for each of these
    // rows.
    QCOMPARE(reader.sizeHint(), std::uint64_t(whole.size()));
    std::string joined;
    for (;;) {
        const std::optional<std::string_view> block = reader.next();
        QVERIFY(block.has_value());
        // An empty view marks the end. A missing value would mean a read error, which a readable
        // file must not give.
        if (block->empty())
            break;
        joined.append(*block);
    }
    QVERIFY(joined == whole);
    QVERIFY(reader.next().has_value() && reader.next()->empty()); // the end stays the end
    QVERIFY(reader.lineEnding() == encread::detectLineEnding(whole, FileTextReader::kEolSampleLines));
    // find gives npos when there is no newline, so min falls back to kFirstLineLimit and substr
    // takes at most that many bytes. An empty file gives an empty first line.
    const std::string firstLine = whole.substr(0, std::min(whole.find('\n'), FileTextReader::kFirstLineLimit));
    QVERIFY(reader.firstLine() == firstLine);

    // All at once.
    QFile again(path);
    QVERIFY(again.open(QIODevice::ReadOnly));
    FileTextReader all(again);
    std::string text;
    QVERIFY(all.start());
    QVERIFY(all.readAll(text));
    QVERIFY(text == whole);
    // The readAll path must settle on the same line ending as the block path.
    QVERIFY(all.lineEnding() == reader.lineEnding());
}

void FileTextReaderTest::fileThatEndsInsideACharacterIsNotUtf8_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("latin-1 cafe, no final newline") << QByteArray("caf\xE9") << QStringLiteral("caf\u00E9");
    QTest::newRow("latin-1 C1 byte at the end") << QByteArray("x \xC1") << QStringLiteral("x \u00C1");
    // The second byte depends on the legacy code page: only the encoding is checked.
    QTest::newRow("over-long E0 80 at the end") << QByteArray("a\xE0\x80") << QString();
    QTest::newRow("surrogate ED A0 at the end") << QByteArray("a\xED\xA0") << QString();
}

// The whole file is in the detector's sample: a cut character at its end is no
// UTF-8, so the text is decoded, not shown with a raw byte.
void FileTextReaderTest::fileThatEndsInsideACharacterIsNotUtf8()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    const QString path = dir.filePath(QStringLiteral("cut.txt"));
    QFile out(path);
    QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(out.write(bytes), bytes.size());
    out.close();
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    FileTextReader reader(file);
    std::string decoded;
    QVERIFY(reader.start());
    QVERIFY(reader.readAll(decoded));
    // Every row must come out as Ansi, never as UTF-8 with a raw byte shown.
    QVERIFY(reader.encoding() == EncodingId::Ansi);
    if (!text.isEmpty())
        QCOMPARE(QString::fromStdString(decoded), text);
}

// Takes 2.5 block sizes of ASCII from a QBuffer. Each block must be at most kBlockSize, and after
// each block sizeHint must equal the bytes still to come. The test can count this exactly because
// ASCII decodes to the same number of bytes.
void FileTextReaderTest::utf8ComesInBoundedBlocks()
{
    const QByteArray bytes = lines("0123456789abcdef\n", 5 * qint64(FileTextReader::kBlockSize) / 2);
    QBuffer buffer;
    buffer.setData(bytes);
    QVERIFY(buffer.open(QIODevice::ReadOnly));
    FileTextReader reader(buffer);
    QVERIFY(reader.start());
    int blocks = 0;
    std::size_t total = 0;
    // A missing value ends this loop too; the total check afterwards then fails.
    while (const std::optional<std::string_view> block = reader.next()) {
        if (block->empty())
            break;
        QVERIFY(block->size() <= FileTextReader::kBlockSize);
        // What is still to come shrinks with every block.
        QCOMPARE(reader.sizeHint(), std::uint64_t(bytes.size()) - total - block->size());
        total += block->size();
        ++blocks;
    }
    QCOMPARE(total, std::size_t(bytes.size()));
    // Two and a half blocks of input need at least three blocks out.
    QVERIFY(blocks >= 3);
}

void FileTextReaderTest::blockDecoderAgreesWithTheWholeDecodingWhereverTheBlocksEnd_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<QByteArray>("bytes");
    // A pair, a lone high surrogate before a letter, CR LF, a lone low surrogate, a cut-off unit.
    const QString pairs = QStringLiteral("a\U0001F600b\r\n") + QChar(0xD800) + QStringLiteral("x\r\n") + QChar(0xDC00);
    // The trailing 0x41 leaves one odd byte, which is half a code unit.
    QTest::newRow("utf-16 le") << int(EncodingId::Utf16Le) << utf16(pairs, false) + QByteArray("\x41", 1);
    QTest::newRow("utf-16 be, high surrogate at the end")
        << int(EncodingId::Utf16BeBom) << utf16(pairs + QChar(0xD83D), true);
    QTest::newRow("utf-32 le") << int(EncodingId::Utf32LeBom)
                               << QByteArray("a\0\0\0\x00\xF6\x01\0\r\0\0\0\n\0\0\0\0\0\x11\0z", 21);
    QTest::newRow("utf-32 be") << int(EncodingId::Utf32BeBom) << QByteArray("\0\x01\xF6\x00\0\0\0\r\0\0\0\n", 12);
    QTest::newRow("ansi") << int(EncodingId::Ansi) << QByteArray("caf\xE9\r\n\x80\x81 cr\xE8me\r");
    QTest::newRow("shift-jis") << int(EncodingId::ShiftJis) << QByteArray("\x82\xA0\x82\xA2\r\nx\x93\xFA\x96\x7B");
    QTest::newRow("gb18030, four-byte sequences")
        << int(EncodingId::Gb18030) << QByteArray("\x81\x30\x81\x30\xC4\xE3\r\n\x95\x32\x82\x36z");
}

// Every way of cutting the bytes into three blocks gives the text of the whole.
void FileTextReaderTest::blockDecoderAgreesWithTheWholeDecodingWhereverTheBlocksEnd()
{
    QFETCH(int, id);
    QFETCH(QByteArray, bytes);
    const auto encoding = EncodingId(id);
    std::string whole;
    // The reference decoding of the whole row must succeed before any cut is tried.
    QVERIFY(encread::decodeAs(encoding, bytes, whole));
    const std::string_view all(bytes.constData(), std::size_t(bytes.size()));
    // first and second cover every pair with first <= second, including empty blocks at either
    // end, so a 12-byte row runs 91 cuts.
    for (std::size_t first = 0; first <= all.size(); ++first) {
        for (std::size_t second = first; second <= all.size(); ++second) {
            // A fresh decoder for each cut, so no state carries over between cuts.
            encread::BlockDecoder decoder(encoding);
            std::string text;
            std::string pending;
            std::size_t from = 0;
            for (const std::size_t end : {first, second, all.size()}) {
                // pending holds what the decoder left over last time, with the new block appended.
                pending += all.substr(from, end - from);
                from = end;
                // The flag is true only on the last call, telling the decoder that no more bytes
                // follow and leftovers must be settled.
                const std::size_t taken = decoder.decode(pending, end == all.size(), text);
                QVERIFY(taken <= pending.size());
                // Between calls at most three bytes may stay undecoded, whatever the encoding.
                QVERIFY(pending.size() - taken <= 3);
                pending.erase(0, taken);
            }
            // After the final call nothing may be left pending.
            QVERIFY(pending.empty());
            QVERIFY2(text == whole, qPrintable(QStringLiteral("blocks end at %1 and %2").arg(first).arg(second)));
        }
    }
}

void FileTextReaderTest::legacyEncodingsComeInBoundedBlocksAndEncodeBackByteForByte_data()
{
    // 2.5 block sizes, so each file spans at least three blocks.
    const qint64 size = 5 * qint64(FileTextReader::kBlockSize) / 2;
    const QByteArray leMark("\xFF\xFE", 2), beMark("\xFE\xFF", 2);
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("utf-16 le, a surrogate pair across the edge")
        << utf16File(leMark, QStringLiteral("\U0001F600"), 2, size, false);
    QTest::newRow("utf-16 be, cr and lf either side of the edge")
        << utf16File(beMark, QStringLiteral("\r\n"), 2, size, true);
    QTest::newRow("utf-16 le without a mark, a pair across the edge")
        << utf16File({}, QStringLiteral("x\U0001F600"), 4, size, false);
    // The filler stops at kBlockSize - 1 bytes, so the appended CR is the last byte before offset
    // kBlockSize and the LF is the first after it.
    QByteArray latin1 = lines("caf\xE9 cr\xE8me\r\n", qint64(FileTextReader::kBlockSize) - 1);
    latin1 += "\r\n";
    QTest::newRow("ansi, cr and lf either side of the edge")
        << latin1 + lines("caf\xE9 cr\xE8me\r\n", size - latin1.size());
    QByteArray utf32("\xFF\xFE\0\0", 4);
    // The 16-byte group is repeated to size, and the length is given because of its zero bytes.
    utf32 += lines(QByteArray("a\0\0\0\x00\xF6\x01\0\r\0\0\0\n\0\0\0", 16), size);
    QTest::newRow("utf-32 le") << utf32;
}

// The blocks hold what decoding the whole file gives, none of them more than
// a block's decoded size, and that text encodes back to the very bytes.
void FileTextReaderTest::legacyEncodingsComeInBoundedBlocksAndEncodeBackByteForByte()
{
    QFETCH(QByteArray, bytes);
    std::string whole;
    const EncodingId expected = encread::decodeToUtf8(bytes, whole);
    // Each row must be in an encoding that writtenAsUtf8 rejects.
    QVERIFY(!encread::writtenAsUtf8(expected));
    QBuffer buffer;
    buffer.setData(bytes);
    QVERIFY(buffer.open(QIODevice::ReadOnly));
    FileTextReader reader(buffer);
    QVERIFY(reader.start());
    QVERIFY(reader.encoding() == expected);
    // Estimated from the first block; the files are alike all through.
    QVERIFY(std::abs(double(reader.sizeHint()) - double(whole.size())) < 0.01 * double(whole.size()));
    std::string joined;
    int blocks = 0;
    for (;;) {
        const std::optional<std::string_view> block = reader.next();
        QVERIFY(block.has_value());
        if (block->empty())
            break;
        // Decoding can grow the text: one Latin-1 byte becomes two UTF-8 bytes, and a two-byte
        // UTF-16 unit can become three. So the bound is three times kBlockSize.
        QVERIFY(block->size() <= 3 * FileTextReader::kBlockSize);
        joined.append(*block);
        ++blocks;
    }
    QVERIFY(blocks >= 3);
    QVERIFY(joined == whole);
    QVERIFY(reader.lineEnding() == encread::detectLineEnding(whole, FileTextReader::kEolSampleLines));
    encread::ConversionReport report;
    // Encoding the joined text back must rebuild the input byte for byte, mark included, and
    // complete must show nothing was lost.
    QCOMPARE(encread::encodeFromUtf8(expected, joined, &report), bytes);
    QVERIFY(report.complete);

    // Rewinds the same buffer so the second reader starts from byte 0.
    buffer.seek(0);
    FileTextReader all(buffer);
    std::string text;
    QVERIFY(all.start());
    QVERIFY(all.readAll(text));
    QVERIFY(text == whole);
}

void FileTextReaderTest::readErrorsAreReported()
{
    const QByteArray bytes = lines("text\n", 3 * qint64(FileTextReader::kBlockSize));
    {
        // Failing at byte 0 makes start() itself fail and pass on the device's error string.
        FailingDevice device(bytes, 0);
        FileTextReader reader(device);
        QVERIFY(!reader.start());
        QCOMPARE(reader.errorString(), QStringLiteral("Input/output error"));
    }
    {
        // Half-way through: the blocks before come out, then the error, never a short end.
        FailingDevice device(bytes, qint64(FileTextReader::kBlockSize) + 10);
        FileTextReader reader(device);
        QVERIFY(reader.start());
        std::size_t total = 0;
        std::optional<std::string_view> block;
        while ((block = reader.next()) && !block->empty())
            total += block->size();
        // The loop must end on a missing value, not on an empty view.
        QVERIFY(!block.has_value());
        // With the failure just past one block, not all the bytes can come out.
        QVERIFY(total < std::size_t(bytes.size()));
        QCOMPARE(reader.errorString(), QStringLiteral("Input/output error"));
    }
    {
        // Latin-1 is decoded block by block: the blocks before the error, then the error.
        FailingDevice device(QByteArray("caf\xE9\n") + bytes, qint64(FileTextReader::kBlockSize) + 10);
        FileTextReader reader(device);
        QVERIFY(reader.start());
        // With a Latin-1 byte up front the encoding is Ansi, so this run covers decoding rather
        // than plain UTF-8.
        QVERIFY(reader.encoding() == EncodingId::Ansi);
        std::size_t total = 0;
        std::optional<std::string_view> block;
        while ((block = reader.next()) && !block->empty())
            total += block->size();
        QVERIFY(!block.has_value());
        // total > 0 shows that the blocks before the failure did come out.
        QVERIFY(total > 0 && total < std::size_t(bytes.size()));
        QCOMPARE(reader.errorString(), QStringLiteral("Input/output error"));
    }
    {
        FailingDevice device(bytes, qint64(FileTextReader::kBlockSize) * 2);
        FileTextReader reader(device);
        std::string text;
        QVERIFY(reader.start());
        // readAll reports the failure at two blocks rather than returning part of the text.
        QVERIFY(!reader.readAll(text));
    }
}

void FileTextReaderTest::lineEndingTallyAgreesWithTheWholeText_data()
{
    QTest::addColumn<QByteArray>("text");
    // maxLines caps how many line breaks are counted; the "cut at the limit" and "limit on a cr"
    // rows use small values.
    QTest::addColumn<int>("maxLines");
    QTest::newRow("empty") << QByteArray() << 512;
    QTest::newRow("no breaks") << QByteArray("abc") << 512;
    QTest::newRow("crlf") << QByteArray("a\r\nb\r\nc\n") << 512;
    QTest::newRow("lone cr at the end") << QByteArray("a\nb\r") << 512;
    QTest::newRow("cr then lf apart") << QByteArray("a\r\n\r\r\n\n") << 512;
    QTest::newRow("cut at the limit") << QByteArray("a\nb\nc\r\nd\r\ne\r\n") << 2;
    QTest::newRow("limit on a cr") << QByteArray("a\rb\r\nc\r\n") << 1;
    QTest::newRow("mac") << QByteArray("a\rb\rc\r\n") << 512;
}

// detectLineEnding over the whole text is the reference. The tally gets the text split in two at
// every cut, then one byte at a time. So a CR ending one part and an LF starting the next must
// count as one CR LF.
void FileTextReaderTest::lineEndingTallyAgreesWithTheWholeText()
{
    QFETCH(QByteArray, text);
    QFETCH(int, maxLines);
    const std::string_view whole(text.constData(), std::size_t(text.size()));
    const plugin::LineEnding expected = encread::detectLineEnding(whole, std::size_t(maxLines));
    for (std::size_t cut = 0; cut <= whole.size(); ++cut) {
        // A fresh tally for each cut, so only these two adds decide its result.
        encread::LineEndingTally tally{std::size_t(maxLines)};
        tally.add(whole.substr(0, cut));
        tally.add(whole.substr(cut));
        QVERIFY2(tally.result() == expected, qPrintable(QStringLiteral("cut at %1").arg(cut)));
    }
    encread::LineEndingTally bytewise{std::size_t(maxLines)};
    for (const char c : whole)
        bytewise.add(std::string_view(&c, 1));
    QVERIFY(bytewise.result() == expected);
}

QTEST_GUILESS_MAIN(FileTextReaderTest)
#include "tst_filetextreader.moc"
