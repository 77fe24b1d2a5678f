#pragma once

#include <cstdint>
#include <string>

#include "plugin/IEditorService.h"
#include "plugin/SearchOptions.h"

namespace ZOQ::search {

enum class SearchOutcome : std::int32_t {
    Found = 0,   // found before reaching the end of the searched part
    Wrapped = 1, // found only after wrapping around
    NotFound = 2,
    NothingToSearch = 3, // no active document, or an empty query
};

struct SearchResult {
    SearchOutcome outcome = SearchOutcome::NothingToSearch;
    plugin::MatchRange range;
};

// The options with another direction.
plugin::SearchOptions withDirection(plugin::SearchOptions options, plugin::SearchDirection direction);

// Find, replace and mark on the active document through the editor service.
// It holds the query, the replacement and the options between operations and
// shows nothing: the owning plug-in reports what the operations return. No
// document is remembered; each operation works on the one active when it runs.
class SearchController {
public:
    explicit SearchController(plugin::IEditorService& editor);

    void setQuery(std::string query);
    void setReplacement(std::string replacement);
    void setOptions(plugin::SearchOptions options);
    void setVolatileQuery(std::string query);
    std::string const& query() const { return query_; }
    std::string const& replacement() const { return replacement_; }
    plugin::SearchOptions const& options() const { return options_; }

    SearchResult findNext();
    SearchResult findPrevious();
    SearchResult selectAndFindNext();
    SearchResult selectAndFindPrevious();
    SearchResult volatileFindNext();
    SearchResult volatileFindPrevious();
    // Replaces the selection when it is exactly a match, then finds the next
    // match after what was inserted.
    SearchResult replaceAndFindNext();
    // Both undo as one step.
    std::int64_t replaceAll();
    std::int64_t markAll(bool clearFirst);

    // The selected text, else the word at the caret, else nothing.
    std::string queryFromSelection(std::uint64_t doc) const;

private:
    SearchResult find(std::string const& query, plugin::SearchDirection direction);
    SearchResult findFromOffset(std::uint64_t doc, std::int64_t offset, std::string const& query,
                                plugin::SearchOptions const& options) const;
    plugin::MatchRange findRange(std::uint64_t doc, std::string const& prepared, std::int64_t start, std::int64_t end,
                                 plugin::SearchOptions const& options) const;
    std::int64_t replaceMatch(std::uint64_t doc, plugin::MatchRange range, plugin::SearchOptions const& options);
    std::int64_t caretOffset(std::uint64_t doc) const;
    std::int64_t backwardStartOffset(std::uint64_t doc) const;
    std::int64_t replaceAllInSnapshot(std::uint64_t doc, std::string const& prepared,
                                      plugin::SearchOptions const& options);
    std::int64_t markAllInSnapshot(std::uint64_t doc, std::string const& prepared,
                                   plugin::SearchOptions const& options);
    plugin::SearchOptions scanOptions() const;

    plugin::IEditorService& editor_;
    std::string query_;
    std::string replacement_;
    plugin::SearchOptions options_;
    std::string volatileQuery_;
};

} // namespace ZOQ::search
