#pragma once

#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QPointer>

#include "plugin/IDocumentEditLog.h"
#include "plugin/IEditorService.h"
#include "plugin/ILogger.h"

namespace ZOQ {

class IClipboard;
class IEditorView;
class ITabAccess;

// The editor service plug-ins get: document-level operations go to the main
// window through its tab access, view-level ones to the document's view (a
// tab in the active group preferred). Its state is the indentation plug-ins
// last pushed per document and the log of each document's recent edits.
class MainWindowEditorService final : public plugin::IEditorService, public plugin::IDocumentEditLog {
public:
    MainWindowEditorService(ITabAccess& tabs, plugin::ILogger& logger);
    ~MainWindowEditorService() override;

    std::uint64_t activeDocument() const override;
    std::vector<std::uint64_t> openDocuments() const override;
    void setActiveDocument(std::uint64_t doc) override;
    std::optional<std::string> filePath(std::uint64_t doc) const override;
    std::string text(std::uint64_t doc) const override;
    void setText(std::uint64_t doc, std::string_view text) override;
    std::int64_t length(std::uint64_t doc) const override;
    std::string textRange(std::uint64_t doc, std::int64_t start, std::int64_t end) const override;
    std::string selectedText(std::uint64_t doc) const override;
    plugin::MatchRange selectionRange(std::uint64_t doc) const override;
    void replaceSelection(std::uint64_t doc, std::string_view text) override;
    void setSelection(std::uint64_t doc, plugin::MatchRange range) override;
    std::vector<plugin::MatchRange> selectionRanges(std::uint64_t doc) const override;
    bool isRectangularSelection(std::uint64_t doc) const override;
    plugin::EditorPosition caret(std::uint64_t doc) const override;
    void setCaret(std::uint64_t doc, plugin::EditorPosition position) override;
    std::uint64_t openFile(std::filesystem::path const& path) override;
    std::uint64_t openFileAt(std::filesystem::path const& path, plugin::EditorPosition position) override;
    void revealLine(std::uint64_t doc, std::int64_t line) override;
    bool saveDocument(std::uint64_t doc) override;
    bool closeDocument(std::uint64_t doc) override;
    plugin::DocumentEncoding documentEncoding(std::uint64_t doc) const override;
    void setDocumentEncoding(std::uint64_t doc, plugin::DocumentEncoding encoding) override;
    plugin::LineEnding lineEnding(std::uint64_t doc) const override;
    void setLineEnding(std::uint64_t doc, plugin::LineEnding ending) override;
    bool isModified(std::uint64_t doc) const override;
    bool isReadOnly(std::uint64_t doc) const override;
    void setModified(std::uint64_t doc, bool modified) override;
    std::uint64_t createUntitled(std::string_view text, std::string_view title) override;
    std::uint64_t stableId(std::uint64_t doc) const override;
    void setUnsavedChangesPreserved(bool preserved) override;
    bool unsavedChangesPreserved() const override;
    plugin::MatchRange findInRange(std::uint64_t doc, std::string_view pattern, std::int64_t start, std::int64_t end,
                                   plugin::SearchOptions const& options) const override;
    std::int64_t replaceTarget(std::uint64_t doc, plugin::MatchRange range, std::string_view replacement,
                               plugin::SearchOptions const& options) override;
    void setIncrementalSearchAnchor(std::uint64_t doc) override;
    plugin::MatchRange incrementalSearch(std::uint64_t doc, std::string_view pattern,
                                         plugin::SearchOptions const& options) override;
    void toggleBookmark(std::uint64_t doc, std::int64_t line) override;
    void clearBookmarks(std::uint64_t doc) override;
    std::vector<std::int64_t> bookmarkedLines(std::uint64_t doc) const override;
    std::int64_t nextBookmark(std::uint64_t doc, std::int64_t fromLine, bool wrap) const override;
    std::int64_t previousBookmark(std::uint64_t doc, std::int64_t fromLine, bool wrap) const override;
    void markRange(std::uint64_t doc, plugin::MatchRange range) override;
    void clearMarks(std::uint64_t doc) override;
    void setUrlHighlightEnabled(std::uint64_t doc, bool enabled) override;
    bool isUrlHighlightEnabled(std::uint64_t doc) const override;
    std::string urlAtCaret(std::uint64_t doc) const override;
    void openUrlAtCaret(std::uint64_t doc) override;
    std::string clipboardText() const override;
    void setIndentation(std::uint64_t doc, bool useTabs, std::int32_t width) override;
    plugin::Indentation indentation(std::uint64_t doc) const override;
    void setWrapIndent(std::uint64_t doc, plugin::WrapIndentMode mode) override;
    plugin::WrapIndentMode wrapIndent(std::uint64_t doc) const override;
    std::vector<plugin::CategorySpan> textCategories(std::uint64_t doc, std::int64_t start,
                                                     std::int64_t end) const override;
    std::string colorizerId(std::uint64_t doc) const override;
    void triggerCompletion(std::uint64_t doc) override;
    std::int32_t groupCount() const override;
    std::int32_t groupOf(std::uint64_t doc) const override;
    std::vector<std::int32_t> groupsOf(std::uint64_t doc) const override;
    bool showDocumentInGroup(std::uint64_t doc, std::int32_t group) override;
    std::vector<std::int32_t> groupWeights() const override;
    void moveDocumentToGroup(std::uint64_t doc, std::int32_t group) override;
    void setGroupWeights(std::vector<std::int32_t> const& weights) override;
    void setDocumentTabIndex(std::uint64_t doc, std::int32_t index) override;
    std::vector<plugin::MatchRange> markedRanges(std::uint64_t doc) const override;
    std::int64_t firstVisibleLine(std::uint64_t doc) const override;
    void replaceTextAsReload(std::uint64_t doc, std::string_view text) override;
    std::string_view textInPlace(std::uint64_t doc) const override;
    void beginUndoGroup(std::uint64_t doc) override;
    void endUndoGroup(std::uint64_t doc) override;

    std::uint64_t editCount(std::uint64_t doc) const override;
    bool editsSince(std::uint64_t doc, std::uint64_t since, std::vector<plugin::DocumentEdit>& out) const override;

    // Records an edit as a view of the document reports it, from inside the
    // component's notification: only recorded. Each view of a document
    // reports every edit, so only one of them (`source`, its widget) counts.
    void noteEdit(std::uint64_t doc, QObject* source, std::int64_t position, std::int64_t inserted,
                  std::int64_t removed);
    // The log keeps at most this many edits of a document.
    static constexpr std::size_t kLoggedEdits = 8192;

    std::optional<plugin::Indentation> lastPushedIndent(std::uint64_t doc) const;
    void forgetDocument(std::uint64_t doc);
    // Once the last view of the document is gone.
    void forgetEdits(std::uint64_t doc);
    // Scrolls the line to the middle of the view unless it is already on screen;
    // firstVisible and visibleCount are read before the caret or folds moved.
    static void centreIfOffScreen(IEditorView& view, std::int64_t line, std::int64_t firstVisible,
                                  std::int64_t visibleCount);

    // Set by the main window after construction.
    std::function<void(std::uint64_t)> completionTrigger;
    std::function<void(std::uint64_t)> indentationPushed;
    std::function<IClipboard*()> clipboardProvider;

private:
    IEditorView* viewOf(std::uint64_t doc) const;
    void warn(const std::string& message) const;

    ITabAccess& tabs_;
    plugin::ILogger& logger_;
    std::map<std::uint64_t, plugin::Indentation> pushedIndents_;
    struct EditLog {
        QPointer<QObject> source;
        std::uint64_t count = 0; // every edit recorded, also those no longer kept
        std::deque<plugin::DocumentEdit> kept;
    };
    std::map<std::uint64_t, EditLog> edits_;
};

} // namespace ZOQ
