// A very long line is laid out only as far as what is shown or asked for
// needs, the rest a slice at a time while the program is idle. Whatever was
// laid out when, the view must measure, hit-test, scroll, wrap and draw the
// line exactly as when all of it was laid out at once: each case here compares
// a view whose line is only partly laid out with one that laid it all out
// before anything else.
#include <QtTest>

#include <QElapsedTimer>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ILexer.h"
#include "Lexilla.h"
#include "SciLexer.h"
#include "ViewFixture.h"

using ZOQ::IEditorView;
using ZOQ::ScintillaEditorView;
using ZOQ::test::makeView;
using ZOQ::test::sci;
using ZOQ::test::widgetOf;

namespace {

// Longer than the stretch the component lays out at once.
constexpr std::size_t kLineBytes = 700000;

// Left-to-right text of every kind the layer meets: kerning pairs, accents,
// combining marks, wide characters, emoji, tabs and control characters.
std::string mixedLine(std::size_t bytes = kLineBytes, bool controls = true)
{
    const std::vector<std::string> pieces = {
        "plain ASCII text, with punctuation: 0123456789 (a+b)*c; ",
        "AVAWAY To Ty Wo Yo LT P. kerning pairs fi fl ffi ",
        "caf\xC3\xA9 na\xC3\xAFve \xC3\x85ngstr\xC3\xB6m \xC5\x93uvre ",
        "e\xCC\x81 a\xCC\x8A\xCC\xA3 combining marks ",
        "\xE6\xBC\xA2\xE5\xAD\x97\xE3\x81\xA8\xE3\x81\x8B CJK ",
        "emoji \xF0\x9F\x98\x80 \xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD ",
        "tab\there and\t\ttwo ",
        "control \x01\x02\x1B characters ",
        "\xCE\x95\xCE\xBB\xCE\xBB\xCE\xB7\xCE\xBD\xCE\xB9\xCE\xBA\xCE\xAC \xD0\x9A\xD0\xB8\xD1\x80 ",
    };
    std::string line;
    for (std::size_t k = 0; line.size() < bytes; ++k) {
        const std::string& piece = pieces[k % pieces.size()];
        if (controls || piece.find_first_of("\t\x01") == std::string::npos)
            line += piece;
    }
    return line;
}

// Without tabs and control characters, the line is one run of a style that
// the component finds and cuts a stretch at a time.
std::string longRunsLine()
{
    return mixedLine(kLineBytes, false);
}

struct FontCase {
    const char* name;
    const char* family;
};
const FontCase kFonts[] = {{"fixed pitch", "DejaVu Sans Mono"}, {"proportional", "DejaVu Sans"}};

using View = std::unique_ptr<ScintillaEditorView>;

// A shown editor view holding the text in one font, with a second style in
// another (bold) font for the cases that style parts of the line.
View openView(const std::string& text, const char* family)
{
    View view = makeView();
    ScintillaEditBase* edit = widgetOf(*view);
    edit->resize(900, 300);
    sci(*view, SCI_STYLESETFONT, STYLE_DEFAULT, reinterpret_cast<std::intptr_t>(family));
    sci(*view, SCI_STYLECLEARALL);
    sci(*view, SCI_STYLESETFONT, 1, reinterpret_cast<std::intptr_t>("DejaVu Serif"));
    sci(*view, SCI_STYLESETBOLD, 1, 1);
    view->setText(text);
    edit->show();
    if (!QTest::qWaitForWindowExposed(edit))
        qWarning("the view was not shown");
    return view;
}

// Draws the view's window at once.
void draw(IEditorView& view)
{
    widgetOf(view)->viewport()->repaint();
}

std::intptr_t lineEnd(IEditorView& view)
{
    return sci(view, SCI_GETLINEENDPOSITION, 0);
}

// The view laid out all of its line before anything else asked for less.
View wholeView(const std::string& text, const char* family)
{
    View view = openView(text, family);
    sci(*view, SCI_POINTXFROMPOSITION, 0, lineEnd(*view));
    return view;
}

// The view drew its window: its line is laid out as far as the window shows.
View partView(const std::string& text, const char* family)
{
    View view = openView(text, family);
    draw(*view);
    return view;
}

// Lets a wrapped view take its scroll bars and wrap again to its new width.
void settle(IEditorView& view)
{
    for (int round = 0; round < 10; ++round) {
        QCoreApplication::processEvents();
        draw(view);
    }
}

// Character starts spread over the line: its start and end closely, the rest
// every few hundred bytes.
std::vector<std::intptr_t> samplePositions(IEditorView& view)
{
    const std::intptr_t end = lineEnd(view);
    std::vector<std::intptr_t> positions;
    for (std::intptr_t pos = 0; pos <= end;) {
        positions.push_back(pos);
        const bool close = pos < 300 || pos > end - 300;
        const std::intptr_t next = close ? pos + 1 : pos + 373;
        if (pos == end)
            break;
        pos = std::min(end, static_cast<std::intptr_t>(sci(view, SCI_POSITIONBEFORE, next + 1)));
        if (pos <= positions.back())
            pos = sci(view, SCI_POSITIONAFTER, positions.back());
    }
    return positions;
}

// The caret x of each position, asking first for the middle of the line and
// its end, then for all in order.
std::vector<std::intptr_t> caretXs(IEditorView& view, const std::vector<std::intptr_t>& positions)
{
    sci(view, SCI_POINTXFROMPOSITION, 0, positions[positions.size() / 2]);
    sci(view, SCI_POINTXFROMPOSITION, 0, positions.back());
    // In the line, wherever the view is scrolled to.
    const std::intptr_t offset = sci(view, SCI_GETXOFFSET);
    sci(view, SCI_SETXOFFSET, 0);
    std::vector<std::intptr_t> xs;
    xs.reserve(positions.size());
    for (const std::intptr_t pos : positions)
        xs.push_back(sci(view, SCI_POINTXFROMPOSITION, 0, pos));
    sci(view, SCI_SETXOFFSET, static_cast<std::uintptr_t>(offset));
    return xs;
}

void compareXs(const std::vector<std::intptr_t>& got, const std::vector<std::intptr_t>& want,
               const std::vector<std::intptr_t>& positions, const char* what)
{
    QCOMPARE(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        if (got[i] != want[i])
            QFAIL(qPrintable(QStringLiteral("%1: position %2 at x %3, laid out at once %4")
                                 .arg(QString::fromUtf8(what))
                                 .arg(positions[i])
                                 .arg(got[i])
                                 .arg(want[i])));
    }
}

// The text of a view and its line's caret x against a view that lays out the
// same text all at once.
void compareWithWholeLayout(IEditorView& view, const char* family, const char* what)
{
    std::string text(static_cast<std::size_t>(sci(view, SCI_GETLENGTH)), '\0');
    sci(view, SCI_GETTEXT, text.size() + 1, reinterpret_cast<std::intptr_t>(text.data()));
    View whole = wholeView(text, family);
    const std::vector<std::intptr_t> positions = samplePositions(*whole);
    const std::vector<std::intptr_t> want = caretXs(*whole, positions);
    compareXs(caretXs(view, positions), want, positions, what);
}

// Runs the event loop until the view's idle work has laid out all the line:
// the scroll width then reaches the line's width, which it keeps.
bool waitForTheWholeWidth(IEditorView& view, std::intptr_t width)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 20000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        draw(view);
        if (sci(view, SCI_GETSCROLLWIDTH) >= width)
            return true;
    }
    return false;
}

} // namespace

class TestLongLineProgressive : public QObject {
    Q_OBJECT

private slots:
    void partLaidOutMeasuresAsWhole_data()
    {
        QTest::addColumn<QString>("family");
        QTest::addColumn<bool>("controls");
        for (const FontCase& font : kFonts) {
            QTest::addRow("%s, tabs and controls", font.name) << QString::fromUtf8(font.family) << true;
            QTest::addRow("%s, long runs", font.name) << QString::fromUtf8(font.family) << false;
        }
    }

    // Caret x at the start, the middle and the end, hit-testing everywhere
    // and the scroll width, once the idle work is done.
    void partLaidOutMeasuresAsWhole()
    {
        QFETCH(QString, family);
        QFETCH(bool, controls);
        const QByteArray fam = family.toUtf8();
        const std::string line = controls ? mixedLine() : longRunsLine();
        View whole = wholeView(line, fam.constData());
        View part = partView(line, fam.constData());
        // Drawn, the partly laid out line widens the scroll range only as far
        // as it is laid out.
        const std::intptr_t endX = sci(*whole, SCI_POINTXFROMPOSITION, 0, lineEnd(*whole));
        QVERIFY(endX > 1000000);
        QVERIFY(sci(*part, SCI_GETSCROLLWIDTH) < endX / 2);

        const std::vector<std::intptr_t> positions = samplePositions(*whole);
        compareXs(caretXs(*part, positions), caretXs(*whole, positions), positions, "caret x");

        // Hit-testing far along the line, in a view that laid out only what
        // it showed, finds what the whole layout finds.
        View hit = partView(line, fam.constData());
        const std::intptr_t y = sci(*whole, SCI_POINTYFROMPOSITION, 0, 0) + 2;
        for (const std::size_t at : {std::size_t(3), positions.size() / 3, positions.size() / 2, positions.size() - 1}) {
            const std::intptr_t x = sci(*whole, SCI_POINTXFROMPOSITION, 0, positions[at]);
            for (const std::intptr_t dx : {-3, 0, 2, 5}) {
                QCOMPARE(sci(*hit, SCI_POSITIONFROMPOINT, static_cast<std::uintptr_t>(x + dx), y),
                         sci(*whole, SCI_POSITIONFROMPOINT, static_cast<std::uintptr_t>(x + dx), y));
                QCOMPARE(sci(*hit, SCI_CHARPOSITIONFROMPOINT, static_cast<std::uintptr_t>(x + dx), y),
                         sci(*whole, SCI_CHARPOSITIONFROMPOINT, static_cast<std::uintptr_t>(x + dx), y));
            }
            QCOMPARE(sci(*hit, SCI_POSITIONFROMPOINT, static_cast<std::uintptr_t>(x), y), positions[at]);
        }

        // The idle work lays out the rest: the scroll range becomes the line's.
        draw(*whole);
        const std::intptr_t wholeWidth = sci(*whole, SCI_GETSCROLLWIDTH);
        const std::intptr_t startX = sci(*whole, SCI_POINTXFROMPOSITION, 0, 0);
        QVERIFY(wholeWidth > endX - startX - 2);
        View idle = partView(line, fam.constData());
        QVERIFY(waitForTheWholeWidth(*idle, wholeWidth));
        QCOMPARE(sci(*idle, SCI_GETSCROLLWIDTH), wholeWidth);
        compareXs(caretXs(*idle, positions), caretXs(*whole, positions), positions, "after the idle work");
    }

    // Drawn, a selection from near the start to the end of the line and the
    // text under it look the same as when all of the line was laid out.
    void partLaidOutDrawsAsWhole()
    {
        const std::string line = longRunsLine();
        for (const FontCase& font : kFonts) {
            View whole = wholeView(line, font.family);
            View part = openView(line, font.family);
            for (IEditorView* view : {whole.get(), part.get()}) {
                sci(*view, SCI_SETCARETPERIOD, 0);
                sci(*view, SCI_SETSEL, static_cast<std::uintptr_t>(lineEnd(*view)), 10);
            }
            const QImage drawnWhole = widgetOf(*whole)->viewport()->grab().toImage();
            const QImage drawnPart = widgetOf(*part)->viewport()->grab().toImage();
            QVERIFY2(drawnPart == drawnWhole, font.name);
        }
    }

    void movesLandBeyondTheLaidOutPart_data()
    {
        QTest::addColumn<int>("move");
        QTest::newRow("End") << 0;
        QTest::newRow("Ctrl+End") << 1;
        QTest::newRow("search near the end") << 2;
        QTest::newRow("search in the middle") << 3;
    }

    // Keys and a search that take the caret far along the line scroll to it
    // as the whole layout does.
    void movesLandBeyondTheLaidOutPart()
    {
        QFETCH(int, move);
        std::string line = mixedLine();
        const std::size_t needleAt = move == 3 ? line.size() / 2 : line.size() - 4000;
        line.replace(needleAt, 6, "NEEDLE");
        const auto apply = [&](IEditorView& view) {
            QWidget* host = view.nativeHost();
            if (move == 0) {
                QTest::keyClick(host, Qt::Key_End);
            } else if (move == 1) {
                QTest::keyClick(host, Qt::Key_End, Qt::ControlModifier);
            } else {
                sci(view, SCI_SETTARGETRANGE, 0, sci(view, SCI_GETLENGTH));
                sci(view, SCI_SETSEARCHFLAGS, SCFIND_MATCHCASE);
                const std::intptr_t found = sci(view, SCI_SEARCHINTARGET, 6, reinterpret_cast<std::intptr_t>("NEEDLE"));
                QCOMPARE(found, static_cast<std::intptr_t>(needleAt));
                sci(view, SCI_SETSEL, found, found + 6);
            }
            draw(view);
        };
        for (const FontCase& font : kFonts) {
            View whole = wholeView(line, font.family);
            View part = partView(line, font.family);
            apply(*whole);
            apply(*part);
            const std::intptr_t caret = sci(*whole, SCI_GETCURRENTPOS);
            QCOMPARE(sci(*part, SCI_GETCURRENTPOS), caret);
            QVERIFY(sci(*whole, SCI_GETXOFFSET) > 100000);
            QCOMPARE(sci(*part, SCI_GETXOFFSET), sci(*whole, SCI_GETXOFFSET));
            QCOMPARE(sci(*part, SCI_POINTXFROMPOSITION, 0, caret), sci(*whole, SCI_POINTXFROMPOSITION, 0, caret));
            // Back home, the view shows the start again.
            QTest::keyClick(part->nativeHost(), Qt::Key_Home);
            QCOMPARE(sci(*part, SCI_GETXOFFSET), std::intptr_t(0));
            compareWithWholeLayout(*part, font.family, font.name);
        }
    }

    void editsWhilePartLaidOut_data()
    {
        QTest::addColumn<int>("edit");
        QTest::newRow("typed at the start") << 0;
        QTest::newRow("Delete and Backspace") << 1;
        QTest::newRow("typed, then undone") << 2;
        QTest::newRow("inserted beyond the laid out part") << 3;
        QTest::newRow("same length replaced beyond it") << 4;
        QTest::newRow("restyled beyond it") << 5;
        QTest::newRow("shrunk below the long line length") << 6;
        QTest::newRow("shrunk, then undone") << 7;
        QTest::newRow("split into lines") << 8;
    }

    // An edit to a line laid out only in part lays it out again as the whole
    // layout of the new text does, as soon as it is drawn.
    void editsWhilePartLaidOut()
    {
        QFETCH(int, edit);
        const char* family = "DejaVu Sans";
        std::string line = edit % 2 ? mixedLine() : longRunsLine();
        const std::size_t far = line.size() * 3 / 4;
        line.replace(far, 8, "iiiiiiii");
        View part = partView(line, family);
        QWidget* host = part->nativeHost();
        switch (edit) {
        case 0:
            QTest::keyClicks(host, "WAVE ");
            break;
        case 1:
            QTest::keyClick(host, Qt::Key_Delete);
            QTest::keyClick(host, Qt::Key_Delete);
            QTest::keyClick(host, Qt::Key_Right);
            QTest::keyClick(host, Qt::Key_Backspace);
            break;
        case 2:
            QTest::keyClicks(host, "WW");
            draw(*part);
            QTest::keyClick(host, Qt::Key_Z, Qt::ControlModifier);
            QCOMPARE(sci(*part, SCI_GETLENGTH), static_cast<std::intptr_t>(line.size()));
            break;
        case 3:
            sci(*part, SCI_INSERTTEXT, far, reinterpret_cast<std::intptr_t>("WWWW"));
            break;
        case 4:
            // The line keeps its length: only its text far along changes.
            sci(*part, SCI_SETTARGETRANGE, far, far + 8);
            sci(*part, SCI_REPLACETARGET, 8, reinterpret_cast<std::intptr_t>("WWWWWWWW"));
            break;
        case 5:
            break;
        case 6:
        case 7:
            sci(*part, SCI_DELETERANGE, 1000, static_cast<std::intptr_t>(line.size()) - 2000);
            draw(*part);
            if (edit == 7)
                QTest::keyClick(host, Qt::Key_Z, Qt::ControlModifier);
            break;
        case 8:
            sci(*part, SCI_INSERTTEXT, line.size() / 2, reinterpret_cast<std::intptr_t>("\n"));
            sci(*part, SCI_INSERTTEXT, 500, reinterpret_cast<std::intptr_t>("\n"));
            break;
        }
        draw(*part);
        if (edit == 5) {
            // Styles far along the line change, its text stays.
            sci(*part, SCI_STARTSTYLING, far - 20);
            sci(*part, SCI_SETSTYLING, 40, 1);
            std::string text(line);
            View whole = wholeView(text, family);
            sci(*whole, SCI_STARTSTYLING, far - 20);
            sci(*whole, SCI_SETSTYLING, 40, 1);
            const std::vector<std::intptr_t> positions = samplePositions(*whole);
            compareXs(caretXs(*part, positions), caretXs(*whole, positions), positions, "restyled");
            return;
        }
        compareWithWholeLayout(*part, family, "edited");
    }

    // Two views of one document: an edit made in one, whose line neither has
    // laid out all of, is laid out again by both.
    void twoViewsOfOneDocument()
    {
        const char* family = "DejaVu Sans";
        const std::string line = mixedLine();
        View first = partView(line, family);
        View second = openView(std::string(), family);
        const std::intptr_t document = sci(*first, SCI_GETDOCPOINTER);
        sci(*second, SCI_SETDOCPOINTER, 0, document);
        // The second shows the middle of the line.
        sci(*second, SCI_SETXOFFSET, static_cast<std::uintptr_t>(sci(*first, SCI_POINTXFROMPOSITION, 0, line.size() / 2)));
        draw(*second);
        QTest::keyClicks(first->nativeHost(), "AVA");
        QTest::keyClick(first->nativeHost(), Qt::Key_Delete);
        draw(*first);
        draw(*second);
        compareWithWholeLayout(*second, family, "second view");
        compareWithWholeLayout(*first, family, "first view");
    }

    // Wrapping a partly laid out line wraps all of it, as when it was laid out
    // before wrapping.
    void wrappingAPartLaidOutLine()
    {
        const char* family = "DejaVu Sans";
        const std::string line = mixedLine(300000);
        View whole = wholeView(line, family);
        sci(*whole, SCI_SETWRAPMODE, SC_WRAP_WORD);
        settle(*whole);
        View part = partView(mixedLine(), family);
        // The line is cut back to the length of the other while only partly
        // laid out, then wrapped.
        sci(*part, SCI_DELETERANGE, line.size(), sci(*part, SCI_GETLENGTH) - static_cast<std::intptr_t>(line.size()));
        QCOMPARE(sci(*part, SCI_GETLENGTH), static_cast<std::intptr_t>(line.size()));
        sci(*part, SCI_SETWRAPMODE, SC_WRAP_WORD);
        settle(*part);
        const std::intptr_t sublines = sci(*whole, SCI_WRAPCOUNT, 0);
        QVERIFY(sublines > 100);
        QCOMPARE(sci(*part, SCI_WRAPCOUNT, 0), sublines);
        const std::vector<std::intptr_t> positions = samplePositions(*whole);
        for (const std::intptr_t pos : positions) {
            QCOMPARE(sci(*part, SCI_POINTYFROMPOSITION, 0, pos), sci(*whole, SCI_POINTYFROMPOSITION, 0, pos));
            QCOMPARE(sci(*part, SCI_POINTXFROMPOSITION, 0, pos), sci(*whole, SCI_POINTXFROMPOSITION, 0, pos));
        }
        // And unwrapped again, it measures as the whole layout.
        sci(*part, SCI_SETWRAPMODE, SC_WRAP_NONE);
        compareWithWholeLayout(*part, family, "unwrapped");
    }

    // A lexer styles the line; its keywords change while the line is only
    // partly laid out, and the styles of all of it change with them.
    void aLexerRestylesAPartLaidOutLine()
    {
        const char* family = "DejaVu Sans";
        std::string line;
        for (int k = 0; line.size() < kLineBytes; ++k)
            line += "int alpha" + std::to_string(k) + " = beta(\"WAVE\", 0x1f) /* AVA */ + gamma; ";
        const auto lexed = [&](const char* keywords, bool whole) {
            View view = makeView();
            ScintillaEditBase* edit = widgetOf(*view);
            edit->resize(900, 300);
            sci(*view, SCI_STYLESETFONT, STYLE_DEFAULT, reinterpret_cast<std::intptr_t>(family));
            sci(*view, SCI_STYLECLEARALL);
            for (const int style : {SCE_C_WORD, SCE_C_WORD2, SCE_C_STRING, SCE_C_COMMENT}) {
                sci(*view, SCI_STYLESETFONT, style, reinterpret_cast<std::intptr_t>("DejaVu Serif"));
                sci(*view, SCI_STYLESETBOLD, style, 1);
            }
            sci(*view, SCI_SETILEXER, 0, reinterpret_cast<std::intptr_t>(CreateLexer("cpp")));
            sci(*view, SCI_SETKEYWORDS, 0, reinterpret_cast<std::intptr_t>(keywords));
            view->setText(line);
            edit->show();
            sci(*view, SCI_COLOURISE, 0, -1);
            if (whole)
                sci(*view, SCI_POINTXFROMPOSITION, 0, lineEnd(*view));
            else
                draw(*view);
            return view;
        };
        View part = lexed("int", false);
        sci(*part, SCI_SETKEYWORDS, 0, reinterpret_cast<std::intptr_t>("int gamma beta"));
        sci(*part, SCI_COLOURISE, 0, -1);
        draw(*part);
        View whole = lexed("int gamma beta", true);
        const std::intptr_t far = static_cast<std::intptr_t>(line.size()) - 3000;
        QCOMPARE(sci(*part, SCI_GETSTYLEAT, static_cast<std::uintptr_t>(line.rfind("gamma", far))), SCE_C_WORD);
        const std::vector<std::intptr_t> positions = samplePositions(*whole);
        compareXs(caretXs(*part, positions), caretXs(*whole, positions), positions, "lexed");
    }
};

QTEST_MAIN(TestLongLineProgressive)
#include "tst_long_line_progressive.moc"
