// Shared views of one document, the minimap and preview presentations, and
// rendering for printing.
#include "editor/ScintillaEditorView.h"

#include <QPainter>
#include <QTimer>

#include "ScintillaEditBase.h"
#include "editor/ScintillaViewConstants.h"

namespace ZOQ {

using namespace editor::view;

// Builds a second view on the same document with only its minimap flag set. Both views are marked
// shared, so neither relies on a cached plain-style state. The paragraph marker pool is made once,
// from every paragraph marker number except the one this view holds, and is handed to the new
// view. The new view holds none and defines all paragraph marker numbers as empty.
std::unique_ptr<IEditorView> ScintillaEditorView::createSharedView()
{
    auto shared = std::make_unique<ScintillaEditorView>();
    shared->minimapMode = true;
    shared->setFont(fontFamilyValue, fontSizeValue);
    shared->send(SCI_SETDOCPOINTER, 0, send(SCI_GETDOCPOINTER));
    // Either view may style the one document from now on.
    documentShared = true;
    shared->documentShared = true;
    shared->stopScrollWidthTimer();
    shared->send(SCI_SETSCROLLWIDTH, 1);

    if (!paragraphMarkerPool) {
        paragraphMarkerPool = std::make_shared<editor::ParagraphMarkerPool>();
        for (const int number : kParagraphMarkers) {
            if (number != paragraphMarker)
                paragraphMarkerPool->free.push_back(number);
        }
    }
    shared->paragraphMarkerPool = paragraphMarkerPool;
    shared->paragraphMarker = -1;
    for (const int number : kParagraphMarkers)
        shared->send(SCI_MARKERDEFINE, static_cast<std::uintptr_t>(number), SC_MARK_EMPTY);
    // Both views drop remembered paragraph state after the document switch.
    forgetParagraphState();
    shared->forgetParagraphState();
    return shared;
}

// Entering minimap mode gives up this view's paragraph marker. Leaving it takes one back only if
// none is held. Marker definitions are reapplied in both directions.
void ScintillaEditorView::setMinimapMode(bool on)
{
    minimapMode = on;
    if (on)
        releaseParagraphMarker();
    else if (paragraphMarker < 0)
        acquireParagraphMarker();
    applyParagraphMarkerDefinitions();
    applyPluginMarkerDefinitions();

    // Minimap mode hides range and diagnostic indicators by setting their style, not by clearing
    // them. Leaving restores the styles from kRangeIndicators and gives diagnostics squiggles
    // again.
    const int rangeIndicators[] = {kIndicatorSmartHighlight, kIndicatorMark, kIndicatorBlockPair, kIndicatorDiff};
    if (on) {
        send(SCI_USEPOPUP, SC_POPUP_NEVER);
        for (const int margin : {kLineNumberMargin, kSymbolMargin, kFoldMargin})
            send(SCI_SETMARGINWIDTHN, static_cast<std::uintptr_t>(margin), 0);
        // The text is drawn 8 points smaller than normal.
        send(SCI_SETZOOM, static_cast<std::uintptr_t>(-8));
        send(SCI_SETCARETSTYLE, CARETSTYLE_INVISIBLE);
        send(SCI_SETCARETLINEVISIBLE, 0);
        send(SCI_SETWRAPMODE, SC_WRAP_NONE);
        send(SCI_SETVSCROLLBAR, 0);
        send(SCI_SETHSCROLLBAR, 0);
        for (const int indicator : rangeIndicators)
            send(SCI_INDICSETSTYLE, static_cast<std::uintptr_t>(indicator), INDIC_HIDDEN);
        for (int indicator = kIndicatorError; indicator <= kIndicatorHint; ++indicator)
            send(SCI_INDICSETSTYLE, static_cast<std::uintptr_t>(indicator), INDIC_HIDDEN);
        return;
    }
    send(SCI_USEPOPUP, SC_POPUP_ALL);
    send(SCI_SETZOOM, 0);
    send(SCI_SETCARETSTYLE, CARETSTYLE_LINE);
    send(SCI_SETVSCROLLBAR, 1);
    send(SCI_SETHSCROLLBAR, 1);
    updateLineNumberMarginWidth();
    send(SCI_SETMARGINWIDTHN, kSymbolMargin, kSymbolMarginWidth);
    send(SCI_SETMARGINWIDTHN, kFoldMargin, foldingEnabled ? kFoldMarginWidth : 0);
    for (const auto& indicator : kRangeIndicators)
        send(SCI_INDICSETSTYLE, static_cast<std::uintptr_t>(indicator.number),
             static_cast<std::intptr_t>(indicator.style));
    for (int indicator = kIndicatorError; indicator <= kIndicatorHint; ++indicator)
        send(SCI_INDICSETSTYLE, static_cast<std::uintptr_t>(indicator), INDIC_SQUIGGLE);
}

// Same as minimap mode, but at normal zoom.
void ScintillaEditorView::setPreviewMode(bool on)
{
    setMinimapMode(on);
    if (on)
        send(SCI_SETZOOM, 0);
}

// Formats the bytes from..to into area on page, drawing them only when draw is true. It returns
// the position after the last byte that fit, which is where the next page starts. An empty range
// or a missing surface returns from unchanged.
std::int64_t ScintillaEditorView::renderRange(PaintSurface* surface, PaintSurface* target, PrintRect area,
                                              PrintRect page, std::int64_t from, std::int64_t to, bool draw,
                                              const PrintOptions& options)
{
    if (!surface || !target || from >= to)
        return from;
    send(SCI_SETPRINTMAGNIFICATION, static_cast<std::uintptr_t>(options.magnification));
    // Options 0, 1 and 3 select screen colours, black on white and inverted light; any other
    // value, 2 included, gives colour on white.
    int colourMode = SC_PRINT_COLOURONWHITE;
    switch (options.colourMode) {
    case 0:
        colourMode = SC_PRINT_SCREENCOLOURS;
        break;
    case 1:
        colourMode = SC_PRINT_BLACKONWHITE;
        break;
    case 3:
        colourMode = SC_PRINT_INVERTLIGHT;
        break;
    default:
        break;
    }
    send(SCI_SETPRINTCOLOURMODE, static_cast<std::uintptr_t>(colourMode));
    send(SCI_SETPRINTWRAPMODE, options.wrap ? SC_WRAP_WORD : SC_WRAP_NONE);

    // Line numbers print at the current margin width, or at the width of "99999" when the margin
    // is hidden; without them the width is 0. Any change is undone after formatting, so the screen
    // view keeps its margin.
    const auto current = send(SCI_GETMARGINWIDTHN, kLineNumberMargin);
    std::intptr_t wanted = 0;
    if (options.lineNumbers) {
        wanted = current > 0 ? current
                             : send(SCI_TEXTWIDTH, STYLE_LINENUMBER, reinterpret_cast<std::intptr_t>("99999"));
        wanted = std::max<std::intptr_t>(wanted, 1);
    }
    const bool marginChanged = wanted != current;
    if (marginChanged)
        send(SCI_SETMARGINWIDTHN, kLineNumberMargin, wanted);

    Sci_RangeToFormatFull format{};
    format.hdc = surface;
    format.hdcTarget = target;
    format.rc = {area.left, area.top, area.right, area.bottom};
    format.rcPage = {page.left, page.top, page.right, page.bottom};
    format.chrg = {static_cast<Sci_Position>(from), static_cast<Sci_Position>(to)};
    const auto next = send(SCI_FORMATRANGEFULL, draw ? 1 : 0, reinterpret_cast<std::intptr_t>(&format));

    if (marginChanged)
        send(SCI_SETMARGINWIDTHN, kLineNumberMargin, current);
    return next;
}

} // namespace ZOQ
