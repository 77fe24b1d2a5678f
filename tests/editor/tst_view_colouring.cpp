/*
 * Checks what a ScintillaEditorView shows: lexer colouring from a colorizer spec, styling of long
 * documents only as far as shown, default and decoration colours, folding, layout settings, the
 * current-line and paragraph highlights, the highlighted indentation guide and margin repaints.
 * Most checks read the component's state back through sci() and compare colours through bgr(),
 * since the component reports colours with red in the low byte. highlightedLines turns the
 * paragraph marker and the caret-line setting into the lines a user sees, so each highlight test
 * can compare them with planParagraphHighlight(). The screenshot tests save images to the build
 * folder and search their pixels for a colour.
 */
#include <QtTest>

#include <QDir>
#include <QImage>
#include <QScreen>

#include "ViewFixture.h"
#include "editor/LexerDescription.h"
#include "support/TestPaths.h"

using namespace ZOQ;
using ZOQ::plugin::ColorizerSpec;
using ZOQ::plugin::SyntaxCategory;
using ZOQ::test::makeView;
using ZOQ::test::sci;

namespace {

// Theme colours are written as 0xRRGGBB.
constexpr std::uint32_t kThemeFore = 0xD4D4D4;
constexpr std::uint32_t kThemeBack = 0x1E1E1E;
constexpr std::uint32_t kKeyword = 0x569CD6;
constexpr std::uint32_t kComment = 0x6A9955;
constexpr std::uint32_t kString = 0xCE9178;

// Swaps the red and blue bytes into the order Scintilla reports colours in, red in the low byte:
// 0x569CD6 becomes 0xD69C56.
std::intptr_t bgr(std::uint32_t rgb)
{
    return static_cast<std::intptr_t>(((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF));
}

// The lines the current-line or paragraph highlight shows: the view's
// paragraph marker, or the component's caret line for the caret's line alone.
struct Highlighted {
    // first and last stay -1 when no line is highlighted.
    std::int64_t first = -1;
    std::int64_t last = -1;
    // Equals last - first + 1 only when the highlighted lines are contiguous, which the tests
    // check.
    std::int64_t count = 0;
    // True if any line carries the view's marker, as opposed to the caret line alone.
    bool byMarker = false;
};

Highlighted highlightedLines(ScintillaEditorView& view)
{
    Highlighted shown;
    // Each view's paragraph marker is one bit in the per-line marker mask.
    const std::intptr_t mask = std::intptr_t{1} << view.paragraphMarkerNumber();
    const auto caretLine = sci(view, SCI_LINEFROMPOSITION, static_cast<std::uintptr_t>(sci(view, SCI_GETCURRENTPOS)));
    // The caret line counts only while the component shows it.
    const bool caretLineShown = sci(view, SCI_GETCARETLINEVISIBLE) != 0;
    for (std::int64_t line = 0; line < view.lineCount(); ++line) {
        const bool marked = (sci(view, SCI_MARKERGET, static_cast<std::uintptr_t>(line)) & mask) != 0;
        shown.byMarker = shown.byMarker || marked;
        // A line that is both marked and the caret line is counted once.
        if (marked || (caretLineShown && line == caretLine)) {
            if (shown.first < 0)
                shown.first = line;
            shown.last = line;
            ++shown.count;
        }
    }
    return shown;
}

// Builds the cpp spec with the theme's default colours, one keyword set and coloured styles for
// keywords, comments, strings and numbers, each tagged with its category.
ColorizerSpec cppSpec()
{
    const auto styles = describeLexer("cpp")->styleMap.styles;
    ColorizerSpec spec;
    spec.id = "cpp";
    spec.lexer = "cpp";
    spec.defaultForeground = kThemeFore;
    spec.defaultBackground = kThemeBack;
    spec.hasDefaultForeground = true;
    spec.hasDefaultBackground = true;
    // Keyword set 0 holds the words the lexer gives the WORD style.
    spec.keywordSets.push_back({0, "int return if else while for class struct"});
    // Every style gets a foreground, and only keywords are made bold.
    auto style = [&](const char* name, std::uint32_t fore, SyntaxCategory category, bool bold = false) {
        plugin::ColorizerStyle entry;
        entry.style = styles.at(name);
        entry.foreground = fore;
        entry.hasForeground = true;
        entry.bold = bold;
        entry.category = category;
        spec.styles.push_back(entry);
    };
    style("WORD", kKeyword, SyntaxCategory::Keyword, true);
    style("COMMENTLINE", kComment, SyntaxCategory::Comment);
    style("COMMENT", kComment, SyntaxCategory::Comment);
    style("STRING", kString, SyntaxCategory::String);
    style("NUMBER", 0xB5CEA8, SyntaxCategory::Number);
    return spec;
}

const char* const kSource = "// Sum the values (see https://example.org/sum)\n"
                            "int sum(int* values, int count)\n"
                            "{\n"
                            "    int total = 0;\n"
                            "    for (int i = 0; i < count; ++i) {\n"
                            "        total += values[i];\n"
                            "    }\n"
                            "    return total; /* done */\n"
                            "}\n"
                            "\n"
                            "const char* name = \"tarnwick\";\n";

} // namespace

class TestViewColouring : public QObject {
    Q_OBJECT
private slots:
    void cppIsColouredWithThemeColours()
    {
        auto view = makeView(kSource);
        view->applyColorizer(cppSpec());
        // Styles the whole text now instead of waiting for painting.
        sci(*view, SCI_COLOURISE, 0, -1);
        QCOMPARE(view->colorizerId(), std::string("cpp"));
        const auto intPos = view->positionForLine(1);
        QCOMPARE(sci(*view, SCI_STYLEGETFORE, static_cast<std::uintptr_t>(sci(*view, SCI_GETSTYLEAT, intPos))),
                 bgr(kKeyword));
        // The theme background goes to STYLE_DEFAULT and the theme foreground to style 0.
        QCOMPARE(sci(*view, SCI_STYLEGETBACK, STYLE_DEFAULT), bgr(kThemeBack));
        QCOMPARE(sci(*view, SCI_STYLEGETFORE, 0), bgr(kThemeFore));

        const auto spans = view->categorySpans(0, view->length());
        QVERIFY(!spans.empty());
        // The line-0 comment is the first span, starting at 0.
        QCOMPARE(spans.front().category, SyntaxCategory::Comment);
        QCOMPARE(spans.front().start, 0);
        const auto stringStart = static_cast<std::int64_t>(std::string(kSource).find("\"tarnwick\""));
        const auto stringSpan = std::find_if(spans.begin(), spans.end(),
                                             [](auto& s) { return s.category == SyntaxCategory::String; });
        QVERIFY(stringSpan != spans.end());
        QCOMPARE(stringSpan->start, stringStart);
        // The span covers the literal including both quotes.
        QCOMPARE(stringSpan->length, 10);
        // One byte into the literal is string style and so suppressed; the keyword is not.
        QVERIFY(view->inSuppressedStyleAt(stringStart + 1));
        QVERIFY(!view->inSuppressedStyleAt(intPos));

        // URL styles belong to plain text only.
        view->setUrlHighlightEnabled(true);
        // Byte 25 lies in the address inside the line-0 comment. Enabling URL highlighting leaves
        // it in the lexer's style rather than style 30.
        QVERIFY(sci(*view, SCI_GETSTYLEAT, 25) != 30);
    }

    // Up to 16 MiB a lexed document is styled whole in idle time; above, as
    // far as it is shown (each part when it is first shown), so that opening
    // one does not lex all of it.
    void aLongDocumentIsStyledAsFarAsItIsShown_data()
    {
        QTest::addColumn<std::int64_t>("bytes");
        QTest::addColumn<bool>("whole");
        // The boundary row is exactly 16 MiB, 16777216 bytes, and the other row one byte over.
        QTest::newRow("16 MiB: whole, in idle time") << (std::int64_t(16) << 20) << true;
        QTest::newRow("16 MiB + 1: as far as shown") << (std::int64_t(16) << 20) + 1 << false;
    }
    void aLongDocumentIsStyledAsFarAsItIsShown()
    {
        QFETCH(std::int64_t, bytes);
        QFETCH(bool, whole);
        // Each line is 28 bytes, so 16777216 bytes hold 599186 whole lines (16777208 bytes) and 8
        // spaces pad the rest.
        const std::string block = "int value = 1; // a comment\n"; // 28 bytes a line
        std::string text;
        text.reserve(std::size_t(bytes));
        while (text.size() + block.size() <= std::size_t(bytes))
            text += block;
        // Padding with spaces makes the view's length equal to the row's size exactly.
        text.append(std::size_t(bytes) - text.size(), ' ');
        auto view = makeView(text);
        QCOMPARE(view->length(), bytes);
        // The widget is shown and exposed so that painting, which styles the visible lines, takes
        // place.
        QWidget* widget = view->nativeHost();
        widget->resize(640, 300);
        widget->show();
        QVERIFY(QTest::qWaitForWindowExposed(widget));
        view->applyColorizer(cppSpec());
        const auto keywordStyle = [&](std::int64_t line) {
            return sci(*view, SCI_STYLEGETFORE,
                       static_cast<std::uintptr_t>(
                           sci(*view, SCI_GETSTYLEAT, static_cast<std::uintptr_t>(view->positionForLine(line)))));
        };
        // The last line holds only the padding spaces, so lineCount - 2 is the last line that
        // begins with "int".
        const std::int64_t lastLine = view->lineCount() - 2;
        if (whole) {
            // At or below the limit the component styles in idle time; the wait allows up to 60 s
            // for it to reach the end.
            QCOMPARE(sci(*view, SCI_GETIDLESTYLING), SC_IDLESTYLING_ALL);
            QTRY_COMPARE_WITH_TIMEOUT(sci(*view, SCI_GETENDSTYLED), bytes, 60000);
            QCOMPARE(keywordStyle(lastLine), bgr(kKeyword));
            return;
        }
        QCOMPARE(sci(*view, SCI_GETIDLESTYLING), SC_IDLESTYLING_NONE);
        // The first line becomes keyword-coloured once the shown part is painted.
        QTRY_COMPARE(keywordStyle(0), bgr(kKeyword)); // the shown lines, once painted
        QTest::qWait(200);
        // After a further 200 ms less than 1% of the text is styled, so no idle styling is
        // running.
        QVERIFY(sci(*view, SCI_GETENDSTYLED) < bytes / 100);
        QVERIFY(keywordStyle(lastLine) != bgr(kKeyword));
        // The end, once shown, is styled as well.
        sci(*view, SCI_DOCUMENTEND);
        QTRY_COMPARE(keywordStyle(lastLine), bgr(kKeyword));
        // A smaller colourer applied later styles it whole again.
        view->setText("int x;\n");
        view->applyColorizer(cppSpec());
        QCOMPARE(sci(*view, SCI_GETIDLESTYLING), SC_IDLESTYLING_ALL);
    }

    // Whether a '/' starts a regular expression depends on the last character
    // before it that is neither blank nor in a comment, also when that lies
    // before the stretch being styled, across comment lines: styling in two
    // stretches gives the styles of one pass.
    void regexAfterCommentsStyledInStretches_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("style");
        // The "/" on the last line should be REGEX after an operator, and OPERATOR after a name or
        // when only comments come before it.
        QTest::newRow("after an operator") << QByteArray("x = 1;\n// one\n/* two */\n/ab+c/.test(s);\n") << "REGEX";
        QTest::newRow("after a name") << QByteArray("x = y\n// one\n// two\n/ 2;\n") << "OPERATOR";
        QTest::newRow("at the start") << QByteArray("// one\n// two\n/ab/;\n") << "OPERATOR";
    }

    void regexAfterCommentsStyledInStretches()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, style);
        const auto styles = describeLexer("cpp")->styleMap.styles;
        auto view = makeView();
        view->loadText(text.toStdString());
        view->applyColorizer(cppSpec());
        // lastIndexOf finds the "\n" before the last line, and +1 lands on that line's "/".
        const auto slash = static_cast<std::uintptr_t>(text.lastIndexOf("\n/") + 1);
        // The first pass stops right before the slash, so the second pass starts there with only
        // comments and line breaks before it.
        sci(*view, SCI_COLOURISE, 0, static_cast<std::intptr_t>(slash));
        sci(*view, SCI_COLOURISE, slash, -1);
        // Styles are compared by number, looked up from the name in the lexer description.
        QCOMPARE(sci(*view, SCI_GETSTYLEAT, slash), std::intptr_t{styles.at(style.toStdString())});
        std::vector<std::intptr_t> inStretches;
        for (std::intptr_t at = 0; at < view->length(); ++at)
            inStretches.push_back(sci(*view, SCI_GETSTYLEAT, static_cast<std::uintptr_t>(at)));
        auto whole = makeView();
        whole->loadText(text.toStdString());
        whole->applyColorizer(cppSpec());
        // The reference view styles everything in one pass, and every byte must match the two-pass
        // result.
        sci(*whole, SCI_COLOURISE, 0, -1);
        for (std::intptr_t at = 0; at < whole->length(); ++at)
            QCOMPARE(sci(*whole, SCI_GETSTYLEAT, static_cast<std::uintptr_t>(at)), inStretches[std::size_t(at)]);
    }

    void stylesLeftByALexerOrAnotherViewAreCleared()
    {
        // A loaded plain text is style 0 already and counts as styled to its end.
        auto view = makeView();
        view->loadText("plain\ntext\n");
        view->clearSyntaxColoring();
        QCOMPARE(sci(*view, SCI_GETENDSTYLED), view->length());
        // A lexer's styles go with it.
        view->loadText(kSource);
        view->applyColorizer(cppSpec());
        sci(*view, SCI_COLOURISE, 0, -1);
        const auto intPos = view->positionForLine(1);
        // The lexer gave "int" a non-zero style.
        QVERIFY(sci(*view, SCI_GETSTYLEAT, intPos) != 0);
        view->clearSyntaxColoring();
        QCOMPARE(sci(*view, SCI_GETSTYLEAT, intPos), 0);
        // Another view of the same document may have styled it.
        auto source = makeView();
        // "https" starts at byte 4, so byte 5 is inside the address.
        source->loadText("see https://a.org now");
        auto shared = source->createSharedView();
        // The shared view's URL highlighting styles the shared document, which the source view
        // then reads.
        shared->setUrlHighlightEnabled(true);
        QCOMPARE(sci(*source, SCI_GETSTYLEAT, 5), 30);
        source->clearSyntaxColoring();
        // Clearing from the source view also resets what the other view styled.
        QCOMPARE(sci(*source, SCI_GETSTYLEAT, 5), 0);
    }

    void unknownLexerGivesPlainText()
    {
        auto view = makeView("int x;");
        view->applyColorizer(cppSpec());
        ColorizerSpec missing;
        missing.id = "zig";
        missing.lexer = "zig";
        // A lexer name the component does not know leaves no colorizer at all, not the earlier cpp
        // one.
        view->applyColorizer(missing);
        QCOMPARE(view->colorizerId(), std::string());
        ColorizerSpec empty;
        empty.id = "x";
        // A spec with no lexer also ends as plain text.
        view->applyColorizer(empty);
        QCOMPARE(view->colorizerId(), std::string());
        // The range -1 to 100 is clamped to the 6-byte text, giving one Default span. An empty
        // range gives none.
        const auto spans = view->categorySpans(-1, 100);
        QCOMPARE(spans.size(), std::size_t(1));
        QCOMPARE(spans[0], (plugin::CategorySpan{0, 6, SyntaxCategory::Default}));
        QVERIFY(view->categorySpans(3, 3).empty());
    }

    void defaultAndDecorationColours()
    {
        auto view = makeView("plain (a) http://x.org");
        // The arguments are the foreground, whether it is set, the background and whether it is
        // set; the caret takes the foreground.
        view->setDefaultColors(kThemeFore, true, kThemeBack, true);
        QCOMPARE(sci(*view, SCI_STYLEGETBACK, 0), bgr(kThemeBack));
        QCOMPARE(sci(*view, SCI_GETCARETFORE), bgr(kThemeFore));
        // Dark background: bright default brace colours.
        QCOMPARE(sci(*view, SCI_STYLEGETFORE, STYLE_BRACELIGHT), bgr(0x00FF00));
        QCOMPARE(sci(*view, SCI_STYLEGETBACK, STYLE_BRACELIGHT), bgr(kThemeBack));
        // With neither colour set, style 0's background and the brace-highlight colour fall back
        // to fixed values.
        view->setDefaultColors(0, false, 0, false);
        QCOMPARE(sci(*view, SCI_STYLEGETFORE, STYLE_BRACELIGHT), bgr(0xCC0000));
        QCOMPARE(sci(*view, SCI_STYLEGETBACK, 0), bgr(0xFFFFFF));

        EditorDecorationColors colours;
        colours.urlFore = 0x102030;
        colours.markBack = 0x112233;
        colours.diagnosticHintFore = 0x445566;
        colours.dark = true;
        view->setDecorationColors(colours);
        // The decoration colours read back equal to what was set.
        QCOMPARE(view->decorationColors(), colours);
        // Style 30 and indicators 9 and 14 take the three colours set in the struct.
        QCOMPARE(sci(*view, SCI_STYLEGETFORE, 30), bgr(0x102030));
        QCOMPARE(sci(*view, SCI_INDICGETFORE, 9), bgr(0x112233));
        QCOMPARE(sci(*view, SCI_INDICGETFORE, 14), bgr(0x445566));
        // Indicator 8 and the active hotspot get fixed values that the struct did not set.
        QCOMPARE(sci(*view, SCI_INDICGETFORE, 8), bgr(0x40D040));
        QCOMPARE(sci(*view, SCI_GETHOTSPOTACTIVEFORE), bgr(0x878F97));

        view->setEditorChromeColors(0x264F78, true, 0x2A2D2E, true);
        // Setting the chrome colours defines marker 24 as a full-line background.
        QCOMPARE(sci(*view, SCI_MARKERSYMBOLDEFINED, 24), SC_MARK_BACKGROUND);
    }

    void folding()
    {
        auto view = makeView(kSource);
        view->applyColorizer(cppSpec());
        // Folding is off by default, with fold margin 2 at width 0.
        QVERIFY(!view->isFoldingEnabled());
        QCOMPARE(sci(*view, SCI_GETMARGINWIDTHN, 2), 0);
        view->setFoldingEnabled(true);
        QCOMPARE(sci(*view, SCI_GETMARGINWIDTHN, 2), 14);
        view->foldAll();
        QCOMPARE(sci(*view, SCI_GETFOLDEXPANDED, 2), 0);
        QVERIFY(!sci(*view, SCI_GETLINEVISIBLE, 3));
        view->unfoldAll();
        QVERIFY(sci(*view, SCI_GETLINEVISIBLE, 3));
        view->toggleFoldAtLine(5); // inside the for block: its header folds
        QCOMPARE(sci(*view, SCI_GETFOLDEXPANDED, 4), 0);
        view->toggleFoldAtLine(-1);
        view->toggleFoldAtLine(500);
        view->toggleFoldAtLine(4);
        QCOMPARE(sci(*view, SCI_GETFOLDEXPANDED, 4), 1);
        view->foldAll();
        // Turning folding off while folded shows the hidden lines again and hides the margin.
        view->setFoldingEnabled(false);
        QCOMPARE(sci(*view, SCI_GETMARGINWIDTHN, 2), 0);
        QVERIFY(sci(*view, SCI_GETLINEVISIBLE, 3));
    }

    void layoutOptions()
    {
        auto view = makeView("a\r\nb");
        QCOMPARE(view->wrapIndentMode(), IEditorView::WrapIndentMode::Same);
        view->setWrapIndentMode(IEditorView::WrapIndentMode::Left);
        QCOMPARE(view->wrapIndentMode(), IEditorView::WrapIndentMode::Left);
        // A mode set straight on the component is read back, so the getter asks the component
        // instead of returning a stored value.
        sci(*view, SCI_SETWRAPINDENTMODE, SC_WRAPINDENT_DEEPINDENT);
        QCOMPARE(view->wrapIndentMode(), IEditorView::WrapIndentMode::Indent);
        view->setWordWrapEnabled(true);
        QVERIFY(view->isWordWrapEnabled());
        view->setWordWrapEnabled(false);
        QVERIFY(!view->isWordWrapEnabled());
        // With wrapping off, the scroll width reads 1.
        QCOMPARE(sci(*view, SCI_GETSCROLLWIDTH), 1);

        view->setLineEndingMode(plugin::LineEnding::Macintosh);
        QCOMPARE(view->lineEndingMode(), plugin::LineEnding::Macintosh);
        view->setLineEndingMode(plugin::LineEnding::None);
        // LineEnding::None reads back as Unix.
        QCOMPARE(view->lineEndingMode(), plugin::LineEnding::Unix);
        view->setLineEndingMode(plugin::LineEnding::Windows);
        // Switching to Windows leaves the existing CRLF text as it is.
        QCOMPARE(view->text(), std::string("a\r\nb"));

        view->setWhitespaceVisible(true);
        view->setEolVisible(true);
        QVERIFY(view->isWhitespaceVisible() && view->isEolVisible());

        view->setIndentationStyle(true, 0);
        // An indent width of 0 becomes 1, and the tab width follows it.
        QCOMPARE(view->indentWidth(), 1);
        QCOMPARE(sci(*view, SCI_GETTABWIDTH), 1);
        view->setIndentationStyle(false, 3);
        QVERIFY(!view->indentUsesTabs());
        QCOMPARE(sci(*view, SCI_GETINDENT), 3);

        view->setIndentationGuides(IEditorView::IndentGuideMode::Real);
        QCOMPARE(view->indentationGuides(), IEditorView::IndentGuideMode::Real);
        sci(*view, SCI_SETINDENTATIONGUIDES, SC_IV_LOOKFORWARD);
        // Scintilla's look-forward guides are reported as Both.
        QCOMPARE(view->indentationGuides(), IEditorView::IndentGuideMode::Both);
        view->setIndentationGuides(IEditorView::IndentGuideMode::None);
        QCOMPARE(view->indentationGuides(), IEditorView::IndentGuideMode::None);
    }

    void paragraphHighlight_data()
    {
        QTest::addColumn<int>("caretLine");
        QTest::addColumn<qint64>("first");
        QTest::addColumn<qint64>("last");
        // Lines: 0-1 block, 2 blank, 3 spaces and tabs (blank), 4-6 block, 7 form feed, 8 nbsp.
        QTest::newRow("first block") << 0 << qint64(0) << qint64(1);
        QTest::newRow("blank line") << 2 << qint64(-1) << qint64(-1);
        QTest::newRow("whitespace line") << 3 << qint64(-1) << qint64(-1);
        // Form-feed and no-break-space lines count as text and only spaces and tabs make a line
        // blank, so the second block runs from 4 through 8.
        QTest::newRow("second block") << 5 << qint64(4) << qint64(8);
    }
    void paragraphHighlight()
    {
        QFETCH(int, caretLine);
        QFETCH(qint64, first);
        QFETCH(qint64, last);
        auto view = makeView("a\nb\n\n \t \nc\nd\ne\n\f\n\xc2\xa0\n");
        view->setParagraphHighlightEnabled(true);
        // Enabling the highlight selects Paragraph mode.
        QCOMPARE(view->paragraphHighlightMode(), IEditorView::HighlightMode::Paragraph);
        view->setCaretPosition({caretLine, 0, 0});
        // updateParagraphHighlight draws the highlight, and planParagraphHighlight gives the lines
        // it aims for.
        view->updateParagraphHighlight();
        const auto plan = view->planParagraphHighlight();
        QCOMPARE(plan.firstLine, first);
        QCOMPARE(plan.lastLine, last);
        const Highlighted shown = highlightedLines(*view);
        QCOMPARE(shown.first, first);
        QCOMPARE(shown.last, last);
        // The drawn lines must be exactly the planned ones, with no gaps and no leftovers.
        QCOMPARE(shown.count, first < 0 ? 0 : last - first + 1);
    }

    void paragraphHighlightModes()
    {
        auto view = makeView("a\nb\nc\n");
        // Choosing Line mode also turns the highlight on.
        view->setParagraphHighlightMode(IEditorView::HighlightMode::Line);
        QVERIFY(view->isParagraphHighlightEnabled());
        view->setCaretPosition({1, 0, 0});
        view->updateParagraphHighlight();
        Highlighted shown = highlightedLines(*view);
        QCOMPARE(shown.first, 1);
        QCOMPARE(shown.count, 1);
        // One line is the caret line, drawn like the marker: no marker, so the
        // component keeps no marker entry for each line of a large document.
        QVERIFY(!shown.byMarker);
        view->setEditorChromeColors(0, false, 0x123456, true);
        // The third colour argument sets the caret-line background.
        QCOMPARE(sci(*view, SCI_GETCARETLINEBACK), bgr(0x123456));
        // The caret line stays shown even without focus.
        QVERIFY(sci(*view, SCI_GETCARETLINEVISIBLEALWAYS) != 0);
        view->setParagraphHighlightMode(IEditorView::HighlightMode::Paragraph);
        view->updateParagraphHighlight();
        shown = highlightedLines(*view);
        QCOMPARE(shown.first, 0);
        QCOMPARE(shown.last, 2);
        QVERIFY(shown.byMarker);
        // In Paragraph mode the caret line is hidden and the marker draws the block.
        QCOMPARE(sci(*view, SCI_GETCARETLINEVISIBLE), 0);
        view->setParagraphHighlightMode(IEditorView::HighlightMode::Line);
        view->updateParagraphHighlight();
        QCOMPARE(highlightedLines(*view).count, 1);
        // Shown again after the markers, the caret line keeps the theme's
        // colour, not the component's default yellow.
        QCOMPARE(sci(*view, SCI_GETCARETLINEBACK), bgr(0x123456));
        view->setEditorChromeColors(0, false, 0x654321, true);
        QCOMPARE(sci(*view, SCI_GETCARETLINEBACK), bgr(0x654321));
        view->setParagraphHighlightMode(IEditorView::HighlightMode::None);
        // With None, no line keeps marker 24 and nothing is drawn.
        QCOMPARE(sci(*view, SCI_MARKERNEXT, 0, 1 << 24), -1);
        QCOMPARE(highlightedLines(*view).count, 0);
        QVERIFY(!view->isParagraphHighlightEnabled());
        view->setParagraphHighlightMode(IEditorView::HighlightMode::Line);
        view->updateParagraphHighlight();
        // Minimap mode hides the caret line.
        view->setMinimapMode(true);
        QCOMPARE(sci(*view, SCI_GETCARETLINEVISIBLE), 0);
    }

    // Only the lines the markers may be on are cleared at a caret move: after
    // edits that move those lines, the old highlight still goes whole.
    void highlightMovesAfterEditsThatMoveLines_data()
    {
        QTest::addColumn<QString>("edit"); // at the start of this line: insert or delete
        QTest::addColumn<int>("editLine");
        QTest::addColumn<int>("lines"); // lines inserted (>0) or deleted (<0)
        QTest::newRow("lines inserted above") << "insert" << 1 << 3;
        QTest::newRow("lines deleted above") << "delete" << 1 << -2;
        QTest::newRow("lines deleted across the highlight") << "delete" << 4 << -3;
        QTest::newRow("lines inserted in the highlight") << "insert" << 5 << 2;
        QTest::newRow("lines inserted below") << "insert" << 8 << 2;
    }
    void highlightMovesAfterEditsThatMoveLines()
    {
        QFETCH(QString, edit);
        QFETCH(int, editLine);
        QFETCH(int, lines);
        // Both modes run the same edit; Line mode draws with the caret line, Paragraph mode with
        // markers.
        for (const auto mode : {IEditorView::HighlightMode::Line, IEditorView::HighlightMode::Paragraph}) {
            auto view = makeView("l0\nl1\nl2\n\nl4\nl5\nl6\n\nl8\nl9\nl10\n");
            view->setParagraphHighlightMode(mode);
            view->setCaretPosition({5, 0, 0});
            view->updateParagraphHighlight();
            const std::int64_t at = view->positionForLine(editLine);
            // Positive counts insert that many line breaks at the line's start, and negative ones
            // delete that many bytes from there.
            if (lines > 0)
                sci(*view, SCI_INSERTTEXT, static_cast<std::uintptr_t>(at),
                    reinterpret_cast<std::intptr_t>(std::string(std::size_t(lines), '\n').c_str()));
            else
                sci(*view, SCI_DELETERANGE, static_cast<std::uintptr_t>(at), -lines);
            // The last line is empty after the final line break, so lineCount - 2 is the last text
            // line, whose block is highlighted next.
            view->setCaretPosition({view->lineCount() - 2, 0, 0});
            view->updateParagraphHighlight();
            const auto plan = view->planParagraphHighlight();
            const Highlighted shown = highlightedLines(*view);
            QCOMPARE(shown.first, plan.firstLine);
            QCOMPARE(shown.last, plan.lastLine);
            // A count equal to the span means no marker from the first highlight survived
            // elsewhere.
            QCOMPARE(shown.count, plan.lastLine - plan.firstLine + 1);
        }
    }

    void paragraphScanStopsAtTwoThousandLines()
    {
        std::string text;
        for (int i = 0; i < 3000; ++i)
            text += "x\n";
        text += "\nlast\n";
        auto view = makeView(text);
        view->setParagraphHighlightEnabled(true);
        view->setCaretPosition({1500, 0, 0});
        auto plan = view->planParagraphHighlight();
        // A block too long to scan falls back to the caret line alone, in its middle as at its
        // start below.
        QCOMPARE(plan.firstLine, 1500);
        QCOMPARE(plan.lastLine, 1500);
        auto fresh = makeView(text);
        fresh->setParagraphHighlightEnabled(true);
        fresh->setCaretPosition({0, 0, 0});
        plan = fresh->planParagraphHighlight();
        QCOMPARE(plan.firstLine, 0);
        QCOMPARE(plan.lastLine, 0);
        fresh->setCaretPosition({3001, 0, 0});
        plan = fresh->planParagraphHighlight();
        // The one-line block after the blank line is found as usual.
        QCOMPARE(plan.firstLine, 3001);
        QCOMPARE(plan.lastLine, 3001);
    }

    // Real keys typed at a line's end: the highlight follows where the typing
    // moves a paragraph's edges, then after an Up (the paragraph found before
    // the typing kept where its edges did not move).
    void paragraphFollowsTyping_data()
    {
        QTest::addColumn<int>("line");
        QTest::addColumn<QString>("keys"); // "<" is a backspace
        QTest::addColumn<qint64>("first");
        QTest::addColumn<qint64>("last");
        QTest::addColumn<qint64>("firstAbove"); // after an Up
        QTest::addColumn<qint64>("lastAbove");
        // Lines: 0-1 "a" "b", 2 blank, 3-4 "c" "d", 5 blank, 6 "e".
        QTest::newRow("letters in a block") << 1 << "xy" << 0ll << 1ll << 0ll << 1ll;
        QTest::newRow("letter on a block's last line") << 4 << "x" << 3ll << 4ll << 3ll << 4ll;
        QTest::newRow("blank line filled joins the blocks") << 2 << "x" << 0ll << 4ll << 0ll << 4ll;
        QTest::newRow("blank line below a block filled") << 5 << "x" << 3ll << 6ll << 3ll << 6ll;
        QTest::newRow("space on a blank line") << 2 << " " << -1ll << -1ll << 0ll << 1ll;
        QTest::newRow("line emptied splits the block") << 1 << "<" << -1ll << -1ll << 0ll << 0ll;
        QTest::newRow("filled, then emptied again") << 2 << "x<" << -1ll << -1ll << 0ll << 1ll;
    }
    void paragraphFollowsTyping()
    {
        QFETCH(int, line);
        QFETCH(QString, keys);
        QFETCH(qint64, first);
        QFETCH(qint64, last);
        QFETCH(qint64, firstAbove);
        QFETCH(qint64, lastAbove);
        auto view = makeView("a\nb\n\nc\nd\n\ne\n");
        view->setParagraphHighlightEnabled(true);
        QWidget* widget = view->nativeHost();
        widget->resize(400, 300);
        widget->show();
        QVERIFY(QTest::qWaitForWindowExposed(widget));
        view->setCaretPosition({line, 0, 0});
        // End puts the caret at the line's end, so typed keys append.
        QTest::keyClick(widget, Qt::Key_End);
        QCoreApplication::processEvents();
        // Each check lets pending events run and updates, then requires the plan and the drawn
        // lines to agree.
        auto check = [&](qint64 from, qint64 to) {
            QCoreApplication::processEvents();
            view->updateParagraphHighlight();
            const Highlighted shown = highlightedLines(*view);
            const auto plan = view->planParagraphHighlight();
            QCOMPARE(plan.firstLine, from);
            QCOMPARE(plan.lastLine, to);
            QCOMPARE(shown.first, from);
            QCOMPARE(shown.last, to);
        };
        for (const QChar c : keys) {
            // "<" in the keys is sent as Backspace, and any other character as typed text.
            if (c == QLatin1Char('<'))
                QTest::keyClick(widget, Qt::Key_Backspace);
            else
                QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
            QCoreApplication::processEvents();
        }
        check(first, last);
        QTest::keyClick(widget, Qt::Key_Up);
        check(firstAbove, lastAbove);
    }

    // Typing on a line of a paragraph too long to highlight reads no more of
    // it at each key: its edges are searched once, not again after each edit.
    void typingInALongParagraphReadsItOnce()
    {
        std::string text;
        for (int i = 0; i < 3000; ++i)
            text += "line\n";
        auto view = makeView(text);
        view->setParagraphHighlightEnabled(true);
        QWidget* widget = view->nativeHost();
        widget->resize(400, 300);
        widget->show();
        QVERIFY(QTest::qWaitForWindowExposed(widget));
        // The last of 3000 non-blank lines lies in a block longer than the scan allows.
        view->setCaretPosition({2999, 0, 0});
        QTest::keyClick(widget, Qt::Key_End);
        QCoreApplication::processEvents();
        view->updateParagraphHighlight();
        const std::int64_t searched = view->paragraphLinesReadCount();
        // The first update reads at least 2000 lines looking for the block's edges.
        QVERIFY(searched >= 2000);
        constexpr int kKeys = 20;
        for (int i = 0; i < kKeys; ++i) {
            QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QStringLiteral(" "), Qt::NoModifier);
            QCoreApplication::processEvents();
            view->updateParagraphHighlight();
        }
        QCOMPARE(view->textInRange(view->positionForLine(2999), view->length()),
                 "line" + std::string(kKeys, ' ') + "\n");
        // Twenty keys may read at most two lines each; on failure the message shows how many were
        // read.
        QVERIFY2(view->paragraphLinesReadCount() - searched <= 2 * kKeys,
                 qPrintable(QString::number(view->paragraphLinesReadCount() - searched)));
        const auto plan = view->planParagraphHighlight();
        QCOMPARE(plan.firstLine, 2999);
        // The plan stays the caret line alone.
        QCOMPARE(plan.lastLine, 2999);
    }

    // The highlighted indentation guide is the caret line's indentation, as
    // the caret moves and as typing changes that indentation.
    void indentGuideHighlightFollowsTheCaret()
    {
        auto view = makeView("a\n    b\n    c\n        d\ne\n");
        view->setIndentationStyle(false, 4);
        view->setIndentationGuides(IEditorView::IndentGuideMode::Real);
        QWidget* widget = view->nativeHost();
        widget->resize(400, 300);
        widget->show();
        QVERIFY(QTest::qWaitForWindowExposed(widget));
        view->setCaretPosition({0, 0, 0});
        QCoreApplication::processEvents();
        const std::vector<std::intptr_t> expected = {4, 4, 8, 0};
        for (const std::intptr_t column : expected) {
            QTest::keyClick(widget, Qt::Key_Down);
            QCoreApplication::processEvents();
            QCOMPARE(sci(*view, SCI_GETHIGHLIGHTGUIDE), column);
        }
        QTest::keyClick(widget, Qt::Key_Up);
        QTest::keyClick(widget, Qt::Key_Home);
        QTest::keyClick(widget, Qt::Key_Tab);
        QCoreApplication::processEvents();
        QCOMPARE(sci(*view, SCI_GETLINEINDENTATION, 3), 12);
        QCOMPARE(sci(*view, SCI_GETHIGHLIGHTGUIDE), 12);
        view->setIndentationGuides(IEditorView::IndentGuideMode::None);
        // With guides off, the highlighted guide is 0.
        QCOMPARE(sci(*view, SCI_GETHIGHLIGHTGUIDE), 0);
    }

    // A key and the caret's blinks redraw a line of text: the line numbers
    // beside it stay as a full paint drew them while the text changes.
    void lineRedrawsKeepTheMargin()
    {
        auto view = makeView("first\nsecond\nthird\n");
        view->setFont("DejaVu Sans Mono", 11);
        QWidget* widget = view->nativeHost();
        widget->resize(400, 200);
        widget->show();
        QVERIFY(QTest::qWaitForWindowExposed(widget));
        widget->setFocus();
        QTest::qWait(50);
        // This is the x of the first text byte; everything left of it is margin.
        const int textX = int(sci(*view, SCI_POINTXFROMPOSITION, 0, 0));
        QVERIFY(textX > 10);
        // Grabbing from the screen, rather than rendering the widget anew, gives what was actually
        // painted.
        auto shown = [&] { return widget->screen()->grabWindow(widget->winId()).toImage(); };
        const QImage before = shown();
        const QRect margin(0, 0, textX - 1, before.height());
        const QRect text(textX, 0, before.width() - textX, before.height());
        view->setCaretPosition({1, 0, 0});
        QTest::keyClick(widget, Qt::Key_End);
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QStringLiteral("x"), Qt::NoModifier);
        QTest::qWait(600); // a blink too
        const QImage after = shown();
        // The typed "x" changed the text area.
        QVERIFY(after.copy(text) != before.copy(text));
        // The margin must match pixel for pixel.
        QCOMPARE(after.copy(margin), before.copy(margin));
        QCOMPARE(view->textInRange(0, view->length()), std::string("first\nsecondx\nthird\n"));
    }

    void sharedViewsHighlightTheirOwnBlocks()
    {
        auto first = makeView("a\nb\n\nc\nd\n");
        auto second = first->createSharedView();
        auto* shared = dynamic_cast<ScintillaEditorView*>(second.get());
        QVERIFY(shared);
        shared->setMinimapMode(false);
        // Each view of a document gets its own paragraph marker number, at least 18.
        QVERIFY(shared->paragraphMarkerNumber() != first->paragraphMarkerNumber());
        QVERIFY(shared->paragraphMarkerNumber() >= 18);
        first->setParagraphHighlightEnabled(true);
        shared->setParagraphHighlightEnabled(true);
        first->setCaretPosition({0, 0, 0});
        shared->setCaretPosition({4, 0, 0});
        first->updateParagraphHighlight();
        shared->updateParagraphHighlight();
        const std::intptr_t mine = std::intptr_t{1} << first->paragraphMarkerNumber();
        const std::intptr_t theirs = std::intptr_t{1} << shared->paragraphMarkerNumber();
        QCOMPARE(sci(*first, SCI_MARKERNEXT, 0, mine), 0);
        QCOMPARE(sci(*first, SCI_MARKERPREVIOUS, 10, mine), 1);
        QCOMPARE(sci(*first, SCI_MARKERNEXT, 0, theirs), 3);
        QCOMPARE(sci(*first, SCI_MARKERPREVIOUS, 10, theirs), 4);
        // Each view draws only its own marker.
        QCOMPARE(sci(*first, SCI_MARKERSYMBOLDEFINED, static_cast<std::uintptr_t>(shared->paragraphMarkerNumber())),
                 SC_MARK_EMPTY);
        second.reset();
        // Destroying the shared view removes its markers from the document.
        QCOMPARE(sci(*first, SCI_MARKERNEXT, 0, theirs), -1);
    }

    // The picture a user would see: saved to the build folder for review.
    void screenshotShowsColouring()
    {
        auto view = makeView(kSource);
        view->setDefaultColors(kThemeFore, true, kThemeBack, true);
        view->setFont("DejaVu Sans Mono", 11);
        view->applyColorizer(cppSpec());
        view->setFoldingEnabled(true);
        view->toggleBookmark(3);
        view->setLineMarkers({{5, 0}});
        plugin::Diagnostic error;
        error.start = view->positionForLine(4) + 4;
        error.end = error.start + 3;
        view->setDiagnostics({error});
        view->setParagraphHighlightMode(IEditorView::HighlightMode::Line);
        view->setEditorChromeColors(0x264F78, true, 0x2A2D2E, true);
        QWidget* widget = view->nativeHost();
        widget->resize(640, 300);
        widget->show();
        QVERIFY(QTest::qWaitForWindowExposed(widget));
        // Colouring is forced before the grab so the image does not depend on how far painting
        // styled.
        sci(*view, SCI_COLOURISE, 0, -1);
        const QImage image = widget->grab().toImage();
        const QString path = QDir(zoqtest::binaryPath()).filePath("editor-view-colouring.png");
        QVERIFY(image.save(path));
        // The keyword colour is on screen somewhere.
        bool keywordSeen = false;
        // QImage pixels are 0xAARRGGBB, so masking off alpha lets the RGB constant match directly,
        // without bgr().
        for (int y = 0; y < image.height() && !keywordSeen; ++y)
            for (int x = 0; x < image.width() && !keywordSeen; ++x)
                keywordSeen = (image.pixel(x, y) & 0xFFFFFF) == kKeyword;
        QVERIFY(keywordSeen);
    }

    // URLs are underlined in plain text (a lexer's styles take their place).
    void screenshotShowsUrlUnderlines()
    {
        auto view = makeView("Plain notes\nsee https://example.org/docs and www.example.com.\n");
        view->setFont("DejaVu Sans Mono", 11);
        view->setUrlHighlightEnabled(true);
        QWidget* widget = view->nativeHost();
        widget->resize(640, 120);
        widget->show();
        QVERIFY(QTest::qWaitForWindowExposed(widget));
        const QImage image = widget->grab().toImage();
        QVERIFY(image.save(QDir(zoqtest::binaryPath()).filePath("editor-view-plain-url.png")));
        int urlPixels = 0;
        // Counts pixels of exactly this colour; more than 100 are required, so a few stray pixels
        // cannot pass.
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                urlPixels += (image.pixel(x, y) & 0xFFFFFF) == 0x0066CC ? 1 : 0;
        QVERIFY(urlPixels > 100);
    }
};

// The widgets need a full application object.
QTEST_MAIN(TestViewColouring)
#include "tst_view_colouring.moc"
