/*
 * Runs find, replace and mark on the document the editor service reports active, keeping the
 * query, replacement, options and a separate volatile query between calls. Every search goes
 * through findRange, which runs regular expressions able to match line ends over the whole text
 * with the search engine and leaves every other pattern to the editor service. find turns the
 * caret or selection into a starting offset, and findFromOffset searches one side of it, then the
 * other when wrapAround is set. Replace-all and mark-all scan forward once, match by match through
 * the editor or over one snapshot of the text.
 */
#include "shared/search/SearchController.h"

#include <algorithm>
#include <utility>

#include "shared/search/SearchEngine.h"

namespace ZOQ::search {
namespace {

using plugin::MatchRange;
using plugin::SearchDirection;
using plugin::SearchMode;
using plugin::SearchOptions;

// An empty range (start equal to end) counts as a match; a negative start or an end before the
// start means none.
bool isMatch(MatchRange range)
{
    return range.start >= 0 && range.end >= range.start;
}

// Used where the text was already decoded or expanded here, so the editor service gets it in
// Normal mode.
SearchOptions literal(SearchOptions options)
{
    options.mode = SearchMode::Normal;
    return options;
}

// Edits made while it lives undo as one step.
class UndoGroup {
public:
    // The group opens in the constructor and closes in the destructor, so every return path of
    // replaceAll, including the early one into replaceAllInSnapshot, ends it.
    UndoGroup(plugin::IEditorService& editor, std::uint64_t doc)
        : editor_(editor)
        , doc_(doc)
    {
        editor_.beginUndoGroup(doc_);
    }
    ~UndoGroup() { editor_.endUndoGroup(doc_); }
    UndoGroup(UndoGroup const&) = delete;
    UndoGroup& operator=(UndoGroup const&) = delete;

private:
    plugin::IEditorService& editor_;
    std::uint64_t doc_;
};

// Bytes of the UTF-8 character a lead byte starts; 1 for any other byte.
std::int64_t characterLength(unsigned char lead)
{
    // Examples: 0xC3 gives 2, 0xE2 gives 3, 0xF0 gives 4, and an ASCII or continuation byte such
    // as 0x41 or 0x80 gives 1.
    if ((lead & 0xE0) == 0xC0)
        return 2;
    if ((lead & 0xF0) == 0xE0)
        return 3;
    if ((lead & 0xF8) == 0xF0)
        return 4;
    return 1;
}

} // namespace

SearchOptions withDirection(SearchOptions options, SearchDirection direction)
{
    options.direction = direction;
    return options;
}

SearchController::SearchController(plugin::IEditorService& editor)
    : editor_(editor)
{
    options_.wrapAround = true;
}

void SearchController::setQuery(std::string query)
{
    query_ = std::move(query);
}

void SearchController::setReplacement(std::string replacement)
{
    replacement_ = std::move(replacement);
}

void SearchController::setOptions(SearchOptions options)
{
    options_ = options;
}

void SearchController::setVolatileQuery(std::string query)
{
    volatileQuery_ = std::move(query);
}

// The caret as the editor service's byte offset. Counting line feeds in the
// text would misplace it in documents that end lines with CR alone. A match
// that find selected has the caret at its end, so this is where the next
// search starts.
std::int64_t SearchController::caretOffset(std::uint64_t doc) const
{
    const MatchRange selection = editor_.selectionRange(doc);
    // With no selection reported (a negative end) the search starts at the document's beginning.
    return selection.end >= 0 ? selection.end : 0;
}

std::int64_t SearchController::backwardStartOffset(std::uint64_t doc) const
{
    const MatchRange selection = editor_.selectionRange(doc);
    // A non-empty selection, such as the last found match, is skipped by starting at its start:
    // with [10, 15) selected the backward search covers [0, 10).
    if (selection.start >= 0 && selection.start < selection.end)
        return selection.start;
    return caretOffset(doc);
}

MatchRange SearchController::findRange(std::uint64_t doc, std::string const& prepared, std::int64_t start,
                                       std::int64_t end, SearchOptions const& options) const
{
    // The view's own buffer, not a copy of it per search.
    if (patternNeedsWholeDocument(prepared, options))
        return regexFindInRange(editor_.textInPlace(doc), prepared, start, end, options);
    // The editor prepares what it is given; escapes decoded here are searched
    // literally so that «\\t» stays a backslash and a t.
    const SearchOptions editorOptions = options.mode == SearchMode::Extended ? literal(options) : options;
    return editor_.findInRange(doc, prepared, start, end, editorOptions);
}

SearchResult SearchController::findFromOffset(std::uint64_t doc, std::int64_t offset, std::string const& query,
                                              SearchOptions const& options) const
{
    if (doc == 0 || query.empty())
        return {};
    const std::int64_t length = editor_.length(doc);
    const std::string prepared = preparePattern(query, options);
    const bool forward = options.direction == SearchDirection::Forward;
    // Forward looks in [offset, length) and backward in [0, offset); regexFindInRange returns the
    // last match of the range for a backward search.
    MatchRange found = forward ? findRange(doc, prepared, offset, length, options)
                               : findRange(doc, prepared, 0, offset, options);
    if (isMatch(found))
        return {SearchOutcome::Found, found};
    // Wrapping searches the other part: forward from 40 in a 100-byte document tries [40, 100),
    // then [0, 40).
    if (options.wrapAround) {
        found = forward ? findRange(doc, prepared, 0, offset, options)
                        : findRange(doc, prepared, offset, length, options);
        if (isMatch(found))
            return {SearchOutcome::Wrapped, found};
    }
    return {SearchOutcome::NotFound, {}};
}

SearchResult SearchController::find(std::string const& query, SearchDirection direction)
{
    const std::uint64_t doc = editor_.activeDocument();
    if (doc == 0 || query.empty())
        return {};
    // Forward searches begin at the caret, which is the end of a selected match; backward ones at
    // the selection's start.
    const std::int64_t offset = direction == SearchDirection::Forward ? caretOffset(doc) : backwardStartOffset(doc);
    const SearchResult result = findFromOffset(doc, offset, query, withDirection(options_, direction));
    // The selection changes only on a match, so a failed search leaves the caret where it was.
    if (isMatch(result.range))
        editor_.setSelection(doc, result.range);
    return result;
}

SearchResult SearchController::findNext()
{
    return find(query_, SearchDirection::Forward);
}

SearchResult SearchController::findPrevious()
{
    return find(query_, SearchDirection::Backward);
}

std::string SearchController::queryFromSelection(std::uint64_t doc) const
{
    std::string selected = editor_.selectedText(doc);
    if (!selected.empty())
        return selected;
    const std::string_view text = editor_.textInPlace(doc);
    if (text.empty())
        return {};
    const auto size = static_cast<std::int64_t>(text.size());
    // The caret is clamped to the text's size, then widened both ways over ASCII word bytes: in
    // "foo_bar baz" with the caret at 4 this gives [0, 7), "foo_bar"; between two non-word bytes
    // it gives an empty query.
    const std::int64_t caret = std::min(caretOffset(doc), size);
    std::int64_t start = caret;
    std::int64_t end = caret;
    while (start > 0 && isWordChar(static_cast<unsigned char>(text[static_cast<std::size_t>(start - 1)])))
        --start;
    while (end < size && isWordChar(static_cast<unsigned char>(text[static_cast<std::size_t>(end)])))
        ++end;
    return std::string(text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start)));
}

SearchResult SearchController::selectAndFindNext()
{
    std::string query = queryFromSelection(editor_.activeDocument());
    if (query.empty())
        return {};
    query_ = std::move(query);
    return findNext();
}

SearchResult SearchController::selectAndFindPrevious()
{
    std::string query = queryFromSelection(editor_.activeDocument());
    if (query.empty())
        return {};
    query_ = std::move(query);
    return findPrevious();
}

SearchResult SearchController::volatileFindNext()
{
    // The volatile query is taken from the selection only while it is empty; later presses reuse
    // it until setVolatileQuery changes it.
    if (volatileQuery_.empty())
        volatileQuery_ = queryFromSelection(editor_.activeDocument());
    return find(volatileQuery_, SearchDirection::Forward);
}

SearchResult SearchController::volatileFindPrevious()
{
    if (volatileQuery_.empty())
        volatileQuery_ = queryFromSelection(editor_.activeDocument());
    return find(volatileQuery_, SearchDirection::Backward);
}

std::int64_t SearchController::replaceMatch(std::uint64_t doc, MatchRange range, SearchOptions const& options)
{
    // Returns the offset just after the inserted text, or a negative value when the editor service
    // reports failure.
    const std::string prepared = preparePattern(query_, options);
    // Patterns the editor cannot search are expanded here against the whole text, and the result
    // is inserted literally so it is not read as references again.
    if (patternNeedsWholeDocument(prepared, options)) {
        const std::string expanded = regexExpandReplacement(editor_.textInPlace(doc), prepared, range.start, range.end,
                                                            replacement_, options);
        return editor_.replaceTarget(doc, range, expanded, literal(options));
    }
    return editor_.replaceTarget(doc, range, replacement_, options);
}

SearchResult SearchController::replaceAndFindNext()
{
    const std::uint64_t doc = editor_.activeDocument();
    if (doc == 0 || query_.empty())
        return {};
    const SearchOptions forward = withDirection(options_, SearchDirection::Forward);
    std::int64_t from = caretOffset(doc);
    bool replaced = false;
    const MatchRange selection = editor_.selectionRange(doc);
    // The selection is treated as the current match only when a search inside exactly its bounds
    // returns the same range; otherwise nothing is replaced and the search goes on from the caret.
    if (selection.start >= 0 && selection.end > selection.start && !editor_.selectedText(doc).empty()) {
        const MatchRange match = findRange(doc, preparePattern(query_, forward), selection.start, selection.end,
                                           forward);
        if (match == selection) {
            // The search goes on after the inserted text, so a replacement that
            // contains the query is not found and replaced again.
            const std::int64_t after = replaceMatch(doc, selection, forward);
            if (after >= 0) {
                from = after;
                replaced = true;
            }
        }
    }
    const SearchResult result = findFromOffset(doc, from, query_, forward);
    if (isMatch(result.range))
        editor_.setSelection(doc, result.range);
    else if (replaced)
        editor_.setSelection(doc, {from, from}); // the next press starts after the replacement too
    return result;
}

// Mark-all and replace-all run once from the start to the end, so wrapping would only find the
// first matches again.
SearchOptions SearchController::scanOptions() const
{
    SearchOptions options = withDirection(options_, SearchDirection::Forward);
    options.wrapAround = false;
    return options;
}

std::int64_t SearchController::replaceAll()
{
    const std::uint64_t doc = editor_.activeDocument();
    if (doc == 0 || query_.empty())
        return 0;
    const SearchOptions options = scanOptions();
    const std::string prepared = preparePattern(query_, options);
    UndoGroup group(editor_, doc);
    // Such patterns are found and expanded on one snapshot of the text before any edit.
    if (patternNeedsWholeDocument(prepared, options))
        return replaceAllInSnapshot(doc, prepared, options);

    const std::int64_t initialLength = editor_.length(doc);
    std::int64_t position = 0;
    std::int64_t count = 0;
    // Empty matches step one character on, and at most initialLength + 1
    // replacements are made, so no pattern can loop forever.
    while (count < initialLength + 1) {
        // Read again on every pass because each replacement changes the length.
        const std::int64_t length = editor_.length(doc);
        if (position >= length)
            break;
        const MatchRange match = findRange(doc, prepared, position, length, options);
        if (!isMatch(match))
            break;
        const std::int64_t after = replaceMatch(doc, match, options);
        if (after < 0)
            break;
        position = after;
        // After an empty match the scan also steps over the next character by its UTF-8 length:
        // replacing an empty match at 5 with "x" returns 6, and a three-byte character there moves
        // on to 9.
        if (match.start == match.end) {
            const std::string next = editor_.textRange(doc, position, position + 1);
            position += next.empty() ? 1 : characterLength(static_cast<unsigned char>(next[0]));
        }
        ++count;
    }
    return count;
}

std::int64_t SearchController::replaceAllInSnapshot(std::uint64_t doc, std::string const& prepared,
                                                    SearchOptions const& options)
{
    // Every hit and its expanded replacement come from the text before the first edit, so later
    // edits cannot shift or alter them.
    const std::vector<RegexHit> hits = regexFindAll(editor_.textInPlace(doc), prepared, replacement_, options);
    // Last to first, so that the offsets of the earlier matches stay valid.
    const SearchOptions insertLiterally = literal(options);
    std::int64_t count = 0;
    for (auto hit = hits.rbegin(); hit != hits.rend(); ++hit) {
        // A failed replacement stops the loop; the count then covers only the later matches
        // already replaced.
        if (editor_.replaceTarget(doc, {hit->start, hit->end}, hit->replacement, insertLiterally) < 0)
            break;
        ++count;
    }
    return count;
}

std::int64_t SearchController::markAll(bool clearFirst)
{
    const std::uint64_t doc = editor_.activeDocument();
    if (doc == 0 || query_.empty())
        return 0;
    if (clearFirst)
        editor_.clearMarks(doc);
    const SearchOptions options = scanOptions();
    const std::string prepared = preparePattern(query_, options);
    if (patternNeedsWholeDocument(prepared, options))
        return markAllInSnapshot(doc, prepared, options);

    const std::int64_t end = editor_.length(doc);
    std::int64_t count = 0;
    std::int64_t position = 0;
    while (position < end) {
        const MatchRange match = findRange(doc, prepared, position, end, options);
        if (!isMatch(match))
            break;
        editor_.markRange(doc, match);
        ++count;
        // Continues after a non-empty match, or one offset past an empty one so the same empty
        // match is not found again.
        position = match.end > match.start ? match.end : match.start + 1;
    }
    return count;
}

std::int64_t SearchController::markAllInSnapshot(std::uint64_t doc, std::string const& prepared,
                                                 SearchOptions const& options)
{
    const std::vector<RegexHit> hits = regexFindAll(editor_.textInPlace(doc), prepared, {}, options);
    for (const RegexHit& hit : hits)
        editor_.markRange(doc, {hit.start, hit.end});
    return static_cast<std::int64_t>(hits.size());
}

} // namespace ZOQ::search
