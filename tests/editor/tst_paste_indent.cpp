// Paste re-indentation of multi-line text at a caret's indentation.
#include <QTest>

#include "editor/PasteIndent.h"

using namespace ZOQ::pasteindent;

// Registers FirstLine as a Qt metatype so a data column can carry it and QFETCH can read it back.
Q_DECLARE_METATYPE(FirstLine)

class PasteIndentTest : public QObject {
    Q_OBJECT

private slots:
    // Each row holds the pasted text, the caret's indentation, the line break to write, whether
    // the paste starts a whole line or follows text already on the line, and the expected bytes.
    void reindent_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("indent");
        QTest::addColumn<QByteArray>("eol");
        QTest::addColumn<FirstLine>("firstLine");
        QTest::addColumn<QByteArray>("expected");

        QTest::newRow("single line") << QByteArray("   x") << QByteArray("  ") << QByteArray("\n") << FirstLine::Partial
                                     << QByteArray("   x");
        // The unindented first line stays as it is, while the later lines lose their shared four
        // spaces and take the caret's two: "    b" becomes "  b" and "      c" becomes "    c".
        QTest::newRow("partial first line") << QByteArray("a\n    b\n      c") << QByteArray("  ") << QByteArray("\n")
                                            << FirstLine::Partial << QByteArray("a\n  b\n    c");
        // With Whole, the unindented first line leaves no shared indentation, so the later lines
        // keep all their spaces and gain two more.
        QTest::newRow("whole first line") << QByteArray("a\n    b\n      c") << QByteArray("  ") << QByteArray("\n")
                                          << FirstLine::Whole << QByteArray("a\n      b\n        c");
        // The four spaces shared by both lines are stripped, leaving "a" and "    b" under the
        // empty caret indent.
        QTest::newRow("indented first line") << QByteArray("    a\n        b") << QByteArray("") << QByteArray("\n")
                                             << FirstLine::Partial << QByteArray("a\n    b");
        // A whitespace-only line is emptied rather than given the caret's indent, and takes no
        // part in the shared indentation.
        QTest::newRow("blank line loses spaces") << QByteArray("x\n   \ny") << QByteArray("  ") << QByteArray("\n")
                                                 << FirstLine::Partial << QByteArray("x\n\n  y");
        // A tab and four spaces have no common prefix, so nothing is stripped: the tab stays and
        // "c" gets two spaces on top of its four.
        QTest::newRow("tab and spaces share nothing")
            << QByteArray("\tb\n    c") << QByteArray("  ") << QByteArray("\n") << FirstLine::Partial
            << QByteArray("\tb\n      c");
        QTest::newRow("every break converted") << QByteArray("a\r\nb\rc") << QByteArray("") << QByteArray("\n")
                                               << FirstLine::Partial << QByteArray("a\nb\nc");
        QTest::newRow("to CRLF") << QByteArray("a\n b") << QByteArray("\t") << QByteArray("\r\n") << FirstLine::Partial
                                 << QByteArray("a\r\n\tb");
        // The empty line after a trailing break gets no indent, so only the break is converted.
        QTest::newRow("trailing break") << QByteArray("a\n") << QByteArray("  ") << QByteArray("\r\n")
                                        << FirstLine::Partial << QByteArray("a\r\n");
        // The shallowest later line, "  b", sets the shared indent at two spaces, so "a" and "c"
        // keep their extra two and four spaces after the tab.
        QTest::newRow("shallower later line")
            << QByteArray("x\n    a\n  b\n      c") << QByteArray("\t") << QByteArray("\n") << FirstLine::Partial
            << QByteArray("x\n\t  a\n\tb\n\t    c");
        QTest::newRow("only blank lines")
            << QByteArray("  \n\t") << QByteArray("  ") << QByteArray("\n") << FirstLine::Whole << QByteArray("\n");
        QTest::newRow("multibyte text kept")
            << QByteArray("\xC3\xA9\n  \xC3\xA0") << QByteArray(" ") << QByteArray("\n") << FirstLine::Partial
            << QByteArray("\xC3\xA9\n \xC3\xA0");
    }

    void reindent()
    {
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, indent);
        QFETCH(QByteArray, eol);
        QFETCH(FirstLine, firstLine);
        QFETCH(QByteArray, expected);
        const auto result = reindentForPaste(text.toStdString(), indent.toStdString(), eol.toStdString(), firstLine);
        QCOMPARE(QByteArray::fromStdString(result), expected);
    }

    // isMultiLine counts a lone carriage return as a break, isBlank holds for the empty string,
    // and leadingWhitespace returns the whole input when it is all whitespace and an empty view
    // when it starts with a non-blank.
    void helpers()
    {
        QVERIFY(isMultiLine("a\n"));
        QVERIFY(isMultiLine("\r"));
        QVERIFY(!isMultiLine("abc"));
        QVERIFY(!isMultiLine(""));
        QVERIFY(isBlank(""));
        QVERIFY(isBlank(" \t "));
        QVERIFY(!isBlank("  x"));
        QCOMPARE(leadingWhitespace(" \tx y"), std::string_view(" \t"));
        QCOMPARE(leadingWhitespace("  "), std::string_view("  "));
        QCOMPARE(leadingWhitespace("x "), std::string_view());
    }
};

// No QApplication is created, since only free functions are exercised.
QTEST_APPLESS_MAIN(PasteIndentTest)
#include "tst_paste_indent.moc"
