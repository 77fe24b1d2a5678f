/*
 * Declares the abstract editor view the application programs against: mostly pure virtual methods
 * grouped by feature, plus small nested types for margin clicks, context-menu targets, marker
 * styles and completion entries. Three methods have defaults built on others: loadText on setText
 * and clearUndoHistory, loadBlocks on loadText, and textInRange on textInPlace. Events come back
 * through the setOn... methods and setHoverHandler, each of which stores a std::function for the
 * view to call later. Implementations may override the defaults, so callers cannot rely on the
 * default path being the one that runs.
 */
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "editor/EditorViewTypes.h"
#include "plugin/DocumentTypes.h"
#include "plugin/EditorTypes.h"
#include "plugin/IDiagnosticsSink.h"
#include "plugin/SearchOptions.h"
#include "plugin/Colorizer.h"

// A forward declaration is enough because the interface only hands out QWidget by pointer.
class QWidget;

namespace ZOQ {

// The one interface through which the application sees a text editing view.
// Text is UTF-8; positions are byte offsets, lines count from 0. Out-of-range
// lines and positions are clamped, searches without a result return {-1, -1}.
// GUI thread only.
class IEditorView {
public:
    // Handed to the symbol-margin callback: the clicked line plus the modifier keys that were
    // held.
    struct MarginClick {
        std::int64_t line = 0;
        bool shift = false;
        bool control = false; // the platform's command modifier
        bool alt = false;
        bool meta = false;
    };

    // Handed to the context-menu callback: the clicked position, its line, and whether the click
    // landed in the margin.
    struct ContextMenuTarget {
        std::int64_t position = 0;
        std::int64_t line = 0;
        bool inMargin = false;
    };

    // The underlying type and each value are written out, so the numbers stay the same if
    // enumerators are reordered; the three enums below follow the same pattern.
    enum class EditKey : std::int32_t { Tab = 0, ShiftTab = 1, Escape = 2 };
    enum class HighlightMode : std::int32_t { None = 0, Line = 1, Paragraph = 2 };
    enum class IndentGuideMode : std::int32_t { None = 0, Real = 1, Both = 2 };
    enum class WrapIndentMode : std::int32_t { Left = 0, Same = 1, Indent = 2 };

    struct MarkerSlotStyle {
        // 0 none, 1 filled circle, 2 hollow circle, 3 circle with a bar, 4 short
        // arrow, 5 strip at the left of the margin, 6 line tint
        std::int32_t kind = 0;
        std::uint32_t colour = 0;
    };

    struct CompletionDisplayItem {
        std::string text;
        std::int32_t kind = 0; // 1 keyword, 2 word, 3 symbol, 4 snippet, 0 other
    };

    // Virtual, so deleting through an IEditorView pointer, as the unique_ptr from createSharedView
    // does, runs the derived destructor.
    virtual ~IEditorView() = default;

    // Host widget and text
    virtual QWidget* nativeHost() = 0;
    virtual void setText(std::string_view text) = 0;
    // Replaces the text as a freshly loaded file: no undo step, history cleared.
    virtual void loadText(std::string_view text)
    {
        // setText runs first, so clearUndoHistory also discards whatever setText left in the
        // history.
        setText(text);
        clearUndoHistory();
    }
    // Replaces the text as a freshly loaded file, taken in blocks from `next`
    // until it gives an empty one; no undo step, history cleared. `sizeHint`
    // (0 when unknown) sizes the buffers. False when `next` gives none (a
    // read error); the text taken so far stays.
    virtual bool loadBlocks(std::uint64_t sizeHint, const std::function<std::optional<std::string_view>()>& next)
    {
        // sizeHint only reserves capacity; a wrong hint costs reallocation, not correctness.
        std::string text;
        text.reserve(sizeHint);
        for (;;) {
            const std::optional<std::string_view> block = next();
            // An empty block and a missing one both end the load with the text gathered so far;
            // only the return value tells them apart. Blocks 'ab', 'cd', '' load 'abcd' and return
            // true, while 'ab' followed by nullopt loads 'ab' and returns false.
            if (!block || block->empty()) {
                loadText(text);
                return block.has_value();
            }
            // Each block is copied at once, so the view that next returns only has to stay valid
            // until next is called again.
            text.append(*block);
        }
    }
    virtual void appendText(std::string_view text) = 0;
    virtual std::string text() const = 0;
    // The whole text without a copy, valid until the next edit.
    virtual std::string_view textInPlace() const = 0;
    // Goes up with every insertion and deletion, so a caller can tell that
    // the text changed while it waited (for an answer, say).
    virtual std::uint64_t textRevision() const = 0;
    virtual std::int64_t length() const = 0;
    virtual std::string textOfLines(std::int64_t first, std::int64_t last) const = 0;
    // The bytes from start to end (clamped to the text), copied without
    // rearranging the text in memory as textInPlace may.
    virtual std::string textInRange(std::int64_t start, std::int64_t end) const
    {
        // The text is read through textInPlace and copied before returning, so the result does not
        // depend on that view staying valid.
        const std::string_view whole = textInPlace();
        // The size is cast to int64 so clamping happens in the signed type that positions use, and
        // negative inputs clamp to 0 instead of wrapping.
        const auto size = static_cast<std::int64_t>(whole.size());
        // Both ends clamp to [0, size], and a reversed or empty range gives an empty string: with
        // 10 bytes, (-5, 4) gives bytes 0 to 3 and (8, 3) gives nothing.
        start = std::clamp<std::int64_t>(start, 0, size);
        end = std::clamp<std::int64_t>(end, 0, size);
        if (start >= end)
            return {};
        // Both casts convert values already clamped into [0, size], so neither can be negative.
        return std::string(whole.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start)));
    }
    virtual EditorPosition caretPosition() const = 0;
    virtual void setCaretPosition(EditorPosition position) = 0;
    virtual void grabFocus() = 0;
    virtual std::int64_t lineCount() const = 0;
    virtual std::int64_t positionForLine(std::int64_t line) const = 0;
    virtual std::int64_t lineForPosition(std::int64_t position) const = 0;
    // The setOn... setters and setHoverHandler in this interface all take std::function by value,
    // so a caller can move a lambda in.
    virtual void setOnCaretChanged(std::function<void()> callback) = 0;
    virtual bool isOvertypeMode() const = 0;
    virtual bool isModified() const = 0;
    virtual void setModified(bool modified) = 0;
    virtual void setOnModifiedChanged(std::function<void(bool)> callback) = 0;
    virtual bool isReadOnly() const = 0;
    virtual void setReadOnly(bool readOnly) = 0;

    // Clipboard, undo and selection of everything
    virtual void cut() = 0;
    virtual void copy() = 0;
    virtual void paste() = 0;
    virtual bool hasSelection() const = 0;
    virtual bool canPaste() const = 0;
    virtual void cutLine() = 0;
    virtual void undo() = 0;
    virtual void redo() = 0;
    virtual bool canUndo() const = 0;
    virtual bool canRedo() const = 0;
    virtual void clearUndoHistory() = 0;
    virtual void beginUndoAction() = 0;
    virtual void endUndoAction() = 0;
    virtual void selectAll() = 0;

    // Current-line highlight, wrapping, line endings, whitespace, guides, folding
    virtual void setParagraphHighlightMode(HighlightMode mode) = 0;
    virtual HighlightMode paragraphHighlightMode() const = 0;
    virtual void setParagraphHighlightEnabled(bool enabled) = 0;
    virtual bool isParagraphHighlightEnabled() const = 0;
    virtual void setWordWrapEnabled(bool enabled) = 0;
    virtual bool isWordWrapEnabled() const = 0;
    virtual void setWrapIndentMode(WrapIndentMode mode) = 0;
    virtual WrapIndentMode wrapIndentMode() const = 0;
    virtual void setLineEndingMode(plugin::LineEnding ending) = 0;
    virtual plugin::LineEnding lineEndingMode() const = 0;
    virtual void setWhitespaceVisible(bool visible) = 0;
    virtual bool isWhitespaceVisible() const = 0;
    virtual void setEolVisible(bool visible) = 0;
    virtual bool isEolVisible() const = 0;
    virtual void setIndentationGuides(IndentGuideMode mode) = 0;
    virtual IndentGuideMode indentationGuides() const = 0;
    virtual void setFoldingEnabled(bool enabled) = 0;
    virtual bool isFoldingEnabled() const = 0;
    virtual void toggleFoldAtLine(std::int64_t line) = 0;
    virtual void foldAll() = 0;
    virtual void unfoldAll() = 0;
    virtual void ensureLineVisible(std::int64_t line) = 0;

    // Selections and multiple carets
    virtual std::string selectedText() const = 0;
    virtual plugin::MatchRange selectionRange() const = 0;
    virtual void setSelection(plugin::MatchRange range) = 0;
    virtual std::vector<plugin::MatchRange> selectionRanges() const = 0;
    virtual bool isRectangularSelection() const = 0;
    virtual void setMultipleSelectionEnabled(bool enabled) = 0;
    virtual void addSelectionRange(plugin::MatchRange range) = 0;
    virtual void clearAdditionalSelections() = 0;
    virtual plugin::MatchRange addNextOccurrence(bool matchCase, bool wholeWord) = 0;
    virtual std::int64_t selectAllOccurrences(bool matchCase, bool wholeWord) = 0;
    virtual void addCaretAboveBelow(bool below) = 0;

    // Search target
    virtual plugin::MatchRange findInRange(std::string_view pattern, std::int64_t from, std::int64_t to,
                                           const plugin::SearchOptions& options) const = 0;
    virtual std::int64_t replaceTarget(plugin::MatchRange range, std::string_view replacement,
                                       const plugin::SearchOptions& options) = 0;
    virtual void setIncrementalSearchAnchor() = 0;
    virtual plugin::MatchRange incrementalSearch(std::string_view pattern, const plugin::SearchOptions& options) = 0;

    // Bookmarks
    virtual void toggleBookmark(std::int64_t line) = 0;
    virtual void clearBookmarks() = 0;
    virtual std::vector<std::int64_t> bookmarkedLines() const = 0;
    virtual std::int64_t nextBookmark(std::int64_t line, bool wrap) const = 0;
    virtual std::int64_t previousBookmark(std::int64_t line, bool wrap) const = 0;

    // Line markers
    virtual void setLineMarkers(const std::vector<std::pair<std::int64_t, std::int32_t>>& markers) = 0;
    virtual void defineMarkerSlot(std::int32_t slot, const MarkerSlotStyle& style) = 0;
    // The returned int64 handle is what deleteMarker and markerLine take back.
    virtual std::int64_t addMarker(std::int32_t slot, std::int64_t line) = 0;
    virtual void deleteMarker(std::int64_t handle) = 0;
    virtual std::int64_t markerLine(std::int64_t handle) const = 0;
    virtual std::map<std::int64_t, std::int64_t> markerLines() const = 0;
    virtual void deleteAllMarkers(std::int32_t slot) = 0;
    virtual void setOnMarkerHandlesReplaced(
        std::function<void(const std::vector<std::pair<std::int64_t, std::int64_t>>&)> callback) = 0;
    virtual void setOnDestroyed(std::function<void()> callback) = 0;
    virtual void setOnSymbolMarginClicked(std::function<bool(const MarginClick&)> callback) = 0;

    // Marks and highlights
    virtual void markRange(plugin::MatchRange range) = 0;
    virtual void clearMarks() = 0;
    virtual std::vector<plugin::MatchRange> markedRanges() const = 0;
    virtual void setSmartHighlightRanges(const std::vector<plugin::MatchRange>& ranges) = 0;
    virtual void setBlockPairRanges(const std::vector<plugin::MatchRange>& ranges) = 0;
    virtual void setLineFillers(const std::vector<std::pair<std::int64_t, std::int32_t>>& fillers) = 0;
    virtual void setDiffHighlights(const std::vector<plugin::MatchRange>& ranges) = 0;
    virtual std::vector<StyleSpan> styleSpans(std::int64_t from, std::int64_t to) const = 0;

    // Diagnostics, hover and call tips
    virtual void setDiagnostics(const std::vector<plugin::Diagnostic>& diagnostics) = 0;
    virtual void clearDiagnostics() = 0;
    virtual void setHoverHandler(std::function<void(std::int64_t)> onHover, std::function<void()> onHoverEnd) = 0;
    virtual void showHoverTip(std::string_view markdown) = 0;
    virtual void hideHoverTip() = 0;
    virtual void showCallTip(std::string_view text, std::int32_t highlightStart, std::int32_t highlightEnd) = 0;
    virtual void hideCallTip() = 0;

    // URLs
    virtual void setUrlHighlightEnabled(bool enabled) = 0;
    virtual bool isUrlHighlightEnabled() const = 0;
    virtual std::string urlAtCaret() const = 0;
    virtual bool openUrlAtCaret() = 0;

    // Colouring and colours
    virtual void applyColorizer(const plugin::ColorizerSpec& spec) = 0;
    virtual void clearSyntaxColoring() = 0;
    virtual std::vector<plugin::CategorySpan> categorySpans(std::int64_t from, std::int64_t to) const = 0;
    virtual std::string colorizerId() const = 0;
    // Each colour comes paired with a has... flag instead of relying on a reserved colour value.
    virtual void setDefaultColors(std::uint32_t fore, bool hasFore, std::uint32_t back, bool hasBack) = 0;
    virtual void setEditorChromeColors(std::uint32_t selectionBack, bool hasSelectionBack,
                                       std::uint32_t currentLineBack, bool hasCurrentLineBack) = 0;
    virtual EditorDecorationColors decorationColors() const = 0;
    virtual void setDecorationColors(const EditorDecorationColors& colors) = 0;

    // Completion list and callbacks
    virtual void showCompletions(const std::vector<CompletionDisplayItem>& items, std::int64_t prefixLength) = 0;
    virtual void cancelCompletion() = 0;
    virtual bool isCompletionActive() const = 0;
    virtual void setOnCharAdded(std::function<void(std::int32_t)> callback) = 0;
    virtual void setOnCompletionAccepted(std::function<void(const std::string&)> callback) = 0;
    virtual void setOnContextMenuRequested(std::function<bool(const ContextMenuTarget&)> callback) = 0;
    virtual void setOnEditKeyPressed(std::function<bool(EditKey)> callback) = 0;
    virtual void setOnTextModified(std::function<void(std::int64_t, std::int64_t, std::int64_t)> callback) = 0;
    virtual void setOnZoomChanged(std::function<void()> callback) = 0;
    virtual void setOnUriDropped(std::function<void(const std::string&)> callback) = 0;

    // Editing behaviours, indentation, font and zoom
    virtual void setAutoCloseEnabled(bool enabled) = 0;
    virtual bool isAutoCloseEnabled() const = 0;
    virtual void setIndentationStyle(bool useTabs, std::int32_t width) = 0;
    virtual bool indentUsesTabs() const = 0;
    virtual std::int32_t indentWidth() const = 0;
    virtual void setFont(const std::string& family, std::int32_t size) = 0;
    virtual std::string fontFamily() const = 0;
    virtual std::int32_t fontSize() const = 0;
    virtual void zoomIn() = 0;
    virtual void zoomOut() = 0;
    virtual void resetZoom() = 0;
    virtual std::int32_t zoomPercent() const = 0;
    virtual void setAutoIndentEnabled(bool enabled) = 0;
    virtual bool isAutoIndentEnabled() const = 0;
    virtual void setCompletionOptions(bool ignoreCase, bool autoHide, bool chooseSingle,
                                      std::int32_t maxVisibleRows) = 0;

    // Shared views, minimap and preview, scrolling, printing
    virtual std::unique_ptr<IEditorView> createSharedView() = 0;
    virtual void setMinimapMode(bool on) = 0;
    virtual void setPreviewMode(bool on) = 0;
    virtual std::int64_t visibleLineCount() const = 0;
    virtual void scrollToDocLine(std::int64_t line) = 0;
    virtual std::int64_t firstVisibleDisplayLine() const = 0;
    virtual std::int64_t displayLineForDocLine(std::int64_t line) const = 0;
    virtual void scrollToDisplayLine(std::int64_t displayLine) = 0;
    virtual std::int64_t docLineAtViewportY(std::int32_t y) const = 0;
    virtual std::int64_t firstVisibleDocLine() const = 0;
    virtual std::int64_t lastVisibleDocLine() const = 0;
    virtual std::int32_t lineHeightPixels() const = 0;
    virtual std::int64_t renderRange(PaintSurface* surface, PaintSurface* target, PrintRect area, PrintRect page,
                                     std::int64_t from, std::int64_t to, bool draw, const PrintOptions& options) = 0;
};

} // namespace ZOQ
