/*
 * Tests the encoding table's mapping between EncodingId values and their lookup names, display
 * names and codec alias lists. A sample of rows is checked field by field. The whole table is
 * found by probing values 1 to 999 through toString, which answers "unknown" for any value it does
 * not know. Further checks show that lookups outside the table give the Unknown row's answers and
 * that fromString matches names only exactly.
 */
#include "shared/EncodingTable.h"

#include <QtTest>

#include <set>
#include <string>

using namespace ZOQ::encoding;

namespace {

QString q(std::string_view s)
{
    // The size is passed because a view need not end in NUL.
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

// Every value the table knows, found by probing the numbering blocks.
std::vector<EncodingId> knownValues()
{
    // Unknown is put in first because its own name is "unknown", which the loop would skip.
    std::vector<EncodingId> values{EncodingId::Unknown};
    // Values of 1000 and above, and negative values, are never probed.
    for (int v = 1; v < 1000; ++v) {
        if (toString(EncodingId(v)) != "unknown")
            values.push_back(EncodingId(v));
    }
    return values;
}

} // namespace

class TestEncodingTable : public QObject {
    Q_OBJECT

private slots:
    // Aliases arrive as one semicolon-separated string; an empty string means none.
    void rows_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("display");
        QTest::addColumn<QString>("aliases");
        QTest::newRow("unknown") << 0 << "unknown"
                                 << "Unknown"
                                 << "";
        QTest::newRow("ansi") << 1 << "ansi"
                              << "ANSI"
                              << "windows-1252;CP1252;System";
        QTest::newRow("utf-8") << 2 << "utf-8"
                               << "UTF-8"
                               << "";
        QTest::newRow("utf-8-bom") << 3 << "utf-8-bom"
                                   << "UTF-8-BOM"
                                   << "";
        QTest::newRow("utf-16-be-bom") << 4 << "utf-16-be-bom"
                                       << "UTF-16 BE BOM"
                                       << "";
        QTest::newRow("utf-16-le-bom") << 5 << "utf-16-le-bom"
                                       << "UTF-16 LE BOM"
                                       << "";
        QTest::newRow("utf-16-be") << 6 << "utf-16-be"
                                   << "UTF-16 BE"
                                   << "";
        QTest::newRow("utf-16-le") << 7 << "utf-16-le"
                                   << "UTF-16 LE"
                                   << "";
        QTest::newRow("utf-32-be-bom") << 8 << "utf-32-be-bom"
                                       << "UTF-32 BE BOM"
                                       << "";
        QTest::newRow("utf-32-le-bom") << 9 << "utf-32-le-bom"
                                       << "UTF-32 LE BOM"
                                       << "";
        QTest::newRow("iso-8859-1") << 100 << "iso-8859-1"
                                    << "ISO 8859-1"
                                    << "ISO 8859-1;ISO-8859-1;latin1";
        QTest::newRow("iso-8859-16") << 113 << "iso-8859-16"
                                     << "ISO 8859-16"
                                     << "ISO 8859-16;ISO-8859-16";
        QTest::newRow("windows-949") << 210 << "windows-949"
                                     << "Windows-949"
                                     << "windows-949;CP949;UHC";
        QTest::newRow("oem-720") << 300 << "oem-720"
                                 << "OEM 720"
                                 << "IBM 720;IBM720;CP720;OEM720";
        QTest::newRow("koi8-u") << 401 << "koi8-u"
                                << "KOI8-U"
                                << "KOI8-U";
        QTest::newRow("mac-central-european") << 501 << "mac-central-european"
                                              << "Mac Central European"
                                              << "Apple Centeuro;macintosh-centraleurroman;x-mac-centraleurroman";
        QTest::newRow("gbk") << 611 << "gbk"
                             << "GBK"
                             << "GBK;windows-936;CP936";
        QTest::newRow("shift_jis") << 620 << "shift_jis"
                                   << "Shift_JIS"
                                   << "Shift_JIS;Shift-JIS;CP932;windows-932";
        QTest::newRow("iso-2022-kr") << 631 << "iso-2022-kr"
                                     << "ISO-2022-KR"
                                     << "ISO-2022-KR;ISO 2022-KR";
        QTest::newRow("tis-620") << 700 << "tis-620"
                                 << "TIS-620"
                                 << "TIS-620;TIS620;ISO 8859-11";
    }

    // Checks the three lookups from the value, then that fromString on the lookup name gives the
    // value back.
    void rows()
    {
        QFETCH(int, value);
        QFETCH(QString, name);
        QFETCH(QString, display);
        QFETCH(QString, aliases);
        const auto id = EncodingId(value);
        QCOMPARE(q(toString(id)), name);
        QCOMPARE(q(displayName(id)), display);
        QCOMPARE(q(codecAliases(id)), aliases);
        QCOMPARE(int(fromString(name.toStdString())), value);
    }

    // The numbering blocks hold exactly the known rows, each name unique and
    // found again by fromString.
    void wholeTable()
    {
        // 64 values are expected in all.
        const std::vector<EncodingId> values = knownValues();
        QCOMPARE(values.size(), std::size_t(64));
        std::set<std::string> names;
        std::size_t withAliases = 0;
        for (EncodingId id : values) {
            // insert returns false for a name already seen, so a duplicate name fails here.
            QVERIFY(names.insert(std::string(toString(id))).second);
            QCOMPARE(int(fromString(toString(id))), int(id));
            QVERIFY(displayName(id) != "Unknown" || id == EncodingId::Unknown);
            const int v = int(id);
            // Value 0 and the Unicode values 2 to 9 are expected to have no aliases; ansi (1) does
            // have them.
            const bool unicodeBlock = v == 0 || (v >= 2 && v <= 9);
            QCOMPARE(codecAliases(id).empty(), unicodeBlock);
            withAliases += !codecAliases(id).empty();
        }
        // 64 values less the 9 without aliases leaves 55.
        QCOMPARE(withAliases, std::size_t(55));
    }

    void valuesOutsideTheTable()
    {
        // fromString folds no case and strips no spaces, so "UTF-8", " utf-8" and "" all give
        // Unknown (0).
        QCOMPARE(int(fromString("UTF-8")), 0);
        QCOMPARE(int(fromString(" utf-8")), 0);
        QCOMPARE(int(fromString("")), 0);
        QCOMPARE(q(toString(EncodingId(999))), QStringLiteral("unknown"));
        QCOMPARE(q(displayName(EncodingId(999))), QStringLiteral("Unknown"));
        QVERIFY(codecAliases(EncodingId(999)).empty());
        // -1 lies outside the probed range and still gets no aliases.
        QVERIFY(codecAliases(EncodingId(-1)).empty());
    }
};

QTEST_APPLESS_MAIN(TestEncodingTable)
#include "tst_encodingtable.moc"
