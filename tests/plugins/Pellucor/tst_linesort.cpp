// Line sorting by its seven keys: stable, ascending and descending, endings
// left in place, and numbers read the same whatever the user's locale.
#include <QtTest>

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <random>

#include <QLocale>
#include <QProcess>
#include <QTemporaryDir>

#include "plugins/Pellucor/engine/LineSort.h"

using namespace zoq::lines;

// Lets SortKey serve as a QTest column type in keys_data.
Q_DECLARE_METATYPE(zoq::lines::SortKey)

namespace {

// Round trip: split, sort in place, join, so endings can be checked in the result bytes.
QByteArray sorted(const QByteArray& text, SortKey key, bool descending)
{
    std::vector<Line> lines = splitLines(text.toStdString());
    sortLines(lines, key, descending);
    return QByteArray::fromStdString(joinLines(lines));
}

// All seven keys; everyArrangementSortsAlike leaves out LexCi and Locale.
const SortKey kAllKeys[] = {SortKey::Lex,    SortKey::LexCi,    SortKey::Locale, SortKey::Int,
                            SortKey::DecDot, SortKey::DecComma, SortKey::Len};

} // namespace

class TestLineSort : public QObject {
    Q_OBJECT

private slots:
    // The locale key's collator is made from the default locale at its first use.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany)); }

    void keys_data()
    {
        QTest::addColumn<SortKey>("key");
        QTest::addColumn<bool>("descending");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("expected");
        auto row = [](const char* name, SortKey key, bool descending, QByteArray text, QByteArray expected) {
            QTest::newRow(name) << key << descending << text << expected;
        };
        row("bytes; the last line keeps having no ending", SortKey::Lex, false, "b\na\nc", "a\nb\nc");
        row("bytes, endings stay in place", SortKey::Lex, false, "b\r\na\nc", "a\r\nb\nc");
        // Bytes compare as unsigned: "B" (0x42) comes before "a", a prefix comes before its longer
        // line, and the lead byte 0xC3 sorts after ASCII.
        row("bytes as unsigned, prefix first", SortKey::Lex, false, "\xC3\xA9\nab\na\nB", "B\na\nab\n\xC3\xA9");
        row("bytes descending", SortKey::Lex, true, "b\na\nc\n", "c\nb\na\n");
        // Under LexCi "A" and "a" tie, as do "b" and "B", and each pair keeps its input order.
        row("case ignored, ties keep their order", SortKey::LexCi, false, "b\nA\na\nB", "A\na\nb\nB");
        // Descending order still keeps tied lines in input order: b before B, A before a.
        row("case ignored descending", SortKey::LexCi, true, "b\nA\na\nB", "b\nB\nA\na");
        // Lines without a number sort first; leading blanks before the number are allowed, as " 7"
        // shows.
        row("integers", SortKey::Int, false, "10\n9\nx\n-3\n 7", "x\n-3\n 7\n9\n10");
        row("integers descending", SortKey::Int, true, "10\n9\nx\n-3\n 7", "10\n9\n 7\n-3\nx");
        row("equal integers by bytes", SortKey::Int, false, "5b\n5a", "5a\n5b");
        // "-", "abc" and "x1" read as no number and come first. A leading tab and a "+" sign are
        // accepted, and text after the digits is ignored, so "12abc" reads as 12.
        row("signs and text without a number", SortKey::Int, false, "+7\n-\nabc\n12abc\nx1\n\t3",
            "-\nabc\nx1\n\t3\n+7\n12abc");
        row("integers beyond the range read as the limit", SortKey::Int, false,
            "99999999999999999999\n-99999999999999999999\n0", "-99999999999999999999\n0\n99999999999999999999");
        row("decimal comma", SortKey::DecComma, false, "2,5\n2,25\n10", "2,25\n2,5\n10");
        // DecDot stops at the comma, so "2,5" and "2,25" both read as 2 and the tie is broken by
        // bytes.
        row("decimal dot reads 2,5 as 2", SortKey::DecDot, false, "2,5\n2,25\n10", "2,25\n2,5\n10");
        row("decimal dot", SortKey::DecDot, false, "1.5\n1.25\n-0.5\n1e2", "-0.5\n1.25\n1.5\n1e2");
        row("a point stays a point under comma", SortKey::DecComma, false, "1.5\n1,25\n2", "1,25\n1.5\n2");
        // The no-number lines "-Infinity", "inf" and "nan" come first in byte order, not input
        // order; "1e2" reads as 100 and "0x10" sorts after 2.
        row("nan and inf are no numbers", SortKey::DecDot, false, "2\nnan\n1\ninf\n-Infinity\n0x10",
            "-Infinity\ninf\nnan\n1\n2\n0x10");
        // Values that overflow still order by sign: -1e999 < 5 < 1e999.
        row("huge numbers still order", SortKey::DecDot, false, "1e999\n5\n-1e999", "-1e999\n5\n1e999");
        // Four lines; ties in length are broken by bytes, so "a" comes before "b".
        row("length, ties by bytes", SortKey::Len, false, "ccc\nb\naa\na", "a\nb\naa\nccc");
        // Descending also reverses the byte tie-break, so "b" comes before "a", unlike the stable
        // ties of LexCi.
        row("length descending", SortKey::Len, true, "ccc\nb\naa\na", "ccc\naa\nb\na");
        // Under the German default locale set in initTestCase, "ä" sorts between "a" and "b".
        row("locale order", SortKey::Locale, false, "b\n\xC3\xA4\na\nc", "a\n\xC3\xA4\nb\nc");
        row("one line", SortKey::Lex, false, "x\n", "x\n");
    }

    void keys()
    {
        QFETCH(SortKey, key);
        QFETCH(bool, descending);
        QFETCH(QByteArray, text);
        QTEST(sorted(text, key, descending), "expected");
    }

    // Identical texts with different endings come out unchanged under every key and direction, so
    // ties keep their order and endings their places.
    void equalTextsStayUnderEveryKey()
    {
        for (const SortKey key : kAllKeys) {
            QCOMPARE(sorted("same\r\nsame\nsame", key, false), QByteArray("same\r\nsame\nsame"));
            QCOMPARE(sorted("same\r\nsame\nsame", key, true), QByteArray("same\r\nsame\nsame"));
        }
    }

    // Under the keys that break ties by bytes the order is strict and weak, so
    // every arrangement of the same lines sorts to the same text, words that
    // read as numbers included.
    void everyArrangementSortsAlike()
    {
        std::vector<Line> lines = splitLines("nan\n3\ninf\n-nan\n 3\n1,5\n1.5\nx\n\n-inf\n0x1p3\n-0\n0\n3\n1e999\n");
        std::mt19937 engine(11);
        // Twenty random starting orders per key must all sort to the reference text.
        for (const SortKey key : {SortKey::Lex, SortKey::Int, SortKey::DecDot, SortKey::DecComma, SortKey::Len}) {
            std::vector<Line> reference = lines;
            sortLines(reference, key, false);
            for (int round = 0; round < 20; ++round) {
                std::vector<Line> shuffled = lines;
                randomizeLineOrder(shuffled, engine);
                sortLines(shuffled, key, false);
                QCOMPARE(joinLines(shuffled), joinLines(reference));
            }
        }
    }

    // A comma-decimal locale makes the C library read "1.5" as 1; the sort
    // must not notice.
    void numbersIgnoreTheUserLocale()
    {
        QTemporaryDir locales;
        QProcess localedef;
        // localedef builds a German locale into the temporary directory, and LOCPATH then points
        // the C library at it.
        localedef.start("localedef", {"-i", "de_DE", "-f", "UTF-8", locales.filePath("de_DE.UTF-8")});
        // localedef may take long; the wait allows up to 120000 ms.
        QVERIFY(localedef.waitForFinished(120000));
        QVERIFY(QDir(locales.filePath("de_DE.UTF-8")).exists());
        qputenv("LOCPATH", locales.path().toUtf8());
        QVERIFY(std::setlocale(LC_ALL, "de_DE.UTF-8"));
        // Confirms the locale is active: strtod stops at the '.', giving 1.0.
        QCOMPARE(std::strtod("1.5", nullptr), 1.0);
        const QByteArray dot = sorted("1.5\n1.25\n1.75", SortKey::DecDot, false);
        const QByteArray comma = sorted("1,5\n1,25\n1,75", SortKey::DecComma, false);
        // The C locale and environment are restored before the QCOMPAREs, since a failing QCOMPARE
        // returns at once and would leave them set for later tests.
        std::setlocale(LC_ALL, "C");
        qunsetenv("LOCPATH");
        QCOMPARE(dot, QByteArray("1.25\n1.5\n1.75"));
        QCOMPARE(comma, QByteArray("1,25\n1,5\n1,75"));
    }
};

QTEST_APPLESS_MAIN(TestLineSort)
#include "tst_linesort.moc"
