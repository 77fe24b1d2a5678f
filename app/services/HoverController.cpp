/*
 * Each dwell on an attached view bumps a shared generation counter and sends a hover request, and
 * the reply is shown only if no later dwell or mouse-leave has bumped the counter again, the view
 * is still attached, and its native host, if it had one, still exists. The view handlers hold only
 * a weak pointer to the shared state, so after the controller is destroyed they do nothing except
 * hide the tip.
 */
#include "services/HoverController.h"

#include <set>
#include <utility>

#include <QPointer>
#include <QWidget>

#include "editor/IEditorView.h"

namespace ZOQ {

struct HoverController::State {
    RequestFunction request;
    std::uint64_t generation = 0;
    std::set<IEditorView*> attached;
};

namespace {

void onDwell(const std::weak_ptr<HoverController::State>& weak, IEditorView* view, std::uint64_t doc,
             std::int64_t position)
{
    const std::shared_ptr<HoverController::State> state = weak.lock();
    if (!state || !state->request)
        return;
    // Each dwell takes a fresh number, and the reply checks it: a reply carrying 3 after a later
    // dwell has made the counter 4 is dropped.
    const std::uint64_t generation = ++state->generation;
    plugin::HoverRequest request{doc, position, view->colorizerId()};
    QPointer<QWidget> host = view->nativeHost();
    // Records whether a host existed, so that a QPointer that is now null can be read as a
    // destroyed host rather than one that was never there.
    const bool hadHost = !host.isNull();
    state->request(request, [weak, view, host, hadHost, generation](std::string text) {
        const std::shared_ptr<HoverController::State> current = weak.lock();
        if (!current || current->generation != generation || text.empty())
            return;
        if ((hadHost && !host) || current->attached.count(view) == 0)
            return;
        view->showHoverTip(text);
    });
}

} // namespace

HoverController::HoverController(RequestFunction request)
    : state(std::make_shared<State>())
{
    state->request = std::move(request);
}

HoverController::~HoverController()
{
    // The views keep their handlers; they reach an expired state and do nothing.
    state->attached.clear();
}

void HoverController::attach(IEditorView& view, std::uint64_t doc)
{
    state->attached.insert(&view);
    std::weak_ptr<State> weak = state;
    IEditorView* target = &view;
    view.setHoverHandler([weak, target, doc](std::int64_t position) { onDwell(weak, target, doc, position); },
                         [weak, target] {
                             if (const std::shared_ptr<State> current = weak.lock())
                                 ++current->generation;
                             target->hideHoverTip();
                         });
}

void HoverController::detach(IEditorView& view)
{
    if (state->attached.erase(&view) == 0)
        return;
    view.setHoverHandler({}, {});
}

std::uint64_t HoverController::generation() const
{
    return state->generation;
}

} // namespace ZOQ
