/*
 * Tests reading files of unknown encoding into UTF-8 and writing UTF-8 back out. It covers
 * detection with and without byte order marks, decoding and encoding of the Unicode forms and of
 * the code pages from the platform's QTextCodec, where the first problem is reported, decoding
 * block by block, line-ending detection, and the mapping between encoding values, document
 * encodings and charset names. Fixtures are written into a QTemporaryDir owned by the test object,
 * and some are made by the system's iconv. ConversionReport says whether a conversion was complete
 * and gives the byte offset of its first problem. Many checks require a round trip that gives back
 * the input byte for byte.
 */
#include "fileio/EncodedRead.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QtTest>

using namespace ZOQ;
using encoding::EncodingId;
using encread::ConversionReport;

namespace {

// Sized explicitly so embedded NULs and high bytes survive the conversion to QByteArray.
QByteArray bytesOf(const std::string& s)
{
    return QByteArray(s.data(), qsizetype(s.size()));
}

// Some text in many scripts; each encoding takes what it can represent.
const char* const kPool =
    "àáâãäåæçèéêëìíîïðñòóôõöøùúûüýþÿßĀāĂăĄąĆćČčĎďĐđĒēĘęĚěĞğĪīİıĹĺĽľŁłŃńŇňŐőŒœŔŕŘřŚśŞşŠšŢţŤťŮůŰűŸŹźŻżŽž"
    "ΑΒΓΔΕΖΗΘαβγδεζηθλμπσωάέήίόύώ"
    "АБВГДЕЖЗИЙКЛМНОПабвгдежзийклмнопрстуфхцчшщъыьэюяЁёЄєІіЇїЎўҐґ"
    "אבגדהוזחטיכלמנסעפצקרשת"
    "ابتثجحخدذرزسشصضطظعغفقكلمنهوي"
    "กขคงจฉชซญฎฏฐ"
    "€‚ƒ„…†‡ˆ‰‹‘’“”•–—˜™›¡¢£¤¥¦§¨©ª«¬®¯°±²³´µ¶·¸¹º»¼½¾¿×÷"
    "日本語のテキストひらがなカタカナ漢字中文简体繁體한국어텍스트"
    "😀𠀋";

// Splits UTF-8 into its characters.
std::vector<std::string> characters(std::string_view s)
{
    std::vector<std::string> out;
    // Each piece is a lead byte plus every following byte of the form 10xxxxxx, so a multi-byte
    // character stays one entry and a stray byte becomes its own piece.
    for (std::size_t i = 0; i < s.size();) {
        std::size_t n = 1;
        // The i + n bound keeps a sequence cut off at the end from reading past the string.
        while (i + n < s.size() && (static_cast<unsigned char>(s[i + n]) & 0xC0) == 0x80)
            ++n;
        out.emplace_back(s.substr(i, n));
        i += n;
    }
    return out;
}

// Values of the table that have a legacy codec on this platform.
std::vector<EncodingId> codecEncodings()
{
    std::vector<EncodingId> out;
    // Scans values 1 to 999 and keeps those that toString names and resolveCodec maps to a codec,
    // so the list depends on the codecs the Qt build provides.
    for (int v = 1; v < 1000; ++v) {
        const auto id = EncodingId(v);
        if (encoding::toString(id) != "unknown" && encread::resolveCodec(id))
            out.push_back(id);
    }
    return out;
}

} // namespace

// Each private slot is a test case; a slot named X_data supplies the rows for X.
class TestEncodedRead : public QObject {
    Q_OBJECT

private:
    // One directory holds every fixture and is removed with the test object; initTestCase fails
    // the run if it could not be made.
    QTemporaryDir m_dir;

    QString writeFile(const QString& name, const QByteArray& bytes)
    {
        const QString path = m_dir.filePath(name);
        QFile f(path);
        // A short write stops the whole run, since every later check would read a wrong fixture.
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            qFatal("cannot write fixture %s", qPrintable(path));
        return path;
    }

    // A fixture made by the system's iconv, so that it is an encoder other than ours.
    static QByteArray iconv(const QByteArray& utf8, const QString& charset)
    {
        QProcess p;
        p.start(QStringLiteral("iconv"),
                {QStringLiteral("-f"), QStringLiteral("UTF-8"), QStringLiteral("-t"), charset});
        // An empty result on any failure lets the caller's QVERIFY2 name the charset that failed.
        if (!p.waitForStarted())
            return {};
        p.write(utf8);
        // Closing the write channel ends iconv's input; without it iconv would wait for more bytes
        // and never finish.
        p.closeWriteChannel();
        p.waitForFinished();
        if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
            return {};
        return p.readAllStandardOutput();
    }

private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    void fixtures_data()
    {
        QTest::addColumn<QString>("charset"); // for iconv; empty: the text as it stands
        QTest::addColumn<QByteArray>("mark");
        QTest::addColumn<QString>("text");
        // When detected and encoding differ, detection cannot tell the code page apart. Such a row
        // then checks only the value detection reports, while decoding and encoding use the row's
        // own value.
        QTest::addColumn<int>("detected");
        QTest::addColumn<int>("encoding"); // to decode and encode with

        const QString latin = QStringLiteral(
            "Caf\u00e9 cr\u00e8me, d\u00e9j\u00e0 vu \u2014 \u201cquoted\u201d \u20ac5\r\n");
        const QString mixed = QStringLiteral(
            "Line one: plain ASCII text for the heuristic.\nZ\u00fcrich \u65e5\u672c \U0001F600\n");
        QTest::newRow("utf-8") << "" << QByteArray() << mixed << 2 << 2;
        QTest::newRow("utf-8 with bom") << "" << QByteArray("\xEF\xBB\xBF") << mixed << 3 << 3;
        QTest::newRow("utf-16 le with bom") << "UTF-16LE" << QByteArray("\xFF\xFE") << mixed << 5 << 5;
        QTest::newRow("utf-16 be with bom") << "UTF-16BE" << QByteArray("\xFE\xFF") << mixed << 4 << 4;
        QTest::newRow("utf-16 le") << "UTF-16LE" << QByteArray() << mixed << 7 << 7;
        QTest::newRow("utf-16 be") << "UTF-16BE" << QByteArray() << mixed << 6 << 6;
        QTest::newRow("utf-32 le") << "UTF-32LE" << QByteArray("\xFF\xFE\x00\x00", 4) << mixed << 9 << 9;
        QTest::newRow("utf-32 be") << "UTF-32BE" << QByteArray("\x00\x00\xFE\xFF", 4) << mixed << 8 << 8;
        QTest::newRow("windows-1252") << "WINDOWS-1252" << QByteArray() << latin << 1 << 1;
        QTest::newRow("iso-8859-2") << "ISO-8859-2" << QByteArray()
                                    << QStringLiteral(
                                           "Za\u017c\u00f3\u0142\u0107 g\u0119\u015bl\u0105 ja\u017a\u0144\n")
                                    << 1 << 101;
        QTest::newRow("koi8-r") << "KOI8-R" << QByteArray()
                                << QStringLiteral("\u0421\u044a\u0435\u0448\u044c \u0436\u0435 \u0435\u0449\u0451 "
                                                  "\u044d\u0442\u0438\u0445 \u043c\u044f\u0433\u043a\u0438\u0445\n")
                                << 1 << 400;
        QTest::newRow("shift_jis") << "SHIFT_JIS" << QByteArray()
                                   << QStringLiteral("\u65e5\u672c\u8a9e\u306e\u30c6\u30ad\u30b9\u30c8\u3001"
                                                     "\u30ab\u30bf\u30ab\u30ca\u3002 ASCII\n")
                                   << 1 << 620;
        QTest::newRow("gb18030") << "GB18030" << QByteArray()
                                 << QStringLiteral(
                                        "\u4e2d\u6587\u6587\u672c\uff0c\u7b80\u4f53\u5b57\u3002 \U0001F600\n")
                                 << 1 << 612;
        // The bad bytes travel in the mark column, so the expected read text is that prefix
        // decoded as the detected value, followed by "def".
        QTest::newRow("invalid utf-8") << "" << QByteArray("abc\xFF") << QStringLiteral("def") << 1 << 1;
        QTest::newRow("empty") << "" << QByteArray() << QString() << 2 << 2;
        // A file holding nothing but a mark is still detected as the marked form and decodes to
        // empty text.
        QTest::newRow("only a utf-8 bom") << "" << QByteArray("\xEF\xBB\xBF") << QString() << 3 << 3;
        QTest::newRow("only a utf-16 bom") << "" << QByteArray("\xFF\xFE") << QString() << 5 << 5;
    }

    // Detection and decoding give the text, and writing it back unchanged
    // gives the very same bytes.
    void fixtures()
    {
        QFETCH(QString, charset);
        QFETCH(QByteArray, mark);
        QFETCH(QString, text);
        QFETCH(int, detected);
        QFETCH(int, encoding);

        QByteArray body = text.toUtf8();
        if (!charset.isEmpty()) {
            // Rows that need iconv are skipped rather than failed where it is not installed.
            if (QStandardPaths::findExecutable(QStringLiteral("iconv")).isEmpty())
                QSKIP("iconv is not installed");
            body = iconv(body, charset);
            QVERIFY2(!body.isEmpty(), qPrintable(charset));
        }
        const QByteArray file = mark + body;
        // The file is named after the row tag with spaces replaced, so each row writes its own
        // fixture.
        const QString path = writeFile(QString::fromLatin1(QTest::currentDataTag()).replace(' ', '_'), file);

        // Starting values that differ from the expected ones prove that a successful read
        // overwrites the text, the id and the report.
        std::string read = "previous";
        auto id = EncodingId::Unknown;
        ConversionReport report{false, 7};
        QVERIFY(encread::readFileAsUtf8(path, read, &id, &report));
        QCOMPARE(int(id), detected);
        QCOMPARE(int(encread::detectFileEncoding(path)), detected);
        // The text and report are compared only when detection agrees with the row's encoding,
        // since otherwise the read used another decoder.
        if (detected == encoding) {
            QCOMPARE(QString::fromStdString(read),
                     QString(mark == "abc\xFF" ? QStringLiteral("abc\u00ff") + text : text));
            QVERIFY(report.complete);
            QCOMPARE(report.firstProblemOffset, std::int64_t(-1));
        }

        std::string decoded;
        // The whole file, mark included, goes to decodeAs; a value that carries a mark drops it,
        // so the decoded text equals the row's text.
        QVERIFY(encread::decodeAs(EncodingId(encoding), file, decoded, &report));
        QVERIFY(report.complete);
        // The invalid UTF-8 row is left out because its decoded text also holds the prefix bytes.
        if (mark != "abc\xFF")
            QCOMPARE(QString::fromStdString(decoded), text);
        const QByteArray again = encread::encodeFromUtf8(EncodingId(encoding), decoded, &report);
        QVERIFY(report.complete);
        // Comparing hex dumps shows which bytes differ on failure; encoding back must also restore
        // the mark.
        QCOMPARE(again.toHex(' '), file.toHex(' '));
    }

    // For every code page the platform's codecs provide: a text of what it
    // can represent goes out and back without a change, byte for byte.
    void everyCodecRoundTrips()
    {
        const std::vector<EncodingId> ids = codecEncodings();
        // Requiring at least 40 codecs makes a build that lacks most legacy codecs fail here
        // instead of passing with few checks.
        QVERIFY(ids.size() >= 40);
        const std::vector<std::string> pool = characters(kPool);
        for (EncodingId id : ids) {
            const QByteArray tag = QByteArray(encoding::toString(id).data());
            std::string text = "ASCII: the quick brown fox 0123456789 ~!@#$%^&*()_+{}|:\"<>?\n";
            int extra = 0;
            // A pool character is kept only if encoding it alone is complete, so the text holds
            // just what this code page can represent.
            for (const std::string& ch : pool) {
                ConversionReport one;
                encread::encodeFromUtf8(id, ch, &one);
                if (one.complete) {
                    text += ch;
                    ++extra;
                }
            }
            // Each codec must accept at least one pool character besides ASCII, or the round trip
            // would test ASCII only.
            QVERIFY2(extra > 0, tag.constData());
            text += "\nend";
            ConversionReport report;
            const QByteArray bytes = encread::encodeFromUtf8(id, text, &report);
            QVERIFY2(report.complete, tag.constData());
            std::string back;
            QVERIFY2(encread::decodeAs(id, bytes, back, &report), tag.constData());
            QVERIFY2(report.complete, tag.constData());
            QVERIFY2(back == text, tag.constData());
            // Encoding the decoded text again must give the same bytes, so the round trip is
            // stable and not merely lossless once.
            QVERIFY2(encread::encodeFromUtf8(id, back) == bytes, tag.constData());
        }
    }

    // A character the target cannot hold is reported where it stands.
    void unrepresentableCharacters()
    {
        // The first candidate that the codec cannot encode alone is used; a codec that takes all
        // five is skipped and not counted.
        const std::vector<std::string> candidates{"\xF0\x9F\x98\x80", "\xE0\xB8\x81", "\xE4\xB8\x80", "\xD0\x96",
                                                  "\xC3\xA9"};
        int checked = 0;
        for (EncodingId id : codecEncodings()) {
            const QByteArray tag = QByteArray(encoding::toString(id).data());
            for (const std::string& ch : candidates) {
                ConversionReport one;
                encread::encodeFromUtf8(id, ch, &one);
                if (one.complete)
                    continue;
                // The 3000 'a' bytes and the newline put the character at offset 3001, so the
                // reported offset must be counted in bytes of the UTF-8 input, past a long ASCII
                // run.
                const std::string text = std::string(3000, 'a') + "\n" + ch + "tail";
                ConversionReport report;
                encread::encodeFromUtf8(id, text, &report);
                QVERIFY2(!report.complete, tag.constData());
                QCOMPARE(report.firstProblemOffset, std::int64_t(3001));
                ++checked;
                break;
            }
        }
        QVERIFY(checked >= 40);
    }

    // Single-byte code pages are decoded eight bytes at a time where the text
    // is ASCII: every byte, alone and in runs, at every place in a word and in
    // the few bytes after the last whole word, decodes as the codec decodes it,
    // and the first byte that would not be written back the same is reported.
    void singleByteCodePagesDecodeEveryByteWhereverItStands_data()
    {
        QTest::addColumn<int>("encoding");
        QTest::newRow("windows-1252") << int(EncodingId::Ansi);
        QTest::newRow("iso-8859-1") << int(EncodingId::Iso8859_1);
        QTest::newRow("iso-8859-3, unassigned bytes") << int(EncodingId::Iso8859_3);
        QTest::newRow("windows-1251") << int(EncodingId::Windows1251);
    }

    void singleByteCodePagesDecodeEveryByteWhereverItStands()
    {
        QFETCH(int, encoding);
        const auto id = EncodingId(encoding);
        // For Ansi the reference codec is looked up by name, so the expected output does not come
        // from the resolver under test.
        QTextCodec* codec = id == EncodingId::Ansi ? QTextCodec::codecForName("windows-1252")
                                                   : encread::resolveCodec(id);
        QVERIFY(codec);
        QByteArray bytes;
        for (int b = 0; b < 256; ++b) {
            // Each byte value follows b % 11 'a' bytes, so the high bytes fall at every position
            // within the eight-byte groups; byte 12, for example, comes after one 'a'.
            bytes += QByteArray(b % 11, 'a');
            bytes += char(b);
        }
        for (int b = 128; b < 256; ++b)
            bytes += char(b); // a run of nothing but high bytes
        bytes += "tail";
        // Dropping 0 to 9 bytes from the end gives the last partial group every length, including
        // none.
        for (int cut = 0; cut < 10; ++cut) {
            const QByteArray input = bytes.left(bytes.size() - cut);
            const QByteArray expected = codec->toUnicode(input).toUtf8();
            std::int64_t firstProblem = -1;
            // The expected offset is the first byte that does not encode back to itself when
            // decoded alone, such as a byte that ISO-8859-3 leaves unassigned.
            for (qsizetype i = 0; i < input.size() && firstProblem < 0; ++i) {
                if (codec->fromUnicode(codec->toUnicode(input.mid(i, 1))) != input.mid(i, 1))
                    firstProblem = i;
            }
            std::string text;
            ConversionReport report;
            QVERIFY(encread::decodeAs(id, input, text, &report));
            QCOMPARE(bytesOf(text), expected);
            QCOMPARE(report.firstProblemOffset, firstProblem);
            QCOMPARE(report.complete, firstProblem < 0);
            // Block by block, in pieces that leave each a few bytes short of a word.
            encread::BlockDecoder decoder(id);
            std::string blocks;
            // Pieces of 13 bytes are not a multiple of eight, so blocks end inside a group. The
            // last flag is set on the piece that reaches the end, and each call must consume the
            // whole piece.
            for (qsizetype at = 0; at < input.size(); at += 13) {
                const std::string_view piece(input.constData() + at,
                                             std::size_t(std::min<qsizetype>(13, input.size() - at)));
                QCOMPARE(decoder.decode(piece, at + 13 >= input.size(), blocks), piece.size());
            }
            QCOMPARE(bytesOf(blocks), expected);
        }
    }

    void undecodableBytes_data()
    {
        QTest::addColumn<int>("encoding");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("offset");
        // Offsets point at the start of the bad or truncated sequence, counted from the first byte
        // of the input, a mark included.
        QTest::newRow("shift_jis bad trail byte") << 620
                                                  << QByteArray("ab\x82\xA0\x81\xFF"
                                                                "cd")
                                                  << 4;
        QTest::newRow("shift_jis cut at the end") << 620 << QByteArray("ab\x82\xA0\x82") << 4;
        QTest::newRow("gb18030 cut at the end") << 612 << QByteArray("abc\x81") << 3;
        QTest::newRow("euc-jp stray byte") << 621 << QByteArray("x\xA4\xA2y\xA4z") << 4;
        QTest::newRow("iso-8859-3 unassigned") << 102
                                               << QByteArray("ab\xA5"
                                                             "c")
                                               << 2;
        // UTF-8 decoding keeps invalid bytes as they are but still reports where the first one
        // stands.
        QTest::newRow("utf-8 kept as it is") << 2 << QByteArray("ok\xC3(") << 2;
        QTest::newRow("utf-8 cut at the end") << 2 << QByteArray("ok\xE2\x82") << 2;
        QTest::newRow("utf-8-bom offset counts the mark") << 3
                                                          << QByteArray("\xEF\xBB\xBF"
                                                                        "ok\xFF")
                                                          << 5;
        // For UTF-16 and UTF-32 the offset is the start of the faulty code unit: the 2 mark bytes
        // and one 2-byte unit give 4.
        QTest::newRow("utf-16 le lone surrogate") << 5 << QByteArray("\xFF\xFE\x41\x00\x00\xD8\x42\x00", 8) << 4;
        QTest::newRow("utf-16 le odd length") << 5 << QByteArray("\xFF\xFE\x41\x00\x42", 5) << 4;
        QTest::newRow("utf-16 be low surrogate first") << 6 << QByteArray("\x00\x41\xDC\x00", 4) << 2;
        QTest::newRow("utf-32 le above U+10FFFF")
            << 9 << QByteArray("\xFF\xFE\x00\x00\x41\x00\x00\x00\x00\x00\x11\x00", 12) << 8;
        QTest::newRow("utf-32 be surrogate") << 8 << QByteArray("\x00\x00\xFE\xFF\x00\x00\xD8\x00", 8) << 4;
        // After the 4-byte mark only 3 bytes remain, so the incomplete unit is reported at 4.
        QTest::newRow("utf-32 cut unit") << 8 << QByteArray("\x00\x00\xFE\xFF\x00\x00\x00", 7) << 4;
    }

    void undecodableBytes()
    {
        QFETCH(int, encoding);
        QFETCH(QByteArray, bytes);
        QFETCH(int, offset);
        std::string text;
        ConversionReport report;
        QVERIFY(encread::decodeAs(EncodingId(encoding), bytes, text, &report));
        QVERIFY(!report.complete);
        QCOMPARE(report.firstProblemOffset, std::int64_t(offset));
    }

    void unicodeForms()
    {
        std::string text;
        // decodeToUtf8 returns the value it detected and leaves the mark out of the text.
        QCOMPARE(int(encread::decodeToUtf8(QByteArray("\xFE\xFF\x00\x41", 4), text)), 4);
        QCOMPARE(text, std::string("A"));

        QByteArray be;
        // Without any mark, eight repeats of this zero-led pattern are detected as the value the
        // fixtures use for unmarked big-endian UTF-16.
        for (int i = 0; i < 8; ++i)
            be.append(QByteArray("\x00\x41\x00\x42", 4));
        QCOMPARE(int(encread::decodeToUtf8(be, text)), 6);
        QCOMPARE(text, std::string("ABABABABABABABAB"));
        QCOMPARE(encread::encodeFromUtf8(EncodingId::Utf16Be, text), be);

        // UTF-32 is decoded as UTF-32, not as UTF-16 with stray zeros.
        QCOMPARE(int(encread::decodeToUtf8(QByteArray("\xFF\xFE\x00\x00\x00\xF6\x01\x00", 8), text)), 9);
        QCOMPARE(text, std::string("\xF0\x9F\x98\x80"));

        const std::string a = "A";
        QCOMPARE(encread::encodeFromUtf8(EncodingId::Utf16BeBom, a), QByteArray("\xFE\xFF\x00\x41", 4));
        QCOMPARE(encread::encodeFromUtf8(EncodingId::Utf16LeBom, a), QByteArray("\xFF\xFE\x41\x00", 4));
        QCOMPARE(encread::encodeFromUtf8(EncodingId::Utf16Le, a), QByteArray("\x41\x00", 2));
        QCOMPARE(encread::encodeFromUtf8(EncodingId::Utf32BeBom, a), QByteArray("\x00\x00\xFE\xFF\x00\x00\x00\x41", 8));
        QCOMPARE(encread::encodeFromUtf8(EncodingId::Utf32LeBom, a), QByteArray("\xFF\xFE\x00\x00\x41\x00\x00\x00", 8));
        // A character beyond the Basic Multilingual Plane becomes a surrogate pair, low byte first
        // in each unit.
        QCOMPARE(encread::encodeFromUtf8(EncodingId::Utf16Le, "\xF0\x9F\x98\x80"), QByteArray("\x3D\xD8\x00\xDE", 4));
        QCOMPARE(encread::encodeFromUtf8(EncodingId::Utf8Bom, a), QByteArray("\xEF\xBB\xBF"
                                                                             "A"));

        // Malformed UTF-8 in the text cannot become UTF-16: reported, not hidden.
        ConversionReport report;
        encread::encodeFromUtf8(EncodingId::Utf16LeBom, "ab\xC3", &report);
        QVERIFY(!report.complete);
        // The offset 2 is where the truncated sequence begins.
        QCOMPARE(report.firstProblemOffset, std::int64_t(2));
        // ...while UTF-8 writes such bytes back as they were read.
        QCOMPARE(encread::encodeFromUtf8(EncodingId::Utf8, "ab\xC3", &report), QByteArray("ab\xC3"));
        QVERIFY(report.complete);
    }

    // A text that ends in a shifted state still ends with the escape back to
    // ASCII, so that the file decodes to the same text.
    void statefulEncodingsEndInTheirInitialState()
    {
        if (!encread::resolveCodec(EncodingId::Iso2022Jp))
            QSKIP("no ISO-2022-JP codec on this platform");
        const std::string text = "abc \xE6\x97\xA5\xE6\x9C\xAC"; // ends in kanji
        ConversionReport report;
        const QByteArray bytes = encread::encodeFromUtf8(EncodingId::Iso2022Jp, text, &report);
        QVERIFY(report.complete);
        QVERIFY(bytes.endsWith("\x1B(B"));
        std::string back;
        QVERIFY(encread::decodeAs(EncodingId::Iso2022Jp, bytes, back, &report));
        QVERIFY(report.complete);
        QCOMPARE(back, text);
    }

    void passThrough()
    {
        const std::string t = "plain \xC3\xA9";
        ConversionReport report;
        // Unknown writes the bytes unchanged and counts the result as complete.
        QCOMPARE(encread::encodeFromUtf8(EncodingId::Unknown, t, &report), bytesOf(t));
        QVERIFY(report.complete);
        // A value without a converter writes the bytes as they are and says
        // that they are faithful only up to the first non-ASCII one.
        QCOMPARE(encread::encodeFromUtf8(EncodingId(999), t, &report), bytesOf(t));
        QVERIFY(!report.complete);
        // 6 is the offset of the first byte after "plain ".
        QCOMPARE(report.firstProblemOffset, std::int64_t(6));
        QCOMPARE(encread::encodeFromUtf8(EncodingId(999), "ascii", &report), QByteArray("ascii"));
        QVERIFY(report.complete);
    }

    void decodeAsEdges()
    {
        // A failed decodeAs leaves the text as it was; both Unknown and a value with no converter
        // fail.
        std::string text = "kept";
        QVERIFY(!encread::decodeAs(EncodingId::Unknown, "abc", text));
        QVERIFY(!encread::decodeAs(EncodingId(999), "abc", text));
        QCOMPARE(text, std::string("kept"));
        QVERIFY(encread::decodeAs(EncodingId::Utf8Bom,
                                  "\xEF\xBB\xBF"
                                  "a",
                                  text));
        QCOMPARE(text, std::string("a"));
        // Plain UTF-8 decoding copies even the first two bytes of a mark as text.
        QVERIFY(encread::decodeAs(EncodingId::Utf8, "\xEF\xBB", text));
        QCOMPARE(text, std::string("\xEF\xBB"));
        // Either UTF-16 mark goes; the value decides the byte order.
        QVERIFY(encread::decodeAs(EncodingId::Utf16LeBom, QByteArray("\xFE\xFF\x41\x00", 4), text));
        QCOMPARE(text, std::string("A"));
        // Without a mark in its name the value keeps a leading U+FEFF as text.
        QVERIFY(encread::decodeAs(EncodingId::Utf16Le, QByteArray("\xFF\xFE\x41\x00", 4), text));
        QCOMPARE(text, std::string("\xEF\xBB\xBF"
                                   "A"));
        // Encoding with Utf16Le writes the leading U+FEFF back as the same two bytes, so the four
        // input bytes return.
        QCOMPARE(encread::encodeFromUtf8(EncodingId::Utf16Le, text), QByteArray("\xFF\xFE\x41\x00", 4));
    }

    void utf8Files()
    {
        // A mark is dropped on reading and written back once.
        std::string text;
        QCOMPARE(int(encread::decodeToUtf8("\xEF\xBB\xBF"
                                           "abc",
                                           text)),
                 3);
        QCOMPARE(text, std::string("abc"));
        QCOMPARE(encread::encodeFromUtf8(EncodingId::Utf8Bom, text), QByteArray("\xEF\xBB\xBF"
                                                                                "abc"));

        // Invalid UTF-8 in the sample: Windows-1252, and back to the same bytes.
        ConversionReport report;
        // An invalid byte in the sample makes detection choose value 1; that decoding is complete,
        // and encoding with Ansi gives back the original bytes.
        QCOMPARE(int(encread::decodeToUtf8("na\xEFve \x80 \x81", text, &report)), 1);
        QCOMPARE(text, std::string("na\xC3\xAFve \xE2\x82\xAC \xC2\x81"));
        QVERIFY(report.complete);
        QCOMPARE(encread::encodeFromUtf8(EncodingId::Ansi, text), QByteArray("na\xEFve \x80 \x81"));

        // Invalid UTF-8 after the sample keeps its bytes and is reported.
        QByteArray late(100000, 'x');
        // The bad byte lies past the part detection inspects, so the file is still taken as UTF-8,
        // its bytes are kept, and offset 80000 is reported.
        late[80000] = '\xE9';
        QCOMPARE(int(encread::decodeToUtf8(late, text, &report)), 2);
        QCOMPARE(bytesOf(text), late);
        QVERIFY(!report.complete);
        QCOMPARE(report.firstProblemOffset, std::int64_t(80000));
        QCOMPARE(encread::encodeFromUtf8(EncodingId::Utf8, text), late);

        // A file that ends inside a character is not UTF-8: it is decoded as the legacy encoding, whole.
        QCOMPARE(int(encread::decodeToUtf8("abc\xE2\x82", text, &report)), 1);
        QVERIFY(report.complete);
    }

    void readFailures()
    {
        std::string text = "kept";
        auto id = EncodingId::Gbk;
        // Failure must leave the text, the id and the report untouched, whether the path is
        // missing or names a directory.
        ConversionReport report{false, 42};
        QVERIFY(!encread::readFileAsUtf8(m_dir.filePath(QStringLiteral("missing")), text, &id, &report));
        QVERIFY(!encread::readFileAsUtf8(m_dir.path(), text, &id, &report)); // a folder
        QCOMPARE(text, std::string("kept"));
        QCOMPARE(int(id), int(EncodingId::Gbk));
        QCOMPARE(report.firstProblemOffset, std::int64_t(42));
        // Detecting a file that cannot be opened falls back to the same value as the utf-8 rows.
        QCOMPARE(int(encread::detectFileEncoding(m_dir.filePath(QStringLiteral("missing")))), 2);
        // The id pointer may be null when the caller does not need the detected value.
        QVERIFY(encread::readFileAsUtf8(writeFile(QStringLiteral("plain"), "x"), text, nullptr));
        QCOMPARE(text, std::string("x"));
    }

    void hugeFiles_data()
    {
        QTest::addColumn<int>("encoding");
        QTest::newRow("utf-8") << 2;
        QTest::newRow("utf-16 le") << 5;
        QTest::newRow("windows-1252") << 1;
    }

    // Tens of megabytes with characters across every chunk boundary.
    void hugeFiles()
    {
        QFETCH(int, encoding);
        const auto id = EncodingId(encoding);
        // The windows-1252 row uses a line that code page can hold; the other rows add characters
        // of three and four bytes.
        const std::string line = encoding == 1
                                     ? "Line with caf\xC3\xA9 and \xE2\x82\xAC signs, 0123456789\n"
                                     : "Line with caf\xC3\xA9, \xE6\x97\xA5\xE6\x9C\xAC and \xF0\x9F\x98\x80\n";
        std::string text;
        text.reserve(24u << 20);
        // Repeating the line up to 24 MiB of UTF-8 makes characters straddle every block the
        // reader uses.
        while (text.size() < (24u << 20))
            text += line;
        ConversionReport report;
        const QByteArray bytes = encread::encodeFromUtf8(id, text, &report);
        QVERIFY(report.complete);
        const QString path = writeFile(QStringLiteral("huge"), bytes);
        std::string read;
        auto found = EncodingId::Unknown;
        QVERIFY(encread::readFileAsUtf8(path, read, &found, &report));
        QCOMPARE(int(found), encoding);
        QVERIFY(report.complete);
        QVERIFY(read == text);
        QVERIFY(encread::encodeFromUtf8(found, read) == bytes);
        QFile::remove(path);
    }

    void lineEndings_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("maxLines");
        QTest::addColumn<int>("ending");
        // The most frequent break among the first maxLines wins, and text without breaks, or with
        // maxLines 0, gives 1. Ties resolve as the two tie rows show, and maxLines 1 counts only
        // the first break.
        QTest::newRow("empty") << QByteArray() << 512 << 1;
        QTest::newRow("no breaks") << QByteArray("abc") << 512 << 1;
        QTest::newRow("zero lines") << QByteArray("a\r\nb") << 0 << 1;
        QTest::newRow("two crlf, one lf") << QByteArray("a\r\nb\r\nc\nd") << 512 << 2;
        QTest::newRow("cr and lf tie") << QByteArray("a\rb\nc") << 512 << 3;
        QTest::newRow("crlf, cr, lf tie") << QByteArray("a\r\nb\rc\n") << 512 << 2;
        QTest::newRow("only the first break") << QByteArray("a\nb\r\nc\r\n") << 1 << 1;
        QTest::newRow("lone cr at the end") << QByteArray("a\r") << 512 << 3;
        QTest::newRow("lf majority") << QByteArray("a\nb\nc\r\n") << 512 << 1;
    }

    void lineEndings()
    {
        QFETCH(QByteArray, text);
        QFETCH(int, maxLines);
        QFETCH(int, ending);
        QCOMPARE(int(encread::detectLineEnding(std::string_view(text.constData(), std::size_t(text.size())),
                                               std::size_t(maxLines))),
                 ending);
    }

    void documentEncodings()
    {
        using plugin::DocumentEncoding;
        // Shown values map to each other unchanged; unknown or out-of-range document values map to
        // the value the utf-8 rows use and display as "UTF-8".
        QCOMPARE(int(encread::toDocumentEncoding(EncodingId::Gb18030)), 612);
        QCOMPARE(int(encread::toEncodingId(DocumentEncoding::ShiftJis)), 620);
        QCOMPARE(int(encread::toEncodingId(DocumentEncoding(9))), 9);
        QCOMPARE(int(encread::toEncodingId(DocumentEncoding::Unknown)), 2);
        QCOMPARE(int(encread::toEncodingId(DocumentEncoding(999))), 2);
        QCOMPARE(encread::displayName(DocumentEncoding::Unknown), QStringLiteral("UTF-8"));
        QCOMPARE(encread::displayName(DocumentEncoding(999)), QStringLiteral("UTF-8"));
        QCOMPARE(encread::displayName(DocumentEncoding::MacCentralEuropean), QStringLiteral("Mac Central European"));
    }

    void charsets_data()
    {
        QTest::addColumn<QString>("charset");
        QTest::addColumn<int>("encoding");
        QTest::newRow("utf-8") << "utf-8" << 2;
        QTest::newRow("utf-8-bom") << "utf-8-bom" << 3;
        QTest::newRow("latin1") << "latin1" << 100;
        QTest::newRow("utf-16le in capitals") << "UTF-16LE" << 5;
        QTest::newRow("utf-16be") << "utf-16be" << 4;
        // "utf-16" with no byte order is not mapped to a UTF-16 value; it and the empty name give
        // the utf-8 value.
        QTest::newRow("utf-16") << "utf-16" << 2;
        QTest::newRow("empty") << "" << 2;
    }

    void charsets()
    {
        QFETCH(QString, charset);
        QFETCH(int, encoding);
        QCOMPARE(int(encread::encodingForCharset(charset.toStdString())), encoding);
    }

    void codecs()
    {
        for (EncodingId id : {EncodingId::Ansi, EncodingId::Iso8859_1, EncodingId::Windows1252, EncodingId::ShiftJis,
                              EncodingId::Gb18030, EncodingId::MacRoman, EncodingId::Koi8R})
            QVERIFY2(encread::resolveCodec(id), encoding::toString(id).data());
        // Ansi must resolve to the codec named windows-1252. Value 0, 999 and the values 2 to 9
        // used for the Unicode forms have no codec, so those forms are handled without QTextCodec.
        QCOMPARE(encread::resolveCodec(EncodingId::Ansi)->name(), QByteArray("windows-1252"));
        for (int v : {0, 2, 3, 4, 5, 6, 7, 8, 9, 999})
            QVERIFY(!encread::resolveCodec(EncodingId(v)));
    }
};

QTEST_GUILESS_MAIN(TestEncodedRead)
#include "tst_encodedread.moc"
