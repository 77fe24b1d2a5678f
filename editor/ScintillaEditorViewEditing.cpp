// Typing aids: the caret helpers they share and wrapping selections in a pair;
// the aids themselves are in ScintillaEditorViewTyping.cpp.
#include "editor/ScintillaEditorView.h"

#include <algorithm>

#include "ScintillaEditBase.h"

namespace ZOQ {

void ScintillaEditorView::setAutoCloseEnabled(bool enabled)
{
    autoCloseEnabled = enabled;
}
bool ScintillaEditorView::isAutoCloseEnabled() const
{
    return autoCloseEnabled;
}
void ScintillaEditorView::setAutoIndentEnabled(bool enabled)
{
    autoIndentEnabled = enabled;
}
bool ScintillaEditorView::isAutoIndentEnabled() const
{
    return autoIndentEnabled;
}

// Returns an empty vector as soon as any selection is non-empty, so carets come back only when
// every selection is a bare caret. The result is sorted with duplicates removed: 8, 3, 8 gives {3,
// 8}.
std::vector<std::int64_t> ScintillaEditorView::zeroWidthCarets() const
{
    std::vector<std::int64_t> carets;
    const auto count = send(SCI_GETSELECTIONS);
    for (std::uintptr_t i = 0; i < static_cast<std::uintptr_t>(count); ++i) {
        const auto caret = send(SCI_GETSELECTIONNCARET, i);
        if (caret != send(SCI_GETSELECTIONNANCHOR, i))
            return {};
        carets.push_back(caret);
    }
    std::sort(carets.begin(), carets.end());
    carets.erase(std::unique(carets.begin(), carets.end()), carets.end());
    return carets;
}

bool ScintillaEditorView::hasNonEmptySelection() const
{
    const auto count = send(SCI_GETSELECTIONS);
    for (std::uintptr_t i = 0; i < static_cast<std::uintptr_t>(count); ++i) {
        if (send(SCI_GETSELECTIONNCARET, i) != send(SCI_GETSELECTIONNANCHOR, i))
            return true;
    }
    return false;
}

// False for positions outside the document or when the style set is empty; otherwise the byte's
// current style is looked up in commentOrStringStyles.
bool ScintillaEditorView::inSuppressedStyleAt(std::int64_t position) const
{
    if (position < 0 || commentOrStringStyles.empty() || position >= length())
        return false;
    return commentOrStringStyles.count(
               static_cast<std::int32_t>(send(SCI_GETSTYLEAT, static_cast<std::uintptr_t>(position))))
           != 0;
}

// Wraps each non-empty selection in the pair as one undo step. Bare carets are ignored, and
// nothing happens if no selection spans text.
void ScintillaEditorView::wrapSelections(char open, char close)
{
    std::vector<plugin::MatchRange> ranges;
    const auto count = send(SCI_GETSELECTIONS);
    for (std::uintptr_t i = 0; i < static_cast<std::uintptr_t>(count); ++i) {
        const std::int64_t caret = send(SCI_GETSELECTIONNCARET, i);
        const std::int64_t anchor = send(SCI_GETSELECTIONNANCHOR, i);
        if (caret != anchor)
            ranges.push_back({std::min(caret, anchor), std::max(caret, anchor)});
    }
    if (ranges.empty())
        return;
    std::sort(ranges.begin(), ranges.end(),
              [](const auto& a, const auto& b) { return a.start != b.start ? a.start < b.start : a.end < b.end; });
    const char openText[2] = {open, '\0'};
    const char closeText[2] = {close, '\0'};
    send(SCI_BEGINUNDOACTION);
    // Inserting from the last range backwards, and close before open, keeps the offsets still to
    // be used valid.
    for (auto it = ranges.rbegin(); it != ranges.rend(); ++it) {
        send(SCI_INSERTTEXT, static_cast<std::uintptr_t>(it->end), reinterpret_cast<std::intptr_t>(closeText));
        send(SCI_INSERTTEXT, static_cast<std::uintptr_t>(it->start), reinterpret_cast<std::intptr_t>(openText));
    }
    // The k-th sorted range moves by 2k for earlier pairs plus 1 for its own opener: ranges 2..4
    // and 6..9 become 3..5 and 9..12, each selecting the original text inside its pair.
    for (std::size_t k = 0; k < ranges.size(); ++k) {
        const auto shift = static_cast<std::int64_t>(2 * k + 1);
        const auto caret = static_cast<std::uintptr_t>(ranges[k].end + shift);
        const auto anchor = ranges[k].start + shift;
        send(k == 0 ? SCI_SETSELECTION : SCI_ADDSELECTION, caret, anchor);
    }
    send(SCI_ENDUNDOACTION);
}

} // namespace ZOQ
