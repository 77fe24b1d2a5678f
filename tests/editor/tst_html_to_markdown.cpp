/*
 * Tests htmlToMarkdown on pasted HTML: small fragments with their exact Markdown, a list written
 * as styled paragraphs with mso-list levels, a whole page checked at its start and end, and
 * malformed or huge inputs that only have to return.
 */
#include <QtTest>

#include "editor/HtmlToMarkdown.h"

using namespace ZOQ;

class HtmlToMarkdownTest : public QObject {
    Q_OBJECT
private slots:
    void convert_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("markdown");
        QTest::newRow("whitespace") << " \n\t "
                                    << "";
        QTest::newRow("no text") << "<p> </p><div></div>"
                                 << "";
        QTest::newRow("one paragraph") << "<p>Hello</p>"
                                       << "Hello";
        // A single block comes back bare, but two or more are separated by a blank line and end
        // with a newline.
        QTest::newRow("two paragraphs") << "<p>One</p><p>Two</p>"
                                        << "One\n\nTwo\n";
        QTest::newRow("bold then space") << "<p><b>bold</b> plain</p>"
                                         << "**bold** plain";
        // Bold inside a heading is dropped.
        QTest::newRow("bold heading") << "<h2><b>Title</b></h2>"
                                      << "## Title";
        // A link whose text is its own address becomes plain text, as does the mailto link below.
        QTest::newRow("link same text") << "<p><a href=\"http://x.org\">http://x.org</a></p>"
                                        << "http://x.org";
        QTest::newRow("mailto") << "<p><a href=\"mailto:a@b.c\">a@b.c</a></p>"
                                << "a@b.c";
        // A destination holding a space is wrapped in angle brackets.
        QTest::newRow("link") << "<p><a href=\"http://x.org/a b\">site</a></p>"
                              << "[site](<http://x.org/a b>)";
        // Code holding a backquote gets a doubled delimiter padded with spaces; the next row shows
        // _ and * inside code left unescaped.
        QTest::newRow("code with backquote") << "<p>use <code>a`b</code> now</p>"
                                             << "use `` a`b `` now";
        QTest::newRow("code") << "<p><code>x_*y</code></p>"
                              << "`x_*y`";
        // The fence is one backquote longer than the longest run inside, and the last line's
        // trailing spaces are trimmed.
        QTest::newRow("pre with fence") << "<pre>a\n```\nb  </pre>"
                                        << "````\na\n```\nb\n````\n";
        QTest::newRow("list") << "<ul><li>a</li><li>b</li></ul>"
                              << "- a\n- b\n";
        // The empty non-breaking-space paragraph leaves one blank line, which keeps the two lists
        // apart.
        QTest::newRow("two lists") << "<ul><li>a</li></ul><p>&nbsp;</p><ul><li>b</li></ul>"
                                   << "- a\n\n- b\n";
        // Nested items indent by their parent marker's width: two for "- ", three for "1. ".
        QTest::newRow("nested") << "<ul><li>a<ul><li>b</li></ul></li></ul><ol><li>c<ol><li>d</li></ol></li></ol>"
                                << "- a\n  - b\n1. c\n   1. d\n";
        QTest::newRow("ordered from 3") << "<ol start=\"3\"><li>a</li><li>b</li><li>c</li></ol>"
                                        << "3. a\n4. b\n5. c\n";
        // A pipe in a cell is escaped, paragraphs in one cell join with <br>, and the first row
        // becomes the header.
        QTest::newRow("table") << "<table><tr><th>H1</th><th>H|2</th></tr><tr><td><p>x</p><p>y</p></td>"
                                  "<td>z</td></tr></table>"
                               << "| H1 | H\\|2 |\n| --- | --- |\n| x<br>y | z |\n";
        // A cell spanning two columns is followed by an empty cell, and a first row of td cells
        // still becomes the header.
        QTest::newRow("spanned") << "<table><tr><td colspan=\"2\">a</td></tr><tr><td>b</td><td>c</td></tr></table>"
                                 << "| a |  |\n| --- | --- |\n| b | c |\n";
        // Text that would start a list, heading, quote or rule is escaped at the line start; _ and
        // * inside a line are left alone.
        QTest::newRow("line starts") << "<p>1. x</p><p># y</p><p>- z</p><p>&gt; q</p><p>---</p><p>a_b * c</p>"
                                     << "1\\. x\n\n\\# y\n\n\\- z\n\n\\> q\n\n\\---\n\na_b * c\n";
        // Soft hyphen, zero-width space and byte-order mark vanish, a non-breaking space becomes a
        // plain space, and trailing spaces go.
        QTest::newRow("invisible chars") << QString("<p>a\u00adb\u200bc\ufeffd\u00a0e  </p>") << "abcd e";
        QTest::newRow("italic strike") << "<p><i>it</i> <s>gone</s></p>"
                                       << "*it* ~~gone~~";
        // A ] in the alt text is escaped.
        QTest::newRow("image") << "<p><img src=\"p.png\" alt=\"a]b\"></p>"
                               << "![a\\]b](p.png)";
    }
    void convert()
    {
        QFETCH(QString, html);
        QFETCH(QString, markdown);
        QCOMPARE(htmlToMarkdown(html), markdown);
    }

    void officeSuiteList()
    {
        // Builds one list item as such exports write it: the level in the mso-list style, the
        // marker in a span marked Ignore.
        auto item = [](int level, const QString& marker, const QString& text) {
            return QString("<p class=MsoListParagraph style='mso-list:l0 level%1 lfo1'><![if !supportLists]>"
                           "<span style='mso-list:Ignore'>%2<span>&nbsp;&nbsp;</span></span><![endif]>%3</p>")
                .arg(level)
                .arg(marker, text);
        };
        const QString html = "<html><body>" + item(1, "1.", "One") + item(2, "a)", "Sub") + item(2, "b)", "Sub2")
                             + item(1, "2.", "Two") + item(2, "i.", "Again") + item(1, "&middot;", "Dot")
                             + "</body></html>";
        // Markers such as "1.", "a)" and "i." become ordered items numbered from 1 at each
        // nesting, restarting under "Two"; the middle-dot marker becomes a bullet.
        QCOMPARE(htmlToMarkdown(html), QString("1. One\n   1. Sub\n   2. Sub2\n2. Two\n   1. Again\n- Dot\n"));
    }

    void browserPage()
    {
        // The style in the head is dropped, and bold inside a link's text stays.
        const QString html = "<html><head><style>p{color:red}</style></head><body><h1>News</h1>"
                             "<p>Read <a href=\"https://e.org/\">the <b>story</b></a> here.</p>"
                             "<blockquote><p>Quoted</p></blockquote><hr><ul><li>one</li></ul></body></html>";
        const QString md = htmlToMarkdown(html);
        QVERIFY2(md.startsWith("# News\n\nRead [the **story**](https://e.org/) here.\n\n"), qPrintable(md));
        QVERIFY2(md.endsWith("---\n\n- one\n"), qPrintable(md));
    }

    void nastyInputsNeverHang_data()
    {
        QTest::addColumn<QString>("html");
        QTest::newRow("unclosed") << "<p><b><i><a href='x'>text<ul><li>a<table><tr><td>z";
        QTest::newRow("deep") << QString("<div>").repeated(5000) + "deep" + QString("<ul><li>").repeated(300);
        QTest::newRow("huge") << QString("<p>word &amp; &#x1F600; &bogus; &#99999999;</p>").repeated(20000);
        QTest::newRow("broken tags") << "<<<p>>></<a href=\"<p\">x</code></kbd><code><![if x]>";
        QTest::newRow("office no end") << "<p style='mso-list:l0 level99999999999'>x";
    }
    void nastyInputsNeverHang()
    {
        QFETCH(QString, html);
        const QString md = htmlToMarkdown(html);
        // The check only requires that conversion returns.
        QVERIFY(md.size() >= 0);
    }
};

QTEST_MAIN(HtmlToMarkdownTest)
#include "tst_html_to_markdown.moc"
