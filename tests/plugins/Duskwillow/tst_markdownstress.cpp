// Random and pathological documents: the renderer must return for each of
// them, and whatever it returns holds only the elements it writes itself.
// The inputs come from fixed seeds, so a failure repeats.

#include "plugins/Duskwillow/renderer/MarkdownRenderer.h"

#include <QtTest>

#include <random>
#include <set>

using namespace ZOQ::mdpreview;

namespace {

// Every '<' of the output opens one of the renderer's own elements.
QString firstForeignTag(const std::string& html)
{
    // The element names that the renderer writes in the rows of the other test: anchors, images,
    // code, headings one to six, breaks, quotes, lists and table parts. Any other element after a
    // "<" counts as foreign.
    static const std::set<std::string> known{"a",  "img", "code",  "pre",   "strong", "em", "del", "p",          "h1",
                                             "h2", "h3",  "h4",    "h5",    "h6",     "br", "hr",  "blockquote", "ul",
                                             "ol", "li",  "table", "thead", "tbody",  "tr", "th",  "td"};
    // Every "<" in the output is checked. Text "<" must therefore have come out escaped as "&lt;",
    // or it is reported as foreign.
    for (std::size_t p = html.find('<'); p != std::string::npos; p = html.find('<', p + 1)) {
        std::size_t q = p + 1;
        // A closing tag is checked by the same name, so "</em>" passes as "em".
        if (q < html.size() && html[q] == '/')
            ++q;
        const std::size_t nameStart = q;
        // Each byte is cast to unsigned char before calling isalnum, because passing a negative
        // char value to it is undefined.
        while (q < html.size() && std::isalnum(static_cast<unsigned char>(html[q])))
            ++q;
        const std::string name = html.substr(nameStart, q - nameStart);
        // The name must stop at a space or ">". So "<br />" passes, while "<a1" and "<>" fail: the
        // empty name is not in the set, and the name is cut at end of input.
        const bool ends = q < html.size() && (html[q] == ' ' || html[q] == '>');
        if (!ends || known.count(name) == 0)
            return QString::fromStdString(html.substr(p, 40));
    }
    return {};
}

void check(const std::string& text, const char* what)
{
    // Every document is rendered twice, once with anchors and boxes both on and once with both
    // off. Either render can fail the test.
    for (const RenderOptions options : {RenderOptions{true, true}, RenderOptions{false, false}}) {
        const RenderResult result = renderMarkdownDocument(text, options);
        const QString foreign = firstForeignTag(result.html);
        if (!foreign.isEmpty())
            QFAIL(qPrintable(QStringLiteral("%1: stray markup %2").arg(QString::fromLatin1(what), foreign)));
        // Start lines may repeat but must never decrease. Equal neighbours still count as sorted.
        if (!std::is_sorted(result.sourceLines.begin(), result.sourceLines.end()))
            QFAIL(qPrintable(QStringLiteral("%1: source lines out of order").arg(QString::fromLatin1(what))));
    }
}

std::string repeat(const std::string& piece, std::size_t count)
{
    std::string out;
    // Reserving first avoids repeated regrowth when a piece is appended up to 100000 times.
    out.reserve(piece.size() * count);
    for (std::size_t k = 0; k < count; ++k)
        out += piece;
    return out;
}

} // namespace

class TestMarkdownStress : public QObject {
    Q_OBJECT

private slots:
    void randomBytes()
    {
        // The fixed seed gives the same 400 documents on every run, each 0 to 2047 bytes of any
        // value, NUL and high bytes included.
        std::mt19937 random(20240611u);
        for (int round = 0; round < 400; ++round) {
            std::string text(random() % 2048, '\0');
            for (char& c : text)
                c = char(random() % 256);
            check(text, "random bytes");
        }
    }

    // Bytes that mean something to the renderer, in random order, so that
    // constructs open, nest and break off everywhere.
    void randomMarkup()
    {
        // The literal is split after "\x02" so that the "0" stays a separate byte rather than
        // joining the hex escape. The line feed appears three times so that line breaks come up
        // more often.
        static const char alphabet[] = "[]()<>!*_~`#->+=|:\\\"' \t\n\n\n1.)xyhttp://www.@\x01\x02"
                                       "0";
        std::mt19937 random(7u);
        for (int round = 0; round < 2000; ++round) {
            std::string text(random() % 600, ' ');
            for (char& c : text)
                c = alphabet[random() % (sizeof(alphabet) - 1)];
            check(text, "random markup");
        }
    }

    void pathological_data()
    {
        QTest::addColumn<QByteArray>("text");
        const auto row = [](const char* name, const std::string& text) {
            QTest::newRow(name) << QByteArray::fromStdString(text);
        };
        // Each input is sized to about n bytes. A longer piece is repeated fewer times: "[a](" is
        // four bytes times n / 4, which gives 100000 bytes.
        const std::size_t n = 100000;
        row("open brackets", repeat("[", n));
        row("open brackets with text", repeat("[a ", n));
        row("brackets then closers", repeat("[", n) + repeat("]", n));
        row("bracket and parenthesis", repeat("[a](", n / 4));
        row("bracket and angle destination", repeat("[a](<", n / 5));
        row("bracket and unclosed title", repeat("[a](b '", n / 7));
        row("reference pairs", "[a]: /u\n\n" + repeat("[a][", n / 4));
        row("image openers", repeat("![", n));
        row("asterisks", repeat("*", n));
        row("asterisk words", repeat("*a ", n));
        row("underscores", repeat("_", n));
        row("underscore words", repeat("_a ", n));
        row("tildes", repeat("~", n));
        row("tilde pairs", repeat("~~a ", n / 4));
        row("backticks", repeat("`", n));
        std::string runs;
        // Appends runs of one, two, three and more backticks, each followed by "a", until the text
        // reaches 4 * n bytes. That takes close to 900 runs.
        for (std::size_t len = 1; runs.size() < n * 4; ++len)
            runs += std::string(len, '`') + "a";
        row("backtick runs of every length", runs);
        row("angle brackets", repeat("<", n));
        row("angle words", repeat("<a", n));
        row("bare url prefixes", repeat("www._", n / 5));
        row("bare url with closing parentheses", repeat("(www.-", n / 6) + repeat(")", n));
        row("bare url with trailing dots", repeat("http://a", n / 8) + repeat(".", n));
        row("quote markers", repeat(">", n));
        // Forty quote markers is deeper than the renderer's limit of 32, and the 200 lines that
        // follow each repeat all 40 markers.
        row("nested quotes", repeat(">", 40) + " x\n" + repeat(repeat("> ", 40) + "y\n", 200));
        row("list markers", repeat("- ", 2000) + "x");
        row("ordered markers", repeat("1. ", 2000) + "x");
        row("nested list lines", [] {
            std::string s;
            for (int depth = 0; depth < 60; ++depth)
                s += std::string(std::size_t(depth) * 2, ' ') + "- item\n";
            return s;
        }());
        row("table pipes", repeat("|", n) + "\n" + repeat("-|", n / 2));
        row("fences", repeat("```\n", n / 4));
        row("headings", repeat("#", n));
        row("marker bytes", repeat("`a` \x01"
                                   "0\x02",
                                   n / 8));
    }

    void pathological()
    {
        QFETCH(QByteArray, text);
        // The row's own name is passed as the label, so a failure message names the input that
        // caused it.
        check(text.toStdString(), QTest::currentDataTag());
    }
};

QTEST_APPLESS_MAIN(TestMarkdownStress)
#include "tst_markdownstress.moc"
