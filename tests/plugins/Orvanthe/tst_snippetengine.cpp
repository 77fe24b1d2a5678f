// Expansion of snippet bodies, and the text rules the controller applies
// before it: the prefix, the line ending and the indentation.
#include <QtTest>

#include "plugins/Orvanthe/engine/SnippetEngine.h"
#include "plugins/Orvanthe/engine/SnippetText.h"

using namespace ZOQ::snippets;

namespace {

// Fields written as "start:length" separated by blanks, for readable rows.
QString fieldsText(const ExpandedSnippet& expanded)
{
    QStringList parts;
    for (const auto& field : expanded.fields)
        parts << QStringLiteral("%1:%2").arg(field.offset).arg(field.length);
    return parts.join(QLatin1Char(' '));
}

} // namespace

// Tests the pure text functions, with no window or editor.
class TestSnippetEngine : public QObject {
    Q_OBJECT

private slots:
    // Fields are written as "offset:length" in the order the result lists them, and a finalCaret
    // of -1 means none. In "loop", field 1 is "i" at 5 and the later $1 forms insert nothing; "n"
    // is at 15, and $0 falls after "{\n\t" at 25. "fields in number order" lists $1 at 6 before $2
    // at 0. "bytes, not characters" counts é as 2 bytes and € as 3, so x is at 5. Clipboard text
    // is inserted as it is, and its "$1" is not read. A later ${1:b} gives its default as plain
    // text.
    void bodiesExpand_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("fields");
        QTest::addColumn<int>("finalCaret");

        QTest::newRow("loop") << QByteArray("for (${1:i} = 0; $1 < ${2:n}; $1++) {\n\t$0\n}")
                              << QByteArray("for (i = 0;  < n; ++) {\n\t\n}") << "5:1 15:1" << 25;
        QTest::newRow("fields in number order") << QByteArray("$2 then $1") << QByteArray(" then ") << "6:0 0:0" << -1;
        QTest::newRow("braced stop") << QByteArray("a${3}b${0}") << QByteArray("ab") << "1:0" << 2;
        QTest::newRow("many digits") << QByteArray("x$12y") << QByteArray("xy") << "1:0" << -1;
        QTest::newRow("variable then text") << QByteArray("$FILENAME.h") << QByteArray("a.c.h") << "" << -1;
        QTest::newRow("lower case ends a name") << QByteArray("$FILENAMEx") << QByteArray("a.cx") << "" << -1;
        QTest::newRow("underscore is part of a name")
            << QByteArray("$FILENAME_X") << QByteArray("$FILENAME_X") << "" << -1;
        QTest::newRow("all variables") << QByteArray("$DATE|$SELECTION|$CLIPBOARD")
                                       << QByteArray("2024-05-06|sel|clip $1\n") << "" << -1;
        QTest::newRow("unknown variable")
            << QByteArray("$HOME $date ${DATE}") << QByteArray("$HOME $date ${DATE}") << "" << -1;
        QTest::newRow("escaped dollar") << QByteArray("cost: \\$5") << QByteArray("cost: $5") << "" << -1;
        QTest::newRow("other backslashes stay") << QByteArray("a\\\\b\\n") << QByteArray("a\\\\b\\n") << "" << -1;
        QTest::newRow("unclosed default") << QByteArray("${1:x") << QByteArray("${1:x") << "" << -1;
        QTest::newRow("unclosed stop") << QByteArray("${1") << QByteArray("${1") << "" << -1;
        QTest::newRow("brace at the end") << QByteArray("a${") << QByteArray("a${") << "" << -1;
        QTest::newRow("brace without digits") << QByteArray("${x}") << QByteArray("${x}") << "" << -1;
        QTest::newRow("digits then junk") << QByteArray("${1x}$1") << QByteArray("${1x}") << "5:0" << -1;
        QTest::newRow("lone dollar") << QByteArray("$") << QByteArray("$") << "" << -1;
        QTest::newRow("repeated default is plain text")
            << QByteArray("${1:a} ${1:b}") << QByteArray("a b") << "0:1" << -1;
        QTest::newRow("final caret with default") << QByteArray("${0:end}") << QByteArray("end") << "" << 0;
        QTest::newRow("first final caret counts") << QByteArray("a$0b$0${0:c}") << QByteArray("abc") << "" << 1;
        QTest::newRow("double zero") << QByteArray("ab$00") << QByteArray("ab") << "" << 2;
        QTest::newRow("nothing inside a default is read")
            << QByteArray("${1:a${2:b}}") << QByteArray("a${2:b}") << "0:6" << -1;
        QTest::newRow("double dollar") << QByteArray("$$ $$1") << QByteArray("$$ $") << "4:0" << -1;
        QTest::newRow("plain text") << QByteArray("no forms here") << QByteArray("no forms here") << "" << -1;
        QTest::newRow("bytes, not characters")
            << QByteArray("\xc3\xa9\xe2\x82\xac${1:x}") << QByteArray("\xc3\xa9\xe2\x82\xacx") << "5:1" << -1;
        QTest::newRow("huge number") << QByteArray("$99999999999999 $2147483647") << QByteArray(" ") << "0:0" << -1;
    }

    // The variables are given in the order file name, date, selection, clipboard, as the rows'
    // results show.
    void bodiesExpand()
    {
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, text);
        QFETCH(QString, fields);
        QFETCH(int, finalCaret);
        const ExpandedSnippet expanded = SnippetEngine::expand(body.toStdString(),
                                                               {"a.c", "2024-05-06", "sel", "clip $1\n"});
        QCOMPARE(QByteArray::fromStdString(expanded.text), text);
        QCOMPARE(fieldsText(expanded), fields);
        QCOMPARE(expanded.finalCaret, std::int64_t(finalCaret));
    }

    // The prefix is the run of ASCII letters, digits and underscores that ends the text. A
    // non-ASCII byte ends it.
    void prefixIsTheTrailingWord_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QByteArray>("prefix");
        QTest::newRow("word") << QByteArray("x = fori") << QByteArray("fori");
        QTest::newRow("underscore and digits") << QByteArray("(x_1") << QByteArray("x_1");
        QTest::newRow("non-ASCII ends it") << QByteArray("\xc3\xa9"
                                                         "1")
                                           << QByteArray("1");
        QTest::newRow("nothing") << QByteArray("a ") << QByteArray();
        QTest::newRow("all word") << QByteArray("abcdefghij") << QByteArray("abcdefghij");
    }

    void prefixIsTheTrailingWord()
    {
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, prefix);
        QCOMPARE(QByteArray::fromStdString(prefixAt(before.toStdString())), prefix);
    }

    // The first line ending found wins, and text without one gets "\n".
    void lineEndingIsTheFirstOne_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("eol");
        QTest::newRow("CR LF") << QByteArray("a\r\nb\nc") << QByteArray("\r\n");
        QTest::newRow("LF first") << QByteArray("a\nb\r\n") << QByteArray("\n");
        QTest::newRow("LF at the start") << QByteArray("\nx") << QByteArray("\n");
        QTest::newRow("only CR") << QByteArray("a\rb\r") << QByteArray("\r");
        QTest::newRow("one line") << QByteArray("abc") << QByteArray("\n");
        QTest::newRow("empty") << QByteArray() << QByteArray("\n");
    }

    void lineEndingIsTheFirstOne()
    {
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, eol);
        QCOMPARE(QByteArray::fromStdString(detectEol(text.toStdString())), eol);
    }

    // Every "\n" becomes the line ending followed by the indent, blank lines included; a lone "\r"
    // in the body is left as it is. leadingIndent takes only the spaces and tabs at the start.
    void bodyTakesLineEndingAndIndent()
    {
        QCOMPARE(withEolAndIndent("a\nb", "\r\n", "    "), std::string("a\r\n    b"));
        QCOMPARE(withEolAndIndent("a\n\nb\r", "\n", "\t"), std::string("a\n\t\n\tb\r"));
        QCOMPARE(withEolAndIndent("a\nb", "\n", ""), std::string("a\nb"));
        QCOMPARE(withEol("a\nb\n", "\r"), std::string("a\rb\r"));
        QCOMPARE(leadingIndent(" \t x = 1"), std::string(" \t "));
        QCOMPARE(leadingIndent("x  "), std::string());
    }
};

// A QCoreApplication is enough, since nothing here uses widgets.
QTEST_GUILESS_MAIN(TestSnippetEngine)
#include "tst_snippetengine.moc"
