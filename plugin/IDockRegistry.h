#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "plugin/BasicToken.h"

class QWidget;

namespace ZOQ::plugin {

// Any other value places a panel on the right.
enum class DockArea : std::int32_t {
    Left = 0,
    Right = 1,
    Top = 2,
    Bottom = 3,
};

struct DockPanelDescriptor {
    std::string id; // must not be empty
    std::string title;
    DockArea area = DockArea::Left;
    bool initiallyVisible = false;
    double proportionalSize = 0.0; // share of the window in its area
    std::string tabGroup;          // panels of one non-empty group are stacked as tabs
};

class IDockPanel {
public:
    virtual ~IDockPanel() = default;
    virtual QWidget* nativeWidget() = 0;
    virtual std::string title() const = 0;
};

class IDockPanelFactory {
public:
    virtual ~IDockPanelFactory() = default;
    virtual std::unique_ptr<IDockPanel> create() = 0;
};

struct DockPanelTokenTag {};
using DockPanelToken = BasicToken<DockPanelTokenTag>;

class IDockRegistry {
public:
    virtual ~IDockRegistry() = default;
    // The token's id is the panel id.
    virtual DockPanelToken addPanel(DockPanelDescriptor descriptor, std::unique_ptr<IDockPanelFactory> factory) = 0;
    // The same, but a panel that is not initially visible is made only when
    // its dock is first shown (setPanelVisible, the Window menu, a restored
    // layout): until then the plug-in has no panel, and the start builds none
    // of it. A host that cannot wait makes it at once.
    virtual DockPanelToken addPanelMadeWhenShown(DockPanelDescriptor descriptor,
                                                 std::unique_ptr<IDockPanelFactory> factory)
    {
        return addPanel(std::move(descriptor), std::move(factory));
    }
    virtual void setPanelVisible(std::uint64_t panelId, bool visible) = 0;
    virtual bool isPanelVisible(std::uint64_t panelId) const = 0;
};

} // namespace ZOQ::plugin
