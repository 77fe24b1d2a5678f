#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "plugin/IHoverRegistry.h"

namespace ZOQ {

class IEditorView;

// Turns a mouse dwell over an editor view into a hover request and shows the
// reply as the view's hover tip. A reply is dropped when anything newer
// happened since (another dwell, the mouse leaving) or its view is gone.
class HoverController {
public:
    using Reply = std::function<void(std::string)>;
    using RequestFunction = std::function<void(plugin::HoverRequest const&, Reply)>;

    explicit HoverController(RequestFunction request);
    ~HoverController();

    HoverController(const HoverController&) = delete;
    HoverController& operator=(const HoverController&) = delete;

    void attach(IEditorView& view, std::uint64_t doc);
    // The view is going away: it loses its hover handlers and any late reply.
    void detach(IEditorView& view);
    std::uint64_t generation() const;

    struct State;

private:
    std::shared_ptr<State> state;
};

} // namespace ZOQ
