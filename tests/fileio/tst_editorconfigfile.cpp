/*
 * Feeds raw bytes to parse and checks the resulting ConfigFile through dump, a flat text form:
 * "root" or "-", then each section as its glob in brackets followed by its pairs. parses_data
 * lists the inputs with their expected dumps, and parses runs each row. The rows fix how root, the
 * preamble, comments, section headers and malformed or binary input are handled.
 */
#include <QtTest>

#include "fileio/EditorConfigFile.h"

using namespace zoq::editorconfig;

namespace {

// "root" or "-", then each section as [glob] followed by key=value pairs joined by ";".
QString dump(const ConfigFile& config)
{
    QStringList parts{config.root ? "root" : "-"};
    for (const Section& s : config.sections) {
        QStringList pairs;
        // Pairs are joined in the order the section yields them, so the "repeated keys kept" row
        // expects both k=1 and k=2.
        for (const auto& [k, v] : s.properties)
            pairs << QString::fromStdString(k + "=" + v);
        // A section with no pairs prints only its bracketed glob, as "[*.c]" does in "repeated
        // keys kept".
        parts << "[" + QString::fromStdString(s.glob) + "]" + pairs.join(';');
    }
    return parts.join(' ');
}

} // namespace

class TestEditorConfigFile : public QObject {
    Q_OBJECT

private slots:
    void parses_data();
    void parses();
};

void TestEditorConfigFile::parses_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("expected");

    QTest::newRow("empty") << QByteArray() << "-";
    // The UTF-8 byte-order mark is skipped, and root's value is compared without regard to case.
    QTest::newRow("bom and root") << QByteArray("\xEF\xBB\xBFroot = TRUE\n[*]\nk=v\n") << "root [*]k=v";
    QTest::newRow("root yes is false") << QByteArray("root = yes\n") << "-";
    QTest::newRow("last root wins") << QByteArray("root=true\nroot=false\n") << "-";
    QTest::newRow("last root wins 2") << QByteArray("root=false\nroot=true\n") << "root";
    // Once a section has begun, root is an ordinary pair.
    QTest::newRow("root inside section is a pair") << QByteArray("[*]\nroot=true\n") << "- [*]root=true";
    QTest::newRow("preamble pairs dropped") << QByteArray("indent_size=2\n[*]\nx=1\n") << "- [*]x=1";
    QTest::newRow("key lowered, value kept") << QByteArray("[*]\nIndent_Style = Tab\n") << "- [*]indent_style=Tab";
    QTest::newRow("no end-of-line comments")
        << QByteArray("[*]\nindent_size = 4 # four\n") << "- [*]indent_size=4 # four";
    QTest::newRow("comments") << QByteArray("# a\n; b\n[*]\n  # c\nk=v\n") << "- [*]k=v";
    // A line with no key or no "=" is dropped, but an empty value is kept.
    QTest::newRow("ignored lines") << QByteArray("[*]\n= 4\nindent_size 4\nkey =\n") << "- [*]key=";
    QTest::newRow("value keeps later equals") << QByteArray("[*]\na = b = c\n") << "- [*]a=b = c";
    QTest::newRow("header test first") << QByteArray("[a=b]\nk=v\n") << "- [a=b]k=v";
    QTest::newRow("empty glob") << QByteArray("[]\nk=v\n") << "- []k=v";
    QTest::newRow("glob kept as written") << QByteArray("[ *.C ]\nk=v\n") << "- [ *.C ]k=v";
    QTest::newRow("crlf and blanks") << QByteArray("\t[*]\r\n  k\t=\tv \r\n") << "- [*]k=v";
    QTest::newRow("repeated keys kept") << QByteArray("[*]\nk=1\nk=2\n[*.c]\n") << "- [*]k=1;k=2 [*.c]";
    // A "[" with no "]" opens no section, and k=v before any section is preamble, so nothing
    // survives.
    QTest::newRow("lone bracket") << QByteArray("[\nk=v\n") << "-";
    QTest::newRow("header, hash comment") << QByteArray("[*]\na=1\n[*.py] # python\nk=v\n") << "- [*]a=1 [*.py]k=v";
    QTest::newRow("header, semicolon comment") << QByteArray("[*.md]\t; notes\nk=v\n") << "- [*.md]k=v";
    QTest::newRow("bracket inside the comment") << QByteArray("[*.t]  # a ] b\nk=v\n") << "- [*.t]k=v";
    // A comment after the header needs whitespace before "#"; without it the last "]" closes the
    // glob.
    QTest::newRow("hash without a blank is glob") << QByteArray("[*.r]#x]\nk=v\n") << "- [*.r]#x]k=v";
    QTest::newRow("text after the bracket") << QByteArray("[*.z]x\nk=v\n") << "- [*.z]k=v";
    QTest::newRow("last bracket closes") << QByteArray("[*.c]]\nk=v\n") << "- [*.c]]k=v";
    // With " #c]" cut off as a comment, no "]" is left, so the line is no header and k=v lands in
    // no section; pairs resume at the next valid header.
    QTest::newRow("comment hides the bracket")
        << QByteArray("[*]\na=1\n[*.u #c]\nk=v\n[*.x]\nj=2\n") << "- [*]a=1 [*.x]j=2";
    // The length argument keeps the bytes after the first NUL, which would otherwise end the
    // array.
    QTest::newRow("binary junk") << QByteArray("\0\xff\xfe[x]\n\0=\x01\n", 11) << "-";
    QTest::newRow("no final newline") << QByteArray("[*]\nk=v") << "- [*]k=v";
}

void TestEditorConfigFile::parses()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, expected);
    // The explicit size carries embedded NUL bytes into parse.
    QCOMPARE(dump(parse(std::string_view(text.constData(), std::size_t(text.size())))), expected);
}

QTEST_GUILESS_MAIN(TestEditorConfigFile)
#include "tst_editorconfigfile.moc"
