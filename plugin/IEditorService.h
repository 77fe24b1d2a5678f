#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "plugin/DocumentTypes.h"
#include "plugin/EditorTypes.h"
#include "plugin/SearchOptions.h"

namespace ZOQ::plugin {

// How plug-ins read and change documents, addressed by document id (0 is none).
// Positions are byte offsets into the UTF-8 text; lines count from 0. An
// operation on an id that names no open document does nothing and returns its
// empty result (0, false, -1, an empty string or list, or the range -1 to -1).
// The order of the operations is shared by the application and every plug-in.
class IEditorService {
public:
    virtual ~IEditorService() = default;

    virtual std::uint64_t activeDocument() const = 0;
    virtual std::vector<std::uint64_t> openDocuments() const = 0;
    virtual void setActiveDocument(std::uint64_t doc) = 0;
    virtual std::optional<std::string> filePath(std::uint64_t doc) const = 0;
    virtual std::string text(std::uint64_t doc) const = 0;
    virtual void setText(std::uint64_t doc, std::string_view text) = 0;
    virtual std::int64_t length(std::uint64_t doc) const = 0;
    virtual std::string textRange(std::uint64_t doc, std::int64_t start, std::int64_t end) const = 0;
    virtual std::string selectedText(std::uint64_t doc) const = 0;
    virtual MatchRange selectionRange(std::uint64_t doc) const = 0;
    virtual void replaceSelection(std::uint64_t doc, std::string_view text) = 0;
    virtual void setSelection(std::uint64_t doc, MatchRange range) = 0;
    virtual std::vector<MatchRange> selectionRanges(std::uint64_t doc) const = 0;
    virtual bool isRectangularSelection(std::uint64_t doc) const = 0;
    virtual EditorPosition caret(std::uint64_t doc) const = 0;
    virtual void setCaret(std::uint64_t doc, EditorPosition position) = 0;
    virtual std::uint64_t openFile(std::filesystem::path const& path) = 0;
    virtual std::uint64_t openFileAt(std::filesystem::path const& path, EditorPosition position) = 0;
    virtual void revealLine(std::uint64_t doc, std::int64_t line) = 0;
    virtual bool saveDocument(std::uint64_t doc) = 0;
    virtual bool closeDocument(std::uint64_t doc) = 0;
    virtual DocumentEncoding documentEncoding(std::uint64_t doc) const = 0;
    virtual void setDocumentEncoding(std::uint64_t doc, DocumentEncoding encoding) = 0;
    virtual LineEnding lineEnding(std::uint64_t doc) const = 0;
    virtual void setLineEnding(std::uint64_t doc, LineEnding ending) = 0;
    virtual bool isModified(std::uint64_t doc) const = 0;
    virtual bool isReadOnly(std::uint64_t doc) const = 0;
    virtual void setModified(std::uint64_t doc, bool modified) = 0;
    virtual std::uint64_t createUntitled(std::string_view text, std::string_view title) = 0;
    virtual std::uint64_t stableId(std::uint64_t doc) const = 0;
    virtual void setUnsavedChangesPreserved(bool preserved) = 0;
    virtual bool unsavedChangesPreserved() const = 0;

    // Search primitives of the find, mark and find-in-files plug-ins.
    virtual MatchRange findInRange(std::uint64_t doc, std::string_view pattern, std::int64_t start, std::int64_t end,
                                   SearchOptions const& options) const = 0;
    virtual std::int64_t replaceTarget(std::uint64_t doc, MatchRange range, std::string_view replacement,
                                       SearchOptions const& options) = 0;
    virtual void setIncrementalSearchAnchor(std::uint64_t doc) = 0;
    virtual MatchRange incrementalSearch(std::uint64_t doc, std::string_view pattern, SearchOptions const& options) = 0;

    virtual void toggleBookmark(std::uint64_t doc, std::int64_t line) = 0;
    virtual void clearBookmarks(std::uint64_t doc) = 0;
    virtual std::vector<std::int64_t> bookmarkedLines(std::uint64_t doc) const = 0;
    virtual std::int64_t nextBookmark(std::uint64_t doc, std::int64_t fromLine, bool wrap) const = 0;
    virtual std::int64_t previousBookmark(std::uint64_t doc, std::int64_t fromLine, bool wrap) const = 0;
    virtual void markRange(std::uint64_t doc, MatchRange range) = 0;
    virtual void clearMarks(std::uint64_t doc) = 0;
    virtual void setUrlHighlightEnabled(std::uint64_t doc, bool enabled) = 0;
    virtual bool isUrlHighlightEnabled(std::uint64_t doc) const = 0;
    virtual std::string urlAtCaret(std::uint64_t doc) const = 0;
    virtual void openUrlAtCaret(std::uint64_t doc) = 0;
    virtual std::string clipboardText() const = 0;
    virtual void setIndentation(std::uint64_t doc, bool useTabs, std::int32_t width) = 0;
    virtual Indentation indentation(std::uint64_t doc) const = 0;
    virtual void setWrapIndent(std::uint64_t doc, WrapIndentMode mode) = 0;
    virtual WrapIndentMode wrapIndent(std::uint64_t doc) const = 0;
    virtual std::vector<CategorySpan> textCategories(std::uint64_t doc, std::int64_t start, std::int64_t end) const = 0;
    virtual std::string colorizerId(std::uint64_t doc) const = 0;
    virtual void triggerCompletion(std::uint64_t doc) = 0;

    // Editor groups of the main window.
    virtual std::int32_t groupCount() const = 0;
    virtual std::int32_t groupOf(std::uint64_t doc) const = 0;
    virtual std::vector<std::int32_t> groupsOf(std::uint64_t doc) const = 0;
    virtual bool showDocumentInGroup(std::uint64_t doc, std::int32_t group) = 0;
    virtual std::vector<std::int32_t> groupWeights() const = 0;
    virtual void moveDocumentToGroup(std::uint64_t doc, std::int32_t group) = 0;
    virtual void setGroupWeights(std::vector<std::int32_t> const& weights) = 0;
    virtual void setDocumentTabIndex(std::uint64_t doc, std::int32_t index) = 0;

    virtual std::vector<MatchRange> markedRanges(std::uint64_t doc) const = 0;
    virtual std::int64_t firstVisibleLine(std::uint64_t doc) const = 0;
    // A reload from disk: clears the undo history and the modified flag.
    virtual void replaceTextAsReload(std::uint64_t doc, std::string_view text) = 0;

    // The whole text where the document's view holds it, without a copy; valid
    // until the document next changes. Empty without a view.
    virtual std::string_view textInPlace(std::uint64_t doc) const = 0;
    // The edits made between the two calls undo as one step; pairs may nest.
    virtual void beginUndoGroup(std::uint64_t doc) = 0;
    virtual void endUndoGroup(std::uint64_t doc) = 0;
};

} // namespace ZOQ::plugin
