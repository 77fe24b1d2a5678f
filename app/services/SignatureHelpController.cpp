/*
 * Each trigger increases a generation counter held in shared state. The reply callback captures
 * that generation and a weak pointer to the state, so it shows nothing when a later trigger, a ")"
 * or dismiss has moved the counter on, or when the controller itself is gone.
 */
#include "services/SignatureHelpController.h"

#include <utility>

#include <QPointer>
#include <QWidget>

#include "editor/IEditorView.h"

namespace ZOQ {

struct SignatureHelpController::State {
    RequestFunction request;
    std::uint64_t generation = 0;
};

SignatureHelpController::SignatureHelpController(RequestFunction request)
    : state(std::make_shared<State>())
{
    state->request = std::move(request);
}

SignatureHelpController::~SignatureHelpController() = default;

void SignatureHelpController::onCharTyped(IEditorView& view, std::uint64_t doc, std::int32_t character)
{
    if (character == ')') {
        // ")" also advances the generation, so a reply still pending for the earlier "(" cannot
        // reopen the tip.
        ++state->generation;
        view.hideCallTip();
        return;
    }
    if (character != '(' && character != ',')
        return;
    if (!state->request)
        return;
    const std::uint64_t generation = ++state->generation;
    plugin::SignatureHelpRequest request{doc, view.caretPosition().offset, view.colorizerId()};
    std::weak_ptr<State> weak = state;
    IEditorView* target = &view;
    QPointer<QWidget> host = view.nativeHost();
    // Records whether the view had a native widget at all. Only then does a widget that has since
    // been destroyed cancel the reply, while host-less views still get their tip.
    const bool hadHost = !host.isNull();
    state->request(request, [weak, target, host, hadHost, generation](plugin::SignatureHelp help) {
        const std::shared_ptr<State> current = weak.lock();
        if (!current || current->generation != generation || help.label.empty() || (hadHost && !host))
            return;
        target->showCallTip(help.label, help.highlightStart, help.highlightEnd);
    });
}

void SignatureHelpController::dismiss(IEditorView& view)
{
    ++state->generation;
    view.hideCallTip();
}

std::uint64_t SignatureHelpController::generation() const
{
    return state->generation;
}

} // namespace ZOQ
