/*
 * Tests the EditorConfig save transforms: parsing end-of-line and charset values, detecting and
 * converting line breaks, trimming trailing spaces and tabs, adding or stripping a final newline,
 * and the combined applyOnSave pass. Each data-driven slot pairs a *_data method that builds rows
 * with a body that fetches them and runs one transform. Fixtures are kept as QByteArray and passed
 * through the str and bytes helpers, so CR, LF and high bytes arrive unchanged. The onSave rows
 * also fix the order the combined pass must follow: trimming comes before stripping, and the final
 * newline uses the converted or detected break.
 */
#include <QtTest>

#include "fileio/EditorConfigTransforms.h"

using namespace zoq::editorconfig;

// Registering Eol as a metatype lets QTest hold it in a data column and QFETCH it back.
Q_DECLARE_METATYPE(zoq::editorconfig::Eol)

namespace {

// Copies by explicit size rather than stopping at a NUL, so every byte of the fixture reaches the
// function under test.
std::string str(const QByteArray& b)
{
    return std::string(b.constData(), std::size_t(b.size()));
}

// Inverse of str, also sized explicitly, so results compare byte for byte with the expected
// arrays.
QByteArray bytes(const std::string& s)
{
    return QByteArray(s.data(), qsizetype(s.size()));
}

} // namespace

class TestEditorConfigTransforms : public QObject {
    Q_OBJECT

private slots:
    void eolValues();
    void detectsEol_data();
    void detectsEol();
    void convertsEol_data();
    void convertsEol();
    void trims_data();
    void trims();
    void finalNewline_data();
    void finalNewline();
    void onSave_data();
    void onSave();
};

// Parsing ignores case, as the mixed-case inputs show, and "native" and the empty string give no
// value. Charset names must match exactly: "utf8" without the hyphen is rejected.
void TestEditorConfigTransforms::eolValues()
{
    QCOMPARE(parseEol("CRLF"), std::optional<Eol>(Eol::Crlf));
    QCOMPARE(parseEol("lf"), std::optional<Eol>(Eol::Lf));
    QCOMPARE(parseEol("Cr"), std::optional<Eol>(Eol::Cr));
    QVERIFY(!parseEol("native"));
    QVERIFY(!parseEol(""));
    QCOMPARE(eolString(Eol::Lf), std::string_view("\n"));
    QCOMPARE(eolString(Eol::Cr), std::string_view("\r"));
    QCOMPARE(eolString(Eol::Crlf), std::string_view("\r\n"));
    QCOMPARE(parseCharset("UTF-8-BOM"), std::optional<Charset>(Charset::Utf8Bom));
    QCOMPARE(parseCharset("latin1"), std::optional<Charset>(Charset::Latin1));
    QCOMPARE(parseCharset("utf-16be"), std::optional<Charset>(Charset::Utf16Be));
    QVERIFY(!parseCharset("utf8"));
}

// Detection follows the first break, not the majority: "a\nb\r\n" is Lf because its LF comes
// first. A text without any break, including an empty one, defaults to Lf.
void TestEditorConfigTransforms::detectsEol_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<Eol>("eol");
    QTest::newRow("none") << QByteArray("abc") << Eol::Lf;
    QTest::newRow("empty") << QByteArray() << Eol::Lf;
    QTest::newRow("lf") << QByteArray("a\nb\r\n") << Eol::Lf;
    QTest::newRow("cr first") << QByteArray("a\rb\r\n") << Eol::Cr;
    QTest::newRow("crlf") << QByteArray("a\r\nb\n") << Eol::Crlf;
    // A lone CR as the last byte still counts as Cr, so detection must not need a following byte
    // to rule out CRLF.
    QTest::newRow("cr at end") << QByteArray("a\r") << Eol::Cr;
}

void TestEditorConfigTransforms::detectsEol()
{
    QFETCH(QByteArray, text);
    QFETCH(Eol, eol);
    QCOMPARE(detectEol(str(text)), eol);
}

void TestEditorConfigTransforms::convertsEol_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<Eol>("eol");
    QTest::addColumn<QByteArray>("expected");
    // The final LF followed by CR is two breaks, not a reversed CRLF, which is why every target
    // form ends with two breaks.
    const QByteArray mixed("a\r\nb\rc\nd\n\r");
    QTest::newRow("to lf") << mixed << Eol::Lf << QByteArray("a\nb\nc\nd\n\n");
    QTest::newRow("to crlf") << mixed << Eol::Crlf << QByteArray("a\r\nb\r\nc\r\nd\r\n\r\n");
    QTest::newRow("to cr") << mixed << Eol::Cr << QByteArray("a\rb\rc\rd\r\r");
    QTest::newRow("no breaks") << QByteArray("x\ty") << Eol::Crlf << QByteArray("x\ty");
    // Ten LFs become ten CRLFs, so conversion grows the text by one byte per break, however many
    // come in a row.
    QTest::newRow("only breaks") << QByteArray("\n\n\n\n\n\n\n\n\n\n") << Eol::Crlf << QByteArray("\r\n").repeated(10);
    QTest::newRow("utf8 kept") << QByteArray("\xC3\xA9\n") << Eol::Crlf << QByteArray("\xC3\xA9\r\n");
}

void TestEditorConfigTransforms::convertsEol()
{
    QFETCH(QByteArray, text);
    QFETCH(Eol, eol);
    QFETCH(QByteArray, expected);
    QCOMPARE(bytes(convertEol(str(text), eol)), expected);
}

void TestEditorConfigTransforms::trims_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("expected");
    // Trimming works before every break style, a bare CR included ("c \t \rd"), and on a last line
    // that has no break at all.
    QTest::newRow("lines") << QByteArray("a  \nb\t\r\nc \t \rd") << QByteArray("a\nb\r\nc\rd");
    QTest::newRow("end of text") << QByteArray("x \t") << QByteArray("x");
    QTest::newRow("blank lines") << QByteArray("  \n\t\n") << QByteArray("\n\n");
    // Only space and tab are removed; vertical tab, form feed and the two bytes before the break
    // stay.
    QTest::newRow("only spaces and tabs") << QByteArray("a\v\f\xC2\xA0\n") << QByteArray("a\v\f\xC2\xA0\n");
    QTest::newRow("inner kept") << QByteArray("a \t b\n") << QByteArray("a \t b\n");
}

void TestEditorConfigTransforms::trims()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, expected);
    QCOMPARE(bytes(trimTrailingWhitespace(str(text))), expected);
}

void TestEditorConfigTransforms::finalNewline_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("insert");
    QTest::addColumn<Eol>("eol");
    QTest::addColumn<QByteArray>("expected");
    // Inserting never turns an empty text into a lone newline.
    QTest::newRow("empty stays empty") << QByteArray() << true << Eol::Lf << QByteArray();
    QTest::newRow("insert lf") << QByteArray("x") << true << Eol::Lf << QByteArray("x\n");
    QTest::newRow("insert crlf") << QByteArray("x") << true << Eol::Crlf << QByteArray("x\r\n");
    // Any existing break satisfies the rule, even one of another style than eol: "x\r" stays as it
    // is when Crlf is asked for.
    QTest::newRow("already ends cr") << QByteArray("x\r") << true << Eol::Crlf << QByteArray("x\r");
    QTest::newRow("remove all") << QByteArray("x\n\n\n") << false << Eol::Lf << QByteArray("x");
    // Removal strips every trailing break of any style, so all three go from "x\r\n\r\r\n".
    QTest::newRow("remove mixed") << QByteArray("x\r\n\r\r\n") << false << Eol::Lf << QByteArray("x");
    QTest::newRow("remove to empty") << QByteArray("\n\n") << false << Eol::Lf << QByteArray();
}

void TestEditorConfigTransforms::finalNewline()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, insert);
    QFETCH(Eol, eol);
    QFETCH(QByteArray, expected);
    QCOMPARE(bytes(applyFinalNewline(str(text), insert, eol)), expected);
}

void TestEditorConfigTransforms::onSave_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("trim");  // "", "true", "false"
    QTest::addColumn<QString>("eol");   // "" or a value
    QTest::addColumn<QString>("final"); // "", "true", "false"
    QTest::addColumn<QByteArray>("expected");
    // Trim, convert, then append: "a  \nb\t" trims to "a\nb", converts to "a\r\nb" and gains
    // "\r\n".
    QTest::newRow("all three") << QByteArray("a  \nb\t") << "true"
                               << "crlf"
                               << "true" << QByteArray("a\r\nb\r\n");
    QTest::newRow("nothing set") << QByteArray("a  \r\nb\t") << ""
                                 << ""
                                 << "" << QByteArray("a  \r\nb\t");
    QTest::newRow("trim false") << QByteArray("a  \n") << "false"
                                << ""
                                << "" << QByteArray("a  \n");
    // With no end_of_line set, the added break follows what detectEol finds in the text, here
    // CRLF.
    QTest::newRow("final uses detected eol") << QByteArray("a\r\nb") << ""
                                             << ""
                                             << "true" << QByteArray("a\r\nb\r\n");
    // A set end_of_line is applied before the final newline, which therefore uses CR too.
    QTest::newRow("final uses converted eol") << QByteArray("a\nb") << ""
                                              << "cr"
                                              << "true" << QByteArray("a\rb\r");
    QTest::newRow("final without breaks is lf") << QByteArray("ab") << ""
                                                << ""
                                                << "true" << QByteArray("ab\n");
    QTest::newRow("final false strips") << QByteArray("a\n\n") << ""
                                        << "lf"
                                        << "false" << QByteArray("a");
    // An unrecognised end_of_line value is ignored and the mixed breaks stay as they are.
    QTest::newRow("unknown eol value") << QByteArray("a\r\nb\n") << ""
                                       << "bogus"
                                       << "" << QByteArray("a\r\nb\n");
    // Trimming must come first: "a \n \n" trims to "a\n\n" and strips to "a", while stripping
    // first would leave "a \n " and end as "a\n".
    QTest::newRow("trim before strip") << QByteArray("a \n \n") << "true"
                                       << ""
                                       << "false" << QByteArray("a");
}

void TestEditorConfigTransforms::onSave()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, trim);
    QFETCH(QString, eol);
    QFETCH(QString, final);
    QFETCH(QByteArray, expected);
    // An empty column leaves the property unset, so such a row tests "not specified" rather than
    // false.
    Properties p;
    if (!trim.isEmpty())
        p.trimTrailingWhitespace = trim == "true";
    if (!eol.isEmpty())
        p.endOfLine = eol.toStdString();
    if (!final.isEmpty())
        p.insertFinalNewline = final == "true";
    QCOMPARE(bytes(applyOnSave(str(text), p)), expected);
    // A save skips the rewrite only where it could change nothing.
    if (expected != text)
        QVERIFY(changesOnSave(p));
    // changesOnSave must be true exactly when trim is "true", eol is a value other than "bogus",
    // or final is set at all; "trim false" alone and the unknown eol value report no change.
    QCOMPARE(changesOnSave(p), trim == "true" || (!eol.isEmpty() && eol != "bogus") || !final.isEmpty());
}

QTEST_GUILESS_MAIN(TestEditorConfigTransforms)
#include "tst_editorconfigtransforms.moc"
