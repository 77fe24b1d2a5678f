// The statistics engine: the one-pass counts with the word rule for CJK and
// Unicode white space, the reading time and the status-bar summary; byte and
// line-feed counts cross-checked with GNU wc on real files.
#include <QtTest>

#include <cmath>

#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include "plugins/Rathvelle/engine/DocumentStats.h"
#include "tests/plugins/Rathvelle/TextStatsToString.h"

using namespace ZOQ::docstats;

// The metatype declarations let these engine types travel through QVariant, which QTest::addColumn
// and QFETCH need for data-driven rows.
Q_DECLARE_METATYPE(ZOQ::docstats::TextStats)
Q_DECLARE_METATYPE(ZOQ::docstats::ReadingTime)
Q_DECLARE_METATYPE(ZOQ::docstats::Config)

namespace {

// The parameters follow the field order of TextStats' brace initialisation: lines, words,
// characters, characters without spaces, bytes, then the CR LF, LF and CR counts. The break counts
// default to zero for rows with no line breaks.
TextStats stats(std::int64_t lines, std::int64_t words, std::int64_t chars, std::int64_t noSpaces, std::int64_t bytes,
                std::int64_t crlf = 0, std::int64_t lf = 0, std::int64_t cr = 0)
{
    return {lines, words, chars, noSpaces, bytes, crlf, lf, cr};
}

// Starts from a default Config and sets only showWords and showLines, so every other option keeps
// its default.
Config only(bool words, bool lines)
{
    Config config;
    config.showWords = words;
    config.showLines = lines;
    return config;
}

// Output of `wc` with these options, its numbers in order.
QList<qint64> wc(const QStringList& options, const QString& path, const QString& locale)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // LC_ALL decides how `wc -m` reads bytes; "C.UTF-8" makes it count code points.
    environment.insert("LC_ALL", locale);
    process.setProcessEnvironment(environment);
    process.start("wc", options + QStringList{path});
    // Returns an empty list after a 30 s timeout or a nonzero exit, so the callers' size checks
    // fail instead of indexing.
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return {};
    QList<qint64> numbers;
    // simplified() drops wc's padding and trailing newline, so the split gives the numbers
    // followed by the path.
    const QList<QByteArray> fields = process.readAllStandardOutput().simplified().split(' ');
    // Stops one field short, so the trailing path is not parsed as a number.
    for (qsizetype i = 0; i + 1 < fields.size(); ++i)
        numbers << fields[i].toLongLong();
    return numbers;
}

// The counting rules one code point at a time, as plainly as they can be
// written, against which the engine's block-wise counting is checked.
TextStats countPlainly(const QByteArray& text)
{
    TextStats s;
    // Bytes are the raw size, whatever the encoding.
    s.bytes = text.size();
    bool inWord = false;
    // Unicode white space: ASCII 9 to 13, the space, and the listed separators above ASCII.
    const auto space = [](std::uint32_t c) {
        return (c >= 9 && c <= 13) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A)
               || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
    };
    for (qsizetype i = 0; i < text.size();) {
        const auto b = std::uint8_t(text[i]);
        // A break ends any word and is never counted as a non-space character. CR LF is one break
        // but still two characters.
        if (b == '\n' || b == '\r') {
            const bool pair = b == '\r' && i + 1 < text.size() && text[i + 1] == '\n';
            (pair ? s.crlf : b == '\n' ? s.lf : s.cr) += 1;
            s.characters += pair ? 2 : 1;
            i += pair ? 2 : 1;
            inWord = false;
            continue;
        }
        std::uint32_t c = b;
        // The sequence length comes from the lead byte alone. Continuation bytes and 0xF8 to 0xFF
        // stand alone as one-byte characters.
        int length = b >= 0xF0 && b < 0xF8 ? 4 : b >= 0xE0 && b < 0xF0 ? 3 : b >= 0xC0 && b < 0xE0 ? 2 : 1;
        if (length > 1) {
            // Keeps the payload bits of the lead byte: the mask is 0x1F for length 2, 0x0F for 3
            // and 0x07 for 4.
            std::uint32_t value = b & (0x7F >> length);
            for (int k = 1; k < length; ++k) {
                // A missing or non-continuation byte makes the lead byte a character on its own.
                // Only that one byte is consumed, and the next byte is read afresh.
                if (i + k >= text.size() || (std::uint8_t(text[i + k]) & 0xC0) != 0x80) {
                    length = 1;
                    break;
                }
                value = (value << 6) | (std::uint8_t(text[i + k]) & 0x3F);
            }
            // Overlong forms are not rejected: C0 AF decodes to 0x2F, '/', which is why
            // "a\xC0\xAFb" gives two words.
            if (length > 1)
                c = value;
        }
        i += length;
        ++s.characters;
        if (!space(c))
            ++s.charactersNoSpaces;
        // Kana, the CJK ideograph blocks, compatibility ideographs and plane 2 ideographs each
        // count as a word of their own and break any word around them. For example, "ab中文cd" gives
        // ab, 中, 文, cd: four words.
        const bool cjk = (c >= 0x3040 && c <= 0x30FF) || (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF)
                         || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0x20000 && c <= 0x2FA1F);
        // In ASCII only letters and digits make words. Above ASCII, anything that is not white
        // space does, so an em dash joins and a lone lead byte forms a word.
        const bool word = c < 0x80 ? QChar::isLetterOrNumber(c) : !space(c);
        if (cjk) {
            ++s.words;
            inWord = false;
        } else {
            // A word is counted only when a run of word characters starts.
            s.words += word && !inWord;
            inWord = word;
        }
    }
    // Lines are breaks plus one, so empty text has one line and a final line feed adds one.
    s.lines = s.crlf + s.lf + s.cr + 1;
    return s;
}

} // namespace

class TestStatsEngine : public QObject {
    Q_OBJECT

    QTemporaryDir dir;

private slots:
    // Fixes the default locale so any locale-dependent number formatting matches the expected
    // strings.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    void counts_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<TextStats>("expected");
        QTest::newRow("empty") << QByteArray() << stats(1, 0, 0, 0, 0);
        // Three breaks give four lines. The CR LF counts two characters, so there are 8
        // characters, 4 of them non-space.
        QTest::newRow("three kinds of line break") << QByteArray("a\nb\r\nc\rd") << stats(4, 4, 8, 4, 8, 1, 1, 1);
        QTest::newRow("final line feed adds a line") << QByteArray("abc\n") << stats(2, 1, 4, 3, 4, 0, 1, 0);
        QTest::newRow("apostrophe, hyphen and underscore separate")
            << QByteArray("don't stop-now_ok") << stats(1, 5, 17, 16, 17);
        // ï and é are two bytes each: 10 characters in 12 bytes.
        QTest::newRow("letters outside ASCII") << QByteArray("na\xC3\xAFve caf\xC3\xA9") << stats(1, 2, 10, 9, 12);
        QTest::newRow("three ideographs") << QByteArray("\xE4\xB8\xAD\xE6\x96\x87\xE5\xAD\x97") << stats(1, 3, 3, 3, 9);
        QTest::newRow("ideographs between latin words") << QByteArray("ab\xE4\xB8\xAD\xE6\x96\x87"
                                                                      "cd")
                                                        << stats(1, 4, 6, 6, 10);
        QTest::newRow("kana") << QByteArray("\xE3\x81\x82\xE3\x82\xA2") << stats(1, 2, 2, 2, 6);
        // The four-byte ideograph separates x and y, giving three words.
        QTest::newRow("ideograph of plane 2") << QByteArray("x\xF0\xA0\x80\x80y") << stats(1, 3, 3, 3, 6);
        QTest::newRow("no-break space separates and is white space")
            << QByteArray("one\xC2\xA0two") << stats(1, 2, 7, 6, 8);
        QTest::newRow("ideographic space") << QByteArray("a\xE3\x80\x80"
                                                         "b")
                                           << stats(1, 2, 3, 2, 5);
        QTest::newRow("em dash joins") << QByteArray("a\xE2\x80\x94"
                                                     "b")
                                       << stats(1, 1, 3, 3, 5);
        QTest::newRow("hyphen separates") << QByteArray("a-b") << stats(1, 2, 3, 3, 3);
        QTest::newRow("tabs and form feeds are spaces") << QByteArray("a\tb\x0c"
                                                                      "c\x0b")
                                                        << stats(1, 3, 6, 3, 6);
        QTest::newRow("lone lead byte at the end") << QByteArray("ab\xC3") << stats(1, 1, 3, 3, 3);
        QTest::newRow("lone continuation byte is a space") << QByteArray("a\xA0"
                                                                         "b")
                                                           << stats(1, 2, 3, 2, 3);
        // The three-byte sequence is cut by the LF, so E4 and B8 become two stand-alone characters
        // forming one word; x adds the second word.
        QTest::newRow("sequence cut by a line feed") << QByteArray("\xE4\xB8\nx") << stats(2, 2, 4, 3, 4, 0, 1, 0);
        // FF and FE each take the one-byte path and together form one word.
        QTest::newRow("lead byte of no form") << QByteArray("\xFF\xFE") << stats(1, 1, 2, 2, 2);
        QTest::newRow("overlong slash is punctuation") << QByteArray("a\xC0\xAF"
                                                                     "b")
                                                       << stats(1, 2, 3, 3, 4);
        QTest::newRow("carriage returns only") << QByteArray("\r\r") << stats(3, 0, 2, 0, 2, 0, 0, 2);
        // The first CR is alone and the second pairs with the LF: three lines.
        QTest::newRow("CR CR LF") << QByteArray("\r\r\n") << stats(3, 0, 3, 0, 3, 1, 0, 1);
        QTest::newRow("LF CR") << QByteArray("\n\r") << stats(3, 0, 2, 0, 2, 0, 1, 1);
    }
    void counts()
    {
        QFETCH(QByteArray, text);
        QTEST(computeStats(std::string_view(text.constData(), std::size_t(text.size()))), "expected");
    }

    // Long ASCII runs are counted in blocks; words, pairs and runs cross the blocks' edges.
    void blockCountingAgreesWithThePlainRules_data()
    {
        QTest::addColumn<QByteArray>("text");
        const QList<QByteArray> pieces{
            "a",   "Z9",   " ",        "\t",           "\n",       "\r",           "\r\n", "-",    "_",
            "'",   "\x0b", "\xC3\xA9", "\xE4\xB8\xAD", "\xC2\xA0", "\xE2\x80\x94", "\xA0", "\xC3", "\xF0\xA0\x80\x80",
            "word"};
        // A fixed seed keeps the random rows the same on every run.
        QRandomGenerator generator(1339);
        for (int round = 0; round < 40; ++round) {
            QByteArray text;
            // Rounds divisible by 3 draw only from the first 11 pieces, which are all ASCII.
            const int asciiOnly = round % 3; // some texts with no byte above ASCII at all
            // The text may overshoot this length by up to one piece.
            const int length = int(generator.bounded(1, 400));
            while (text.size() < length)
                text += pieces[int(generator.bounded(asciiOnly == 0 ? 11 : pieces.size()))];
            QTest::addRow("random %d", round) << text;
        }
        QTest::newRow("pair across a block edge") << QByteArray(15, 'x') + "\r\n" + QByteArray(20, 'y');
        QTest::newRow("word across a block edge") << QByteArray(14, ' ') + "abcd" + QByteArray(30, ' ');
        // The two-byte é comes before a long ASCII run, so that run starts at an odd offset.
        QTest::newRow("block after a multi-byte character")
            << QByteArray("\xC3\xA9") + QByteArray(40, 'a') + "\r" + QByteArray(31, ' ') + "\n";
    }
    void blockCountingAgreesWithThePlainRules()
    {
        QFETCH(QByteArray, text);
        // The whole TextStats is compared, so every field must match the plain per-code-point
        // rules.
        QCOMPARE(computeStats(std::string_view(text.constData(), std::size_t(text.size()))), countPlainly(text));
    }

    void bytesLinesAndCharactersAgreeWithWc_data()
    {
        QTest::addColumn<QByteArray>("text");
        QByteArray prose;
        for (int i = 0; i < 2000; ++i)
            prose += "Line " + QByteArray::number(i) + " caf\xC3\xA9 \xE4\xB8\xAD\xE6\x96\x87 words\r\n"
                     + (i % 3 == 0 ? "bare\n" : "cr\r");
        QTest::newRow("mixed line endings and UTF-8") << prose;
        // Random bytes are mostly invalid UTF-8, so this row skips the character check below.
        QByteArray noise(200000, '\0');
        QRandomGenerator generator(39);
        for (char& byte : noise)
            byte = char(generator.bounded(256));
        QTest::newRow("random bytes") << noise;
        QTest::newRow("no final line feed") << QByteArray("one\ntwo");
    }
    void bytesLinesAndCharactersAgreeWithWc()
    {
        QFETCH(QByteArray, text);
        // The data tag, with spaces replaced, names the file inside the test's temporary
        // directory.
        const QString path = dir.filePath(QString::fromLatin1(QTest::currentDataTag()).replace(' ', '_'));
        {
            // The file lives in its own scope, so it is closed and flushed before wc reads it.
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(text);
        }
        const TextStats counted = computeStats(std::string_view(text.constData(), std::size_t(text.size())));
        // GNU wc prints lines before bytes whatever the order of the options, so index 0 is lines
        // and index 1 is bytes.
        const QList<qint64> bytesAndLines = wc({"-c", "-l"}, path, "C");
        QCOMPARE(bytesAndLines.size(), 2);
        QCOMPARE(counted.bytes, bytesAndLines[1]);
        // wc -l counts every LF byte, including the LF of a CR LF pair; lone CRs are not counted.
        QCOMPARE(counted.lf + counted.crlf, bytesAndLines[0]); // wc counts line feeds
        if (QTest::currentDataTag() != QByteArray("random bytes")) {
            // In valid UTF-8 the code points are what wc counts as characters.
            const QList<qint64> characters = wc({"-m"}, path, "C.UTF-8");
            QCOMPARE(characters.size(), 1);
            QCOMPARE(counted.characters, characters[0]);
        }
    }

    void readingTime_data()
    {
        QTest::addColumn<qint64>("words");
        QTest::addColumn<double>("speed");
        QTest::addColumn<ReadingTime>("expected");
        QTest::addColumn<QString>("text");
        QTest::newRow("no words") << qint64(0) << 200.0 << ReadingTime{} << "0 min";
        // 50 words at 200 a minute is a quarter of a minute, so the kind is UnderOneMinute.
        QTest::newRow("under a minute") << qint64(50) << 200.0 << ReadingTime{ReadingTimeKind::UnderOneMinute, 0}
                                        << "< 1 min";
        // 300 / 200 = 1.5 minutes rounds to 2.
        QTest::newRow("a half rounds up")
            << qint64(300) << 200.0 << ReadingTime{ReadingTimeKind::Minutes, 2} << "2 min";
        QTest::newRow("1.25 rounds down")
            << qint64(250) << 200.0 << ReadingTime{ReadingTimeKind::Minutes, 1} << "1 min";
        // A speed of zero, like NaN below, is read as one word a minute: 100 words give 100
        // minutes.
        QTest::newRow("speed 0 reads one word a minute")
            << qint64(100) << 0.0 << ReadingTime{ReadingTimeKind::Minutes, 100} << "100 min";
        QTest::newRow("speed not a number")
            << qint64(3) << std::nan("") << ReadingTime{ReadingTimeKind::Minutes, 3} << "3 min";
        // A negative word count gives the same result as zero words.
        QTest::newRow("negative words") << qint64(-4) << 200.0 << ReadingTime{} << "0 min";
        // Minutes are printed without group separators, unlike the summary counts.
        QTest::newRow("many minutes, no grouping")
            << qint64(2000000) << 1.0 << ReadingTime{ReadingTimeKind::Minutes, 2000000} << "2000000 min";
    }
    void readingTime()
    {
        QFETCH(qint64, words);
        QFETCH(double, speed);
        QFETCH(ReadingTime, expected);
        QCOMPARE(readingTimeFor(words, speed), expected);
        QTEST(readingTimeText(expected, "ZOQ::docstats::Rathvelle"), "text");
    }

    void readingMinutes()
    {
        QCOMPARE(readingTimeMinutes(0, 200), 0.0);
        QCOMPARE(readingTimeMinutes(-3, 200), 0.0);
        // The unrounded minutes: 300 / 200 = 1.5.
        QCOMPARE(readingTimeMinutes(300, 200), 1.5);
        // 5 words at 0.5 a minute give 5.0, not 10, so a speed below one is read as one.
        QCOMPARE(readingTimeMinutes(5, 0.5), 5.0);
    }

    void summary_data()
    {
        QTest::addColumn<Config>("config");
        QTest::addColumn<QString>("text");
        // A default Config shows only the word count, with a group separator.
        QTest::newRow("defaults: words only") << Config{} << "Words: 1,234";
        Config off;
        // A disabled status bar gives empty text even with fields switched on.
        off.statusBarEnabled = false;
        off.showLines = off.showBytes = true;
        QTest::newRow("switched off") << off << "";
        // Words come before lines, separated by three spaces.
        QTest::newRow("words then lines") << only(true, true) << "Words: 1,234   Lines: 12";
        QTest::newRow("nothing chosen") << only(false, false) << "";
        Config all;
        all.showChars = all.showCharsNoSpaces = all.showLines = all.showBytes = all.showReadingTime = true;
        // 1,234 words at 100 a minute is 12.34 minutes, shown as 12 min.
        all.readingWordsPerMinute = 100;
        QTest::newRow("everything")
            << all
            << "Words: 1,234   Chars: 5,678   Chars (no spaces): 4,321   Lines: 12   Bytes: 9,999   Reading: 12 min";
    }
    void summary()
    {
        QFETCH(Config, config);
        // The counts are fixed, so only the Config varies between rows.
        const TextStats counted = stats(12, 1234, 5678, 4321, 9999, 1, 2, 3);
        QTEST(statusSummaryText(config, counted), "text");
        QFETCH(QString, text);
        // The parts joined by three spaces must equal the whole summary text.
        QCOMPARE(statusSummaryParts(config, counted).join("   "), text);
        // The part list is empty exactly when the summary text is.
        QCOMPARE(statusSummaryParts(config, counted).isEmpty(), text.isEmpty());
    }
};

// The tests run with a QCoreApplication and no GUI.
QTEST_GUILESS_MAIN(TestStatsEngine)
#include "tst_engine.moc"
