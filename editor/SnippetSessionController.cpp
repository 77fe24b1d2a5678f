/*
 * Runs snippet sessions on top of SnippetSessionModel. startSession replaces the target text
 * inside one undo action, then either places the caret at the exit or records the fields, the view
 * and the document and selects the first field. Tab, Shift+Tab and Escape from the session view
 * move between fields or end the session, while text and caret callbacks keep the model in step or
 * end the session. Outside a session, Tab asks the expansion providers in registration order.
 * applyingChange_ stays set while the controller itself edits or moves the selection, so the
 * callbacks those changes trigger are ignored.
 */
#include "editor/SnippetSessionController.h"

#include <algorithm>

namespace ZOQ {

namespace {
// Sets a flag for the lifetime of the guard, so the view's synchronous callbacks are ignored.
class ApplyingGuard {
public:
    explicit ApplyingGuard(bool& flag)
        : flag_(flag)
    {
        flag_ = true;
    }
    ~ApplyingGuard() { flag_ = false; }
    ApplyingGuard(const ApplyingGuard&) = delete;
    ApplyingGuard& operator=(const ApplyingGuard&) = delete;

private:
    bool& flag_;
};
} // namespace

SnippetSessionController::SnippetSessionController(ViewResolver viewResolver)
    : viewResolver_(std::move(viewResolver))
{
}

SnippetSessionController::~SnippetSessionController() = default;

plugin::SnippetProviderToken SnippetSessionController::registerExpansionProvider(
    plugin::ISnippetExpansionProvider& provider)
{
    // Ids start at 1 and only grow, so releasing an old token can never remove a newer provider.
    const std::uint64_t id = nextTokenId_++;
    providers_.push_back({id, &provider});
    return plugin::SnippetProviderToken(this, id);
}

void SnippetSessionController::releaseToken(std::uint64_t id)
{
    // An unknown id removes nothing.
    providers_.erase(
        std::remove_if(providers_.begin(), providers_.end(), [id](const Provider& p) { return p.id == id; }),
        providers_.end());
}

bool SnippetSessionController::beginSession(std::uint64_t document, plugin::SnippetInsert const& insert)
{
    // With no resolver, or no view for the document, no session starts and the call returns false.
    IEditorView* view = viewResolver_ ? viewResolver_(document) : nullptr;
    return view != nullptr && startSession(*view, document, insert);
}

bool SnippetSessionController::expandAtCaret(std::uint64_t document)
{
    IEditorView* view = viewResolver_ ? viewResolver_(document) : nullptr;
    return view != nullptr && tryExpand(*view, document);
}

bool SnippetSessionController::sessionActive(std::uint64_t document) const
{
    return model_.active && sessionDocument_ == document;
}

bool SnippetSessionController::startSession(IEditorView& view, std::uint64_t document,
                                            plugin::SnippetInsert const& insert)
{
    // Any running session ends first, whichever document it belongs to.
    endSession();
    std::int64_t replaced = 0;
    {
        // The guard stays set until after endUndoAction, so every callback the replacement causes
        // is ignored.
        ApplyingGuard guard(applyingChange_);
        view.beginUndoAction();
        replaced = view.replaceTarget({insert.replaceStart, insert.replaceStart + insert.replaceLength}, insert.text,
                                      plugin::SearchOptions{});
        view.endUndoAction();
    }
    // A negative result means the replacement failed, and no session starts.
    if (replaced < 0)
        return false;
    const auto textLength = static_cast<std::int64_t>(insert.text.size());
    // A negative exitOffset means the end of the inserted text, and a larger one is clamped to it.
    // With replaceStart 10 and 8 bytes of text, an exitOffset of -1 or 20 both give 18, and 3
    // gives 13.
    const std::int64_t caretOffset = insert.exitOffset < 0 ? textLength : std::min(insert.exitOffset, textLength);
    const std::int64_t exitPosition = insert.replaceStart + caretOffset;
    // A snippet without fields only moves the caret, and no session is recorded.
    if (insert.fields.empty()) {
        placeCaret(view, exitPosition);
        return true;
    }
    std::vector<SnippetSessionModel::Range> ranges;
    ranges.reserve(insert.fields.size());
    // Field offsets are relative to the inserted text; offset 3 at replaceStart 10 becomes
    // document position 13.
    for (const auto& field : insert.fields)
        ranges.push_back({insert.replaceStart + field.offset, field.length});
    model_.begin(std::move(ranges), exitPosition);
    sessionView_ = &view;
    sessionDocument_ = document;
    selectCurrentField();
    return true;
}

bool SnippetSessionController::tryExpand(IEditorView& view, std::uint64_t document)
{
    for (const Provider& entry : providers_) {
        // The first provider that returns an expansion wins, and later providers are not asked.
        if (auto insert = entry.provider->expansionAt(document))
            return startSession(view, document, *insert);
    }
    return false;
}

bool SnippetSessionController::follows(const IEditorView& view, std::uint64_t document) const
{
    // The same document is not enough: the callback must come from the very view the session
    // started in.
    return model_.active && document == sessionDocument_ && &view == sessionView_ && !applyingChange_;
}

bool SnippetSessionController::onEditKey(IEditorView& view, std::uint64_t document, IEditorView::EditKey key)
{
    // Outside the session, only Tab is handled, and only if a provider expands at the caret.
    if (!model_.active || document != sessionDocument_ || &view != sessionView_)
        return key == IEditorView::EditKey::Tab ? tryExpand(view, document) : false;
    switch (key) {
    case IEditorView::EditKey::Escape:
        endSession();
        return true;
    case IEditorView::EditKey::ShiftTab:
        // Shift+Tab at the first field stays there and reselects it.
        model_.retreat();
        selectCurrentField();
        return true;
    case IEditorView::EditKey::Tab:
        // Past the last field, Tab ends the session and moves the caret to the exit position.
        if (model_.advance()) {
            selectCurrentField();
        } else {
            const std::int64_t exit = model_.exitPosition;
            endSession();
            placeCaret(view, exit);
        }
        return true;
    }
    return false;
}

void SnippetSessionController::onTextModified(IEditorView& view, std::uint64_t document, std::int64_t position,
                                              std::int64_t inserted, std::int64_t deleted)
{
    if (!follows(view, document))
        return;
    // An edit that falls outside every field ends the session.
    if (!model_.onTextModified(position, inserted, deleted))
        endSession();
}

void SnippetSessionController::onCaretChanged(IEditorView& view, std::uint64_t document)
{
    if (!follows(view, document))
        return;
    const plugin::MatchRange selection = view.selectionRange();
    // Both ends of the selection must lie in a field, with a field's end counted as inside; either
    // end may lie in a different field.
    if (!model_.containsPosition(selection.start) || !model_.containsPosition(selection.end))
        endSession();
}

void SnippetSessionController::endSessionFor(std::uint64_t document)
{
    if (model_.active && sessionDocument_ == document)
        endSession();
}

void SnippetSessionController::endSession()
{
    // The model's ranges are left as they are; clearing active is what makes the rest of the code
    // ignore them.
    model_.active = false;
    sessionView_ = nullptr;
    sessionDocument_ = 0;
}

void SnippetSessionController::selectCurrentField()
{
    if (sessionView_ == nullptr || !model_.active)
        return;
    const auto field = model_.current();
    // The guard makes the caret callback from setSelection ignored.
    ApplyingGuard guard(applyingChange_);
    sessionView_->setSelection({field.start, field.start + field.length});
}

void SnippetSessionController::placeCaret(IEditorView& view, std::int64_t position)
{
    // This guard likewise covers the caret callback, which also arrives after the session has
    // ended.
    ApplyingGuard guard(applyingChange_);
    view.setSelection({position, position});
}

} // namespace ZOQ
