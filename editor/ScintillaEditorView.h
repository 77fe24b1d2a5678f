/*
 * Declares the editor view that owns one Scintilla widget and implements the whole IEditorView
 * interface over it: text and caret, clipboard and undo, selections, search, bookmarks and
 * markers, highlights, diagnostics, colouring, completion, zoom and rendering. The private send
 * and sendText helpers take a message number plus two parameters, the shape of Scintilla's message
 * interface. Widget events arrive through the private handlers (margin clicks, UI updates,
 * modifications, added characters, completion choices, keys, context menus), which are wired up by
 * connectSignals. The client hooks in through the many callback members, which it sets with the
 * setOn... methods. Several features keep state between calls in the members below: the edit
 * revision counter, the paragraph-highlight plan and its cache and markers, the detected URL
 * ranges, the style-to-category tables, and a flag that lets whole-text restyling be skipped.
 */
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "editor/IEditorView.h"
#include "editor/ParagraphMarkerPool.h"
#include "editor/RegexSearch.h"
#include "editor/UrlDetection.h"

// Only declared here: this header uses these classes through pointers and signatures alone, so
// their full definitions are needed just where the members are defined.
class QContextMenuEvent;
class QString;
class QKeyEvent;
class QTextBrowser;
class QTimer;
class ScintillaEditBase;

namespace ZOQ {

// The editor view over one Scintilla widget, driven only through its
// messages and signals.
class ScintillaEditorView final : public IEditorView {
public:
    ScintillaEditorView();
    // Declared out of line because the member std::unique_ptr<ScintillaEditBase> holds an
    // incomplete type here; its deleter needs the complete type, which only the defining source
    // file can supply.
    ~ScintillaEditorView() override;

    // Deleting the copy operations also suppresses the implicitly declared move operations, so a
    // view can be neither copied nor moved; it stays at one address for as long as it owns its
    // widget.
    ScintillaEditorView(const ScintillaEditorView&) = delete;
    ScintillaEditorView& operator=(const ScintillaEditorView&) = delete;

    // Host widget and text
    QWidget* nativeHost() override;
    void setText(std::string_view text) override;
    void loadText(std::string_view text) override;
    bool loadBlocks(std::uint64_t sizeHint, const std::function<std::optional<std::string_view>()>& next) override;
    void appendText(std::string_view text) override;
    std::string text() const override;
    std::string_view textInPlace() const override;
    std::uint64_t textRevision() const override;
    std::int64_t length() const override;
    std::string textOfLines(std::int64_t first, std::int64_t last) const override;
    EditorPosition caretPosition() const override;
    void setCaretPosition(EditorPosition position) override;
    void grabFocus() override;
    std::int64_t lineCount() const override;
    std::int64_t positionForLine(std::int64_t line) const override;
    std::int64_t lineForPosition(std::int64_t position) const override;
    void setOnCaretChanged(std::function<void()> callback) override;
    bool isOvertypeMode() const override;
    bool isModified() const override;
    void setModified(bool modified) override;
    void setOnModifiedChanged(std::function<void(bool)> callback) override;
    bool isReadOnly() const override;
    void setReadOnly(bool readOnly) override;

    // Clipboard, undo and selection of everything
    void cut() override;
    void copy() override;
    void paste() override;
    bool hasSelection() const override;
    bool canPaste() const override;
    void cutLine() override;
    void undo() override;
    void redo() override;
    bool canUndo() const override;
    bool canRedo() const override;
    void clearUndoHistory() override;
    void beginUndoAction() override;
    void endUndoAction() override;
    void selectAll() override;

    // Current-line highlight, wrapping, line endings, whitespace, guides, folding
    void setParagraphHighlightMode(HighlightMode mode) override;
    HighlightMode paragraphHighlightMode() const override;
    void setParagraphHighlightEnabled(bool enabled) override;
    bool isParagraphHighlightEnabled() const override;
    void setWordWrapEnabled(bool enabled) override;
    bool isWordWrapEnabled() const override;
    void setWrapIndentMode(WrapIndentMode mode) override;
    WrapIndentMode wrapIndentMode() const override;
    void setLineEndingMode(plugin::LineEnding ending) override;
    plugin::LineEnding lineEndingMode() const override;
    void setWhitespaceVisible(bool visible) override;
    bool isWhitespaceVisible() const override;
    void setEolVisible(bool visible) override;
    bool isEolVisible() const override;
    void setIndentationGuides(IndentGuideMode mode) override;
    IndentGuideMode indentationGuides() const override;
    void setFoldingEnabled(bool enabled) override;
    bool isFoldingEnabled() const override;
    void toggleFoldAtLine(std::int64_t line) override;
    void foldAll() override;
    void unfoldAll() override;
    void ensureLineVisible(std::int64_t line) override;

    // Selections and multiple carets
    std::string selectedText() const override;
    plugin::MatchRange selectionRange() const override;
    void setSelection(plugin::MatchRange range) override;
    std::vector<plugin::MatchRange> selectionRanges() const override;
    bool isRectangularSelection() const override;
    void setMultipleSelectionEnabled(bool enabled) override;
    void addSelectionRange(plugin::MatchRange range) override;
    void clearAdditionalSelections() override;
    plugin::MatchRange addNextOccurrence(bool matchCase, bool wholeWord) override;
    std::int64_t selectAllOccurrences(bool matchCase, bool wholeWord) override;
    void addCaretAboveBelow(bool below) override;

    // Search target
    plugin::MatchRange findInRange(std::string_view pattern, std::int64_t from, std::int64_t to,
                                   const plugin::SearchOptions& options) const override;
    std::int64_t replaceTarget(plugin::MatchRange range, std::string_view replacement,
                               const plugin::SearchOptions& options) override;
    void setIncrementalSearchAnchor() override;
    plugin::MatchRange incrementalSearch(std::string_view pattern, const plugin::SearchOptions& options) override;

    // Bookmarks
    void toggleBookmark(std::int64_t line) override;
    void clearBookmarks() override;
    std::vector<std::int64_t> bookmarkedLines() const override;
    std::int64_t nextBookmark(std::int64_t line, bool wrap) const override;
    std::int64_t previousBookmark(std::int64_t line, bool wrap) const override;

    // Line markers
    void setLineMarkers(const std::vector<std::pair<std::int64_t, std::int32_t>>& markers) override;
    void defineMarkerSlot(std::int32_t slot, const MarkerSlotStyle& style) override;
    std::int64_t addMarker(std::int32_t slot, std::int64_t line) override;
    void deleteMarker(std::int64_t handle) override;
    std::int64_t markerLine(std::int64_t handle) const override;
    std::map<std::int64_t, std::int64_t> markerLines() const override;
    void deleteAllMarkers(std::int32_t slot) override;
    void setOnMarkerHandlesReplaced(
        std::function<void(const std::vector<std::pair<std::int64_t, std::int64_t>>&)> callback) override;
    void setOnDestroyed(std::function<void()> callback) override;
    void setOnSymbolMarginClicked(std::function<bool(const MarginClick&)> callback) override;

    // Marks and highlights
    void markRange(plugin::MatchRange range) override;
    void clearMarks() override;
    std::vector<plugin::MatchRange> markedRanges() const override;
    void setSmartHighlightRanges(const std::vector<plugin::MatchRange>& ranges) override;
    void setBlockPairRanges(const std::vector<plugin::MatchRange>& ranges) override;
    void setLineFillers(const std::vector<std::pair<std::int64_t, std::int32_t>>& fillers) override;
    void setDiffHighlights(const std::vector<plugin::MatchRange>& ranges) override;
    std::vector<StyleSpan> styleSpans(std::int64_t from, std::int64_t to) const override;

    // Diagnostics, hover and call tips
    void setDiagnostics(const std::vector<plugin::Diagnostic>& diagnostics) override;
    void clearDiagnostics() override;
    void setHoverHandler(std::function<void(std::int64_t)> onHover, std::function<void()> onHoverEnd) override;
    void showHoverTip(std::string_view markdown) override;
    void hideHoverTip() override;
    void showCallTip(std::string_view text, std::int32_t highlightStart, std::int32_t highlightEnd) override;
    void hideCallTip() override;

    // URLs
    void setUrlHighlightEnabled(bool enabled) override;
    bool isUrlHighlightEnabled() const override;
    std::string urlAtCaret() const override;
    bool openUrlAtCaret() override;

    // Colouring and colours
    void applyColorizer(const plugin::ColorizerSpec& spec) override;
    void clearSyntaxColoring() override;
    std::vector<plugin::CategorySpan> categorySpans(std::int64_t from, std::int64_t to) const override;
    std::string colorizerId() const override;
    void setDefaultColors(std::uint32_t fore, bool hasFore, std::uint32_t back, bool hasBack) override;
    void setEditorChromeColors(std::uint32_t selectionBack, bool hasSelectionBack, std::uint32_t currentLineBack,
                               bool hasCurrentLineBack) override;
    EditorDecorationColors decorationColors() const override;
    void setDecorationColors(const EditorDecorationColors& colors) override;

    // Completion list and callbacks
    void showCompletions(const std::vector<CompletionDisplayItem>& items, std::int64_t prefixLength) override;
    void cancelCompletion() override;
    bool isCompletionActive() const override;
    void setOnCharAdded(std::function<void(std::int32_t)> callback) override;
    void setOnCompletionAccepted(std::function<void(const std::string&)> callback) override;
    void setOnContextMenuRequested(std::function<bool(const ContextMenuTarget&)> callback) override;
    void setOnEditKeyPressed(std::function<bool(EditKey)> callback) override;
    void setOnTextModified(std::function<void(std::int64_t, std::int64_t, std::int64_t)> callback) override;
    void setOnZoomChanged(std::function<void()> callback) override;
    void setOnUriDropped(std::function<void(const std::string&)> callback) override;

    // Editing behaviours, indentation, font and zoom
    void setAutoCloseEnabled(bool enabled) override;
    bool isAutoCloseEnabled() const override;
    void setIndentationStyle(bool useTabs, std::int32_t width) override;
    bool indentUsesTabs() const override;
    std::int32_t indentWidth() const override;
    void setFont(const std::string& family, std::int32_t size) override;
    std::string fontFamily() const override;
    std::int32_t fontSize() const override;
    void zoomIn() override;
    void zoomOut() override;
    void resetZoom() override;
    std::int32_t zoomPercent() const override;
    void setAutoIndentEnabled(bool enabled) override;
    bool isAutoIndentEnabled() const override;
    void setCompletionOptions(bool ignoreCase, bool autoHide, bool chooseSingle, std::int32_t maxVisibleRows) override;

    // Shared views, minimap and preview, scrolling, printing
    std::unique_ptr<IEditorView> createSharedView() override;
    void setMinimapMode(bool on) override;
    void setPreviewMode(bool on) override;
    std::int64_t visibleLineCount() const override;
    void scrollToDocLine(std::int64_t line) override;
    std::int64_t firstVisibleDisplayLine() const override;
    std::int64_t displayLineForDocLine(std::int64_t line) const override;
    void scrollToDisplayLine(std::int64_t displayLine) override;
    std::int64_t docLineAtViewportY(std::int32_t y) const override;
    std::int64_t firstVisibleDocLine() const override;
    std::int64_t lastVisibleDocLine() const override;
    std::int32_t lineHeightPixels() const override;
    std::int64_t renderRange(PaintSurface* surface, PaintSurface* target, PrintRect area, PrintRect page,
                             std::int64_t from, std::int64_t to, bool draw, const PrintOptions& options) override;

    // Further operations used by the editing aids of this subsystem.
    std::string textInRange(std::int64_t start, std::int64_t end) const override;
    // The same bytes into a buffer the caller keeps, so that reading a long
    // text a chunk at a time allocates and clears no fresh memory per chunk.
    void copyRangeInto(std::int64_t start, std::int64_t end, std::string& into) const;
    // The public members from here down go beyond the interface.
    void updateBraceMatchHighlight();
    void updateUrlHighlight();
    // The result is an index, the same type that openUrlRange takes as its argument.
    std::int64_t urlRangeAt(std::int64_t position) const;
    bool openUrlRange(std::int64_t index);
    // Builds a plan of the same type that appliedPlan stores, and paragraphMarkersMatchDocument
    // checks a plan of that type against the document.
    editor::ParagraphMarkerPlan planParagraphHighlight();
    void updateParagraphHighlight();
    bool paragraphMarkersMatchDocument(const editor::ParagraphMarkerPlan& plan) const;
    // How many lines the paragraph searches have read, all told.
    std::int64_t paragraphLinesReadCount() const { return paragraphLinesRead; }
    // Gives the paragraphMarker field, which holds 24 until something assigns it another number.
    std::int32_t paragraphMarkerNumber() const { return paragraphMarker; }
    std::vector<std::int64_t> zeroWidthCarets() const;
    bool hasNonEmptySelection() const;
    bool inSuppressedStyleAt(std::int64_t position) const;
    void applyCaretEdits(const std::vector<editor::CaretEdit>& edits);
    void wrapSelections(char open, char close);
    void handleAutoClose(std::int32_t character);
    bool handleBackspacePair();
    void handleAutoIndent(std::int32_t character);
    void scheduleScrollWidthShrink();
    void shrinkScrollWidthToVisibleLines();

private:
    // Cached outcome of a paragraph search. valid starts false, so a default-constructed cache
    // means nothing until it is filled. The line range starts empty, with firstLine 0 and lastLine
    // -1. A lastBlankLine of -1 is not a line number, so it records no blank line.
    struct ParagraphCache {
        bool valid = false;
        std::int64_t firstLine = 0;
        // With lastLine below firstLine (0 and -1 by default), a loop from firstLine to lastLine
        // visits no line.
        std::int64_t lastLine = -1;
        bool topBounded = false;
        bool bottomBounded = false;
        bool tooLong = false;
        std::int64_t lastBlankLine = -1;
        std::int64_t lineCount = 0;
    };

    // Const so that const members can call it. Both parameters default to 0, so a message that
    // needs no arguments can be sent as send(message).
    std::intptr_t send(unsigned int message, std::uintptr_t wParam = 0, std::intptr_t lParam = 0) const;
    // Takes the text as a string_view, so the caller keeps the bytes alive for the duration of the
    // call.
    std::intptr_t sendText(unsigned int message, std::uintptr_t wParam, std::string_view text) const;
    // Runs `fill`, which replaces the whole text, and keeps the markers; gives what `fill` gave.
    bool replaceAllText(const std::function<bool()>& fill);
    // The returned view may refer to copy, so copy must outlive every use of the result.
    std::string_view detachedFromDocument(std::string_view text, std::string& copy) const;
    bool stylesClear() const;

    void connectSignals();
    // Runs work once the component has returned from the notification being handled.
    void afterNotification(std::function<void()> work);
    void onMarginClicked(std::int64_t position, int margin);
    void onUpdateUi();
    void onModified(int type, std::int64_t position, std::int64_t length, std::int64_t linesAdded);
    void onCharAdded(int character);
    void onAutoCompleteSelection(const QString& text);
    bool handleKey(QKeyEvent* event);
    bool handleContextMenu(QContextMenuEvent* event);

    void applyBraceStyles();
    void applyUrlStyle();
    void configureFixedStyles(bool withUrlStyle);
    void applyIndicatorColors();
    void applyPluginMarkerDefinitions();
    void applyParagraphMarkerDefinitions();
    void setCaretLineShown(bool shown);
    void updateMarginTheme();
    void updateLineNumberMarginWidth();
    void updateIndentGuideHighlight();
    void applyFont();
    void applyFoldProperties();
    void acquireParagraphMarker();
    void releaseParagraphMarker();
    void forgetParagraphState();
    void fillRangeIndicator(int indicator, const std::vector<plugin::MatchRange>& ranges);
    void clearIndicator(int indicator);
    void styleWholeText(int style);
    void stopScrollWidthTimer();
    bool isBlankLine(std::int64_t line) const;
    bool editKeepsParagraph(std::int64_t position, std::int64_t linesAdded) const;
    std::string searchText(std::string_view pattern, const plugin::SearchOptions& options) const;
    plugin::MatchRange regexSearch(std::string_view pattern, std::int64_t from, std::int64_t to,
                                   const plugin::SearchOptions& options) const;

    // Declared first so that the widget goes last, after every other member.
    std::unique_ptr<ScintillaEditBase> edit;
    // The callback members below are empty std::function objects until their setters assign them.
    // Calling an empty one throws std::bad_function_call, so each must be tested before it is
    // invoked.
    std::function<void(bool)> onModifiedChanged;
    bool forcedModified = false;
    std::function<void()> onCaretChanged;
    bool caretChangePosted = false;
    std::function<void(std::int32_t)> onCharAddedCallback;
    std::function<void(const std::string&)> onCompletionAccepted;
    bool completionIconRegistered = false;
    std::function<bool(const ContextMenuTarget&)> onContextMenuRequested;
    std::function<bool(EditKey)> onEditKeyPressed;
    std::function<void(std::int64_t, std::int64_t, std::int64_t)> onTextModified;
    // Unsigned 64-bit, so the count cannot go negative and will not realistically overflow.
    std::uint64_t revision = 0; // insertions and deletions so far
    std::function<void()> onZoomChanged;
    std::function<void(const std::string&)> onUriDropped;
    std::function<void(std::int64_t)> onHover;
    std::function<void()> onHoverEnd;
    std::int32_t dwellX = 0;
    std::int32_t dwellY = 0;
    QTextBrowser* hoverTip = nullptr;
    QTimer* scrollWidthTimer = nullptr;
    bool autoCloseEnabled = true;
    bool autoIndentEnabled = true;
    bool autoCloseUndoOpen = false;
    bool autoIndentDone = false;
    // A new view indents with tabs that are four columns wide.
    bool useTabs = true;
    std::int32_t indentWidthValue = 4;
    bool minimapMode = false;
    std::unordered_map<std::int32_t, MarkerSlotStyle> markerSlotStyles;
    std::function<void(const std::vector<std::pair<std::int64_t, std::int64_t>>&)> onMarkerHandlesReplaced;
    std::function<void()> onDestroyed;
    std::function<bool(const MarginClick&)> onSymbolMarginClicked;
    bool foldingEnabled = false;
    // A new view starts with paragraph highlighting off, in mode None.
    HighlightMode highlightMode = HighlightMode::None;
    // appliedPlan holds meaningful data only while appliedPlanValid is true. The plan object
    // itself can hold stale data after the flag is cleared.
    editor::ParagraphMarkerPlan appliedPlan;
    bool appliedPlanValid = false;
    bool applyingParagraphMarkers = false;
    bool paragraphMarkersDirty = false;
    // The lines the paragraph markers set last may be on now, moved with the
    // edits since; first > last when none are set.
    std::int64_t markedFirstLine = 0;
    std::int64_t markedLastLine = -1;
    ParagraphCache paragraphCache;
    // Mutable so that const members, such as isBlankLine, can add to the total while they read
    // lines.
    mutable std::int64_t paragraphLinesRead = 0;
    std::int32_t paragraphMarker = 24;
    // Shared ownership lets more than one holder keep the same pool alive; the pool lives until
    // its last shared_ptr is released.
    std::shared_ptr<editor::ParagraphMarkerPool> paragraphMarkerPool;
    std::uint32_t currentLineBack = 0xE8E8FF;
    bool urlHighlightEnabled = false;
    bool urlHighlightPosted = false;
    std::vector<url::UrlRange> urlRanges;
    std::string colorizerIdValue;
    bool lexerSet = false;
    // Every style byte is known to be 0 (plain text as loaded or typed), so
    // restyling the whole text to 0 can be skipped: on a large file that is
    // a pass over all of it. Never trusted once another view shares the document.
    bool stylesKnownClear = true;
    bool documentShared = false;
    std::unordered_set<std::int32_t> commentOrStringStyles;
    // Maps a style number to its syntax category; a style number missing from the map has no
    // category.
    std::unordered_map<std::int32_t, plugin::SyntaxCategory> styleCategories;
    std::uint32_t defaultFore = 0x000000;
    std::uint32_t defaultBack = 0xFFFFFF;
    EditorDecorationColors decorationColorsValue;
    std::string fontFamilyValue;
    std::int32_t fontSizeValue = 0;
    // The groups of the last regular-expression match, for \1 in replacements.
    mutable std::vector<std::string> lastRegexGroups;
    std::int64_t incrementalAnchor = 0;
};

} // namespace ZOQ
