// zoq::eol: every mixture of line breaks becomes one target sequence each.
#include <QtTest>

#include <string>

#include "plugins/Wrenfallow/engine/Eol.h"

using zoq::eol::Target;
using ZOQ::plugin::LineEnding;

// The Target column of the data table needs a registered meta-type.
Q_DECLARE_METATYPE(Target)

class TestEol : public QObject {
    Q_OBJECT

private slots:
    void convert_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<Target>("target");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("mixed to LF") << QByteArray("a\r\nb\rc\nd") << Target::Linux << QByteArray("a\nb\nc\nd");
        QTest::newRow("mixed to CR LF") << QByteArray("a\r\nb\rc\nd") << Target::Windows
                                        << QByteArray("a\r\nb\r\nc\r\nd");
        QTest::newRow("mixed to CR") << QByteArray("a\r\nb\rc\nd") << Target::MacOS << QByteArray("a\rb\rc\rd");
        // A lone CR is followed by a CR LF pair, which makes two breaks and two LFs.
        QTest::newRow("CR CR LF is two breaks") << QByteArray("\r\r\n") << Target::Linux << QByteArray("\n\n");
        QTest::newRow("final lone CR") << QByteArray("x\r") << Target::Windows << QByteArray("x\r\n");
        QTest::newRow("no breaks") << QByteArray("plain") << Target::Windows << QByteArray("plain");
        QTest::newRow("empty") << QByteArray() << Target::MacOS << QByteArray();
        QTest::newRow("only breaks") << QByteArray("\n\r\n\r") << Target::Windows << QByteArray("\r\n\r\n\r\n");
        QTest::newRow("CR LF kept") << QByteArray("a\r\n") << Target::Windows << QByteArray("a\r\n");
        QTest::newRow("LF CR is two breaks") << QByteArray("a\n\rb") << Target::Linux << QByteArray("a\n\nb");
        // A value outside the enumerators falls back to LF.
        QTest::newRow("unknown target gives LF") << QByteArray("a\r\nb") << Target(7) << QByteArray("a\nb");
        // The lengths 9 and 8 are given explicitly so the embedded NUL and the tab after it are
        // kept. The 8-byte result shows that only the CR was dropped.
        QTest::newRow("bytes other than breaks")
            << QByteArray("caf\xc3\xa9\r\n\0\t", 9) << Target::Linux << QByteArray("caf\xc3\xa9\n\0\t", 8);
    }

    void convert()
    {
        QFETCH(QByteArray, text);
        QFETCH(Target, target);
        // The view is built with an explicit size so that NUL bytes inside the text are passed
        // through.
        const std::string out = zoq::eol::convert(std::string_view(text.constData(), std::size_t(text.size())), target);
        QTEST(QByteArray(out.data(), qsizetype(out.size())), "expected");
    }

    // Breaks far apart and close together, of both kinds, around the places
    // where the search for the next CR and the next LF hand over.
    void longTextsMatchAByteWalk()
    {
        std::string text;
        // Runs of 0 to 96 x's separate the breaks, which cycle CR LF, LF, CR. A run of 0 puts
        // breaks next to each other, for example a CR followed by a CR LF.
        for (int i = 0; i < 5000; ++i) {
            text.append(std::string(std::size_t(i % 97), 'x'));
            text.append(i % 3 == 0 ? "\r\n" : i % 3 == 1 ? "\n" : "\r");
        }
        std::string expected;
        // This is the reference: each CR, LF or CR LF becomes one CR LF, and a CR directly
        // followed by an LF is consumed with it.
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (text[i] == '\r' || text[i] == '\n') {
                expected += "\r\n";
                if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                    ++i;
            } else {
                expected += text[i];
            }
        }
        QVERIFY(zoq::eol::convert(text, Target::Windows) == expected);
    }

    void table()
    {
        QCOMPARE(zoq::eol::sequence(Target::Windows), std::string_view("\r\n"));
        QCOMPARE(zoq::eol::sequence(Target::MacOS), std::string_view("\r"));
        QCOMPARE(zoq::eol::sequence(Target::Linux), std::string_view("\n"));
        // Out-of-range targets fall back to LF in sequence and to Unix in lineEndingOf. Likewise
        // LineEnding::None maps to Linux in targetOf.
        QCOMPARE(zoq::eol::sequence(Target(5)), std::string_view("\n"));
        QCOMPARE(zoq::eol::lineEndingOf(Target::Windows), LineEnding::Windows);
        QCOMPARE(zoq::eol::lineEndingOf(Target::MacOS), LineEnding::Macintosh);
        QCOMPARE(zoq::eol::lineEndingOf(Target::Linux), LineEnding::Unix);
        QCOMPARE(zoq::eol::lineEndingOf(Target(-1)), LineEnding::Unix);
        QCOMPARE(zoq::eol::targetOf(LineEnding::Windows), Target::Windows);
        QCOMPARE(zoq::eol::targetOf(LineEnding::Macintosh), Target::MacOS);
        QCOMPARE(zoq::eol::targetOf(LineEnding::Unix), Target::Linux);
        QCOMPARE(zoq::eol::targetOf(LineEnding::None), Target::Linux);
    }
};

QTEST_GUILESS_MAIN(TestEol)
#include "tst_eol.moc"
