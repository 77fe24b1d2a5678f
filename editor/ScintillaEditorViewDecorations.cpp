// Highlights, marks, compare markers, fillers, diagnostics, brace matching,
// hover and call tips, URLs and bookmarks.
#include "editor/ScintillaEditorView.h"

#include <algorithm>

#include <QTextBrowser>
#include <QTextDocument>

#include "ScintillaEditBase.h"
#include "editor/AfterNotification.h"
#include "editor/BookmarkNavigation.h"
#include "editor/DesktopOpener.h"
#include "editor/ScintillaViewConstants.h"

namespace ZOQ {

using namespace editor::view;

namespace {

// Only the three ASCII bracket pairs count, so angle brackets and quotes never start a brace
// match.
bool isBrace(int c)
{
    return c == '(' || c == ')' || c == '[' || c == ']' || c == '{' || c == '}';
}

// CR and LF both count, so diagnostic widening stops at the first byte of a CRLF ending.
bool isLineBreak(int c)
{
    return c == '\r' || c == '\n';
}

// Applied as the hover document's default style sheet, so code spans and blocks in the markdown
// render in a monospace font, and blocks get a translucent grey background.
constexpr auto kHoverTipStyleSheet =
    "pre, code { font-family: Menlo, Consolas, 'DejaVu Sans Mono', 'Courier New', monospace; }"
    "pre { background-color: rgba(128,128,128,0.18); }";

// Pixel width that hover text wraps to; showHoverTip also lays the document out at this width
// before measuring it.
constexpr int kHoverTipTextWidth = 460;

} // namespace

// Scintilla's clear-range acts on the current indicator, so the indicator is selected first; the
// range is the whole document, from 0 over its full length.
void ScintillaEditorView::clearIndicator(int indicator)
{
    send(SCI_SETINDICATORCURRENT, static_cast<std::uintptr_t>(indicator));
    send(SCI_INDICATORCLEARRANGE, 0, send(SCI_GETLENGTH));
}

// Old ranges are cleared even in minimap mode, so a minimap view ends with none. Negative, empty
// or out-of-document ranges are skipped, and ends past the document are clamped: with size 10, {8,
// 15} fills 8..10 and {12, 14} is dropped.
void ScintillaEditorView::fillRangeIndicator(int indicator, const std::vector<plugin::MatchRange>& ranges)
{
    clearIndicator(indicator);
    if (minimapMode)
        return;
    const std::int64_t size = length();
    for (const auto& range : ranges) {
        if (range.start < 0 || range.start >= range.end || range.start >= size)
            continue;
        const std::int64_t end = std::min(range.end, size);
        send(SCI_INDICATORFILLRANGE, static_cast<std::uintptr_t>(range.start), end - range.start);
    }
}

// Each of these three setters replaces its indicator's ranges as a whole, and an empty vector just
// clears the indicator.
void ScintillaEditorView::setSmartHighlightRanges(const std::vector<plugin::MatchRange>& ranges)
{
    fillRangeIndicator(kIndicatorSmartHighlight, ranges);
}

void ScintillaEditorView::setBlockPairRanges(const std::vector<plugin::MatchRange>& ranges)
{
    fillRangeIndicator(kIndicatorBlockPair, ranges);
}

void ScintillaEditorView::setDiffHighlights(const std::vector<plugin::MatchRange>& ranges)
{
    fillRangeIndicator(kIndicatorDiff, ranges);
}

// Adds to the existing marks instead of replacing them; only negative or empty ranges are rejected
// here.
void ScintillaEditorView::markRange(plugin::MatchRange range)
{
    if (range.start < 0 || range.start >= range.end)
        return;
    send(SCI_SETINDICATORCURRENT, kIndicatorMark);
    send(SCI_INDICATORFILLRANGE, static_cast<std::uintptr_t>(range.start), range.end - range.start);
}

void ScintillaEditorView::clearMarks()
{
    clearIndicator(kIndicatorMark);
}

// Walks the mark indicator run by run. SCI_INDICATOREND gives the end of the run holding position,
// and runs with a nonzero value are kept. With marks at 2..5 in a 10-byte text, the runs are 0..2,
// 2..5 and 5..10, and the result is {2, 5}.
std::vector<plugin::MatchRange> ScintillaEditorView::markedRanges() const
{
    std::vector<plugin::MatchRange> ranges;
    const std::int64_t size = length();
    std::int64_t position = 0;
    while (position < size) {
        const std::int64_t end = send(SCI_INDICATOREND, kIndicatorMark, position);
        if (send(SCI_INDICATORVALUEAT, kIndicatorMark, position) != 0)
            ranges.push_back({position, end});
        // Stops if the run end does not advance, so an empty run cannot loop forever.
        if (end <= position)
            break;
        position = end;
    }
    return ranges;
}

// Each line gets two markers of its kind, a background and a bar, taken from two blocks of four
// consecutive marker numbers. All eight are deleted first, so each call replaces the earlier
// compare markers.
void ScintillaEditorView::setLineMarkers(const std::vector<std::pair<std::int64_t, std::int32_t>>& markers)
{
    for (int kind = 0; kind < 4; ++kind) {
        send(SCI_MARKERDELETEALL, static_cast<std::uintptr_t>(kCompareBackMarker + kind));
        send(SCI_MARKERDELETEALL, static_cast<std::uintptr_t>(kCompareBarMarker + kind));
    }
    const std::int64_t lines = std::max<std::int64_t>(send(SCI_GETLINECOUNT), 1);
    for (const auto& [line, kind] : markers) {
        // Entries whose line is out of range or whose kind is outside 0..3 are dropped without
        // notice.
        if (line < 0 || line >= lines || kind < 0 || kind > 3)
            continue;
        send(SCI_MARKERADD, static_cast<std::uintptr_t>(line), kCompareBackMarker + kind);
        send(SCI_MARKERADD, static_cast<std::uintptr_t>(line), kCompareBarMarker + kind);
    }
}

// Fillers are blank annotation lines shown under a line. All annotations are cleared on each call,
// and an empty list hides annotations entirely.
void ScintillaEditorView::setLineFillers(const std::vector<std::pair<std::int64_t, std::int32_t>>& fillers)
{
    send(SCI_ANNOTATIONCLEARALL);
    if (fillers.empty()) {
        send(SCI_ANNOTATIONSETVISIBLE, ANNOTATION_HIDDEN);
        return;
    }
    send(SCI_ANNOTATIONSETVISIBLE, ANNOTATION_STANDARD);
    const std::int64_t lines = lineCount();
    for (const auto& [line, count] : fillers) {
        if (line < 0 || line >= lines || count <= 0)
            continue;
        // Builds count lines of one space each, joined by newlines; count 3 gives " \n \n ", which
        // is three annotation lines.
        std::string blank(" ");
        for (std::int32_t i = 1; i < count; ++i)
            blank += "\n ";
        send(SCI_ANNOTATIONSETTEXT, static_cast<std::uintptr_t>(line), reinterpret_cast<std::intptr_t>(blank.c_str()));
    }
}

// Run-length encodes style bytes over [from, to) after clamping both into the document, with to
// never below from. It sends one message per byte. For example, styles 5, 5, 7 starting at 10 give
// {10, 2, 5} and {12, 1, 7}.
std::vector<StyleSpan> ScintillaEditorView::styleSpans(std::int64_t from, std::int64_t to) const
{
    const std::int64_t size = length();
    from = std::clamp<std::int64_t>(from, 0, size);
    to = std::clamp<std::int64_t>(to, from, size);
    std::vector<StyleSpan> spans;
    for (std::int64_t position = from; position < to; ++position) {
        const auto style = static_cast<std::int32_t>(send(SCI_GETSTYLEAT, static_cast<std::uintptr_t>(position)));
        if (!spans.empty() && spans.back().style == style)
            ++spans.back().length;
        else
            spans.push_back({position, 1, style});
    }
    return spans;
}

// Clears every indicator from kIndicatorError through kIndicatorHint, so the severity indicators
// must be numbered consecutively.
void ScintillaEditorView::clearDiagnostics()
{
    for (int indicator = kIndicatorError; indicator <= kIndicatorHint; ++indicator)
        clearIndicator(indicator);
}

// Replaces all diagnostic underlines. Start and end are clamped to the document, and a range
// shorter than three bytes is widened, first rightward and then leftward, but never across a CR or
// LF.
void ScintillaEditorView::setDiagnostics(const std::vector<plugin::Diagnostic>& diagnostics)
{
    clearDiagnostics();
    if (minimapMode)
        return;
    const std::int64_t size = length();
    auto charAt = [this](std::int64_t position) {
        return static_cast<int>(static_cast<unsigned char>(send(SCI_GETCHARAT, static_cast<std::uintptr_t>(position))));
    };
    for (const auto& diagnostic : diagnostics) {
        if (diagnostic.start < 0 || diagnostic.end < diagnostic.start)
            continue;
        std::int64_t a = std::min(diagnostic.start, size);
        std::int64_t b = std::min(diagnostic.end, size);
        // Rightward growth happens only when the reported end lay inside the document, so a range
        // clamped at the end can grow only leftward.
        const bool endInside = diagnostic.end <= size;
        // Short ranges grow to three characters, never across a line end.
        while (b - a < 3 && endInside && b < size && !isLineBreak(charAt(b)))
            ++b;
        // For the text "ab(\n" and a diagnostic at 2..2, rightward growth takes 2..3 and stops at
        // the '\n'; leftward growth then reaches 0..3.
        while (b - a < 3 && a > 0 && !isLineBreak(charAt(a - 1)))
            --a;
        // A range still empty here is blocked on both sides. It gets one byte, unless that byte is
        // a line break or lies past the end, in which case the diagnostic is dropped.
        if (a == b) {
            if (a >= size || isLineBreak(charAt(a)))
                continue;
            b = a + 1;
        }
        // Error and any unlisted severity both use the error indicator.
        int indicator = kIndicatorError;
        switch (diagnostic.severity) {
        case plugin::DiagnosticSeverity::Warning:
            indicator = kIndicatorWarning;
            break;
        case plugin::DiagnosticSeverity::Information:
            indicator = kIndicatorInfo;
            break;
        case plugin::DiagnosticSeverity::Hint:
            indicator = kIndicatorHint;
            break;
        default:
            indicator = kIndicatorError;
            break;
        }
        send(SCI_SETINDICATORCURRENT, static_cast<std::uintptr_t>(indicator));
        send(SCI_INDICATORFILLRANGE, static_cast<std::uintptr_t>(a), b - a);
    }
}

// A brace before the caret wins over one after it: in "(x)" with the caret at 3, the ')' at 2 is
// used. With no brace on either side, the highlight is cleared with -1, -1, and an unmatched brace
// gets the bad-brace style.
void ScintillaEditorView::updateBraceMatchHighlight()
{
    const std::int64_t caret = send(SCI_GETCURRENTPOS);
    std::int64_t position = -1;
    if (caret > 0 && isBrace(static_cast<int>(send(SCI_GETCHARAT, static_cast<std::uintptr_t>(caret - 1)))))
        position = caret - 1;
    else if (caret < length() && isBrace(static_cast<int>(send(SCI_GETCHARAT, static_cast<std::uintptr_t>(caret)))))
        position = caret;
    if (position < 0) {
        send(SCI_BRACEHIGHLIGHT, static_cast<std::uintptr_t>(-1), -1);
        return;
    }
    const auto partner = send(SCI_BRACEMATCH, static_cast<std::uintptr_t>(position), 0);
    if (partner < 0)
        send(SCI_BRACEBADLIGHT, static_cast<std::uintptr_t>(position));
    else
        send(SCI_BRACEHIGHLIGHT, static_cast<std::uintptr_t>(position), partner);
}

// Empty markdown hides the tip. The QTextBrowser is created once on first use, parented to the
// edit widget and reused. It shows without taking focus and does not follow clicked links.
void ScintillaEditorView::showHoverTip(std::string_view markdown)
{
    if (markdown.empty()) {
        hideHoverTip();
        return;
    }
    if (!hoverTip) {
        hoverTip = new QTextBrowser(edit.get());
        hoverTip->setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint);
        hoverTip->setAttribute(Qt::WA_ShowWithoutActivating);
        hoverTip->setFocusPolicy(Qt::NoFocus);
        hoverTip->setOpenExternalLinks(false);
        hoverTip->setOpenLinks(false);
        hoverTip->document()->setDefaultStyleSheet(QString::fromLatin1(kHoverTipStyleSheet));
        // Otherwise the widget re-wraps the text to its own, still small width.
        hoverTip->setLineWrapMode(QTextEdit::FixedPixelWidth);
        hoverTip->setLineWrapColumnOrWidth(kHoverTipTextWidth);
    }
    hoverTip->setMarkdown(QString::fromUtf8(markdown.data(), static_cast<qsizetype>(markdown.size())));
    QTextDocument* document = hoverTip->document();
    // The document is laid out at the fixed width before its size is read, so the height reflects
    // the wrapped text.
    document->setTextWidth(kHoverTipTextWidth);
    const QSizeF size = document->size();
    // The size is the document's, capped at 476 by 352, plus 24 and 8 pixels; a 300x500 document
    // gives a 324x360 tip.
    hoverTip->resize(std::min(static_cast<int>(size.width()), 476) + 24,
                     std::min(static_cast<int>(size.height()), 352) + 8);
    // The tip is placed 18 pixels below the stored dwell point, mapped from edit-widget to screen
    // coordinates.
    hoverTip->move(edit->mapToGlobal(QPoint(dwellX, dwellY + 18)));
    hoverTip->show();
}

// Hides the widget but keeps it for the next tip.
void ScintillaEditorView::hideHoverTip()
{
    if (hoverTip)
        hoverTip->hide();
}

// Inside a notification, the call is queued with an owned copy of the text, because the caller's
// string_view may not outlive the deferral; the queued call re-enters this method.
void ScintillaEditorView::showCallTip(std::string_view text, std::int32_t highlightStart, std::int32_t highlightEnd)
{
    // Showing a call tip closes the completion list, which must not happen under the component.
    if (editor::insideNotification()) {
        afterNotification([this, tip = std::string(text), highlightStart, highlightEnd] {
            showCallTip(tip, highlightStart, highlightEnd);
        });
        return;
    }
    // Empty text cancels any tip that is shown.
    if (text.empty()) {
        send(SCI_CALLTIPCANCEL);
        return;
    }
    // A NUL-terminated copy is passed because the message reads a C string, and the tip is
    // anchored at the caret.
    const std::string tip(text);
    send(SCI_CALLTIPSHOW, static_cast<std::uintptr_t>(send(SCI_GETCURRENTPOS)),
         reinterpret_cast<std::intptr_t>(tip.c_str()));
    // The highlight, given as byte offsets into the tip text, is applied only when it is
    // non-empty.
    if (highlightStart < highlightEnd)
        send(SCI_CALLTIPSETHLT, static_cast<std::uintptr_t>(highlightStart), highlightEnd);
}

// Deferred while inside a notification in the same way as showCallTip.
void ScintillaEditorView::hideCallTip()
{
    if (editor::insideNotification()) {
        afterNotification([this] { hideCallTip(); });
        return;
    }
    send(SCI_CALLTIPCANCEL);
}

// Does nothing if the flag is unchanged. Enabling scans and styles at once. Disabling drops the
// stored ranges and, for plain text only, resets all styling to style 0.
void ScintillaEditorView::setUrlHighlightEnabled(bool enabled)
{
    if (enabled == urlHighlightEnabled)
        return;
    urlHighlightEnabled = enabled;
    if (enabled) {
        updateUrlHighlight();
        return;
    }
    urlRanges.clear();
    // With a lexer the URL styles never exist, and restyling would throw away
    // its colouring; only plain text carries them.
    if (colorizerIdValue.empty())
        styleWholeText(0);
}

bool ScintillaEditorView::isUrlHighlightEnabled() const
{
    return urlHighlightEnabled;
}

// Gives every byte one style. For style 0 on text already known to be plain, it only moves the
// styling position to the end, which marks everything styled without rewriting. The flag becomes
// true only after a style-0 pass with no lexer.
void ScintillaEditorView::styleWholeText(int style)
{
    const auto length = send(SCI_GETLENGTH);
    if (style == 0 && stylesClear()) {
        send(SCI_STARTSTYLING, static_cast<std::uintptr_t>(length)); // all styled, as it is
        return;
    }
    send(SCI_STARTSTYLING, 0);
    send(SCI_SETSTYLING, static_cast<std::uintptr_t>(length), style);
    stylesKnownClear = style == 0 && !lexerSet;
}

// The cached flag counts only with no lexer and an unshared document, since another view of a
// shared document may restyle it.
bool ScintillaEditorView::stylesClear() const
{
    return stylesKnownClear && !lexerSet && !documentShared;
}

// Runs only with no colorizer id. Documents over kUrlScanLimit get no ranges and keep their
// styling. Otherwise the text is reset to style 0 and each URL found is styled kUrlStyle. The
// clear flag is dropped once any URL is styled, so the next reset really rewrites.
void ScintillaEditorView::updateUrlHighlight()
{
    if (!colorizerIdValue.empty())
        return;
    const std::int64_t size = length();
    if (size > kUrlScanLimit) {
        urlRanges.clear();
        return;
    }
    styleWholeText(0);
    urlRanges.clear();
    if (size == 0)
        return;
    urlRanges = url::findUrls(text());
    if (!urlRanges.empty())
        stylesKnownClear = false;
    for (const auto& range : urlRanges) {
        send(SCI_STARTSTYLING, static_cast<std::uintptr_t>(range.start));
        send(SCI_SETSTYLING, static_cast<std::uintptr_t>(range.end - range.start), kUrlStyle);
    }
}

// Linear scan with both ends inclusive, so the position just past a URL still matches it. Returns
// the first matching index, or -1.
std::int64_t ScintillaEditorView::urlRangeAt(std::int64_t position) const
{
    for (std::size_t i = 0; i < urlRanges.size(); ++i) {
        if (urlRanges[i].start <= position && position <= urlRanges[i].end)
            return static_cast<std::int64_t>(i);
    }
    return -1;
}

// Returns false for an out-of-range index or for text that converts to an empty URL; otherwise it
// returns the desktop opener's result.
bool ScintillaEditorView::openUrlRange(std::int64_t index)
{
    if (index < 0 || index >= static_cast<std::int64_t>(urlRanges.size()))
        return false;
    const auto& range = urlRanges[static_cast<std::size_t>(index)];
    const std::string openable = url::toOpenableUrl(textInRange(range.start, range.end));
    if (openable.empty())
        return false;
    return editor::openUrlWithDesktop(openable);
}

// Checks the stored ranges first. If none holds the caret, for example with a lexer or an
// oversized document, it scans only the caret's line, using offsets relative to the line start:
// caret 25 on a line starting at 20 checks offset 5.
std::string ScintillaEditorView::urlAtCaret() const
{
    const std::int64_t caret = send(SCI_GETCURRENTPOS);
    for (const auto& range : urlRanges) {
        if (range.start <= caret && caret <= range.end)
            return url::toOpenableUrl(textInRange(range.start, range.end));
    }
    const auto line = static_cast<std::uintptr_t>(send(SCI_LINEFROMPOSITION, static_cast<std::uintptr_t>(caret)));
    const std::int64_t lineStart = send(SCI_POSITIONFROMLINE, line);
    const std::int64_t lineEnd = send(SCI_GETLINEENDPOSITION, line);
    // An empty line has no URL to find.
    if (lineEnd <= lineStart)
        return {};
    const std::string lineText = textInRange(lineStart, lineEnd);
    const std::int64_t offset = caret - lineStart;
    for (const auto& range : url::findUrls(lineText)) {
        if (range.start <= offset && offset <= range.end)
            return url::toOpenableUrl(std::string_view(lineText).substr(
                static_cast<std::size_t>(range.start), static_cast<std::size_t>(range.end - range.start)));
    }
    return {};
}

bool ScintillaEditorView::openUrlAtCaret()
{
    const std::string address = urlAtCaret();
    if (address.empty())
        return false;
    return editor::openUrlWithDesktop(address);
}

// Tests only the bookmark bits of the line's marker mask, so other markers on the line don't
// affect the toggle.
void ScintillaEditorView::toggleBookmark(std::int64_t line)
{
    const auto target = static_cast<std::uintptr_t>(line);
    if ((send(SCI_MARKERGET, target) & kBookmarkMask) != 0)
        send(SCI_MARKERDELETE, target, kBookmarkMarker);
    else
        send(SCI_MARKERADD, target, kBookmarkMarker);
}

void ScintillaEditorView::clearBookmarks()
{
    send(SCI_MARKERDELETEALL, kBookmarkMarker);
}

// Collects lines in ascending order, asking each time for the next marked line from one past the
// last found, until -1.
std::vector<std::int64_t> ScintillaEditorView::bookmarkedLines() const
{
    std::vector<std::int64_t> lines;
    for (auto line = send(SCI_MARKERNEXT, 0, kBookmarkMask); line >= 0;
         line = send(SCI_MARKERNEXT, static_cast<std::uintptr_t>(line + 1), kBookmarkMask))
        lines.push_back(line);
    return lines;
}

// Builds a fresh bookmark list on each call and passes it with the line count to the bookmarks
// helper.
std::int64_t ScintillaEditorView::nextBookmark(std::int64_t line, bool wrap) const
{
    return bookmarks::nextBookmarkLine(line, bookmarkedLines(), lineCount(), wrap);
}

std::int64_t ScintillaEditorView::previousBookmark(std::int64_t line, bool wrap) const
{
    return bookmarks::previousBookmarkLine(line, bookmarkedLines(), lineCount(), wrap);
}

} // namespace ZOQ
