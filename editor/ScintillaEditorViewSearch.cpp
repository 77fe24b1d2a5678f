// Searching and replacing inside the document.
#include "editor/ScintillaEditorView.h"

#include <algorithm>
#include <functional>

#include "ScintillaEditBase.h"
#include "shared/search/SearchEngine.h"

namespace ZOQ {
namespace {

int searchFlags(const plugin::SearchOptions& options)
{
    int flags = 0;
    if (options.matchCase)
        flags |= SCFIND_MATCHCASE;
    if (options.wholeWord)
        flags |= SCFIND_WHOLEWORD;
    return flags;
}

// Whether the bytes of one view share an address with those of the other.
bool overlaps(std::string_view one, std::string_view other)
{
    if (one.empty() || other.empty())
        return false;
    const std::less<const char*> before;
    return before(one.data(), other.data() + other.size()) && before(other.data(), one.data() + one.size());
}

} // namespace

std::string ScintillaEditorView::searchText(std::string_view pattern, const plugin::SearchOptions& options) const
{
    return search::preparePattern(pattern, options);
}

// Regular expressions run on PCRE2 over the document's bytes: the component's
// std::regex engine recurses per character and overflows the stack on long
// lines. Whole-word is ignored for regular expressions, as by the component.
plugin::MatchRange ScintillaEditorView::regexSearch(std::string_view pattern, std::int64_t from, std::int64_t to,
                                                    const plugin::SearchOptions& options) const
{
    const std::int64_t size = length();
    const auto* characters = reinterpret_cast<const char*>(send(SCI_GETCHARACTERPOINTER));
    const std::string_view subject(characters ? characters : "", characters ? static_cast<std::size_t>(size) : 0);
    editor::RegexQuery query;
    query.pattern = pattern;
    query.matchCase = options.matchCase;
    query.backward = options.direction == plugin::SearchDirection::Backward;
    auto match = editor::regexFind(subject, from, to, query);
    if (!match)
        return {-1, -1};
    lastRegexGroups = std::move(match->groups);
    send(SCI_SETTARGETRANGE, static_cast<std::uintptr_t>(match->start), match->end);
    return {match->start, match->end};
}

plugin::MatchRange ScintillaEditorView::findInRange(std::string_view pattern, std::int64_t from, std::int64_t to,
                                                    const plugin::SearchOptions& options) const
{
    if (pattern.empty())
        return {-1, -1};
    const std::string converted = searchText(pattern, options);
    const std::int64_t size = length();
    from = std::clamp<std::int64_t>(from, 0, size);
    to = std::clamp<std::int64_t>(to, 0, size);
    if (options.mode == plugin::SearchMode::Regex)
        return regexSearch(converted, std::min(from, to), std::max(from, to), options);

    send(SCI_SETSEARCHFLAGS, static_cast<std::uintptr_t>(searchFlags(options)));
    if (options.direction == plugin::SearchDirection::Backward)
        send(SCI_SETTARGETRANGE, static_cast<std::uintptr_t>(to), from);
    else
        send(SCI_SETTARGETRANGE, static_cast<std::uintptr_t>(from), to);
    if (send(SCI_SEARCHINTARGET, converted.size(), reinterpret_cast<std::intptr_t>(converted.data())) < 0)
        return {-1, -1};
    return {send(SCI_GETTARGETSTART), send(SCI_GETTARGETEND)};
}

std::int64_t ScintillaEditorView::replaceTarget(plugin::MatchRange range, std::string_view replacement,
                                                const plugin::SearchOptions& options)
{
    // A range reaching past the end would let the component clamp it and
    // replace something else than the caller saw.
    if (range.start < 0 || range.end < range.start || range.end > length() || isReadOnly())
        return -1;
    // A literal replacement goes in where the caller holds it, so that a
    // large one is not copied on the way, unless it lies in the document's own
    // text, which the replacement moves.
    std::string expanded;
    std::string_view text = replacement;
    if (options.mode == plugin::SearchMode::Extended)
        text = expanded = search::decodeExtendedEscapes(replacement);
    else if (options.mode == plugin::SearchMode::Regex)
        text = expanded = editor::expandRegexReplacement(replacement, lastRegexGroups);
    else if (!replacement.empty()) {
        // Where the component keeps the text, with its gap: a pointer to no
        // bytes at either end moves nothing.
        const auto* first = reinterpret_cast<const char*>(send(SCI_GETRANGEPOINTER, 0, 0));
        const auto* last = reinterpret_cast<const char*>(
            send(SCI_GETRANGEPOINTER, static_cast<std::uintptr_t>(length()), 0));
        if (first && last && first <= last && overlaps(replacement, {first, static_cast<std::size_t>(last - first)}))
            text = expanded = std::string(replacement);
    }
    send(SCI_SETTARGETRANGE, static_cast<std::uintptr_t>(range.start), range.end);
    const auto inserted = send(SCI_REPLACETARGET, text.size(), reinterpret_cast<std::intptr_t>(text.data()));
    if (inserted < 0)
        return -1;
    return range.start + inserted;
}

void ScintillaEditorView::setIncrementalSearchAnchor()
{
    send(SCI_SEARCHANCHOR);
    incrementalAnchor = send(SCI_GETSELECTIONSTART);
}

plugin::MatchRange ScintillaEditorView::incrementalSearch(std::string_view pattern,
                                                          const plugin::SearchOptions& options)
{
    if (pattern.empty())
        return {-1, -1};
    const std::string converted = searchText(pattern, options);
    const bool backward = options.direction == plugin::SearchDirection::Backward;
    if (options.mode == plugin::SearchMode::Regex) {
        const std::int64_t anchor = std::min(incrementalAnchor, length());
        const auto found = backward ? regexSearch(converted, 0, anchor, options)
                                    : regexSearch(converted, anchor, length(), options);
        if (found.start < 0)
            return {-1, -1};
        send(SCI_SETSEL, static_cast<std::uintptr_t>(found.start), found.end);
        return found;
    }
    // The component's search-next reads a NUL-terminated pattern.
    const auto position = send(backward ? SCI_SEARCHPREV : SCI_SEARCHNEXT,
                               static_cast<std::uintptr_t>(searchFlags(options)),
                               reinterpret_cast<std::intptr_t>(converted.c_str()));
    if (position < 0)
        return {-1, -1};
    return {position, position + static_cast<std::int64_t>(converted.size())};
}

} // namespace ZOQ
