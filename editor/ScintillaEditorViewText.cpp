// Text, caret, modified state, clipboard, undo, selections and multiple carets.
#include "editor/ScintillaEditorView.h"

#include <algorithm>
#include <functional>

#include <QTimer>

#include "ScintillaEditBase.h"
#include "editor/ScintillaViewConstants.h"

namespace ZOQ {

using namespace editor::view;

namespace {

// One marker found on a plug-in slot before the text is replaced: its old handle, its marker
// number and its line. Together these let the marker be added again and the old handle be paired
// with the new one.
struct RecordedMarker {
    std::int64_t handle;
    std::int32_t slot;
    std::int64_t line;
};

} // namespace

// The range is clamped by copyRangeInto, so an empty or inverted range gives an empty string
// rather than an error.
std::string ScintillaEditorView::textInRange(std::int64_t start, std::int64_t end) const
{
    std::string buffer;
    copyRangeInto(start, end, buffer);
    return buffer;
}

void ScintillaEditorView::copyRangeInto(std::int64_t start, std::int64_t end, std::string& into) const
{
    // Both ends are clamped to the document. For example, start -5 and end 1000 in a 300-byte
    // document copy bytes 0 to 300.
    start = std::max<std::int64_t>(start, 0);
    end = std::min<std::int64_t>(end, send(SCI_GETLENGTH));
    if (start >= end) {
        into.clear();
        return;
    }
    // The component writes a terminating NUL after the range. A buffer kept
    // at its size from an earlier copy is not cleared first.
    into.resize(static_cast<std::size_t>(end - start) + 1);
    // The component fills the buffer between the two positions, starting at into.data().
    Sci_TextRangeFull range{{static_cast<Sci_Position>(start), static_cast<Sci_Position>(end)}, into.data()};
    const auto copied = send(SCI_GETTEXTRANGEFULL, 0, reinterpret_cast<std::intptr_t>(&range));
    // The size is cut to the count the component reports, which drops the NUL. A negative count
    // gives an empty string.
    into.resize(static_cast<std::size_t>(std::max<std::intptr_t>(copied, 0)));
}

// The caller's text may point into this very document; only then is it
// copied, so a large file is not held twice more while it is loaded.
std::string_view ScintillaEditorView::detachedFromDocument(std::string_view text, std::string& copy) const
{
    // An empty view is never copied, so it needs no lookup of the document pointer.
    if (text.empty())
        return text;
    // This is the component's pointer to its text, held as one contiguous block; size bounds the
    // test below.
    const auto* own = reinterpret_cast<const char*>(send(SCI_GETCHARACTERPOINTER));
    const auto size = static_cast<std::size_t>(send(SCI_GETLENGTH));
    // std::less gives a total order even for pointers into unrelated buffers. Only where the view
    // begins is tested. When it begins inside the document, it is copied into the caller's string,
    // and the returned view lives only as long as that string.
    if (own && size > 0 && std::less_equal<>()(own, text.data()) && std::less<>()(text.data(), own + size)) {
        copy.assign(text);
        return copy;
    }
    return text;
}

void ScintillaEditorView::setText(std::string_view text)
{
    // The copy lives in this frame for as long as replaceAllText runs, so the view the lambda
    // holds stays valid while the document is emptied.
    std::string copy;
    text = detachedFromDocument(text, copy);
    replaceAllText([this, text] {
        // SCI_SETTEXT stops at the first NUL byte; clearing and appending with an
        // explicit length keeps every byte, still as one undo step.
        send(SCI_BEGINUNDOACTION);
        // Empties the document inside the same undo action as the append.
        send(SCI_SETTEXT, 0, reinterpret_cast<std::intptr_t>(""));
        if (!text.empty())
            sendText(SCI_APPENDTEXT, text.size(), text);
        send(SCI_ENDUNDOACTION);
        // Always succeeds, so replaceAllText returns true for setText.
        return true;
    });
}

// Bookmarks and plug-in markers stay on their lines, as far as the new text reaches.
bool ScintillaEditorView::replaceAllText(const std::function<bool()>& fill)
{
    // This is gathered before fill runs, because fill replaces the text and with it the lines
    // these markers sit on.
    std::vector<RecordedMarker> slotMarkers;
    // SCI_MARKERNEXT returns the next line at or after the given one that carries a marker in the
    // mask, or -1 when there is none, which ends the loop.
    for (auto line = send(SCI_MARKERNEXT, 0, kPluginSlotMask); line >= 0;
         line = send(SCI_MARKERNEXT, static_cast<std::uintptr_t>(line + 1), kPluginSlotMask)) {
        // Walks the markers of one line by index; a negative handle means the line has no more.
        for (std::uintptr_t i = 0;; ++i) {
            const auto handle = send(SCI_MARKERHANDLEFROMLINE, static_cast<std::uintptr_t>(line),
                                     static_cast<std::intptr_t>(i));
            if (handle < 0)
                break;
            const auto number = static_cast<std::int32_t>(
                send(SCI_MARKERNUMBERFROMLINE, static_cast<std::uintptr_t>(line), static_cast<std::intptr_t>(i)));
            // A line found through the mask can also carry other markers, such as the bookmark (1)
            // or compare markers. Only numbers 0 and 2 to 9 are kept, the same set as
            // kPluginMarkerSlots.
            if (number == 0 || (number >= 2 && number <= 9))
                slotMarkers.push_back({handle, number, line});
        }
    }
    // Bookmarks are saved before fill for the same reason as the slot markers.
    const std::vector<std::int64_t> bookmarks = bookmarkedLines();

    // fill's result is returned at the end, but markers are restored whether or not it succeeded.
    const bool filled = fill();
    // The whole text is new, and new text comes in with style 0.
    stylesKnownClear = !lexerSet;
    // The scroll width starts over at 1 for the new text, and any pending scroll-width timer is
    // stopped first.
    stopScrollWidthTimer();
    send(SCI_SETSCROLLWIDTH, 1);

    const std::int64_t lines = lineCount();
    if (!bookmarks.empty()) {
        // Any bookmark left in place is removed first, so no saved line gets two.
        send(SCI_MARKERDELETEALL, kBookmarkMarker);
        for (const auto line : bookmarks) {
            if (line < lines)
                send(SCI_MARKERADD, static_cast<std::uintptr_t>(line), kBookmarkMarker);
        }
    }
    if (!slotMarkers.empty()) {
        // Every plug-in slot is cleared before the recorded markers are added back one by one.
        for (const int slot : kPluginMarkerSlots)
            send(SCI_MARKERDELETEALL, static_cast<std::uintptr_t>(slot));
        std::vector<std::pair<std::int64_t, std::int64_t>> replaced;
        replaced.reserve(slotMarkers.size());
        for (const auto& marker : slotMarkers) {
            std::int64_t handle = -1;
            if (marker.line < lines)
                handle = send(SCI_MARKERADD, static_cast<std::uintptr_t>(marker.line), marker.slot);
            // Each old handle is paired with its new handle, or with -1 when its line no longer
            // exists.
            replaced.emplace_back(marker.handle, handle);
        }
        // The pairs let the owner of the callback update the handles it stored.
        if (onMarkerHandlesReplaced)
            onMarkerHandlesReplaced(replaced);
    }
    return filled;
}

void ScintillaEditorView::loadText(std::string_view text)
{
    std::string copy;
    text = detachedFromDocument(text, copy);
    bool given = false;
    // The whole text is one block. The second call returns an empty view, which ends loading as
    // complete. An empty text ends at the first call and leaves an empty document.
    loadBlocks(text.size(), [&given, text]() -> std::optional<std::string_view> {
        if (given)
            return std::string_view();
        given = true;
        return text;
    });
}

// next returns either a block to append, an empty view at the end, or nullopt to abort. On abort
// the function returns false, and the blocks already appended stay in the document.
bool ScintillaEditorView::loadBlocks(std::uint64_t sizeHint,
                                     const std::function<std::optional<std::string_view>()>& next)
{
    // Without undo collection the component keeps no second copy of the text.
    send(SCI_SETUNDOCOLLECTION, 0);
    const bool ok = replaceAllText([this, sizeHint, &next] {
        // Empties the document before the first block goes in.
        send(SCI_CLEARALL);
        // Nobody is told of the single blocks: the view reports one insertion
        // of all of it below, as if the text had been set at once.
        const auto mask = send(SCI_GETMODEVENTMASK);
        send(SCI_SETMODEVENTMASK, SC_MOD_NONE);
        // Sizing the buffers up front spares the component repeated regrowth;
        // some room beyond the text lets the first edits in without moving it
        // all. The room is small: the component fills the text's buffer and
        // its styles' alike, so each byte of it is two bytes of fresh memory.
        if (sizeHint > 0)
            send(SCI_ALLOCATE, static_cast<std::uintptr_t>(sizeHint + sizeHint / 1024 + 4096));
        // This stays true unless next aborts.
        bool complete = true;
        bool first = true;
        for (;;) {
            const std::optional<std::string_view> block = next();
            // nullopt means the source failed or stopped.
            if (!block) {
                complete = false;
                break;
            }
            if (block->empty())
                break;
            if (first) {
                // The line table sized from the first block's share of line breaks.
                const auto breaks = static_cast<double>(std::count(block->begin(), block->end(), '\n'));
                const double share = static_cast<double>(std::max<std::uint64_t>(sizeHint, block->size()))
                                     / static_cast<double>(block->size());
                send(SCI_ALLOCATELINES, static_cast<std::uintptr_t>(breaks * share * 1.02) + 1);
                first = false;
            }
            sendText(SCI_APPENDTEXT, block->size(), *block);
        }
        // The mask is restored only after the last block, so none of the appends were reported.
        send(SCI_SETMODEVENTMASK, static_cast<std::uintptr_t>(mask));
        // What the muted notifications would have done.
        updateLineNumberMarginWidth();
        return complete;
    });
    // The load cannot be undone, and edits made after it are recorded again.
    send(SCI_EMPTYUNDOBUFFER);
    send(SCI_SETUNDOCOLLECTION, 1);
    // The view's own modification handling runs once for the whole text, from position 0 over
    // every byte. An empty result reports nothing.
    if (const auto length = send(SCI_GETLENGTH); length > 0)
        onModified(SC_MOD_INSERTTEXT, 0, length, send(SCI_GETLINECOUNT) - 1);
    return ok;
}

// Returns a view into the component's own buffer without copying it. It stays valid only until the
// document changes. An empty document gives an empty view without asking for the pointer.
std::string_view ScintillaEditorView::textInPlace() const
{
    const auto size = send(SCI_GETLENGTH);
    if (size <= 0)
        return {};
    const auto* data = reinterpret_cast<const char*>(send(SCI_GETCHARACTERPOINTER));
    return {data, static_cast<std::size_t>(size)};
}

std::uint64_t ScintillaEditorView::textRevision() const
{
    return revision;
}

void ScintillaEditorView::appendText(std::string_view text)
{
    if (!text.empty())
        sendText(SCI_APPENDTEXT, text.size(), text);
}

std::string ScintillaEditorView::text() const
{
    const auto size = send(SCI_GETLENGTH);
    if (size <= 0)
        return {};
    // SCI_GETTEXT takes a length that counts the terminating NUL, so the buffer is one byte
    // longer, then trimmed.
    std::string buffer(static_cast<std::size_t>(size) + 1, '\0');
    send(SCI_GETTEXT, static_cast<std::uintptr_t>(size + 1), reinterpret_cast<std::intptr_t>(buffer.data()));
    buffer.resize(static_cast<std::size_t>(size));
    return buffer;
}

std::int64_t ScintillaEditorView::length() const
{
    return send(SCI_GETLENGTH);
}

std::string ScintillaEditorView::textOfLines(std::int64_t first, std::int64_t last) const
{
    if (last < first)
        return {};
    const std::int64_t lastIndex = std::max<std::int64_t>(lineCount() - 1, 0);
    const std::int64_t from = std::clamp<std::int64_t>(first, 0, lastIndex);
    const std::int64_t to = std::clamp<std::int64_t>(last, from, lastIndex);
    return textInRange(send(SCI_POSITIONFROMLINE, static_cast<std::uintptr_t>(from)),
                       send(SCI_GETLINEENDPOSITION, static_cast<std::uintptr_t>(to)));
}

EditorPosition ScintillaEditorView::caretPosition() const
{
    const auto position = send(SCI_GETCURRENTPOS);
    const auto line = send(SCI_LINEFROMPOSITION, static_cast<std::uintptr_t>(position));
    // The column is a byte offset from the start of the line, not a display column.
    return {line, position - send(SCI_POSITIONFROMLINE, static_cast<std::uintptr_t>(line)), position};
}

void ScintillaEditorView::setCaretPosition(EditorPosition position)
{
    ensureLineVisible(position.line);
    const auto line = static_cast<std::uintptr_t>(position.line);
    // A column past the end of the line stops at the line's end; for example, column 40 on a
    // 10-byte line puts the caret at its end.
    const auto target = std::min<std::int64_t>(send(SCI_POSITIONFROMLINE, line) + position.column,
                                               send(SCI_GETLINEENDPOSITION, line));
    send(SCI_GOTOPOS, static_cast<std::uintptr_t>(target));
}

void ScintillaEditorView::grabFocus()
{
    // Qt focus goes to the widget first, then the component is told to take focus.
    edit->setFocus(Qt::OtherFocusReason);
    send(SCI_GRABFOCUS);
}

std::int64_t ScintillaEditorView::lineCount() const
{
    // Never below 1, even when the component reports 0 lines.
    return std::max<std::int64_t>(send(SCI_GETLINECOUNT), 1);
}

std::int64_t ScintillaEditorView::positionForLine(std::int64_t line) const
{
    const auto clamped = std::clamp<std::int64_t>(line, 0, lineCount());
    if (clamped >= send(SCI_GETLINECOUNT))
        return length();
    return send(SCI_POSITIONFROMLINE, static_cast<std::uintptr_t>(clamped));
}

std::int64_t ScintillaEditorView::lineForPosition(std::int64_t position) const
{
    // The position is clamped to [0, length()] before the lookup.
    return send(SCI_LINEFROMPOSITION, static_cast<std::uintptr_t>(std::clamp<std::int64_t>(position, 0, length())));
}

void ScintillaEditorView::ensureLineVisible(std::int64_t line)
{
    // The line is clamped to the document; the component then scrolls it into view by its caret
    // visibility policy.
    send(SCI_ENSUREVISIBLEENFORCEPOLICY,
         static_cast<std::uintptr_t>(std::clamp<std::int64_t>(line, 0, lineCount() - 1)));
}

bool ScintillaEditorView::isOvertypeMode() const
{
    return send(SCI_GETOVERTYPE) != 0;
}

bool ScintillaEditorView::isModified() const
{
    // forcedModified marks the document as modified without any edit. Otherwise the component's
    // save-point state decides.
    return forcedModified || send(SCI_GETMODIFY) != 0;
}

// Setting true raises the flag and calls onModifiedChanged only when neither the component nor the
// flag already marks a change, so repeated calls notify once. Setting false clears the flag and
// sets the save point; this method makes no callback for that.
void ScintillaEditorView::setModified(bool modified)
{
    if (modified) {
        if (send(SCI_GETMODIFY) == 0 && !forcedModified) {
            forcedModified = true;
            if (onModifiedChanged)
                onModifiedChanged(true);
        }
        return;
    }
    forcedModified = false;
    send(SCI_SETSAVEPOINT);
}

bool ScintillaEditorView::isReadOnly() const
{
    return send(SCI_GETREADONLY) != 0;
}
void ScintillaEditorView::setReadOnly(bool readOnly)
{
    send(SCI_SETREADONLY, readOnly ? 1 : 0);
}

void ScintillaEditorView::cut()
{
    send(SCI_CUT);
}
void ScintillaEditorView::copy()
{
    send(SCI_COPY);
}
void ScintillaEditorView::paste()
{
    send(SCI_PASTE);
}
bool ScintillaEditorView::hasSelection() const
{
    return send(SCI_GETSELECTIONSTART) != send(SCI_GETSELECTIONEND);
}
bool ScintillaEditorView::canPaste() const
{
    return send(SCI_CANPASTE) != 0;
}
void ScintillaEditorView::cutLine()
{
    send(SCI_LINECUT);
}
void ScintillaEditorView::undo()
{
    send(SCI_UNDO);
}
void ScintillaEditorView::redo()
{
    send(SCI_REDO);
}
bool ScintillaEditorView::canUndo() const
{
    return send(SCI_CANUNDO) != 0;
}
bool ScintillaEditorView::canRedo() const
{
    return send(SCI_CANREDO) != 0;
}
void ScintillaEditorView::clearUndoHistory()
{
    send(SCI_EMPTYUNDOBUFFER);
}
void ScintillaEditorView::beginUndoAction()
{
    send(SCI_BEGINUNDOACTION);
}
void ScintillaEditorView::endUndoAction()
{
    send(SCI_ENDUNDOACTION);
}
void ScintillaEditorView::selectAll()
{
    send(SCI_SELECTALL);
}

std::string ScintillaEditorView::selectedText() const
{
    // The first call, with no buffer, returns the byte count of the selection.
    const auto size = send(SCI_GETSELTEXT, 0, 0);
    if (size < 1)
        return {};
    // The component writes size bytes and a terminating NUL.
    std::string buffer(static_cast<std::size_t>(size) + 1, '\0');
    send(SCI_GETSELTEXT, 0, reinterpret_cast<std::intptr_t>(buffer.data()));
    buffer.resize(static_cast<std::size_t>(size));
    return buffer;
}

plugin::MatchRange ScintillaEditorView::selectionRange() const
{
    return {send(SCI_GETSELECTIONSTART), send(SCI_GETSELECTIONEND)};
}

void ScintillaEditorView::setSelection(plugin::MatchRange range)
{
    // A negative or inverted range does not select anything. The selection collapses to the caret
    // instead.
    if (range.start < 0 || range.end < range.start) {
        const auto caret = send(SCI_GETCURRENTPOS);
        send(SCI_SETSEL, static_cast<std::uintptr_t>(caret), caret);
        return;
    }
    const std::int64_t size = length();
    const std::int64_t start = std::min(range.start, size);
    const std::int64_t end = std::min(range.end, size);
    // The range is clamped to the document; the line of its end is made visible before selecting.
    ensureLineVisible(send(SCI_LINEFROMPOSITION, static_cast<std::uintptr_t>(end)));
    send(SCI_SETSEL, static_cast<std::uintptr_t>(start), end);
    send(SCI_SCROLLCARET);
}

std::vector<plugin::MatchRange> ScintillaEditorView::selectionRanges() const
{
    const auto count = send(SCI_GETSELECTIONS);
    // A count of 0 falls back to the single main selection range.
    if (count == 0)
        return {selectionRange()};
    std::vector<plugin::MatchRange> ranges;
    ranges.reserve(static_cast<std::size_t>(count));
    for (std::uintptr_t i = 0; i < static_cast<std::uintptr_t>(count); ++i)
        ranges.push_back({send(SCI_GETSELECTIONNSTART, i), send(SCI_GETSELECTIONNEND, i)});
    // Ranges come back sorted by start, not in the component's order of selections.
    std::sort(ranges.begin(), ranges.end(),
              [](const plugin::MatchRange& a, const plugin::MatchRange& b) { return a.start < b.start; });
    return ranges;
}

bool ScintillaEditorView::isRectangularSelection() const
{
    return send(SCI_SELECTIONISRECTANGLE) != 0;
}

void ScintillaEditorView::setMultipleSelectionEnabled(bool enabled)
{
    // Turning this on lets a click add selections, lets typing reach every one, and pastes into
    // each. Turning it off pastes once.
    send(SCI_SETMULTIPLESELECTION, enabled ? 1 : 0);
    send(SCI_SETADDITIONALSELECTIONTYPING, enabled ? 1 : 0);
    send(SCI_SETMULTIPASTE, enabled ? SC_MULTIPASTE_EACH : SC_MULTIPASTE_ONCE);
}

void ScintillaEditorView::addSelectionRange(plugin::MatchRange range)
{
    if (range.start < 0 || range.end < range.start)
        return;
    const std::int64_t size = length();
    // The caret goes at the range end and the anchor at its start, both clamped. An invalid range
    // is ignored.
    send(SCI_ADDSELECTION, static_cast<std::uintptr_t>(std::min(range.end, size)), std::min(range.start, size));
}

void ScintillaEditorView::clearAdditionalSelections()
{
    const auto main = static_cast<std::uintptr_t>(send(SCI_GETMAINSELECTION));
    // The selection is replaced by the main one alone, keeping its caret and anchor.
    send(SCI_SETSELECTION, static_cast<std::uintptr_t>(send(SCI_GETSELECTIONNCARET, main)),
         send(SCI_GETSELECTIONNANCHOR, main));
}

// With an empty main selection, the first call only selects the word at the caret and adds
// nothing. Later calls search forward from the end of the main selection, wrap to the start, and
// add the first match not already selected. The result is that match, or {-1, -1}.
plugin::MatchRange ScintillaEditorView::addNextOccurrence(bool matchCase, bool wholeWord)
{
    const auto main = static_cast<std::uintptr_t>(send(SCI_GETMAINSELECTION));
    const std::int64_t caret = send(SCI_GETSELECTIONNCARET, main);
    const std::int64_t anchor = send(SCI_GETSELECTIONNANCHOR, main);
    if (caret == anchor) {
        // Passing 1 stops only at word characters; a caret outside any word gives start equal to
        // end.
        const std::int64_t wordStart = send(SCI_WORDSTARTPOSITION, static_cast<std::uintptr_t>(caret), 1);
        const std::int64_t wordEnd = send(SCI_WORDENDPOSITION, static_cast<std::uintptr_t>(caret), 1);
        if (wordStart >= wordEnd)
            return {-1, -1};
        send(SCI_SETSELECTION, static_cast<std::uintptr_t>(wordEnd), wordStart);
        return {wordStart, wordEnd};
    }

    const std::int64_t lo = std::min(caret, anchor);
    const std::int64_t hi = std::max(caret, anchor);
    const std::string needle = textInRange(lo, hi);
    plugin::SearchOptions options;
    options.mode = plugin::SearchMode::Normal;
    options.direction = plugin::SearchDirection::Forward;
    options.matchCase = matchCase;
    options.wholeWord = wholeWord;
    options.wrapAround = true;
    options.regexMatchesNewline = false;
    const std::vector<plugin::MatchRange> current = selectionRanges();
    // Whole ranges are compared, so a match that only overlaps a selection still counts as new.
    auto isSelected = [&current](const plugin::MatchRange& m) {
        return std::find(current.begin(), current.end(), m) != current.end();
    };

    const std::int64_t size = length();
    std::optional<plugin::MatchRange> taken;
    // Takes the first unselected match in [from, to). Stepping past each selected match keeps the
    // search moving forward.
    auto pass = [&](std::int64_t from, std::int64_t to) {
        while (from < to) {
            const plugin::MatchRange m = findInRange(needle, from, to, options);
            if (m.start < 0)
                return;
            if (!isSelected(m)) {
                taken = m;
                return;
            }
            // An empty match would never advance.
            from = std::max(m.end, from + 1);
        }
    };
    // For example, with main selection 10..13 in a 100-byte document, 13..100 is searched first,
    // then 0..13.
    pass(hi, size);
    if (!taken && hi >= 1)
        pass(0, hi);
    if (!taken)
        return {-1, -1};
    send(SCI_ADDSELECTION, static_cast<std::uintptr_t>(std::min(taken->end, size)), std::min(taken->start, size));
    ensureLineVisible(send(SCI_LINEFROMPOSITION, static_cast<std::uintptr_t>(taken->end)));
    send(SCI_SCROLLCARET);
    return *taken;
}

std::int64_t ScintillaEditorView::selectAllOccurrences(bool matchCase, bool wholeWord)
{
    {
        const auto main = static_cast<std::uintptr_t>(send(SCI_GETMAINSELECTION));
        // When the main selection is empty, it is first widened to the word at the caret; with no
        // word there, nothing is selected and 0 is returned.
        if (send(SCI_GETSELECTIONNCARET, main) == send(SCI_GETSELECTIONNANCHOR, main)
            && addNextOccurrence(matchCase, wholeWord).start < 0)
            return 0;
    }
    const auto main = static_cast<std::uintptr_t>(send(SCI_GETMAINSELECTION));
    const std::int64_t caret = send(SCI_GETSELECTIONNCARET, main);
    const std::int64_t anchor = send(SCI_GETSELECTIONNANCHOR, main);
    const std::string needle = textInRange(std::min(caret, anchor), std::max(caret, anchor));
    const std::int64_t size = length();
    if (needle.empty() || size == 0)
        return 0;

    plugin::SearchOptions options;
    options.matchCase = matchCase;
    options.wholeWord = wholeWord;
    options.wrapAround = true;
    plugin::MatchRange m = findInRange(needle, 0, size, options);
    if (m.start < 0)
        return 0;
    // The first match replaces every existing selection. Each later match is added.
    send(SCI_SETSELECTION, static_cast<std::uintptr_t>(m.end), m.start);
    std::int64_t count = 1;
    // Each search starts at the end of the previous match, so matches never overlap. Because the
    // needle is non-empty, each pass moves forward.
    while (m.end < size) {
        m = findInRange(needle, m.end, size, options);
        if (m.start < 0)
            break;
        send(SCI_ADDSELECTION, static_cast<std::uintptr_t>(m.end), m.start);
        ++count;
    }
    send(SCI_SCROLLCARET);
    return count;
}

void ScintillaEditorView::addCaretAboveBelow(bool below)
{
    const auto main = static_cast<std::uintptr_t>(send(SCI_GETMAINSELECTION));
    const std::int64_t caret = send(SCI_GETSELECTIONNCARET, main);
    const std::int64_t line = send(SCI_LINEFROMPOSITION, static_cast<std::uintptr_t>(caret));
    const std::int64_t target = below ? line + 1 : line - 1;
    if (target < 0 || target > lineCount() - 1)
        return;
    // The display column, rather than a byte offset, is carried to the target line, so tabs line
    // up. The position is then clamped to that line's end.
    const auto column = send(SCI_GETCOLUMN, static_cast<std::uintptr_t>(caret));
    std::int64_t position = send(SCI_FINDCOLUMN, static_cast<std::uintptr_t>(target), column);
    position = std::min<std::int64_t>(position, send(SCI_GETLINEENDPOSITION, static_cast<std::uintptr_t>(target)));
    if (position >= 0) {
        const std::int64_t p = std::min(position, length());
        send(SCI_ADDSELECTION, static_cast<std::uintptr_t>(p), p);
    }
    ensureLineVisible(target);
    send(SCI_SCROLLCARET);
}

void ScintillaEditorView::stopScrollWidthTimer()
{
    // Does nothing when no timer exists.
    if (scrollWidthTimer)
        scrollWidthTimer->stop();
}

} // namespace ZOQ
