/*
 * Implements every IEditorService member with a fixed reply and no state, so a test fake can
 * derive from it and override only the members its test calls. Most members ignore their arguments
 * and return constants: zero or empty values, false, -1 where a position or line number can mean
 * none, or a fixed enum member. stableId is the exception: it echoes its argument.
 */
#pragma once

// An editor service with no documents: every question gets the empty answer
// an unknown document gets (0, false, -1, an empty text, list or range) and
// every command is ignored. A fake derives from it and overrides only what
// its test looks at.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "plugin/IEditorService.h"

namespace ZOQ::test {

// The using declarations let derived fakes name the plugin types without the namespace.
class StubEditorService : public plugin::IEditorService {
public:
    using CategorySpan = plugin::CategorySpan;
    using DocumentEncoding = plugin::DocumentEncoding;
    using EditorPosition = plugin::EditorPosition;
    using Indentation = plugin::Indentation;
    using LineEnding = plugin::LineEnding;
    using MatchRange = plugin::MatchRange;
    using SearchOptions = plugin::SearchOptions;
    using WrapIndentMode = plugin::WrapIndentMode;

    // 0 stands for no document. It matches the empty openDocuments list and the 0 that openFile,
    // openFileAt and createUntitled return.
    std::uint64_t activeDocument() const override { return 0; }
    std::vector<std::uint64_t> openDocuments() const override { return {}; }
    void setActiveDocument(std::uint64_t) override {}
    std::optional<std::string> filePath(std::uint64_t) const override { return std::nullopt; }
    std::string text(std::uint64_t) const override { return {}; }
    void setText(std::uint64_t, std::string_view) override {}
    std::int64_t length(std::uint64_t) const override { return 0; }
    std::string textRange(std::uint64_t, std::int64_t, std::int64_t) const override { return {}; }
    std::string selectedText(std::uint64_t) const override { return {}; }
    MatchRange selectionRange(std::uint64_t) const override { return {}; }
    void replaceSelection(std::uint64_t, std::string_view) override {}
    void setSelection(std::uint64_t, MatchRange) override {}
    std::vector<MatchRange> selectionRanges(std::uint64_t) const override { return {}; }
    bool isRectangularSelection(std::uint64_t) const override { return false; }
    EditorPosition caret(std::uint64_t) const override { return {}; }
    void setCaret(std::uint64_t, EditorPosition) override {}
    std::uint64_t openFile(std::filesystem::path const&) override { return 0; }
    std::uint64_t openFileAt(std::filesystem::path const&, EditorPosition) override { return 0; }
    void revealLine(std::uint64_t, std::int64_t) override {}
    // Saving and closing report failure, since there is no document to act on.
    bool saveDocument(std::uint64_t) override { return false; }
    bool closeDocument(std::uint64_t) override { return false; }
    // Unknown encoding and no line ending are the answers for an unknown document.
    DocumentEncoding documentEncoding(std::uint64_t) const override { return DocumentEncoding::Unknown; }
    void setDocumentEncoding(std::uint64_t, DocumentEncoding) override {}
    LineEnding lineEnding(std::uint64_t) const override { return LineEnding::None; }
    void setLineEnding(std::uint64_t, LineEnding) override {}
    bool isModified(std::uint64_t) const override { return false; }
    bool isReadOnly(std::uint64_t) const override { return false; }
    void setModified(std::uint64_t, bool) override {}
    std::uint64_t createUntitled(std::string_view, std::string_view) override { return 0; }
    // Not an empty answer: the handle passes back unchanged, so code mapping handles to stable ids
    // sees the identity.
    std::uint64_t stableId(std::uint64_t doc) const override { return doc; }
    void setUnsavedChangesPreserved(bool) override {}
    bool unsavedChangesPreserved() const override { return false; }
    MatchRange findInRange(std::uint64_t, std::string_view, std::int64_t, std::int64_t,
                           SearchOptions const&) const override
    {
        return {};
    }
    // -1 means nothing was replaced.
    std::int64_t replaceTarget(std::uint64_t, MatchRange, std::string_view, SearchOptions const&) override
    {
        return -1;
    }
    void setIncrementalSearchAnchor(std::uint64_t) override {}
    MatchRange incrementalSearch(std::uint64_t, std::string_view, SearchOptions const&) override { return {}; }
    void toggleBookmark(std::uint64_t, std::int64_t) override {}
    void clearBookmarks(std::uint64_t) override {}
    std::vector<std::int64_t> bookmarkedLines(std::uint64_t) const override { return {}; }
    // -1 in both directions means no bookmark is found, whatever the flag.
    std::int64_t nextBookmark(std::uint64_t, std::int64_t, bool) const override { return -1; }
    std::int64_t previousBookmark(std::uint64_t, std::int64_t, bool) const override { return -1; }
    void markRange(std::uint64_t, MatchRange) override {}
    void clearMarks(std::uint64_t) override {}
    void setUrlHighlightEnabled(std::uint64_t, bool) override {}
    bool isUrlHighlightEnabled(std::uint64_t) const override { return false; }
    std::string urlAtCaret(std::uint64_t) const override { return {}; }
    void openUrlAtCaret(std::uint64_t) override {}
    std::string clipboardText() const override { return {}; }
    void setIndentation(std::uint64_t, bool, std::int32_t) override {}
    Indentation indentation(std::uint64_t) const override { return {}; }
    void setWrapIndent(std::uint64_t, WrapIndentMode) override {}
    // A fixed mode, WrapIndentMode::Same, rather than an empty value.
    WrapIndentMode wrapIndent(std::uint64_t) const override { return WrapIndentMode::Same; }
    std::vector<CategorySpan> textCategories(std::uint64_t, std::int64_t, std::int64_t) const override { return {}; }
    std::string colorizerId(std::uint64_t) const override { return {}; }
    void triggerCompletion(std::uint64_t) override {}
    // One group, not zero, yet groupOf answers -1 and groupsOf is empty, since no document belongs
    // to it.
    std::int32_t groupCount() const override { return 1; }
    std::int32_t groupOf(std::uint64_t) const override { return -1; }
    std::vector<std::int32_t> groupsOf(std::uint64_t) const override { return {}; }
    bool showDocumentInGroup(std::uint64_t, std::int32_t) override { return false; }
    std::vector<std::int32_t> groupWeights() const override { return {}; }
    void moveDocumentToGroup(std::uint64_t, std::int32_t) override {}
    void setGroupWeights(std::vector<std::int32_t> const&) override {}
    void setDocumentTabIndex(std::uint64_t, std::int32_t) override {}
    std::vector<MatchRange> markedRanges(std::uint64_t) const override { return {}; }
    // -1 for no visible line, unlike length, which gives 0.
    std::int64_t firstVisibleLine(std::uint64_t) const override { return -1; }
    void replaceTextAsReload(std::uint64_t, std::string_view) override {}
    // An empty string_view that points at no document text.
    std::string_view textInPlace(std::uint64_t) const override { return {}; }
    void beginUndoGroup(std::uint64_t) override {}
    void endUndoGroup(std::uint64_t) override {}
};

} // namespace ZOQ::test
