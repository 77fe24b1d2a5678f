// Colouring, colours, folding, wrapping, indentation and the current-line or
// paragraph highlight.
#include "editor/ScintillaEditorView.h"

#include <algorithm>

#include <QTimer>

// ILexer.h must come before Lexilla.h, which only forward-declares ILexer5.
#include "ILexer.h"
#include "Lexilla.h"
#include "ScintillaEditBase.h"
#include "editor/ScintillaViewConstants.h"

namespace ZOQ {

using namespace editor::view;

namespace {

// The Comment, Documentation, String and Character categories count here. applyColorizer uses this
// test to collect commentOrStringStyles.
bool isCommentOrString(plugin::SyntaxCategory category)
{
    return category == plugin::SyntaxCategory::Comment || category == plugin::SyntaxCategory::Documentation
           || category == plugin::SyntaxCategory::String || category == plugin::SyntaxCategory::Character;
}

// Two plans that both lack lines are equal whatever their line fields hold, so long as their modes
// match. A plan with lines is equal only to one with the same mode, firstLine and lastLine.
bool samePlan(const editor::ParagraphMarkerPlan& a, const editor::ParagraphMarkerPlan& b)
{
    if (a.mode != b.mode)
        return false;
    if (!a.hasLines() && !b.hasLines())
        return true;
    return a.hasLines() == b.hasLines() && a.firstLine == b.firstLine && a.lastLine == b.lastLine;
}

// Up to this size a lexed document is styled whole in idle time, so that
// every part of it is coloured and folded before it is scrolled to. A longer
// one (coloured only when the user lifts the size limit) is styled as far as
// it is shown, when it is shown: styling all of 100 MiB of C++ costs seconds
// of CPU and tens of megabytes of the lexer's line states for text nobody
// may ever look at.
constexpr std::int64_t kWholeDocumentIdleStylingBytes = std::int64_t(16) << 20;

} // namespace

// Every one of the 256 style slots gets the family and size, so lexer styles and the component's
// own styles share one font. An empty family, or a size of 0 or less, leaves that attribute as it
// was. When both are unset, nothing is sent.
void ScintillaEditorView::applyFont()
{
    if (fontFamilyValue.empty() && fontSizeValue <= 0)
        return;
    for (std::uintptr_t style = 0; style < 256; ++style) {
        if (!fontFamilyValue.empty())
            send(SCI_STYLESETFONT, style, reinterpret_cast<std::intptr_t>(fontFamilyValue.c_str()));
        if (fontSizeValue > 0)
            send(SCI_STYLESETSIZE, style, fontSizeValue);
    }
}

// The four folding properties follow foldingEnabled. fold.compact is 0 whether folding is on or
// off. applyColorizer calls this after SCI_SETILEXER, so that the newly installed lexer receives
// these properties.
void ScintillaEditorView::applyFoldProperties()
{
    const char* value = foldingEnabled ? "1" : "0";
    for (const char* property : {"fold", "fold.comment", "fold.preprocessor", "fold.html"})
        send(SCI_SETPROPERTY, reinterpret_cast<std::uintptr_t>(property), reinterpret_cast<std::intptr_t>(value));
    send(SCI_SETPROPERTY, reinterpret_cast<std::uintptr_t>("fold.compact"), reinterpret_cast<std::intptr_t>("0"));
}

void ScintillaEditorView::applyColorizer(const plugin::ColorizerSpec& spec)
{
    // An empty lexer name, or a name CreateLexer does not know, yields no lexer. The view then
    // falls back to plain uncoloured text.
    Scintilla::ILexer5* lexer = spec.lexer.empty() ? nullptr : CreateLexer(spec.lexer.c_str());
    if (!lexer) {
        clearSyntaxColoring();
        return;
    }
    // The component owns the lexer from here on and releases it when replaced.
    send(SCI_SETIDLESTYLING,
         send(SCI_GETLENGTH) > kWholeDocumentIdleStylingBytes ? SC_IDLESTYLING_NONE : SC_IDLESTYLING_ALL);
    // Idle styling is chosen from the length before the lexer is installed. For example, a 20 MiB
    // document exceeds the 16 MiB limit and gets SC_IDLESTYLING_NONE, while a 1 MiB one gets
    // SC_IDLESTYLING_ALL.
    send(SCI_SETILEXER, 0, reinterpret_cast<std::intptr_t>(lexer));
    lexerSet = true;
    stylesKnownClear = false;
    // The caret takes the colorizer's default foreground, so it stays visible against that
    // foreground's matching background.
    if (spec.hasDefaultForeground) {
        send(SCI_STYLESETFORE, STYLE_DEFAULT, toComponentColour(spec.defaultForeground));
        send(SCI_SETCARETFORE, static_cast<std::uintptr_t>(toComponentColour(spec.defaultForeground)));
    }
    if (spec.hasDefaultBackground)
        send(SCI_STYLESETBACK, STYLE_DEFAULT, toComponentColour(spec.defaultBackground));
    // SCI_STYLECLEARALL copies STYLE_DEFAULT onto every style. It must therefore follow the
    // default colours and precede the per-style settings below. The margin theme, font and brace
    // styles are reapplied after it because the copy overwrites them.
    send(SCI_STYLECLEARALL);
    updateMarginTheme();
    applyFont();
    applyBraceStyles();
    for (const auto& keywords : spec.keywordSets)
        send(SCI_SETKEYWORDS, static_cast<std::uintptr_t>(keywords.index),
             reinterpret_cast<std::intptr_t>(keywords.words.c_str()));

    // The category maps are rebuilt from the spec alone. A style number the spec does not list
    // reports as Default in categorySpans.
    styleCategories.clear();
    commentOrStringStyles.clear();
    for (const auto& entry : spec.styles) {
        const auto style = static_cast<std::uintptr_t>(entry.style);
        styleCategories[entry.style] = entry.category;
        if (entry.hasForeground)
            send(SCI_STYLESETFORE, style, toComponentColour(entry.foreground));
        if (entry.hasBackground)
            send(SCI_STYLESETBACK, style, toComponentColour(entry.background));
        // Bold and italic are sent for every entry, false included, so each listed style states
        // both attributes explicitly.
        send(SCI_STYLESETBOLD, style, entry.bold ? 1 : 0);
        send(SCI_STYLESETITALIC, style, entry.italic ? 1 : 0);
        if (isCommentOrString(entry.category))
            commentOrStringStyles.insert(entry.style);
    }
    colorizerIdValue = spec.id;
    applyFoldProperties();
    urlRanges.clear();
    // Moving the styling start back to 0 makes the text be lexed again with the new lexer and
    // styles, from the beginning.
    send(SCI_STARTSTYLING, 0);
}

// Removes the lexer and returns every style to the plain defaults stored by setDefaultColors. This
// is the only path here that applies the URL style together with the default colours.
void ScintillaEditorView::clearSyntaxColoring()
{
    styleCategories.clear();
    commentOrStringStyles.clear();
    send(SCI_SETILEXER, 0, 0);
    lexerSet = false;
    styleWholeText(0);
    send(SCI_STYLESETFORE, STYLE_DEFAULT, toComponentColour(defaultFore));
    send(SCI_STYLESETBACK, STYLE_DEFAULT, toComponentColour(defaultBack));
    send(SCI_STYLECLEARALL);
    updateMarginTheme();
    applyFont();
    colorizerIdValue.clear();
    applyBraceStyles();
    applyUrlStyle();
    // URL ranges are recomputed only when URL highlighting is on; otherwise the style alone is
    // reset.
    if (urlHighlightEnabled)
        updateUrlHighlight();
}

// Reads one style per byte through the component and merges equal neighbouring categories into
// spans. For example, positions 5 to 9 with styles mapping to Comment, Comment, Default, Default,
// Default give {5,2,Comment} and {7,3,Default}. The cost is one send per byte of the range.
std::vector<plugin::CategorySpan> ScintillaEditorView::categorySpans(std::int64_t from, std::int64_t to) const
{
    const std::int64_t size = length();
    // from is clamped into [0, size] and to only from above. A range that ends up empty or
    // reversed, such as from 50 and to 20, returns no spans.
    from = std::clamp<std::int64_t>(from, 0, size);
    to = std::min(to, size);
    if (from >= to)
        return {};
    if (styleCategories.empty())
        return {{from, to - from, plugin::SyntaxCategory::Default}};
    std::vector<plugin::CategorySpan> spans;
    for (std::int64_t position = from; position < to; ++position) {
        const auto style = static_cast<std::int32_t>(send(SCI_GETSTYLEAT, static_cast<std::uintptr_t>(position)));
        const auto found = styleCategories.find(style);
        const auto category = found == styleCategories.end() ? plugin::SyntaxCategory::Default : found->second;
        if (!spans.empty() && spans.back().category == category)
            ++spans.back().length;
        else
            spans.push_back({position, 1, category});
    }
    return spans;
}

std::string ScintillaEditorView::colorizerId() const
{
    return colorizerIdValue;
}

// A missing colour falls back to black text or a white background.
void ScintillaEditorView::setDefaultColors(std::uint32_t fore, bool hasFore, std::uint32_t back, bool hasBack)
{
    defaultFore = hasFore ? fore : 0x000000;
    defaultBack = hasBack ? back : 0xFFFFFF;
    send(SCI_SETCARETFORE, static_cast<std::uintptr_t>(toComponentColour(defaultFore)));
    applyBraceStyles();
    updateMarginTheme();
    // With a colorizer installed, the spec's own defaults stay on STYLE_DEFAULT. Only plain text
    // is restyled here.
    if (colorizerIdValue.empty())
        clearSyntaxColoring();
}

void ScintillaEditorView::setEditorChromeColors(std::uint32_t selectionBack, bool hasSelectionBack,
                                                std::uint32_t lineBack, bool hasCurrentLineBack)
{
    // The first argument 1 tells the component to use this selection background. Without a colour,
    // the current selection setting stays untouched.
    if (hasSelectionBack)
        send(SCI_SETSELBACK, 1, toComponentColour(selectionBack));
    if (hasCurrentLineBack) {
        // The current-line colour is stored and reaches the component through the paragraph marker
        // definitions, which serve both the marker and the caret line.
        currentLineBack = lineBack;
        applyParagraphMarkerDefinitions();
    }
}

EditorDecorationColors ScintillaEditorView::decorationColors() const
{
    return decorationColorsValue;
}

void ScintillaEditorView::setDecorationColors(const EditorDecorationColors& colors)
{
    decorationColorsValue = colors;
    applyBraceStyles();
    applyIndicatorColors();
    // The URL style is reapplied only for uncoloured text, matching what clearSyntaxColoring does.
    if (colorizerIdValue.empty())
        applyUrlStyle();
}

void ScintillaEditorView::setFoldingEnabled(bool enabled)
{
    if (enabled == foldingEnabled)
        return;
    foldingEnabled = enabled;
    applyFoldProperties();
    // The minimap never shows a fold margin. Restarting styling from 0 makes the lexer compute
    // fold levels for the text again.
    if (enabled) {
        if (!minimapMode)
            send(SCI_SETMARGINWIDTHN, kFoldMargin, kFoldMarginWidth);
        send(SCI_STARTSTYLING, 0);
    } else {
        // Everything is expanded before the margin disappears, so no lines stay hidden without a
        // way to reopen them.
        send(SCI_FOLDALL, SC_FOLDACTION_EXPAND);
        send(SCI_SETMARGINWIDTHN, kFoldMargin, 0);
    }
}

bool ScintillaEditorView::isFoldingEnabled() const
{
    return foldingEnabled;
}

void ScintillaEditorView::toggleFoldAtLine(std::int64_t line)
{
    if (line < 0 || line > lineCount() - 1)
        return;
    // A line that is not a fold header toggles its enclosing header. A line with no parent (-1)
    // leaves the folds unchanged.
    std::int64_t header = line;
    if ((send(SCI_GETFOLDLEVEL, static_cast<std::uintptr_t>(line)) & SC_FOLDLEVELHEADERFLAG) == 0) {
        header = send(SCI_GETFOLDPARENT, static_cast<std::uintptr_t>(line));
        if (header < 0)
            return;
    }
    send(SCI_TOGGLEFOLD, static_cast<std::uintptr_t>(header));
}

void ScintillaEditorView::foldAll()
{
    // Fold levels exist only for lexed text, and documents over 16 MiB get no idle styling. Lexing
    // the whole text first lets the contract reach headers that have not yet been scrolled to.
    send(SCI_COLOURISE, 0, -1);
    send(SCI_FOLDALL, SC_FOLDACTION_CONTRACT);
}

void ScintillaEditorView::unfoldAll()
{
    send(SCI_FOLDALL, SC_FOLDACTION_EXPAND);
}

void ScintillaEditorView::setWordWrapEnabled(bool enabled)
{
    const bool wasWrapped = isWordWrapEnabled();
    send(SCI_SETWRAPMODE, enabled ? SC_WRAP_WORD : SC_WRAP_NONE);
    // Leaving wrap cancels any pending shrink and resets the scroll width to 1. The width set in
    // wrapped mode does not carry over.
    if (!enabled && wasWrapped) {
        stopScrollWidthTimer();
        send(SCI_SETSCROLLWIDTH, 1);
    }
}

bool ScintillaEditorView::isWordWrapEnabled() const
{
    return send(SCI_GETWRAPMODE) != SC_WRAP_NONE;
}

void ScintillaEditorView::setWrapIndentMode(WrapIndentMode mode)
{
    // Same is the fallback for any mode other than Left or Indent.
    int value = SC_WRAPINDENT_SAME;
    if (mode == WrapIndentMode::Left)
        value = SC_WRAPINDENT_FIXED;
    else if (mode == WrapIndentMode::Indent)
        value = SC_WRAPINDENT_INDENT;
    send(SCI_SETWRAPINDENTMODE, static_cast<std::uintptr_t>(value));
}

IEditorView::WrapIndentMode ScintillaEditorView::wrapIndentMode() const
{
    // DEEPINDENT, which this view never sets, reads back as Indent, so the round trip is not exact
    // for that mode.
    switch (send(SCI_GETWRAPINDENTMODE)) {
    case SC_WRAPINDENT_FIXED:
        return WrapIndentMode::Left;
    case SC_WRAPINDENT_INDENT:
    case SC_WRAPINDENT_DEEPINDENT:
        return WrapIndentMode::Indent;
    default:
        return WrapIndentMode::Same;
    }
}

void ScintillaEditorView::setLineEndingMode(plugin::LineEnding ending)
{
    // Any ending other than Windows or Macintosh selects LF. Reading the mode back maps every
    // other value to Unix.
    int mode = SC_EOL_LF;
    if (ending == plugin::LineEnding::Windows)
        mode = SC_EOL_CRLF;
    else if (ending == plugin::LineEnding::Macintosh)
        mode = SC_EOL_CR;
    send(SCI_SETEOLMODE, static_cast<std::uintptr_t>(mode));
}

plugin::LineEnding ScintillaEditorView::lineEndingMode() const
{
    switch (send(SCI_GETEOLMODE)) {
    case SC_EOL_CRLF:
        return plugin::LineEnding::Windows;
    case SC_EOL_CR:
        return plugin::LineEnding::Macintosh;
    default:
        return plugin::LineEnding::Unix;
    }
}

void ScintillaEditorView::setWhitespaceVisible(bool visible)
{
    // Visible whitespace is always shown, never only after indentation. isWhitespaceVisible treats
    // any mode other than invisible as visible.
    send(SCI_SETVIEWWS, visible ? SCWS_VISIBLEALWAYS : SCWS_INVISIBLE);
}

bool ScintillaEditorView::isWhitespaceVisible() const
{
    return send(SCI_GETVIEWWS) != SCWS_INVISIBLE;
}

void ScintillaEditorView::setEolVisible(bool visible)
{
    send(SCI_SETVIEWEOL, visible ? 1 : 0);
}

bool ScintillaEditorView::isEolVisible() const
{
    return send(SCI_GETVIEWEOL) != 0;
}

void ScintillaEditorView::setIndentationStyle(bool tabs, std::int32_t width)
{
    useTabs = tabs;
    // Widths below 2 become 1, so 0 or -3 give 1. The same width serves as both tab size and
    // indent size.
    indentWidthValue = width < 2 ? 1 : width;
    send(SCI_SETUSETABS, useTabs ? 1 : 0);
    send(SCI_SETTABWIDTH, static_cast<std::uintptr_t>(indentWidthValue));
    send(SCI_SETINDENT, static_cast<std::uintptr_t>(indentWidthValue));
    // Tab indents a selected block and Backspace in indentation unindents, both always enabled.
    send(SCI_SETTABINDENTS, 1);
    send(SCI_SETBACKSPACEUNINDENTS, 1);
}

bool ScintillaEditorView::indentUsesTabs() const
{
    return useTabs;
}

std::int32_t ScintillaEditorView::indentWidth() const
{
    return indentWidthValue;
}

void ScintillaEditorView::setIndentationGuides(IndentGuideMode mode)
{
    int value = SC_IV_NONE;
    // Both maps to look-both guides. Reading back also maps look-forward to Both.
    if (mode == IndentGuideMode::Real)
        value = SC_IV_REAL;
    else if (mode == IndentGuideMode::Both)
        value = SC_IV_LOOKBOTH;
    send(SCI_SETINDENTATIONGUIDES, static_cast<std::uintptr_t>(value));
    updateIndentGuideHighlight();
}

IEditorView::IndentGuideMode ScintillaEditorView::indentationGuides() const
{
    switch (send(SCI_GETINDENTATIONGUIDES)) {
    case SC_IV_REAL:
        return IndentGuideMode::Real;
    case SC_IV_LOOKFORWARD:
    case SC_IV_LOOKBOTH:
        return IndentGuideMode::Both;
    default:
        return IndentGuideMode::None;
    }
}

void ScintillaEditorView::updateIndentGuideHighlight()
{
    // The highlighted guide column is the indentation of the caret's line, or 0 when guides are
    // off.
    std::intptr_t column = 0;
    if (send(SCI_GETINDENTATIONGUIDES) != SC_IV_NONE) {
        const auto line = send(SCI_LINEFROMPOSITION, static_cast<std::uintptr_t>(send(SCI_GETCURRENTPOS)));
        column = send(SCI_GETLINEINDENTATION, static_cast<std::uintptr_t>(line));
    }
    // The component redraws the whole view whenever it is given a column
    // other than 0, even the one it has: sent only when the column changes.
    // Lines whose guides an edit changes are redrawn by the edit itself.
    if (column != send(SCI_GETHIGHLIGHTGUIDE))
        send(SCI_SETHIGHLIGHTGUIDE, static_cast<std::uintptr_t>(column));
}

// Current-line and paragraph highlight

void ScintillaEditorView::setParagraphHighlightMode(HighlightMode mode)
{
    // A change of mode hides the caret line, deletes every paragraph marker and forgets the
    // tracked range and cache. It then plans afresh unless the new mode is None. firstLine 0 with
    // lastLine -1 is the empty range.
    if (mode == highlightMode)
        return;
    highlightMode = mode;
    send(SCI_SETCARETLINEVISIBLE, 0);
    if (paragraphMarker >= 0)
        send(SCI_MARKERDELETEALL, static_cast<std::uintptr_t>(paragraphMarker));
    markedFirstLine = 0;
    markedLastLine = -1;
    forgetParagraphState();
    if (mode != HighlightMode::None)
        updateParagraphHighlight();
}

IEditorView::HighlightMode ScintillaEditorView::paragraphHighlightMode() const
{
    return highlightMode;
}

void ScintillaEditorView::setParagraphHighlightEnabled(bool enabled)
{
    // Enabling selects Paragraph mode, not Line mode.
    setParagraphHighlightMode(enabled ? HighlightMode::Paragraph : HighlightMode::None);
}

bool ScintillaEditorView::isParagraphHighlightEnabled() const
{
    return highlightMode != HighlightMode::None;
}

void ScintillaEditorView::forgetParagraphState()
{
    // This drops the applied plan and the paragraph cache, so the next update searches and redraws
    // from nothing.
    appliedPlanValid = false;
    paragraphCache = {};
}

bool ScintillaEditorView::isBlankLine(std::int64_t line) const
{
    // paragraphLinesRead counts every blank-line probe, including those from const callers.
    ++paragraphLinesRead;
    // The component skips the spaces and tabs of the indentation itself; the
    // line is blank when they reach its end (CR and LF are line ends there).
    const auto at = static_cast<std::uintptr_t>(line);
    return send(SCI_GETLINEINDENTPOSITION, at) >= send(SCI_GETLINEENDPOSITION, at);
}

// An edit within one line of the paragraph found last that leaves text on
// that line keeps the paragraph's edges where they were, so typing in a long
// paragraph does not search it again at each key.
bool ScintillaEditorView::editKeepsParagraph(std::int64_t position, std::int64_t linesAdded) const
{
    const ParagraphCache& cache = paragraphCache;
    // This rules out an invalid cache, an edit that adds or removes lines, and a cache that
    // records only a blank line. A line left blank by the edit splits the paragraph, so it also
    // returns false.
    if (!cache.valid || linesAdded != 0 || cache.firstLine > cache.lastLine)
        return false;
    const std::int64_t line = send(SCI_LINEFROMPOSITION, static_cast<std::uintptr_t>(position));
    return line >= cache.firstLine && line <= cache.lastLine && !isBlankLine(line);
}

editor::ParagraphMarkerPlan ScintillaEditorView::planParagraphHighlight()
{
    editor::ParagraphMarkerPlan plan;
    // The mode is part of the plan, so samePlan notices a mode change even over the same lines.
    plan.mode = static_cast<std::int32_t>(highlightMode);
    if (highlightMode == HighlightMode::None)
        return plan;
    const std::int64_t caretLine = send(SCI_LINEFROMPOSITION, static_cast<std::uintptr_t>(send(SCI_GETCURRENTPOS)));
    auto caretAlone = [&plan, caretLine]() {
        plan.firstLine = caretLine;
        plan.lastLine = caretLine;
        return plan;
    };
    if (highlightMode == HighlightMode::Line)
        return caretAlone();

    const std::int64_t lines = send(SCI_GETLINECOUNT);
    const std::int64_t c = caretLine;
    // A caret outside the document's lines empties the cache and gives an empty plan.
    if (lines < 1 || c < 0 || c > lines - 1) {
        paragraphCache = {};
        return plan;
    }
    auto& cache = paragraphCache;
    // A different line count means edges may have shifted, so the cached block is discarded.
    if (cache.valid && cache.lineCount != lines)
        cache = {};
    const bool haveBlock = cache.valid && cache.firstLine <= cache.lastLine;

    bool scanFromCache = false;
    // Inside a known block, a block marked too long shows the caret line only, and a fully bounded
    // block is reused without reading. Otherwise, if a known edge already lies kParagraphScanLimit
    // or more lines from the caret, the block is marked too long. If not, scanning continues from
    // the cached edges.
    if (haveBlock && c >= cache.firstLine && c <= cache.lastLine) {
        if (cache.tooLong)
            return caretAlone();
        if (cache.topBounded && cache.bottomBounded) {
            plan.firstLine = cache.firstLine;
            plan.lastLine = cache.lastLine;
            return plan;
        }
        if ((c >= kParagraphScanLimit + 1 && cache.firstLine <= c - kParagraphScanLimit)
            || (c + kParagraphScanLimit < lines - 1 && cache.lastLine >= c + kParagraphScanLimit)) {
            cache.tooLong = true;
            return caretAlone();
        }
        scanFromCache = true;
    } else if (cache.valid) {
        // The caret on the blank line recorded last, or on the blank line just past a bounded
        // edge, gives an empty plan without reading any line.
        if (c == cache.lastBlankLine)
            return plan;
        if (haveBlock && cache.topBounded && c == cache.firstLine - 1)
            return plan;
        if (haveBlock && cache.bottomBounded && c == cache.lastLine + 1)
            return plan;
    }

    if (!scanFromCache) {
        // A blank caret line right below or above the block bounds that edge and keeps the block.
        // Any other blank line resets the cache. In every case the blank line is recorded.
        if (isBlankLine(c)) {
            if (haveBlock && c == cache.lastLine + 1) {
                cache.bottomBounded = true;
            } else if (haveBlock && c == cache.firstLine - 1) {
                cache.topBounded = true;
            } else {
                cache = {};
            }
            cache.lastBlankLine = c;
            cache.valid = true;
            cache.lineCount = lines;
            return plan;
        }
        // Stepping onto the non-blank line just past an unbounded edge grows the block by one line
        // instead of searching it again.
        if (haveBlock && c == cache.lastLine + 1 && !cache.bottomBounded) {
            cache.lastLine = c;
            if (cache.tooLong)
                return caretAlone();
        } else if (haveBlock && c == cache.firstLine - 1 && !cache.topBounded) {
            cache.firstLine = c;
            if (cache.tooLong)
                return caretAlone();
        } else {
            cache = {};
            cache.firstLine = c;
            cache.lastLine = c;
        }
    }

    while (!cache.topBounded && !cache.tooLong) {
        if (cache.firstLine == 0 || isBlankLine(cache.firstLine - 1))
            cache.topBounded = true;
        else if (c - cache.firstLine >= kParagraphScanLimit)
            cache.tooLong = true;
        else
            --cache.firstLine;
    }
    // This is the same search downward, bounded by the last line or a blank line below.
    while (!cache.tooLong && !cache.bottomBounded) {
        if (cache.lastLine >= lines - 1 || isBlankLine(cache.lastLine + 1))
            cache.bottomBounded = true;
        else if (cache.lastLine - c >= kParagraphScanLimit)
            cache.tooLong = true;
        else
            ++cache.lastLine;
    }
    // The caret now sits in a block, so no blank line is recorded.
    cache.lastBlankLine = -1;
    cache.valid = true;
    cache.lineCount = lines;
    if (cache.tooLong)
        return caretAlone();
    plan.firstLine = cache.firstLine;
    plan.lastLine = cache.lastLine;
    return plan;
}

bool ScintillaEditorView::paragraphMarkersMatchDocument(const editor::ParagraphMarkerPlan& plan) const
{
    // Without a marker number, only an empty plan can match.
    if (paragraphMarker < 0)
        return !plan.hasLines();
    const std::intptr_t mask = std::intptr_t{1} << paragraphMarker;
    // Only the first and last marked lines are compared with the plan; lines between them are not
    // read.
    const auto first = send(SCI_MARKERNEXT, 0, mask);
    if (!plan.hasLines())
        return first < 0;
    if (first != plan.firstLine)
        return false;
    const auto lastLine = static_cast<std::uintptr_t>(std::max<std::int64_t>(send(SCI_GETLINECOUNT) - 1, 0));
    return send(SCI_MARKERPREVIOUS, lastLine, mask) == plan.lastLine;
}

void ScintillaEditorView::updateParagraphHighlight()
{
    if (paragraphMarker < 0)
        return;
    const editor::ParagraphMarkerPlan plan = planParagraphHighlight();
    // The caret's line alone is drawn as the component's caret line. A marker
    // would make the component keep a marker entry for every line of the
    // document (8 bytes a line, 100 MB in a file of 12 million lines) and move
    // them all at edits.
    const bool caretLineAlone = plan.hasLines() && plan.firstLine == plan.lastLine;
    // A single-line plan is drawn as the caret line, so its marked copy has no lines.
    editor::ParagraphMarkerPlan marked = plan;
    if (caretLineAlone)
        marked.firstLine = marked.lastLine = -1;
    // For an unchanged plan nothing is done unless the markers are dirty. When they are dirty, the
    // document's markers are checked against the plan's edges, since edits may have moved them.
    if (appliedPlanValid && samePlan(plan, appliedPlan)) {
        if (!paragraphMarkersDirty)
            return;
        paragraphMarkersDirty = false;
        if (paragraphMarkersMatchDocument(marked))
            return;
    }
    setCaretLineShown(caretLineAlone);
    applyingParagraphMarkers = true;
    const auto marker = static_cast<std::intptr_t>(paragraphMarker);
    // Clearing every line costs a pass over all of them, at each caret move in
    // a file of millions of lines: clear only where the markers can be, unless
    // something else moved them.
    constexpr std::int64_t kClearEachLineLimit = 4096;
    if (!paragraphMarkersDirty && markedLastLine - markedFirstLine < kClearEachLineLimit) {
        // A line that took in a deleted line's marker holds it twice; one delete takes one.
        const std::intptr_t mask = std::intptr_t{1} << paragraphMarker;
        for (std::int64_t line = markedFirstLine; line <= markedLastLine; ++line) {
            while ((send(SCI_MARKERGET, static_cast<std::uintptr_t>(line)) & mask) != 0)
                send(SCI_MARKERDELETE, static_cast<std::uintptr_t>(line), marker);
        }
    } else {
        send(SCI_MARKERDELETEALL, static_cast<std::uintptr_t>(marker));
    }
    // The tracked range is emptied first and refilled only when markers were added.
    markedFirstLine = 0;
    markedLastLine = -1;
    if (marked.hasLines()) {
        for (std::int64_t line = marked.firstLine; line <= marked.lastLine; ++line)
            send(SCI_MARKERADD, static_cast<std::uintptr_t>(line), marker);
        markedFirstLine = marked.firstLine;
        markedLastLine = marked.lastLine;
    }
    applyingParagraphMarkers = false;
    paragraphMarkersDirty = false;
    // The full plan is stored, not the marked copy, so a caret-line-only plan also compares as
    // unchanged.
    appliedPlan = plan;
    appliedPlanValid = true;
}

void ScintillaEditorView::acquireParagraphMarker()
{
    // A marker already held is kept. Without a pool, the default marker is used. An empty pool
    // leaves -1, which makes updateParagraphHighlight do nothing.
    if (paragraphMarker < 0) {
        if (!paragraphMarkerPool) {
            paragraphMarker = kDefaultParagraphMarker;
        } else if (paragraphMarkerPool->free.empty()) {
            paragraphMarker = -1;
        } else {
            paragraphMarker = paragraphMarkerPool->free.back();
            paragraphMarkerPool->free.pop_back();
        }
    }
    // This forces the next update to redraw even when the plan is unchanged.
    appliedPlanValid = false;
}

void ScintillaEditorView::releaseParagraphMarker()
{
    // Clears the caret line and markers, then returns the number to the pool, skipping it if it is
    // already there.
    if (paragraphMarker < 0)
        return;
    send(SCI_SETCARETLINEVISIBLE, 0);
    send(SCI_MARKERDELETEALL, static_cast<std::uintptr_t>(paragraphMarker));
    markedFirstLine = 0;
    markedLastLine = -1;
    if (paragraphMarkerPool) {
        auto& pool = paragraphMarkerPool->free;
        if (std::find(pool.begin(), pool.end(), paragraphMarker) == pool.end())
            pool.push_back(paragraphMarker);
    }
    paragraphMarker = -1;
    appliedPlanValid = false;
}

} // namespace ZOQ
