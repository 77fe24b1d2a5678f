/*
 * Tests EncodingDetector::detect and scanUtf8 through Qt data-driven tables. Each detect row gives
 * a buffer and a sample limit. It expects an encoding id, a confidence and a byte-order-mark
 * length back. The ids follow the numbering checked in the encoding table test: 1 ansi, 2 utf-8, 3
 * utf-8-bom, 4 and 5 UTF-16 with a mark, 6 and 7 UTF-16 without one, 8 and 9 UTF-32 with a mark.
 * The scan rows check how many leading bytes are valid UTF-8 and whether a multi-byte character
 * was met, with and without leave for the end to cut a character. A last test shows that bytes
 * past the limit do not count.
 */
#include "shared/EncodingDetector.h"
#include "shared/Utf8Validation.h"

#include <QtTest>

using namespace ZOQ::encoding;

namespace {

// Widens each ASCII character to a two-byte unit with a zero high byte, placed first for
// big-endian. "ab" gives 0,'a',0,'b' big-endian and 'a',0,'b',0 little-endian. The terminating NUL
// is not copied.
QByteArray utf16(const char* ascii, bool bigEndian)
{
    QByteArray out;
    for (const char* p = ascii; *p; ++p) {
        if (bigEndian)
            out.append('\0').append(*p);
        else
            out.append(*p).append('\0');
    }
    return out;
}

} // namespace

class TestEncodingDetector : public QObject {
    Q_OBJECT

private slots:
    // The confidence is compared exactly as a float. The mark length is 0 wherever no mark is
    // taken.
    void detect_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("limit");
        QTest::addColumn<int>("id");
        QTest::addColumn<float>("confidence");
        QTest::addColumn<int>("bomLength");

        // Thirty-two ASCII characters, which utf16 doubles to the 64 bytes the "64 bytes" rows
        // need.
        const QByteArray text64 = QByteArray("Plain text, long enough for the UTF-16 zero byte heuristic.").left(32);
        // Empty and pure ASCII input count as UTF-8 at full confidence, while text with a
        // multi-byte character gets 0.9.
        QTest::newRow("empty") << QByteArray() << 65536 << 2 << 1.0f << 0;
        QTest::newRow("ascii") << QByteArray("hello") << 65536 << 2 << 1.0f << 0;
        QTest::newRow("multi-byte utf-8") << QByteArray("caf\xC3\xA9") << 65536 << 2 << 0.9f << 0;
        QTest::newRow("utf-8 bom") << QByteArray("\xEF\xBB\xBF"
                                                 "a")
                                   << 65536 << 3 << 1.0f << 3;
        QTest::newRow("utf-16 be bom") << QByteArray("\xFE\xFF\x00\x41", 4) << 65536 << 4 << 1.0f << 2;
        // A mark with nothing after it is still taken, with its two bytes as the mark length.
        QTest::newRow("utf-16 le bom alone") << QByteArray("\xFF\xFE") << 65536 << 5 << 1.0f << 2;
        QTest::newRow("utf-32 be bom") << QByteArray("\x00\x00\xFE\xFF\x00\x00\x00\x41", 8) << 65536 << 8 << 1.0f << 4;
        // These bytes also begin with the UTF-16 LE mark. They are read as UTF-32 LE when what
        // follows is whole code points, or when nothing follows.
        QTest::newRow("utf-32 le bom") << QByteArray("\xFF\xFE\x00\x00\x41\x00\x00\x00", 8) << 65536 << 9 << 1.0f << 4;
        QTest::newRow("utf-32 le bom alone") << QByteArray("\xFF\xFE\x00\x00", 4) << 65536 << 9 << 1.0f << 4;
        // U+0000 then "AB" in UTF-16 LE: as UTF-32 its second unit is no code point.
        QTest::newRow("utf-16 le bom, nul, text")
            << QByteArray("\xFF\xFE\x00\x00\x41\x00\x42\x00", 8) << 65536 << 5 << 1.0f << 2;
        // After the 4-byte mark only 2 bytes remain, not a whole UTF-32 unit. So the buffer falls
        // back to UTF-16 LE with a 2-byte mark.
        QTest::newRow("utf-16 le bom, nul, odd length")
            << QByteArray("\xFF\xFE\x00\x00\x41\x00", 6) << 65536 << 5 << 1.0f << 2;
        // The four bytes after the mark, read as one big-endian unit, lie above the highest code
        // point. So no mark is reported and the buffer ends up as ansi at 0.1.
        QTest::newRow("utf-32 be mark, no code points")
            << QByteArray("\x00\x00\xFE\xFF\x41\x42\x43\x44", 8) << 65536 << 1 << 0.1f << 0;
        // Same bytes as the odd-length row, but a zero limit examines no content, so the UTF-32
        // mark stands on its own.
        QTest::newRow("utf-32 mark beyond a zero limit")
            << QByteArray("\xFF\xFE\x00\x00\x41\x00", 6) << 0 << 9 << 1.0f << 4;
        // Marks are read whatever the limit; the byte after this one is never looked at.
        QTest::newRow("bom whatever the limit") << QByteArray("\xEF\xBB\xBF\xFF") << 0 << 3 << 1.0f << 3;
        // Ansi at 0.1 is the verdict expected for bytes that are not UTF-8.
        QTest::newRow("single FF") << QByteArray("\xFF") << 65536 << 1 << 0.1f << 0;
        // Sixteen characters widened to 32 bytes, cut to 31. The zero bytes are valid UTF-8, and
        // at this length the buffer is expected as UTF-8, not UTF-16.
        QTest::newRow("utf-16 le, 31 bytes") << utf16("abcdefghijklmnop", false).left(31) << 65536 << 2 << 1.0f << 0;
        // At 64 bytes, zeros in every other position make the buffer UTF-16 at 0.85. It is LE (7)
        // when the zeros come second and BE (6) when they come first.
        QTest::newRow("utf-16 le, 64 bytes") << utf16(text64.constData(), false) << 65536 << 7 << 0.85f << 0;
        QTest::newRow("utf-16 be, 64 bytes") << utf16(text64.constData(), true) << 65536 << 6 << 0.85f << 0;
        // The whole buffer is the file: a character cut by its end makes it not UTF-8.
        QTest::newRow("file ends inside a character") << QByteArray("ab\xE2\x82") << 65536 << 1 << 0.1f << 0;
        // Here the last byte of the whole file starts a character that never ends, so the file is
        // ansi. The sample-cut row with the same start expects UTF-8.
        QTest::newRow("latin-1 cafe without newline") << QByteArray("caf\xE9") << 65536 << 1 << 0.1f << 0;
        // A limit of 4 keeps "ab" and two bytes of a three-byte character. A cut at the sample's
        // end is forgiven, giving UTF-8 at 0.9.
        QTest::newRow("limit cuts a character") << QByteArray("ab\xE2\x82\xAC") << 4 << 2 << 0.9f << 0;
        // A sample may end inside a character, but only inside one that can exist.
        QTest::newRow("sample cut: latin-1 e-acute") << QByteArray("caf\xE9zz") << 4 << 2 << 0.9f << 0;
        // Each of these samples ends inside a sequence no valid character can begin with, so the
        // cut is not forgiven and the verdict is ansi.
        QTest::newRow("sample cut: C0 lead") << QByteArray("a\xC0zz") << 2 << 1 << 0.1f << 0;
        QTest::newRow("sample cut: C1 lead") << QByteArray("a\xC1zz") << 2 << 1 << 0.1f << 0;
        QTest::newRow("sample cut: F5 lead") << QByteArray("a\xF5\x80zz") << 3 << 1 << 0.1f << 0;
        QTest::newRow("sample cut: FF") << QByteArray("a\xFFzz") << 2 << 1 << 0.1f << 0;
        QTest::newRow("sample cut: over-long E0 80") << QByteArray("a\xE0\x80zz") << 3 << 1 << 0.1f << 0;
        QTest::newRow("sample cut: surrogate ED A0") << QByteArray("a\xED\xA0zz") << 3 << 1 << 0.1f << 0;
        QTest::newRow("sample cut: above U+10FFFF F4 90") << QByteArray("a\xF4\x90zz") << 3 << 1 << 0.1f << 0;
        // Three bytes of a four-byte character, cut by a limit of 4, still count as UTF-8.
        QTest::newRow("sample cut: F0 9F 98") << QByteArray("a\xF0\x9F\x98zz") << 4 << 2 << 0.9f << 0;
        // Over-long forms, surrogates, values above U+10FFFF, an F8 lead and a continuation byte
        // with no lead each make a whole file ansi.
        QTest::newRow("over-long") << QByteArray("a\xC0\x80") << 65536 << 1 << 0.1f << 0;
        QTest::newRow("surrogate") << QByteArray("a\xED\xA0\x80") << 65536 << 1 << 0.1f << 0;
        QTest::newRow("above U+10FFFF") << QByteArray("a\xF4\x90\x80\x80") << 65536 << 1 << 0.1f << 0;
        QTest::newRow("F8 lead") << QByteArray("a\xF8\x88\x80\x80\x80") << 65536 << 1 << 0.1f << 0;
        QTest::newRow("stray continuation") << QByteArray("a\x80") << 65536 << 1 << 0.1f << 0;
        // A cut character followed by more text is not at the end, so it is invalid without any
        // limit cutting it.
        QTest::newRow("cut character before ascii") << QByteArray("\xE2\x82z") << 65536 << 1 << 0.1f << 0;
        // A zero limit samples nothing, so these invalid bytes are never read and the result is
        // UTF-8 at 1.0.
        QTest::newRow("zero limit") << QByteArray("\xC0\xFF\x00\x00") << 0 << 2 << 1.0f << 0;
        // The bad byte sits at offset 100, just past a 100-byte sample.
        QTest::newRow("invalid beyond the sample") << (QByteArray(100, 'a') + "\xFF") << 100 << 2 << 1.0f << 0;
    }

    // Runs every row through both overloads: char pointer and std::span of std::byte. The span
    // call is checked for id and mark length only, not confidence.
    void detect()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, limit);
        QFETCH(int, id);
        QFETCH(float, confidence);
        QFETCH(int, bomLength);
        const DetectionResult r = EncodingDetector::detect(bytes.constData(), std::size_t(bytes.size()),
                                                           std::size_t(limit));
        QCOMPARE(int(r.id), id);
        QCOMPARE(r.confidence, confidence);
        QCOMPARE(r.bomLength, std::size_t(bomLength));

        const auto* data = reinterpret_cast<const std::byte*>(bytes.constData());
        const DetectionResult viaSpan = EncodingDetector::detect(std::span(data, std::size_t(bytes.size())),
                                                                 std::size_t(limit));
        QCOMPARE(int(viaSpan.id), id);
        QCOMPARE(viaSpan.bomLength, std::size_t(bomLength));
    }

    // validLength is the count of leading valid bytes; multiByte says whether a multi-byte
    // character lay among them.
    void scan_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("endMayCut");
        QTest::addColumn<int>("validLength");
        QTest::addColumn<bool>("multiByte");
        const QByteArray longAscii(40, 'x');
        QTest::newRow("ascii") << longAscii << false << 40 << false;
        // 40 + 2 + 40 = 82 valid bytes before the FF stops the scan. The two-byte character inside
        // sets multiByte even after a long ASCII run.
        QTest::newRow("after a long ascii run") << (longAscii + "\xC3\xA9" + longAscii + "\xFF") << false << 82 << true;
        QTest::newRow("four bytes") << QByteArray("\xF0\x9F\x98\x80") << false << 4 << true;
        // With a final end, the cut four-byte character is left out: 2 valid bytes and multiByte
        // false.
        QTest::newRow("cut at the end, final") << QByteArray("ab\xF0\x9F\x98") << false << 2 << false;
        // When the end may cut, the partial character counts: 5 bytes and multiByte true.
        QTest::newRow("cut at the end, sample") << QByteArray("ab\xF0\x9F\x98") << true << 5 << true;
        // An over-long form stops the scan at 2 even with endMayCut, since it is wrong rather than
        // merely cut.
        QTest::newRow("three-byte over-long") << QByteArray("ab\xE0\x80\xAF") << true << 2 << false;
        QTest::newRow("cut C1 lead, sample") << QByteArray("ab\xC1") << true << 2 << false;
        QTest::newRow("cut surrogate, sample") << QByteArray("ab\xED\xA0") << true << 2 << false;
        QTest::newRow("cut over-long, sample") << QByteArray("ab\xE0\x80") << true << 2 << false;
        QTest::newRow("cut F5 lead, sample") << QByteArray("ab\xF5") << true << 2 << false;
        // A lone E9 at a cut end can still begin a character, so it counts: 3 bytes and multiByte.
        QTest::newRow("cut E9, sample") << QByteArray("ab\xE9") << true << 3 << true;
        QTest::newRow("U+10FFFF") << QByteArray("\xF4\x8F\xBF\xBF") << false << 4 << true;
    }

    void scan()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, endMayCut);
        QFETCH(int, validLength);
        QFETCH(bool, multiByte);
        const Utf8Scan s = scanUtf8(reinterpret_cast<const unsigned char*>(bytes.constData()),
                                    std::size_t(bytes.size()), endMayCut);
        QCOMPARE(s.validLength, std::size_t(validLength));
        QCOMPARE(s.multiByte, multiByte);
    }

    // The sample limit bounds the work: a huge buffer is judged by its head.
    void bytesBeyondTheSampleAreIgnored()
    {
        // One MiB of 'a' with one invalid byte at offset 70000, between the two limits below. A
        // limit of 65536 never reaches it (UTF-8, 2); 80000 does (ansi, 1).
        QByteArray big(1 << 20, 'a');
        big[70000] = '\xFF';
        QCOMPARE(int(EncodingDetector::detect(big.constData(), std::size_t(big.size()), 65536).id), 2);
        QCOMPARE(int(EncodingDetector::detect(big.constData(), std::size_t(big.size()), 80000).id), 1);
    }
};

QTEST_APPLESS_MAIN(TestEncodingDetector)
#include "tst_encodingdetector.moc"
