// The comment engine over byte texts: which lines a range touches, and the
// edits of the line and block operations, applied back to front.
#include <QtTest>

#include <string>

#include "plugins/Quillaby/engine/CommentEngine.h"

using namespace zoq::comment;

namespace {

// Line token, block start and block end for C-like files; defaultIsTheCSyntax requires the
// engine's default to equal this value.
const Syntax kC{"//", "/*", "*/"};
// No block tokens: the block rows expect a text left as it was for this syntax.
const Syntax kHash{"#", "", ""};
// No line token, so line commenting with this syntax is expected to change nothing, while block
// wrapping uses the markup tokens.
const Syntax kHtml{"", "<!--", "-->"};

// Maps the data table's syntax column to a token set; any name other than "hash" or "html", "c"
// included, gives the C tokens.
Syntax syntaxNamed(const QByteArray& name)
{
    if (name == "hash")
        return kHash;
    if (name == "html")
        return kHtml;
    return kC;
}

// Applies the edits from the last to the first, after checking that they come
// in ascending order without overlaps.
QByteArray applied(const std::string& text, const std::vector<Edit>& edits)
{
    // Touching edits pass, a start equal to the previous end; an edit ending before it starts, or
    // one starting inside the previous edit, yields a marker string, so QTEST fails with a
    // readable value rather than replacing at bad offsets.
    for (std::size_t i = 0; i < edits.size(); ++i) {
        if (edits[i].end < edits[i].start || (i > 0 && edits[i].start < edits[i - 1].end))
            return "<edits out of order>";
    }
    std::string result = text;
    // Back to front keeps the offsets of earlier edits valid, since a replacement only moves the
    // bytes after it: inserting "// " at 0 and 2 in "a\nb" gives "a\n// b", then "// a\n// b";
    // front to back, the second insertion would land between the slashes and the space of the
    // first.
    for (auto edit = edits.rbegin(); edit != edits.rend(); ++edit)
        result.replace(static_cast<std::size_t>(edit->start), static_cast<std::size_t>(edit->end - edit->start),
                       edit->replacement);
    return QByteArray::fromStdString(result);
}

} // namespace

class TestCommentEngine : public QObject {
    Q_OBJECT

private slots:
    // Offsets are byte positions; first and last are zero-based line numbers, both inclusive.
    void linesTouched_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<qint64>("start");
        QTest::addColumn<qint64>("end");
        QTest::addColumn<qint64>("first");
        QTest::addColumn<qint64>("last");
        QTest::newRow("selection ending after a line feed") << QByteArray("a\nb\n") << 0LL << 2LL << 0LL << 0LL;
        QTest::newRow("caret before the line feed") << QByteArray("a\nb\n") << 2LL << 2LL << 1LL << 1LL;
        QTest::newRow("caret at the end of line 0") << QByteArray("ab\ncd") << 2LL << 2LL << 0LL << 0LL;
        QTest::newRow("caret at the start of line 1") << QByteArray("ab\ncd") << 3LL << 3LL << 1LL << 1LL;
        QTest::newRow("selection into line 2") << QByteArray("a\nb\nc") << 1LL << 5LL << 0LL << 2LL;
        // A lone CR ends a line, so "a\rb\rc" has three lines, 0 to 2.
        QTest::newRow("CR only counts lines") << QByteArray("a\rb\rc") << 0LL << 5LL << 0LL << 2LL;
        QTest::newRow("CR only, caret on line 1") << QByteArray("a\rb\rc") << 2LL << 2LL << 1LL << 1LL;
        QTest::newRow("CR LF is one break") << QByteArray("a\r\nb") << 0LL << 3LL << 0LL << 0LL;
        QTest::newRow("CR LF, into line 1") << QByteArray("a\r\nb") << 0LL << 4LL << 0LL << 1LL;
        // Offsets beyond the text's 3 bytes are clamped to its last line.
        QTest::newRow("past the end") << QByteArray("a\nb") << 9LL << 9LL << 1LL << 1LL;
        QTest::newRow("empty text") << QByteArray() << 0LL << 0LL << 0LL << 0LL;
    }

    void linesTouched()
    {
        QFETCH(QByteArray, text);
        QFETCH(qint64, start);
        QFETCH(qint64, end);
        // The engine works on std::string bytes, so the QByteArray is converted; the result
        // unpacks into the first and the last line.
        const auto [first, last] = linesTouchedBy(text.toStdString(), start, end);
        QTEST(qint64(first), "first");
        QTEST(qint64(last), "last");
    }

    // first and last are inclusive line numbers; expected is the whole text once the edits are
    // applied.
    void lineOperations_data()
    {
        QTest::addColumn<QByteArray>("operation");
        QTest::addColumn<QByteArray>("syntax");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<qulonglong>("first");
        QTest::addColumn<qulonglong>("last");
        QTest::addColumn<QByteArray>("expected");
        // The token goes at the shallowest indentation among non-blank lines, 2 here, followed by
        // one space; "    b" keeps its other two spaces after the token, and the empty line gets
        // no edit.
        QTest::newRow("comment at the shallowest column, blank lines left")
            << QByteArray("comment") << QByteArray("c") << QByteArray("  a\n\n    b") << 0ULL << 2ULL
            << QByteArray("  // a\n\n  //   b");
        // Indentation is counted in bytes, not tab stops: the shallowest line has one tab, so the
        // token goes after one tab on both lines and the second line keeps its extra tab.
        QTest::newRow("comment with tabs counted as one")
            << QByteArray("comment") << QByteArray("hash") << QByteArray("\tx\n\t\ty") << 0ULL << 1ULL
            << QByteArray("\t# x\n\t# \ty");
        // Lines holding only spaces or tabs count as blank, so there is nothing to comment.
        QTest::newRow("comment only blank lines")
            << QByteArray("comment") << QByteArray("c") << QByteArray(" \n\t") << 0ULL << 1ULL << QByteArray(" \n\t");
        QTest::newRow("comment CR LF lines") << QByteArray("comment") << QByteArray("c") << QByteArray("a\r\nb") << 0ULL
                                             << 1ULL << QByteArray("// a\r\n// b");
        QTest::newRow("comment CR-only lines, each its own")
            << QByteArray("comment") << QByteArray("c") << QByteArray("a\rb\rc") << 0ULL << 2ULL
            << QByteArray("// a\r// b\r// c");
        QTest::newRow("comment clamps the range")
            << QByteArray("comment") << QByteArray("c") << QByteArray("a\nb") << 1ULL << 7ULL << QByteArray("a\n// b");
        // A first line beyond the last one yields no edits at all.
        QTest::newRow("comment past the last line")
            << QByteArray("comment") << QByteArray("c") << QByteArray("a") << 3ULL << 4ULL << QByteArray("a");
        QTest::newRow("comment without a line token")
            << QByteArray("comment") << QByteArray("html") << QByteArray("a") << 0ULL << 0ULL << QByteArray("a");
        // Removal takes the token and at most one following space, after any indentation: "//  a"
        // keeps one space, "//a" loses nothing more, and the tab after "//" stays.
        QTest::newRow("uncomment takes one space")
            << QByteArray("uncomment") << QByteArray("c") << QByteArray("  // a\n//a\n//  a\n//\tb") << 0ULL << 3ULL
            << QByteArray("  a\na\n a\n\tb");
        // Only a token that comes first after the indentation counts; one after code is left
        // alone.
        QTest::newRow("uncomment leaves other lines")
            << QByteArray("uncomment") << QByteArray("c") << QByteArray("x // y\n// z") << 0ULL << 1ULL
            << QByteArray("x // y\nz");
        // A token that ends right at the CR of a CR LF line is removed without touching the break.
        QTest::newRow("uncomment a token at the end of a CR LF line")
            << QByteArray("uncomment") << QByteArray("c") << QByteArray("//\r\n// b") << 0ULL << 1ULL
            << QByteArray("\r\nb");
        // One uncommented non-blank line makes toggle comment every line, so the already commented
        // line gets a second token.
        QTest::newRow("toggle comments a mixed range")
            << QByteArray("toggle") << QByteArray("c") << QByteArray("// a\nb") << 0ULL << 1ULL
            << QByteArray("// // a\n// b");
        // Every non-blank line carries the token, so toggle uncomments; the blank line neither
        // decides the outcome nor gets an edit.
        QTest::newRow("toggle uncomments, skipping blank lines")
            << QByteArray("toggle") << QByteArray("c") << QByteArray("// a\n\n//b") << 0ULL << 2ULL
            << QByteArray("a\n\nb");
        QTest::newRow("toggle over blank lines only")
            << QByteArray("toggle") << QByteArray("c") << QByteArray("\n  \n") << 0ULL << 2ULL << QByteArray("\n  \n");
        // Each line holds only the first "/" of the token before it ends, so neither counts as
        // commented and toggle comments both; the match must not run on across the line feed.
        QTest::newRow("toggle a token running past the line")
            << QByteArray("toggle") << QByteArray("c") << QByteArray("/\n/") << 0ULL << 1ULL
            << QByteArray("// /\n// /");
    }

    void lineOperations()
    {
        QFETCH(QByteArray, operation);
        QFETCH(QByteArray, syntax);
        QFETCH(QByteArray, text);
        QFETCH(qulonglong, first);
        QFETCH(qulonglong, last);
        const std::string input = text.toStdString();
        const Syntax tokens = syntaxNamed(syntax);
        std::vector<Edit> edits;
        // Any operation name other than these two runs the toggle.
        if (operation == "comment")
            edits = commentLines(input, first, last, tokens);
        else if (operation == "uncomment")
            edits = uncommentLines(input, first, last, tokens);
        else
            edits = toggleLineComment(input, first, last, tokens);
        QTEST(applied(input, edits), "expected");
    }

    // commentLines yields one insertion per line, in line order.
    void threeLinesGiveThreeInsertions()
    {
        const std::string text = "a\nb\nc";
        const std::vector<Edit> edits = commentLines(text, 0, 2, kC);
        QCOMPARE(edits.size(), std::size_t{3});
        QCOMPARE(edits[0], (Edit{0, 0, "// "}));
        QCOMPARE(edits[2], (Edit{4, 4, "// "}));
    }

    void blockOperations_data()
    {
        QTest::addColumn<QByteArray>("operation");
        QTest::addColumn<QByteArray>("syntax");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<qint64>("start");
        QTest::addColumn<qint64>("end");
        QTest::addColumn<QByteArray>("expected");
        // Wrapping puts the block start and one space before the range, and one space and the
        // block end after it.
        QTest::newRow("wrap") << QByteArray("comment") << QByteArray("c") << QByteArray("abc") << 0LL << 3LL
                              << QByteArray("/* abc */");
        QTest::newRow("wrap html") << QByteArray("comment") << QByteArray("html") << QByteArray("x<p>y") << 1LL << 4LL
                                   << QByteArray("x<!-- <p> -->y");
        // A block comment already inside the range is wrapped again.
        QTest::newRow("wrap nests") << QByteArray("comment") << QByteArray("c") << QByteArray("/* a */") << 0LL << 7LL
                                    << QByteArray("/* /* a */ */");
        // An empty range gives no edits.
        QTest::newRow("caret wraps nothing")
            << QByteArray("comment") << QByteArray("c") << QByteArray("abc") << 1LL << 1LL << QByteArray("abc");
        QTest::newRow("no block tokens") << QByteArray("comment") << QByteArray("hash") << QByteArray("abc") << 0LL
                                         << 3LL << QByteArray("abc");
        // Unlike the line operations, a block range past the end of the 3-byte text is not
        // clamped; no edits come back.
        QTest::newRow("range past the end")
            << QByteArray("comment") << QByteArray("c") << QByteArray("abc") << 0LL << 4LL << QByteArray("abc");
        QTest::newRow("unwrap inside the range") << QByteArray("uncomment") << QByteArray("c")
                                                 << QByteArray("x /* abc */ y") << 0LL << 13LL << QByteArray("x abc y");
        // The single space between the tokens is removed only once, so nothing is left; applied
        // confirms that the two removals do not overlap.
        QTest::newRow("unwrap an empty comment")
            << QByteArray("uncomment") << QByteArray("c") << QByteArray("/* */") << 0LL << 5LL << QByteArray();
        // Both tokens must lie inside the range, and 3 to 6 covers only "abc".
        QTest::newRow("unwrap between the tokens does nothing")
            << QByteArray("uncomment") << QByteArray("c") << QByteArray("/* abc */") << 3LL << 6LL
            << QByteArray("/* abc */");
        QTest::newRow("unwrap one token only does nothing")
            << QByteArray("uncomment") << QByteArray("c") << QByteArray("/* abc */") << 0LL << 6LL
            << QByteArray("/* abc */");
        QTest::newRow("unwrap tokens that would overlap")
            << QByteArray("uncomment") << QByteArray("c") << QByteArray("/*/") << 0LL << 3LL << QByteArray("/*/");
        // No space follows the start token or precedes the end token here, so only the tokens go
        // and both CR LF breaks stay.
        QTest::newRow("unwrap html over lines")
            << QByteArray("uncomment") << QByteArray("html") << QByteArray("<!--\r\na\r\n-->") << 0LL << 12LL
            << QByteArray("\r\na\r\n");
    }

    void blockOperations()
    {
        QFETCH(QByteArray, operation);
        QFETCH(QByteArray, syntax);
        QFETCH(QByteArray, text);
        QFETCH(qint64, start);
        QFETCH(qint64, end);
        const std::string input = text.toStdString();
        // Any operation other than "comment" runs blockUncomment.
        const std::vector<Edit> edits = operation == "comment" ? blockComment(input, start, end, syntaxNamed(syntax))
                                                               : blockUncomment(input, start, end, syntaxNamed(syntax));
        QTEST(applied(input, edits), "expected");
    }

    // Syntax supports == for QCOMPARE; the default must match kC in all three tokens.
    void defaultIsTheCSyntax() { QCOMPARE(defaultSyntax(), kC); }
};

// The engine needs no Qt application object, so the appless main creates none.
QTEST_APPLESS_MAIN(TestCommentEngine)
#include "tst_commentengine.moc"
