// The Markdown renderer's output, byte for byte: each table row is a
// document and the exact HTML it must give.

#include "plugins/Duskwillow/renderer/MarkdownRenderer.h"

#include <QtTest>

using namespace ZOQ::mdpreview;

namespace {

// Every expected table starts with this fixed opening, which table() follows with the header
// cells. The header row's <tr> is already open, so callers pass only the <th> cells.
const QByteArray kTableOpen = "<table border=\"1\" cellspacing=\"0\" cellpadding=\"4\">\n<thead>\n<tr>";
// With the boxes option on, the renderer wraps a code block between kBoxOpen and kBoxClose. The
// rows below expect the boxed <pre><code> to end without the line feed that an unboxed block keeps
// before </code>. The box itself ends with a single line feed, which kBoxClose supplies.
const QByteArray kBoxOpen =
    "<table class=\"zoq-codebox\" width=\"100%\" border=\"1\" cellspacing=\"0\" cellpadding=\"6\"><tr><td>";
const QByteArray kBoxClose = "</td></tr></table>\n";

// Each expected block ends with exactly one line feed, so p(), ul() and li() add it. The expected
// strings then line up byte for byte with the renderer's output. For example, p("a") gives
// "<p>a</p>\n".
QByteArray p(const QByteArray& inner)
{
    return "<p>" + inner + "</p>\n";
}

QByteArray ul(const QByteArray& items)
{
    return "<ul>\n" + items + "</ul>\n";
}

// The line feed after </li> is part of the expected text. When li() holds a nested list, the
// caller must chop the inner list's own final line feed so that "</ul></li>" stays joined.
QByteArray li(const QByteArray& inner)
{
    return "<li>" + inner + "</li>\n";
}

// A table with only a header and delimiter row is expected to have no <tbody>. The body section is
// added only when bodyRows is non-empty, so table(h, {}) yields the open, the header, </thead> and
// then </table>.
QByteArray table(const QByteArray& headerCells, const QByteArray& bodyRows)
{
    QByteArray out = kTableOpen + headerCells + "</tr>\n</thead>\n";
    if (!bodyRows.isEmpty())
        out += "<tbody>\n" + bodyRows + "</tbody>\n";
    return out + "</table>\n";
}

// The byte array crosses into the renderer as an explicit pointer and length, and comes back the
// same way. Bytes such as NUL or \x01 therefore pass through intact rather than ending the string.
// The two flags fill RenderOptions in order: anchors first, then boxes.
QByteArray render(const QByteArray& text, bool anchors = false, bool boxes = false)
{
    const std::string html = renderMarkdownToHtml(std::string_view(text.constData(), std::size_t(text.size())),
                                                  RenderOptions{anchors, boxes});
    return QByteArray(html.data(), qsizetype(html.size()));
}

// Builds a run of count copies of piece, so repeated(">", 3) is ">>>". A count of zero or less
// gives an empty array.
QByteArray repeated(const QByteArray& piece, int count)
{
    QByteArray out;
    for (int k = 0; k < count; ++k)
        out += piece;
    return out;
}

// Pushes each entry as a row named by its first member, with its markdown and expected html in
// that column order. The calling _data slot must already have declared the "markdown" and "html"
// columns, in that order, before this runs.
void addRows(const std::initializer_list<std::pair<const char*, std::pair<QByteArray, QByteArray>>>& rows)
{
    for (const auto& row : rows)
        QTest::newRow(row.first) << row.second.first << row.second.second;
}

} // namespace

// Each pair of slots is data-driven: a _data slot fills named rows, and the matching slot fetches
// each row and compares the rendered bytes with QCOMPARE. The last three slots check limits and
// source lines directly, without data rows.
class TestMarkdownRenderer : public QObject {
    Q_OBJECT

private slots:
    void blocks_data()
    {
        QTest::addColumn<QByteArray>("markdown");
        QTest::addColumn<QByteArray>("html");
        // Among these rows, only a "\r" at the very end is dropped; a lone "\r" inside a line
        // stays. Four spaces of indent turn even "***" into code. In a setext heading, the two
        // trailing spaces of "a  " give no <br />. A nested list is built with chopped(1), so "-
        // a\n  - b" expects "<li>a\n<ul>\n<li>b</li>\n</ul></li>". Raw HTML always comes out
        // escaped as text.
        addRows({
            {"empty text", {"", ""}},
            {"blank lines only", {"\n  \n\t\n", ""}},
            {"crlf lines", {"a\r\nb", p("a\nb")}},
            {"lone carriage return stays", {"a\rb", p("a\rb")}},
            {"final carriage return dropped", {"a\r", p("a")}},
            {"trailing line feeds", {"a\n\n", p("a")}},
            {"thematic break stars", {"***", "<hr />\n"}},
            {"thematic break spaced dashes", {"- - -", "<hr />\n"}},
            {"thematic break underscores", {"_ _ _", "<hr />\n"}},
            {"thematic break after three spaces", {"   ---", "<hr />\n"}},
            {"mixed marks are no break", {"-*-", p("-*-")}},
            {"two dashes are no break", {"--", p("--")}},
            {"four spaces make code, not a break", {"    ***", "<pre><code>***\n</code></pre>\n"}},
            {"setext level 2", {"Text\n---", "<h2>Text</h2>\n"}},
            {"setext level 1", {"Text\n===", "<h1>Text</h1>\n"}},
            {"setext underline with spaces", {"Text\n  -  ", "<h2>Text</h2>\n"}},
            {"stars under text are a break", {"Text\n***", p("Text") + "<hr />\n"}},
            {"interrupted underline", {"Text\n= =", p("Text\n= =")}},
            {"setext of two lines", {"a  \nb\n===", "<h1>a\nb</h1>\n"}},
            {"atx closing hashes", {"# Title #", "<h1>Title</h1>\n"}},
            {"atx needs a space", {"#Title", p("#Title")}},
            {"seven hashes", {"####### x", p("####### x")}},
            {"level six", {"###### six", "<h6>six</h6>\n"}},
            {"closing run after space", {"# x ###", "<h1>x</h1>\n"}},
            {"hash glued to text stays", {"# x#", "<h1>x#</h1>\n"}},
            {"hash alone", {"#", "<h1></h1>\n"}},
            {"hashes only", {"###", "<h3></h3>\n"}},
            {"closing run only", {"## ##", "<h2></h2>\n"}},
            {"heading after three spaces", {"   # x", "<h1>x</h1>\n"}},
            {"tab before hash is code", {"\t# x", "<pre><code># x\n</code></pre>\n"}},
            {"heading markup is inline", {"# *a* <b>", "<h1><em>a</em> &lt;b&gt;</h1>\n"}},
            {"indented continuation", {"a\n  b", p("a\n  b")}},
            {"no code inside a paragraph", {"a\n    b", p("a\n    b")}},
            {"hard break", {"a  \nb", p("a<br />\nb")}},
            {"hard break with crlf", {"a   \r\nb", p("a<br />\nb")}},
            {"one space no break", {"a \nb", p("a \nb")}},
            {"tabs no break", {"a\t\t\nb", p("a\t\t\nb")}},
            {"spaces at the end stay", {"a  ", p("a  ")}},
            {"bullet ends a paragraph", {"a\n- b", p("a") + ul(li("b"))}},
            {"number ends a paragraph", {"a\n2. b", p("a") + "<ol start=\"2\">\n" + li("b") + "</ol>\n"}},
            {"quote then paragraph", {"> a\nb", "<blockquote>\n" + p("a") + "</blockquote>\n" + p("b")}},
            {"quote of two lines", {"> a\n> b", "<blockquote>\n<p>a\nb</p>\n</blockquote>\n"}},
            {"quote without space", {">a", "<blockquote>\n" + p("a") + "</blockquote>\n"}},
            {"nested quote", {"> > a", "<blockquote>\n<blockquote>\n" + p("a") + "</blockquote>\n</blockquote>\n"}},
            {"quote holds blocks", {"> # h\n> - x", "<blockquote>\n<h1>h</h1>\n" + ul(li("x")) + "</blockquote>\n"}},
            {"quote marker after four spaces", {"    > a", "<pre><code>&gt; a\n</code></pre>\n"}},
            {"tight list", {"- a\n- b", ul(li("a") + li("b"))}},
            {"loose list", {"- a\n\n- b", ul(li("<p>a</p>") + li("<p>b</p>"))}},
            {"blank before indented continuation", {"- a\n\n  b", ul(li("<p>a</p>\n<p>b</p>"))}},
            {"blank after the last item", {"- a\n- b\n\nc", ul(li("a") + li("b")) + p("c")}},
            {"new bullet byte, new list", {"- a\n+ b", ul(li("a")) + ul(li("b"))}},
            {"new delimiter, new list", {"1. a\n1) b", "<ol>\n" + li("a") + "</ol>\n<ol>\n" + li("b") + "</ol>\n"}},
            {"ordered start", {"3. a", "<ol start=\"3\">\n" + li("a") + "</ol>\n"}},
            {"leading zeros", {"0042) x", "<ol start=\"42\">\n" + li("x") + "</ol>\n"}},
            {"ten digits are no marker", {"1234567890. x", p("1234567890. x")}},
            {"marker needs a space", {"1.x", p("1.x")}},
            {"dash alone", {"-", p("-")}},
            {"unindented line ends the list", {"- a\nb", ul(li("a")) + p("b")}},
            {"lazy continuation", {"- a\n b", ul(li("a\nb"))}},
            {"nested list", {"- a\n  - b", ul(li("a\n" + ul(li("b")).chopped(1)))}},
            {"break ends the list", {"* a\n* * *", ul(li("a")) + "<hr />\n"}},
            {"content indent after three spaces", {"-   x\n\n    y", ul(li("<p>x</p>\n<p>y</p>"))}},
            {"less than the content indent", {"-   x\n\n   y", ul(li("x")) + p("   y")}},
            {"wide gap starts indented content", {"-      x", ul(li("<pre><code> x\n</code></pre>"))}},
            {"tab after the marker", {"-\tx\n\n    y", ul(li("<p>x</p>\n<p>y</p>"))}},
            {"tab after the marker, three spaces", {"-\tx\n\n   y", ul(li("x")) + p("   y")}},
            {"open task", {"- [ ] buy milk", ul("<li class=\"task-list-item\">\xE2\x98\x90 buy milk</li>\n")}},
            {"ticked task", {"- [x] paid", ul("<li class=\"task-list-item\">\xE2\x98\x91 paid</li>\n")}},
            {"capital x", {"- [X] p", ul("<li class=\"task-list-item\">\xE2\x98\x91 p</li>\n")}},
            {"task without text", {"- [x]", ul("<li class=\"task-list-item\">\xE2\x98\x91 </li>\n")}},
            {"other box byte", {"- [y] z", ul(li("[y] z"))}},
            {"box glued to text", {"- [x]z", ul(li("[x]z"))}},
            {"raw html is text", {"<div>", p("&lt;div&gt;")}},
            {"script is escaped", {"<script>alert(1)</script>", p("&lt;script&gt;alert(1)&lt;/script&gt;")}},
            {"event attribute is escaped",
             {"<img src=x onerror=\"alert(1)\">", p("&lt;img src=x onerror=&quot;alert(1)&quot;&gt;")}},
        });
    }

    // Block rows render with both anchors and boxes off, so the expected html holds no anchors or
    // box tables.
    void blocks()
    {
        QFETCH(QByteArray, markdown);
        QFETCH(QByteArray, html);
        QCOMPARE(render(markdown), html);
    }

    void tables_data()
    {
        QTest::addColumn<QByteArray>("markdown");
        QTest::addColumn<QByteArray>("html");
        // A table needs a delimiter row with the same number of cells as the header, each cell a
        // run of dashes with an optional colon at either end. Body rows are padded or cut to the
        // header's width: in "short and long rows", "1" becomes 1 plus an empty cell, and "1 | 2 |
        // 3" loses its third cell. Any other block start ends the body.
        addRows({
            {"alignment in header and body",
             {"| a | b |\n|---|:-:|\n| 1 | 2 |",
              table("<th>a</th><th align=\"center\">b</th>", "<tr><td>1</td><td align=\"center\">2</td></tr>\n")}},
            {"outer pipes optional, no body", {"a | b\n--- | ---", table("<th>a</th><th>b</th>", {})}},
            {"delimiter after three spaces", {"a | b\n   --- | ---", table("<th>a</th><th>b</th>", {})}},
            {"delimiter after four spaces", {"a | b\n    --- | ---", p("a | b\n    --- | ---")}},
            {"delimiter after a tab", {"a | b\n\t--- | ---", p("a | b\n\t--- | ---")}},
            {"colon alone rejects", {"a | b\n--- | :", p("a | b\n--- | :")}},
            {"two colons reject", {"a | b\n--- | ::", p("a | b\n--- | ::")}},
            {"inner space rejects", {"a | b\n--- | - -", p("a | b\n--- | - -")}},
            {"inner colon rejects", {"a | b\n--- | -:-", p("a | b\n--- | -:-")}},
            {"left, right, centre, none",
             {"a|b|c|d\n:-|-:|:-:|-\n1|2|3|4",
              table("<th align=\"left\">a</th><th align=\"right\">b</th><th align=\"center\">c</th><th>d</th>",
                    "<tr><td align=\"left\">1</td><td align=\"right\">2</td><td "
                    "align=\"center\">3</td><td>4</td></tr>\n")}},
            {"delimiter with more cells", {"a | b\n--- | --- | ---", p("a | b\n--- | --- | ---")}},
            {"delimiter with fewer cells", {"a | b | c\n--- | ---", p("a | b | c\n--- | ---")}},
            {"short and long rows",
             {"a | b\n--|--\n1\n1 | 2 | 3",
              table("<th>a</th><th>b</th>", "<tr><td>1</td><td></td></tr>\n<tr><td>1</td><td>2</td></tr>\n")}},
            {"escaped pipe",
             {"a | b\n--|--\nx \\| y | z", table("<th>a</th><th>b</th>", "<tr><td>x | y</td><td>z</td></tr>\n")}},
            {"pipe in a code span",
             {"a | b\n--|--\n`x|y` | z",
              table("<th>a</th><th>b</th>", "<tr><td><code>x|y</code></td><td>z</td></tr>\n")}},
            {"unclosed backtick splits",
             {"a | b\n--|--\n`x | y", table("<th>a</th><th>b</th>", "<tr><td>`x</td><td>y</td></tr>\n")}},
            {"leading empty cell",
             {"a | b\n--|--\n||a", table("<th>a</th><th>b</th>", "<tr><td></td><td>a</td></tr>\n")}},
            {"trailing pipe adds no cell",
             {"a | b | c\n--|--|--\na|\na||",
              table("<th>a</th><th>b</th><th>c</th>",
                    "<tr><td>a</td><td></td><td></td></tr>\n<tr><td>a</td><td></td><td></td></tr>\n")}},
            {"pipe alone", {"a | b\n--|--\n|", table("<th>a</th><th>b</th>", "<tr><td></td><td></td></tr>\n")}},
            {"blank line ends the body",
             {"a|b\n-|-\n1|2\n\nx", table("<th>a</th><th>b</th>", "<tr><td>1</td><td>2</td></tr>\n") + p("x")}},
            {"heading ends the body",
             {"a|b\n-|-\n1|2\n# h", table("<th>a</th><th>b</th>", "<tr><td>1</td><td>2</td></tr>\n") + "<h1>h</h1>\n"}},
            {"quote ends the body",
             {"a|b\n-|-\n> q", table("<th>a</th><th>b</th>", {}) + "<blockquote>\n" + p("q") + "</blockquote>\n"}},
            {"list item ends the body", {"a|b\n-|-\n- i", table("<th>a</th><th>b</th>", {}) + ul(li("i"))}},
            {"fence ends the body",
             {"a|b\n-|-\n```\nc\n```", table("<th>a</th><th>b</th>", {}) + "<pre><code>c\n</code></pre>\n"}},
            {"break ends the body", {"a|b\n-|-\n***", table("<th>a</th><th>b</th>", {}) + "<hr />\n"}},
            {"inline markup in cells",
             {"*a* | `b` | [c](d)\n-|-|-",
              table("<th><em>a</em></th><th><code>b</code></th><th><a href=\"d\">c</a></th>", {})}},
            {"table interrupts a paragraph", {"a\nb | c\n--- | ---", p("a") + table("<th>b</th><th>c</th>", {})}},
            {"list item is no header", {"- a | b\n--|--", ul(li("a | b")) + p("--|--")}},
        });
    }

    void tables()
    {
        QFETCH(QByteArray, markdown);
        QFETCH(QByteArray, html);
        QCOMPARE(render(markdown), html);
    }

    // These rows carry a third boolean column for the boxes option, which addRows cannot fill.
    // They are therefore pushed through the local row lambda instead.
    void codeBlocks_data()
    {
        QTest::addColumn<QByteArray>("markdown");
        QTest::addColumn<bool>("boxes");
        QTest::addColumn<QByteArray>("html");
        const auto row = [](const char* name, const QByteArray& markdown, bool boxes, const QByteArray& html) {
            QTest::newRow(name) << markdown << boxes << html;
        };
        // Unboxed, the code keeps its final line feed before </code>. In the boxed row that
        // follows, the same text ends "a&lt;b</code>" with no line feed.
        row("fence", "```\na<b\n```", false, "<pre><code>a&lt;b\n</code></pre>\n");
        row("fence in a box", "```\na<b\n```", true, kBoxOpen + "<pre><code>a&lt;b</code></pre>" + kBoxClose);
        row("empty fence", "```\n```", false, "<pre><code></code></pre>\n");
        row("empty fence in a box", "```\n```", true, kBoxOpen + "<pre><code></code></pre>" + kBoxClose);
        // A closing fence must be at least as long as the opening one and use the same byte. A
        // shorter run, a run followed by text, or a run of the other fence byte is kept as
        // content.
        row("longer fence not closed by shorter", "````\n```\n````", false, "<pre><code>```\n</code></pre>\n");
        row("closing fence with text is content", "```\na\n``` x\n```", false, "<pre><code>a\n``` x\n</code></pre>\n");
        row("tildes not closed by backticks", "~~~\na\n```\n~~~", false, "<pre><code>a\n```\n</code></pre>\n");
        // Only the first word of the info string becomes the language class. Surrounding spaces
        // and further words are dropped, and the word is escaped as an attribute, as the quote row
        // shows.
        row("info word", "``` text extra \nx\n```", false, "<pre><code class=\"language-text\">x\n</code></pre>\n");
        row("info with a quote", "```a\"b\nx\n```", false, "<pre><code class=\"language-a&quot;b\">x\n</code></pre>\n");
        row("backticks in the info string", "```a`b\nx\n```", false,
            "<pre><code class=\"language-a`b\">x\n</code></pre>\n");
        row("fence after three spaces", "   ```\nx\n```", false, "<pre><code>x\n</code></pre>\n");
        row("two backticks are no fence", "``\nx", false, p("``\nx"));
        // Per these expectations, fence content keeps its own leading spaces even when the opening
        // fence is indented. So "  x" stays "  x" inside the code.
        row("content keeps its indentation", "  ```\n  x\n  ```", false, "<pre><code>  x\n</code></pre>\n");
        row("unclosed fence takes the rest", "```\na\n\n# b", false, "<pre><code>a\n\n# b\n</code></pre>\n");
        row("markup in code is text", "```\n*a* [b](c) &amp;\n```", false,
            "<pre><code>*a* [b](c) &amp;amp;\n</code></pre>\n");
        // Blank lines inside an indented block are kept, but the blank lines before "para" are not
        // added to the code. A blank line made only of spaces becomes an empty code line.
        row("indented block with inner blank", "    a\n\n    b\n\n\npara", false,
            "<pre><code>a\n\nb\n</code></pre>\n" + p("para"));
        row("indented blank with spaces", "    a\n      \n    b", false, "<pre><code>a\n\nb\n</code></pre>\n");
        row("indented block in a box", "    a\n    b", true, kBoxOpen + "<pre><code>a\nb</code></pre>" + kBoxClose);
        row("tab indent", "\ta", false, "<pre><code>a\n</code></pre>\n");
        // Exactly four columns of indent are removed. Six spaces leave two, and in "  \tx" the tab
        // reaches column four, so nothing is left before x.
        row("deeper indent stays", "      x", false, "<pre><code>  x\n</code></pre>\n");
        row("space and tab", "  \tx", false, "<pre><code>x\n</code></pre>\n");
        // Front matter is a "---" on the first line, one or more key lines, and a closing "---" or
        // "...". It becomes a code block with the language-yaml class.
        row("front matter", "---\ntitle: x\n---", false,
            "<pre><code class=\"language-yaml\">title: x\n</code></pre>\n");
        row("front matter in a box", "---\ntitle: x\n---\ntext", true,
            kBoxOpen + "<pre><code class=\"language-yaml\">title: x</code></pre>" + kBoxClose + p("text"));
        // This row shows which lines count inside front matter: an opener with a trailing space,
        // "#" comment lines, list items at any indent, keys with dots, hyphens and underscores,
        // and blank lines, closed by "...".
        row("front matter forms", "--- \n# c\ntags:\n- a\n  - b\nkey.x-y_z:\n\n...\nx", false,
            "<pre><code class=\"language-yaml\"># c\ntags:\n- a\n  - b\nkey.x-y_z:\n\n</code></pre>\n" + p("x"));
        // Each rejected form falls back to ordinary blocks. With no key line, with a line that is
        // not "key:" or "key: value", with an indented opener or without a closer, the "---" lines
        // turn into breaks or setext underlines. Inside a quote, front matter is never recognised.
        row("no key line", "---\n---\ntext", false, "<hr />\n<hr />\n" + p("text"));
        row("line that is no key", "---\nfoo bar\n---", false, "<hr />\n<h2>foo bar</h2>\n");
        row("colon glued to value", "---\nkey:value\n---", false, "<hr />\n<h2>key:value</h2>\n");
        row("colon at the end", "---\nkey:\n---", false, "<pre><code class=\"language-yaml\">key:\n</code></pre>\n");
        row("two lines never", "---\ntitle: x", false, "<hr />\n" + p("title: x"));
        row("unclosed front matter", "---\ntitle: x\nmore: y", false, "<hr />\n" + p("title: x\nmore: y"));
        row("indented opener", " ---\ntitle: x\n---", false, "<hr />\n<h2>title: x</h2>\n");
        row("only at the top", "> ---\n> a: b\n> ---", false, "<blockquote>\n<hr />\n<h2>a: b</h2>\n</blockquote>\n");
    }

    // Anchors stay off, so only the boxes column changes the output.
    void codeBlocks()
    {
        QFETCH(QByteArray, markdown);
        QFETCH(bool, boxes);
        QFETCH(QByteArray, html);
        QCOMPARE(render(markdown, false, boxes), html);
    }

    void inlineText_data()
    {
        QTest::addColumn<QByteArray>("markdown");
        QTest::addColumn<QByteArray>("html");
        // Expected html here is bare inline text, and inlineText() adds the paragraph around it.
        // Entities are never decoded: "&copy;" comes out as "&amp;copy;". A backslash escapes only
        // punctuation. A code span drops one space from each end. A bare URL drops trailing
        // punctuation. The last row splits its literal after each "\x02" so that the following
        // digit is not read as part of the hex escape, and expects those bytes back unchanged.
        addRows({
            {"entities are text",
             {"a < b & c > d &copy; &#169; 'q'", "a &lt; b &amp; c &gt; d &amp;copy; &amp;#169; 'q'"}},
            {"escaped asterisk takes no part", {"\\*a*", "*a*"}},
            {"escaped markup", {"\\<b\\> \\& \\[x](y) \\`z`", "&lt;b&gt; &amp; [x](y) `z`"}},
            {"backslash before letter and at the end", {"\\a \\", "\\a \\"}},
            {"code span", {"`code`", "<code>code</code>"}},
            {"double backticks hold one", {"``a`b``", "<code>a`b</code>"}},
            {"one space off each end", {"` `` `", "<code>``</code>"}},
            {"spaces only stay", {"`  `", "<code>  </code>"}},
            {"unclosed code run", {"``a`", "``a`"}},
            {"backticks at the end", {"a ``", "a ``"}},
            {"no emphasis in code", {"`*a*`", "<code>*a*</code>"}},
            {"code keeps its line feed", {"`a\nb`", "<code>a\nb</code>"}},
            {"code escapes html and keeps backslashes", {"`<b>\\`x", "<code>&lt;b&gt;\\</code>x"}},
            {"runs of other lengths are skipped", {"` `` ``` `", "<code>`` ```</code>"}},
            {"mail autolink", {"<foo@bar.com>", "<a href=\"mailto:foo@bar.com\">foo@bar.com</a>"}},
            {"scheme autolink", {"<x:y>", "<a href=\"x:y\">x:y</a>"}},
            {"autolink attribute escaped",
             {"<http://a.b/?q=1&r=\"2\">",
              "<a href=\"http://a.b/?q=1&amp;r=&quot;2&quot;\">http://a.b/?q=1&amp;r=&quot;2&quot;</a>"}},
            {"space is no autolink", {"<a b>", "&lt;a b&gt;"}},
            {"empty brackets", {"<>", "&lt;&gt;"}},
            {"scheme must start with a letter", {"<1a:b>", "&lt;1a:b&gt;"}},
            {"second angle bracket", {"<a<b>", "&lt;a&lt;b&gt;"}},
            {"bare url before full stop",
             {"see http://example.com.", "see <a href=\"http://example.com\">http://example.com</a>."}},
            {"bare url in parentheses", {"(http://x.org/a)", "(<a href=\"http://x.org/a\">http://x.org/a</a>)"}},
            {"balanced parentheses kept",
             {"http://x.org/a_(b)", "<a href=\"http://x.org/a_(b)\">http://x.org/a_(b)</a>"}},
            {"www gets a scheme", {"www.x.org", "<a href=\"http://www.x.org\">www.x.org</a>"}},
            {"www then hyphen", {"www.-x", "www.-x"}},
            {"www alone", {"www.", "www."}},
            {"scheme alone", {"http:// x", "http:// x"}},
            {"scheme then punctuation only", {"http://...", "http://..."}},
            {"url after a letter", {"xhttp://a", "xhttp://a"}},
            {"scheme keeps its case", {"HTTPS://A.B", "<a href=\"HTTPS://A.B\">HTTPS://A.B</a>"}},
            {"url ends before angle bracket", {"http://a.b/<x", "<a href=\"http://a.b/\">http://a.b/</a>&lt;x"}},
            {"url inside emphasis", {"*http://a.b*", "<em><a href=\"http://a.b\">http://a.b</a></em>"}},
            {"no bare url in link text", {"[see http://a.b](u)", "<a href=\"u\">see http://a.b</a>"}},
            {"autolink in link text", {"[<http://a.b>](u)", "<a href=\"u\"><a href=\"http://a.b\">http://a.b</a></a>"}},
            {"underscores inside words", {"snake_case_name", "snake_case_name"}},
            {"asterisks inside words", {"2*3*4", "2<em>3</em>4"}},
            {"opener before a space", {"x * a *", "x * a *"}},
            {"unequal runs stay", {"**a*", "**a*"}},
            {"unequal runs stay, reversed", {"*a**", "*a**"}},
            {"four stars", {"x ****", "x ****"}},
            {"strong", {"**bold**", "<strong>bold</strong>"}},
            {"strong emphasis", {"***both***", "<strong><em>both</em></strong>"}},
            {"underscore strong", {"__b__", "<strong>b</strong>"}},
            {"underscore emphasis", {"_e_", "<em>e</em>"}},
            {"underscore strong emphasis", {"___x___", "<strong><em>x</em></strong>"}},
            {"star never closes underscore", {"*a_", "*a_"}},
            {"underscore before a letter", {"_a_b", "_a_b"}},
            {"passes nest", {"**a *b* c**", "<strong>a <em>b</em> c</strong>"}},
            {"strong inside emphasis", {"*a **b** c*", "<em>a <strong>b</strong> c</em>"}},
            {"strikethrough", {"~~gone~~", "<del>gone</del>"}},
            {"single tildes", {"~x~", "~x~"}},
            {"three tildes", {"x ~~~y~~~", "x ~~~y~~~"}},
            {"emphasis around a link", {"*[a](b)*", "<em><a href=\"b\">a</a></em>"}},
            {"emphasis around code", {"*`x`*", "<em><code>x</code></em>"}},
            {"delimiter in a destination", {"*[a](b*c)", "*<a href=\"b*c\">a</a>"}},
            {"marker bytes from the source",
             {"`x` \x01"
              "0\x02 \x01"
              "9\x02 \x01",
              "<code>x</code> \x01"
              "0\x02 \x01"
              "9\x02 \x01"}},
        });
    }

    void inlineText()
    {
        QFETCH(QByteArray, markdown);
        QFETCH(QByteArray, html);
        // Wrapping the expected value in p() matches the single paragraph that each one-line input
        // produces.
        QCOMPARE(render(markdown), p(html));
    }

    void links_data()
    {
        QTest::addColumn<QByteArray>("markdown");
        QTest::addColumn<QByteArray>("html");
        // The three definitions are followed by a blank line so that the reference text after them
        // starts its own paragraph. "foo bar" has the title T, "x" has no title, and "i" has a
        // single-quoted title.
        const QByteArray defs = "[foo bar]: /u \"T\"\n[x]: /x\n[i]: /img.png 'I'\n\n";
        // Reference labels match without regard to case, and runs of whitespace count as one, so
        // "[Foo   Bar]" finds "foo bar". The first definition of a label wins. A full reference
        // with an unknown second label stays as text and does not fall back to the first label. A
        // definition counts only where a paragraph could start, never as a paragraph's
        // continuation line.
        addRows({
            {"inline link", {"[a](b)", p("<a href=\"b\">a</a>")}},
            {"spaces around the destination", {"[a]( b )", p("<a href=\"b\">a</a>")}},
            {"empty destination", {"[a]()", p("<a href=\"\">a</a>")}},
            {"angle destination", {"[a](<b c>)", p("<a href=\"b c\">a</a>")}},
            {"second word is no title", {"[a](b c)", p("[a](b c)")}},
            {"double-quoted title", {"[a](b \"t\")", p("<a href=\"b\" title=\"t\">a</a>")}},
            {"single-quoted title", {"[a](b 't')", p("<a href=\"b\" title=\"t\">a</a>")}},
            {"unclosed title", {"[a](b 't)", p("[a](b 't)")}},
            {"space before the parenthesis", {"[a] (b)", p("[a] (b)")}},
            {"first parenthesis ends", {"[a](b(c))", p("<a href=\"b(c\">a</a>)")}},
            {"backslash kept", {"[x](a\\b)", p("<a href=\"a\\b\">x</a>")}},
            {"destination across a line feed", {"[a](b\nc)", p("<a href=\"b\nc\">a</a>")}},
            {"angle destination stops at a line feed", {"[a](<b\nc>)", p("[a](&lt;b\nc&gt;)")}},
            {"destination escaped", {"[a](x\"<y>)", p("<a href=\"x&quot;&lt;y&gt;\">a</a>")}},
            {"image alt is raw text", {"![*a*](i.png \"t\")", p("<img src=\"i.png\" alt=\"*a*\" title=\"t\" />")}},
            {"link text is rendered", {"[*a*](u)", p("<a href=\"u\"><em>a</em></a>")}},
            {"link inside a link", {"[[a](b)](c)", p("<a href=\"c\"><a href=\"b\">a</a></a>")}},
            {"failed image leaves a link", {"![a] [b](c)", p("![a] <a href=\"c\">b</a>")}},
            {"code span does not hide the bracket", {"[a `]` b](u)", p("[a <code>]</code> b](u)")}},
            {"code span first hides the bracket", {"`[a`](u)", p("<code>[a</code>](u)")}},
            {"no definitions, no reference", {"[a] [a][] [b][a]", p("[a] [a][] [b][a]")}},
            {"shortcut", {defs + "[Foo   Bar]", p("<a href=\"/u\" title=\"T\">Foo   Bar</a>")}},
            {"full", {defs + "[x][FOO BAR]", p("<a href=\"/u\" title=\"T\">x</a>")}},
            {"collapsed", {defs + "[Foo Bar][]", p("<a href=\"/u\" title=\"T\">Foo Bar</a>")}},
            {"collapsed with a space", {defs + "[Foo Bar][ ]", p("<a href=\"/u\" title=\"T\">Foo Bar</a>")}},
            {"no fallback to the first label", {defs + "[x][nothing]", p("[x][nothing]")}},
            {"unclosed second bracket", {defs + "[x][ y", p("[x][ y")}},
            {"reference text is rendered", {defs + "[*a*][x]", p("<a href=\"/x\"><em>a</em></a>")}},
            {"reference image", {defs + "![alt *x*][i]", p("<img src=\"/img.png\" alt=\"alt *x*\" title=\"I\" />")}},
            {"inline form wins", {defs + "[x](/other)", p("<a href=\"/other\">x</a>")}},
            {"definition key folds case and space",
             {"[Foo  Bar]: /u\n\n[foo bar] [FOO bar]", p("<a href=\"/u\">foo bar</a> <a href=\"/u\">FOO bar</a>")}},
            {"first definition wins",
             {"[a]: /first \"1\"\n[a]: /second \"2\"\n\n[a]", p("<a href=\"/first\" title=\"1\">a</a>")}},
            {"angle destination with spaces", {"[a]: <my url> 'T'\n\n[a]", p("<a href=\"my url\" title=\"T\">a</a>")}},
            {"parenthesised title with quotes",
             {"[a]: /u (say \"hi\")\n\n[a]", p("<a href=\"/u\" title=\"say &quot;hi&quot;\">a</a>")}},
            {"text after the title", {"[a]: /u \"t\" x\n\n[a]", p("[a]: /u &quot;t&quot; x") + p("[a]")}},
            {"second word after the destination", {"[a]: /u x\n\n[a]", p("[a]: /u x") + p("[a]")}},
            {"label and colon alone", {"[a]:", p("[a]:")}},
            {"empty label", {"[]: /u", p("[]: /u")}},
            {"blank label", {"[ ]: /u", p("[ ]: /u")}},
            {"escaped bracket in a label", {"[a\\]b]: /u\n\n[a\\]b]", p("<a href=\"/u\">a]b</a>")}},
            {"definition after a paragraph line", {"text\n[a]: /u\n\n[a]", p("text\n[a]: /u") + p("[a]")}},
            {"definition after a blank line", {"text\n\n[a]: /u\n[a]", p("text") + p("<a href=\"/u\">a</a>")}},
            {"definition after three spaces", {"   [a]: /u\n[a]", p("<a href=\"/u\">a</a>")}},
            {"definition after a heading", {"# h\n[a]: /u\n[a]", "<h1>h</h1>\n" + p("<a href=\"/u\">a</a>")}},
            {"definition in a quote",
             {"> [a]: /u\n> b\n\n[a]", "<blockquote>\n" + p("b") + "</blockquote>\n" + p("<a href=\"/u\">a</a>")}},
            {"definition in a fence", {"```\n[a]: /u\n```\n\n[a]", "<pre><code>[a]: /u\n</code></pre>\n" + p("[a]")}},
            {"definition after front matter",
             {"---\nk: v\n---\n[a]: /u\n[a]",
              "<pre><code class=\"language-yaml\">k: v\n</code></pre>\n" + p("<a href=\"/u\">a</a>")}},
        });
    }

    void links()
    {
        QFETCH(QByteArray, markdown);
        QFETCH(QByteArray, html);
        // Link rows include whole blocks, so the expected html already carries its own paragraph
        // or other wrapper.
        QCOMPARE(render(markdown), html);
    }

    // Nesting stops at 32: quotes and lists then show their markers as text,
    // and brackets nested deeper make no link.
    void depthLimits()
    {
        // Thirty-two ">" markers still nest fully, giving 32 blockquotes around "deep".
        QCOMPARE(render(repeated(">", 32) + " deep"),
                 repeated("<blockquote>\n", 32) + p("deep") + repeated("</blockquote>\n", 32));
        // The 33rd ">" is past the limit and stays as text, "&gt; deep". The following line "more"
        // is expected as its own paragraph after all 32 quotes close.
        QCOMPARE(render(repeated(">", 33) + " deep\nmore"),
                 repeated("<blockquote>\n", 32) + p("&gt; deep") + repeated("</blockquote>\n", 32) + p("more"));

        // Builds the 32 nested <ol><li> wrappers from the inside out; after the first pass the
        // string is "<ol>\n<li>1. x</li>\n</ol>". The innermost text is the 33rd marker shown as
        // text.
        QByteArray lists = "1. x";
        for (int k = 0; k < 32; ++k)
            lists = "<ol>\n<li>" + lists + "</li>\n</ol>";
        // The innermost item is expected with its text in a paragraph, so "<li>1. x</li>" is
        // rewritten to wrap it in <p>. The loop never adds a line feed after the outermost </ol>,
        // so the comparison appends one.
        QCOMPARE(render(repeated("1. ", 33) + "x"), lists.replace("<li>1. x</li>", "<li><p>1. x</p></li>") + "\n");

        // With 32 opening brackets, the outermost pair links to u and the 31 inner pairs stay as
        // text. No definitions exist, so "[a]" and the other inner brackets cannot form
        // references.
        QCOMPARE(render(repeated("[", 32) + "a" + repeated("]", 32) + "(u)"),
                 p("<a href=\"u\">" + repeated("[", 31) + "a" + repeated("]", 31) + "</a>"));
        // One more bracket on each side, 33 in all, and no link forms at all: the whole input
        // comes back as text.
        QCOMPARE(render(repeated("[", 33) + "a" + repeated("]", 33) + "(u)"),
                 p(repeated("[", 33) + "a" + repeated("]", 33) + "(u)"));
        QByteArray nested = "x";
        for (int k = 0; k < 32; ++k)
            nested = "[" + nested + "](u)";
        // Thirty-two nested inline links each keep their destination, giving 32 nested anchors
        // around x.
        QCOMPARE(render(nested), p(repeated("<a href=\"u\">", 32) + "x" + repeated("</a>", 32)));
    }

    // One long destination referenced over and over would make the output
    // grow with the square of the text; past a budget of eight times the
    // text and 1 MiB, references stay text.
    void referenceExpansionIsBounded()
    {
        // The destination is 100001 bytes. The whole document is then 102022 bytes, so the budget
        // is 102022 * 8 + 1048576 = 1864752. That budget holds 18 copies of the destination, since
        // 19 would need 1900019 bytes.
        const QByteArray url = "/" + QByteArray(100000, 'u');
        const QByteArray doc = "[a]: " + url + "\n\n" + repeated("[a] ", 500) + "\n\n[b]: /b\n\n[b]";
        const QByteArray html = render(doc);
        const qsizetype budget = doc.size() * 8 + (1 << 20);
        const qsizetype links = html.count("<a href=\"" + url + "\">a</a>");
        // Integer division gives the number of expanded references: 1864752 / 100001 = 18. The
        // other 482 "[a]" stay as text.
        QCOMPARE(links, budget / url.size());
        // The output is bounded as well: beyond the expanded links, the rest of the html must fit
        // within twice the document size.
        QVERIFY(html.size() < budget + 2 * doc.size());
        // The references past the budget are printed as plain "[a] " text. The trailing space of
        // the last one stays before </p>, as in the "spaces at the end stay" row.
        QVERIFY(html.contains(" [a] [a] </p>\n"));
        // A short destination still fits the rest of the budget.
        QVERIFY(html.endsWith(p("<a href=\"/b\">b</a>")));
    }

    void sourceAnchors()
    {
        const QByteArray doc = "# h\n\npara\nline\n\n> q\n- a\n- b\n\n[x]: /u\n```\nc\n```\n    ind\n***\n"
                               "a | b\n--|--\n\nt\n===\n";
        // Each "|" marks where one block's expected html ends and the next begins. None of the
        // expected blocks contains a pipe, since the table helper writes only HTML.
        const QByteArray body = "<h1>h</h1>\n|<p>para\nline</p>\n|<blockquote>\n<p>q</p>\n</blockquote>\n|"
                                "<ul>\n<li>a</li>\n<li>b</li>\n</ul>\n|<pre><code>c\n</code></pre>\n|"
                                "<pre><code>ind\n</code></pre>\n|<hr />\n|"
                                + table("<th>a</th><th>b</th>", {}) + "|<h1>t</h1>\n";
        const std::vector<std::int32_t> lines{0, 2, 5, 6, 10, 13, 14, 15, 18};
        const QList<QByteArray> blocks = body.split('|');
        QCOMPARE(std::size_t(blocks.size()), lines.size());
        QByteArray anchored;
        for (std::size_t k = 0; k < lines.size(); ++k)
            anchored += "<a name=\"zoq-src-" + QByteArray::number(lines[k]) + "\"></a>" + blocks[qsizetype(k)];

        const std::string_view text(doc.constData(), std::size_t(doc.size()));
        const RenderResult withAnchors = renderMarkdownDocument(text, {true, false});
        QCOMPARE(QByteArray::fromStdString(withAnchors.html), anchored);
        // The anchors option changes only the html. The recorded start lines are the same with or
        // without it, as the next check confirms.
        QCOMPARE(withAnchors.sourceLines, lines);

        const RenderResult plain = renderMarkdownDocument(text, {false, false});
        QCOMPARE(QByteArray::fromStdString(plain.html), QByteArray(body).replace("|", ""));
        QCOMPARE(plain.sourceLines, lines);
        // The string-only entry point must give the same html as the document form with the same
        // options.
        QCOMPARE(renderMarkdownToHtml(text, {true, false}), withAnchors.html);

        const RenderResult front = renderMarkdownDocument("---\ntitle: x\n---\ntext", {true, true});
        QCOMPARE(QByteArray::fromStdString(front.html), "<a name=\"zoq-src-0\"></a>" + kBoxOpen
                                                            + "<pre><code class=\"language-yaml\">title: x</code></pre>"
                                                            + kBoxClose + "<a name=\"zoq-src-3\"></a>" + p("text"));
        QCOMPARE(front.sourceLines, (std::vector<std::int32_t>{0, 3}));

        // An empty document gives empty html and no start lines, even with both options on.
        const RenderResult empty = renderMarkdownDocument({}, {true, true});
        QVERIFY(empty.html.empty());
        QVERIFY(empty.sourceLines.empty());
    }
};

// The test needs no application object, so the main function is built without one.
QTEST_APPLESS_MAIN(TestMarkdownRenderer)
#include "tst_markdownrenderer.moc"
