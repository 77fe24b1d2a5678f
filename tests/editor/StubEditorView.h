/*
 * Gives tests an IEditorView they can create without a real editing component. Every override is
 * empty, and each getter returns a value-initialized result, so a test subclasses it and overrides
 * only the calls it records or must answer. Nothing is stored, so a value passed to a setter never
 * comes back from its getter.
 */
#pragma once

// An editor view that does nothing: tests override the few operations they watch.
#include "editor/IEditorView.h"

namespace ZOQ::test {

// Every query reports an empty editor: zero lengths, counts, lines and positions, false for every
// flag, and empty strings and containers.
class StubEditorView : public IEditorView {
public:
    // Returns a null host: the stub has no widget, so helpers that cast or message nativeHost,
    // such as the fixture's widgetOf and sci, cannot be used with it.
    QWidget* nativeHost() override { return {}; }
    void setText(std::string_view) override {}
    void appendText(std::string_view) override {}
    std::string text() const override { return {}; }
    // text and textInPlace are independent; a subclass that overrides one still gets empty text
    // from the other.
    std::string_view textInPlace() const override { return {}; }
    // The revision stays 0 however the text is set, so a caller that caches by revision sees no
    // change.
    std::uint64_t textRevision() const override { return {}; }
    std::int64_t length() const override { return {}; }
    std::string textOfLines(std::int64_t, std::int64_t) const override { return {}; }
    // The caret is a value-initialized EditorPosition and setCaretPosition ignores its argument,
    // so a caret set by a test is not read back.
    EditorPosition caretPosition() const override { return {}; }
    void setCaretPosition(EditorPosition) override {}
    void grabFocus() override {}
    std::int64_t lineCount() const override { return {}; }
    std::int64_t positionForLine(std::int64_t) const override { return {}; }
    std::int64_t lineForPosition(std::int64_t) const override { return {}; }
    // Callback setters drop the function passed, so the stub never calls back on caret,
    // modification, marker, margin, destruction, key, drop or completion events.
    void setOnCaretChanged(std::function<void()>) override {}
    bool isOvertypeMode() const override { return {}; }
    bool isModified() const override { return {}; }
    void setModified(bool) override {}
    void setOnModifiedChanged(std::function<void(bool)>) override {}
    bool isReadOnly() const override { return {}; }
    void setReadOnly(bool) override {}
    void cut() override {}
    void copy() override {}
    void paste() override {}
    bool hasSelection() const override { return {}; }
    bool canPaste() const override { return {}; }
    void cutLine() override {}
    void undo() override {}
    void redo() override {}
    bool canUndo() const override { return {}; }
    bool canRedo() const override { return {}; }
    void clearUndoHistory() override {}
    void beginUndoAction() override {}
    void endUndoAction() override {}
    void selectAll() override {}
    void setParagraphHighlightMode(HighlightMode) override {}
    // Mode getters return the enumeration's zero value, whatever mode was last passed to the
    // matching setter.
    HighlightMode paragraphHighlightMode() const override { return {}; }
    void setParagraphHighlightEnabled(bool) override {}
    bool isParagraphHighlightEnabled() const override { return {}; }
    void setWordWrapEnabled(bool) override {}
    bool isWordWrapEnabled() const override { return {}; }
    void setWrapIndentMode(WrapIndentMode) override {}
    WrapIndentMode wrapIndentMode() const override { return {}; }
    void setLineEndingMode(plugin::LineEnding) override {}
    plugin::LineEnding lineEndingMode() const override { return {}; }
    void setWhitespaceVisible(bool) override {}
    bool isWhitespaceVisible() const override { return {}; }
    void setEolVisible(bool) override {}
    bool isEolVisible() const override { return {}; }
    void setIndentationGuides(IndentGuideMode) override {}
    IndentGuideMode indentationGuides() const override { return {}; }
    void setFoldingEnabled(bool) override {}
    bool isFoldingEnabled() const override { return {}; }
    void toggleFoldAtLine(std::int64_t) override {}
    void foldAll() override {}
    void unfoldAll() override {}
    void ensureLineVisible(std::int64_t) override {}
    std::string selectedText() const override { return {}; }
    // selectionRange gives the value-initialized range whatever setSelection was passed, and
    // selectionRanges is empty.
    plugin::MatchRange selectionRange() const override { return {}; }
    void setSelection(plugin::MatchRange) override {}
    std::vector<plugin::MatchRange> selectionRanges() const override { return {}; }
    bool isRectangularSelection() const override { return {}; }
    void setMultipleSelectionEnabled(bool) override {}
    void addSelectionRange(plugin::MatchRange) override {}
    void clearAdditionalSelections() override {}
    // Occurrence selection finds nothing: addNextOccurrence returns an empty range and
    // selectAllOccurrences a count of 0.
    plugin::MatchRange addNextOccurrence(bool, bool) override { return {}; }
    std::int64_t selectAllOccurrences(bool, bool) override { return {}; }
    void addCaretAboveBelow(bool) override {}
    // Searches report the value-initialized range, and replaceTarget below reports 0, whatever
    // text and options are given.
    plugin::MatchRange findInRange(std::string_view, std::int64_t, std::int64_t,
                                   const plugin::SearchOptions&) const override
    {
        return {};
    }
    std::int64_t replaceTarget(plugin::MatchRange, std::string_view, const plugin::SearchOptions&) override
    {
        return {};
    }
    void setIncrementalSearchAnchor() override {}
    plugin::MatchRange incrementalSearch(std::string_view, const plugin::SearchOptions&) override { return {}; }
    void toggleBookmark(std::int64_t) override {}
    void clearBookmarks() override {}
    std::vector<std::int64_t> bookmarkedLines() const override { return {}; }
    std::int64_t nextBookmark(std::int64_t, bool) const override { return {}; }
    std::int64_t previousBookmark(std::int64_t, bool) const override { return {}; }
    void setLineMarkers(const std::vector<std::pair<std::int64_t, std::int32_t>>&) override {}
    void defineMarkerSlot(std::int32_t, const MarkerSlotStyle&) override {}
    // addMarker returns handle 0 on every call, so handles from the stub are never distinct, and
    // markerLines stays empty.
    std::int64_t addMarker(std::int32_t, std::int64_t) override { return {}; }
    void deleteMarker(std::int64_t) override {}
    std::int64_t markerLine(std::int64_t) const override { return {}; }
    std::map<std::int64_t, std::int64_t> markerLines() const override { return {}; }
    void deleteAllMarkers(std::int32_t) override {}
    void setOnMarkerHandlesReplaced(
        std::function<void(const std::vector<std::pair<std::int64_t, std::int64_t>>&)>) override
    {
    }
    void setOnDestroyed(std::function<void()>) override {}
    void setOnSymbolMarginClicked(std::function<bool(const MarginClick&)>) override {}
    void markRange(plugin::MatchRange) override {}
    void clearMarks() override {}
    std::vector<plugin::MatchRange> markedRanges() const override { return {}; }
    void setSmartHighlightRanges(const std::vector<plugin::MatchRange>&) override {}
    void setBlockPairRanges(const std::vector<plugin::MatchRange>&) override {}
    void setLineFillers(const std::vector<std::pair<std::int64_t, std::int32_t>>&) override {}
    void setDiffHighlights(const std::vector<plugin::MatchRange>&) override {}
    // Style and category spans are empty for any line range, so colouring checks against the stub
    // see no styling.
    std::vector<StyleSpan> styleSpans(std::int64_t, std::int64_t) const override { return {}; }
    void setDiagnostics(const std::vector<plugin::Diagnostic>&) override {}
    void clearDiagnostics() override {}
    void setHoverHandler(std::function<void(std::int64_t)>, std::function<void()>) override {}
    void showHoverTip(std::string_view) override {}
    void hideHoverTip() override {}
    void showCallTip(std::string_view, std::int32_t, std::int32_t) override {}
    void hideCallTip() override {}
    void setUrlHighlightEnabled(bool) override {}
    bool isUrlHighlightEnabled() const override { return {}; }
    std::string urlAtCaret() const override { return {}; }
    bool openUrlAtCaret() override { return {}; }
    void applyColorizer(const plugin::ColorizerSpec&) override {}
    void clearSyntaxColoring() override {}
    std::vector<plugin::CategorySpan> categorySpans(std::int64_t, std::int64_t) const override { return {}; }
    std::string colorizerId() const override { return {}; }
    void setDefaultColors(std::uint32_t, bool, std::uint32_t, bool) override {}
    void setEditorChromeColors(std::uint32_t, bool, std::uint32_t, bool) override {}
    EditorDecorationColors decorationColors() const override { return {}; }
    void setDecorationColors(const EditorDecorationColors&) override {}
    void showCompletions(const std::vector<CompletionDisplayItem>&, std::int64_t) override {}
    void cancelCompletion() override {}
    // Stays false even after showCompletions, which discards its list.
    bool isCompletionActive() const override { return {}; }
    void setOnCharAdded(std::function<void(std::int32_t)>) override {}
    void setOnCompletionAccepted(std::function<void(const std::string&)>) override {}
    void setOnContextMenuRequested(std::function<bool(const ContextMenuTarget&)>) override {}
    void setOnEditKeyPressed(std::function<bool(EditKey)>) override {}
    void setOnTextModified(std::function<void(std::int64_t, std::int64_t, std::int64_t)>) override {}
    void setOnZoomChanged(std::function<void()>) override {}
    void setOnUriDropped(std::function<void(const std::string&)>) override {}
    void setAutoCloseEnabled(bool) override {}
    bool isAutoCloseEnabled() const override { return {}; }
    void setIndentationStyle(bool, std::int32_t) override {}
    bool indentUsesTabs() const override { return {}; }
    std::int32_t indentWidth() const override { return {}; }
    void setFont(const std::string&, std::int32_t) override {}
    std::string fontFamily() const override { return {}; }
    std::int32_t fontSize() const override { return {}; }
    void zoomIn() override {}
    void zoomOut() override {}
    void resetZoom() override {}
    // zoomPercent, fontSize and indentWidth report 0 rather than any default size.
    std::int32_t zoomPercent() const override { return {}; }
    void setAutoIndentEnabled(bool) override {}
    bool isAutoIndentEnabled() const override { return {}; }
    void setCompletionOptions(bool, bool, bool, std::int32_t) override {}
    // Returns an empty unique_ptr, so no second view onto the stub's document is ever made.
    std::unique_ptr<IEditorView> createSharedView() override { return {}; }
    void setMinimapMode(bool) override {}
    void setPreviewMode(bool) override {}
    std::int64_t visibleLineCount() const override { return {}; }
    void scrollToDocLine(std::int64_t) override {}
    std::int64_t firstVisibleDisplayLine() const override { return {}; }
    std::int64_t displayLineForDocLine(std::int64_t) const override { return {}; }
    void scrollToDisplayLine(std::int64_t) override {}
    std::int64_t docLineAtViewportY(std::int32_t) const override { return {}; }
    std::int64_t firstVisibleDocLine() const override { return {}; }
    std::int64_t lastVisibleDocLine() const override { return {}; }
    std::int32_t lineHeightPixels() const override { return {}; }
    // Draws nothing on either surface and returns 0 whatever range and options are passed.
    std::int64_t renderRange(PaintSurface*, PaintSurface*, PrintRect, PrintRect, std::int64_t, std::int64_t, bool,
                             const PrintOptions&) override
    {
        return {};
    }
};

} // namespace ZOQ::test
