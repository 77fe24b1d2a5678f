/*
 * Declares the snippet session controller. It implements the plugin snippet service and the token
 * sink that releases provider registrations, and adds the hooks the views call for keys, text
 * edits and caret moves.
 */
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "editor/IEditorView.h"
#include "editor/SnippetSessionModel.h"
#include "plugin/ISnippetSessionService.h"
#include "plugin/ITokenSink.h"

namespace ZOQ {

// Inserts snippet expansions into views and runs at most one session for the
// whole application, driven by the views' caret, edit-key and text callbacks.
class SnippetSessionController : public plugin::ISnippetSessionService, public plugin::detail::ITokenSink {
public:
    using ViewResolver = std::function<IEditorView*(std::uint64_t)>;

    explicit SnippetSessionController(ViewResolver viewResolver);
    ~SnippetSessionController() override;

    plugin::SnippetProviderToken registerExpansionProvider(plugin::ISnippetExpansionProvider& provider) override;
    bool beginSession(std::uint64_t document, plugin::SnippetInsert const& insert) override;
    bool expandAtCaret(std::uint64_t document) override;
    bool sessionActive(std::uint64_t document) const override;
    void releaseToken(std::uint64_t id) override;

    bool onEditKey(IEditorView& view, std::uint64_t document, IEditorView::EditKey key);
    void onTextModified(IEditorView& view, std::uint64_t document, std::int64_t position, std::int64_t inserted,
                        std::int64_t deleted);
    void onCaretChanged(IEditorView& view, std::uint64_t document);
    void endSessionFor(std::uint64_t document);
    void endSession();
    void selectCurrentField();
    void placeCaret(IEditorView& view, std::int64_t position);

    const SnippetSessionModel& model() const { return model_; }

private:
    struct Provider {
        std::uint64_t id = 0;
        // The provider is not owned; its entry stays until releaseToken removes the matching id.
        plugin::ISnippetExpansionProvider* provider = nullptr;
    };

    bool startSession(IEditorView& view, std::uint64_t document, plugin::SnippetInsert const& insert);
    bool tryExpand(IEditorView& view, std::uint64_t document);
    bool follows(const IEditorView& view, std::uint64_t document) const;

    // May be empty, or return null for an unknown document; beginSession and expandAtCaret then
    // return false.
    ViewResolver viewResolver_;
    std::vector<Provider> providers_;
    std::uint64_t nextTokenId_ = 1;
    // Compared only by address, and set only while a session runs.
    IEditorView* sessionView_ = nullptr;
    // 0 whenever no session runs.
    std::uint64_t sessionDocument_ = 0;
    SnippetSessionModel model_;
    // True only while an ApplyingGuard in the controller's own methods is alive.
    bool applyingChange_ = false;
};

} // namespace ZOQ
