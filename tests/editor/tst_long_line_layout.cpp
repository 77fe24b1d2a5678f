// Long lines are measured on several threads: the component's Qt layer must
// give every thread the same widths as the single-threaded measuring, for
// proportional fonts and every kind of text, and the editor view must turn the
// threads on.
#include <QtTest>

#include <QFont>
#include <QTextLayout>
#include <QThread>
#include <QWidget>

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "PlatQt.h"
#include "ScintillaEditBase.h"
#include "UniConversion.h"
#include "ViewFixture.h"

using namespace Scintilla;
using namespace Scintilla::Internal;

namespace {

struct FontCase {
    const char* family;
    double size;
    FontWeight weight;
    bool italic;
};

const FontCase kFonts[] = {
    {"DejaVu Sans", 10, FontWeight::Normal, false},
    {"DejaVu Sans Mono", 11, FontWeight::Normal, false},
    {"DejaVu Serif", 13.5, FontWeight::Bold, true},
    {"DejaVu Sans Mono", 9.5, FontWeight::Bold, true},
};

// Text of every kind the layer meets, as UTF-8.
const std::vector<std::string> kTexts = {
    "plain ASCII text, with punctuation: 0123456789 (a+b)*c;",
    "AVAWAY To Ty Wo Yo LT P. kerning pairs fi fl ffi",
    "caf\xC3\xA9 na\xC3\xAFve \xC3\x85ngstr\xC3\xB6m \xC5\x93uvre",
    "e\xCC\x81 a\xCC\x8A\xCC\xA3 combining marks on o\xCC\x88\xCC\x81 letters",
    "\xE6\xBC\xA2\xE5\xAD\x97\xE3\x81\xA8\xE3\x81\x8B\xE3\x81\xAA \xED\x95\x9C\xEA\xB8\x80 CJK and kana",
    "emoji \xF0\x9F\x98\x80 \xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD skin tone, flag \xF0\x9F\x87\xA9\xF0\x9F\x87\xAA, "
    "family \xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7",
    "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D \xD7\xA2\xD7\x95\xD7\x9C\xD7\x9D Hebrew right to left",
    "mixed abc \xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7 \xD8\xA8\xD8\xA7\xD9\x84\xD8\xB9\xD8\xA7\xD9\x84\xD9\x85 def "
    "123 Arabic",
    "tab\there and\ttwo\t\tand a trailing tab\t",
    std::string("control \x01\x02\x1B\x7F characters and a NUL ") + '\0' + " inside",
    "zero width\xE2\x80\x8B space, joiner\xE2\x80\x8D, no-break\xC2\xA0space, soft\xC2\xADhyphen",
    "Devanagari \xE0\xA4\xA8\xE0\xA4\xAE\xE0\xA4\xB8\xE0\xA5\x8D\xE0\xA4\xA4\xE0\xA5\x87 Thai "
    "\xE0\xB8\xAA\xE0\xB8\xA7\xE0\xB8\xB1\xE0\xB8\xAA\xE0\xB8\x94\xE0\xB8\xB5",
    "bad UTF-8 \xFF\xFE lone \x80 continuation and a cut \xE6\xBC",
    // Two-byte characters of a fixed-pitch font, and text with one outside it.
    "\xCE\x95\xCE\xBB\xCE\xBB\xCE\xB7\xCE\xBD\xCE\xB9\xCE\xBA\xCE\xAC \xD0\x9A\xD0\xB8\xD1\x80\xD0\xB8\xD0\xBB\xD0\xBB\xD0\xB8\xD1\x86\xD0\xB0 "
    "\xC4\x85\xC4\x8D\xC4\x99 \xC8\x98\xC8\x99\xC8\x9A\xC8\x9B \xC7\x85\xC7\x86 Greek, Cyrillic, Latin Extended",
    "a row of box drawing \xE2\x94\x80\xE2\x94\x82 among caf\xC3\xA9 text",
    "",
    "x",
};

// The widths as the layer measured them before it measured on threads: one
// layout of the whole text, the caret position after every character.
std::vector<XYPOSITION> referenceWidths(const FontCase& fc, QPaintDevice* device, std::string_view text)
{
    QFont font;
    font.setStyleStrategy(QFont::PreferDefault);
    font.setFamily(QString::fromUtf8(fc.family));
    font.setPointSizeF(fc.size);
    font.setBold(static_cast<int>(fc.weight) > 500);
    font.setItalic(fc.italic);
    std::vector<XYPOSITION> positions(text.size());
    const QString su = QString::fromUtf8(text.data(), static_cast<int>(text.length()));
    QTextLayout tlay(su, font, device);
    tlay.beginLayout();
    QTextLine tl = tlay.createLine();
    tlay.endLayout();
    const int fit = su.size();
    int ui = 0;
    size_t i = 0;
    while (ui < fit) {
        const unsigned char uch = text[i];
        const unsigned int byteCount = UTF8BytesOfLead[uch];
        const int codeUnits = UTF16LengthFromUTF8ByteCount(byteCount);
        const qreal xPosition = tl.cursorToX(ui + codeUnits);
        for (size_t bytePos = 0; (bytePos < byteCount) && (i < text.length()); bytePos++)
            positions[i++] = xPosition;
        ui += codeUnits;
    }
    const XYPOSITION lastPos = i > 0 ? positions[i - 1] : 0;
    while (i < text.length())
        positions[i++] = lastPos;
    return positions;
}

std::shared_ptr<Font> makeFont(const FontCase& fc)
{
    const FontParameters fp(fc.family, fc.size, fc.weight, fc.italic);
    return Font::Allocate(fp);
}

// Every text in every font: [font][text] -> widths.
using Table = std::vector<std::vector<std::vector<XYPOSITION>>>;

Table measureAll(Surface& surface, const std::vector<std::shared_ptr<Font>>& fonts)
{
    Table table;
    for (const auto& font : fonts) {
        auto& row = table.emplace_back();
        for (const std::string& text : kTexts) {
            std::vector<XYPOSITION> positions(text.size() + 1, -1);
            surface.MeasureWidthsUTF8(font.get(), text, positions.data());
            positions.resize(text.size());
            row.push_back(std::move(positions));
        }
    }
    return table;
}

std::string describe(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<int>(text.size())).toStdString();
}

// One long line made of all the texts (control characters and tabs included),
// in several styles, long enough for the component to lay it out on threads.
std::string longLine()
{
    std::string line;
    while (line.size() < 320000) {
        for (const std::string& text : kTexts) {
            if (text.find('\n') == std::string::npos)
                line += text + ' ';
        }
    }
    return line;
}

std::vector<std::intptr_t> caretPositions(int layoutThreads, const std::string& line, bool oneStyle = false)
{
    ScintillaEditBase edit;
    edit.resize(900, 400);
    edit.send(SCI_SETCODEPAGE, SC_CP_UTF8);
    edit.send(SCI_SETLAYOUTTHREADS, static_cast<uptr_t>(layoutThreads));
    edit.send(SCI_STYLESETFONT, STYLE_DEFAULT, reinterpret_cast<sptr_t>("DejaVu Sans"));
    edit.send(SCI_STYLESETSIZEFRACTIONAL, STYLE_DEFAULT, 1050);
    edit.send(SCI_STYLECLEARALL);
    edit.send(SCI_STYLESETFONT, 1, reinterpret_cast<sptr_t>("DejaVu Serif"));
    edit.send(SCI_STYLESETITALIC, 1, 1);
    edit.send(SCI_STYLESETFONT, 2, reinterpret_cast<sptr_t>("DejaVu Sans Mono"));
    edit.send(SCI_STYLESETBOLD, 2, 1);
    edit.send(SCI_APPENDTEXT, line.size(), reinterpret_cast<sptr_t>(line.data()));
    // Runs of the three styles across the line, cut at arbitrary bytes.
    edit.send(SCI_STARTSTYLING, 0);
    for (std::size_t at = 0, run = 0; at < line.size(); ++run) {
        const std::size_t length = std::min<std::size_t>(line.size() - at, 700 + (run * 331) % 2500);
        edit.send(SCI_SETSTYLING, length, oneStyle ? 0 : static_cast<sptr_t>(run % 3));
        at += length;
    }
    edit.show();
    std::vector<std::intptr_t> xs;
    const auto end = edit.send(SCI_GETLINEENDPOSITION, 0);
    for (std::intptr_t pos = 0; pos <= end; pos = edit.send(SCI_POSITIONAFTER, static_cast<uptr_t>(pos))) {
        xs.push_back(edit.send(SCI_POINTXFROMPOSITION, 0, pos));
        if (pos == end)
            break;
    }
    return xs;
}

} // namespace

class TestLongLineLayout : public QObject {
    Q_OBJECT

private slots:
    // Measuring on the font's own thread and on several threads at once gives
    // exactly the widths of the single layout measured caret by caret.
    void widthsMatchTheReferenceOnEveryThread()
    {
        QWidget window;
        window.resize(400, 200);
        std::unique_ptr<Surface> surface = Surface::Allocate(Technology::Default);
        surface->Init(&window);
        surface->SetMode(SurfaceMode(SC_CP_UTF8, false));
        QVERIFY(surface->SupportsFeature(Supports::ThreadSafeMeasureWidths));

        std::vector<std::shared_ptr<Font>> fonts;
        for (const FontCase& fc : kFonts)
            fonts.push_back(makeFont(fc));

        Table expected;
        for (const FontCase& fc : kFonts) {
            auto& row = expected.emplace_back();
            for (const std::string& text : kTexts)
                row.push_back(referenceWidths(fc, &window, text));
        }

        std::vector<Table> measured;
        measured.push_back(measureAll(*surface, fonts));
        constexpr int kThreads = 6, kRounds = 4;
        std::vector<std::vector<Table>> threaded(kThreads);
        {
            std::vector<std::thread> threads;
            for (int t = 0; t < kThreads; ++t) {
                threads.emplace_back([&, t] {
                    for (int round = 0; round < kRounds; ++round)
                        threaded[t].push_back(measureAll(*surface, fonts));
                });
            }
            for (std::thread& thread : threads)
                thread.join();
        }
        for (auto& tables : threaded)
            measured.insert(measured.end(), tables.begin(), tables.end());

        for (const Table& table : measured) {
            for (std::size_t f = 0; f < fonts.size(); ++f) {
                for (std::size_t t = 0; t < kTexts.size(); ++t) {
                    if (table[f][t] != expected[f][t])
                        QFAIL(qPrintable(QStringLiteral("widths differ for %1 in %2")
                                             .arg(QString::fromStdString(describe(kTexts[t])), kFonts[f].family)));
                }
            }
        }
        // The text is really measured: the widths grow with it.
        QVERIFY(expected[0][0].back() > 100);
    }

    // Single-byte text (a code page other than UTF-8) measured on threads.
    void singleByteWidthsMatchOnThreads()
    {
        QWidget window;
        std::unique_ptr<Surface> surface = Surface::Allocate(Technology::Default);
        surface->Init(&window);
        surface->SetMode(SurfaceMode(0, false));
        const FontParameters fp("DejaVu Sans", 10, FontWeight::Normal, false, FontQuality::QualityDefault,
                                Technology::Default, CharacterSet::Default);
        const std::shared_ptr<Font> font = Font::Allocate(fp);
        const std::string text = "caf\xE9 na\xEFve AVAWAY \xC5ngstr\xF6m";
        std::vector<XYPOSITION> own(text.size());
        surface->MeasureWidths(font.get(), text, own.data());
        std::vector<std::vector<XYPOSITION>> others(4, std::vector<XYPOSITION>(text.size()));
        std::vector<std::thread> threads;
        for (auto& positions : others)
            threads.emplace_back([&] { surface->MeasureWidths(font.get(), text, positions.data()); });
        for (std::thread& thread : threads)
            thread.join();
        for (const auto& positions : others)
            QCOMPARE(positions, own);
        QVERIFY(own.back() > own.front());
    }

    // A real view: every caret position of a long line in mixed styles is the
    // same whether the line was laid out on one thread or on several.
    void caretPositionsOfALongLineDoNotDependOnThreads()
    {
        const std::string line = longLine();
        const std::vector<std::intptr_t> single = caretPositions(1, line);
        const std::vector<std::intptr_t> threaded = caretPositions(6, line);
        QVERIFY(single.size() > 200000);
        QCOMPARE(threaded.size(), single.size());
        for (std::size_t i = 0; i < single.size(); ++i) {
            if (threaded[i] != single[i])
                QFAIL(qPrintable(
                    QStringLiteral("caret %1: %2 on threads, %3 on one").arg(i).arg(threaded[i]).arg(single[i])));
        }
        QVERIFY(single.back() > single.front());
    }

    // A line in one style is found and laid out a stretch at a time: across
    // the stretches, caret positions only grow, and they do not depend on the
    // threads either.
    void aLongRunOfOneStyleLaysOutInStretches()
    {
        // Left-to-right text only (carets in right-to-left text go leftwards),
        // with combining marks, clusters and wide characters at every offset.
        std::string line;
        while (line.size() < 320000) {
            for (const std::string& text : kTexts) {
                const bool rightToLeft = text.find("\xD7") != std::string::npos || text.find("\xD8") != std::string::npos;
                if (!rightToLeft)
                    line += text + ' ';
            }
        }
        const std::vector<std::intptr_t> single = caretPositions(1, line, true);
        const std::vector<std::intptr_t> threaded = caretPositions(6, line, true);
        QVERIFY(single.size() > 200000);
        QCOMPARE(threaded, single);
        for (std::size_t i = 1; i < single.size(); ++i) {
            if (single[i] < single[i - 1])
                QFAIL(qPrintable(QStringLiteral("caret %1 at %2, before caret %3 at %4")
                                     .arg(i)
                                     .arg(single[i])
                                     .arg(i - 1)
                                     .arg(single[i - 1])));
        }
        QVERIFY(single.back() > 100 * static_cast<std::intptr_t>(single.size()) / 20);
    }

    // A line whose text stays but whose styles change is laid out again: the
    // layout is checked against both, in pieces, for short and long lines.
    void aRestyledLineIsLaidOutAgain()
    {
        for (const std::size_t length : {std::size_t(40), std::size_t(300000)}) {
            ScintillaEditBase edit;
            edit.resize(900, 400);
            edit.send(SCI_SETCODEPAGE, SC_CP_UTF8);
            edit.send(SCI_STYLESETFONT, STYLE_DEFAULT, reinterpret_cast<sptr_t>("DejaVu Sans Mono"));
            edit.send(SCI_STYLECLEARALL);
            edit.send(SCI_STYLESETSIZE, 1, 30);
            std::string line;
            while (line.size() < length)
                line += "wide and narrow ";
            edit.send(SCI_APPENDTEXT, line.size(), reinterpret_cast<sptr_t>(line.data()));
            edit.show();
            const auto at = static_cast<uptr_t>(length - 8);
            const sptr_t before = edit.send(SCI_POINTXFROMPOSITION, 0, static_cast<sptr_t>(at));
            // The last bytes before the measured position take the large style.
            edit.send(SCI_STARTSTYLING, at - 4);
            edit.send(SCI_SETSTYLING, 4, 1);
            const sptr_t after = edit.send(SCI_POINTXFROMPOSITION, 0, static_cast<sptr_t>(at));
            QVERIFY2(after > before, qPrintable(QStringLiteral("%1 bytes: %2, then %3").arg(length).arg(before).arg(after)));
            // And back: the same text in the first style measures as before.
            edit.send(SCI_STARTSTYLING, at - 4);
            edit.send(SCI_SETSTYLING, 4, 0);
            QCOMPARE(edit.send(SCI_POINTXFROMPOSITION, 0, static_cast<sptr_t>(at)), before);
        }
    }

    // The editor's views lay out long lines on as many threads as the machine
    // gives the program.
    void editorViewsUseLayoutThreads()
    {
        auto view = ZOQ::test::makeView("text");
        QCOMPARE(ZOQ::test::sci(*view, SCI_GETLAYOUTTHREADS),
                 static_cast<std::intptr_t>(
                     std::max(1, std::min<int>(QThread::idealThreadCount(), std::thread::hardware_concurrency()))));
    }
};

QTEST_MAIN(TestLongLineLayout)
#include "tst_long_line_layout.moc"
