#pragma once

// A plug-in's dock panel that is one widget made when the host adds the
// panel: the factory makes the widget, tells its owner, and hands the host an
// adapter that reports the widget only while it exists.

#include <functional>
#include <memory>
#include <string>
#include <utility>

#include <QPointer>
#include <QWidget>

#include "plugin/IDockRegistry.h"

namespace ZOQ::dockpanel {

template <typename Panel>
class WidgetPanelAdapter final : public plugin::IDockPanel {
public:
    WidgetPanelAdapter(Panel* panel, std::string title)
        : panel_(panel)
        , title_(std::move(title))
    {
    }
    // A widget that never reached a dock would otherwise be left behind.
    ~WidgetPanelAdapter() override
    {
        if (panel_ && !panel_->parent())
            delete panel_.data();
    }
    QWidget* nativeWidget() override { return panel_.data(); }
    std::string title() const override { return title_; }

private:
    QPointer<Panel> panel_;
    std::string title_;
};

template <typename Panel>
class WidgetPanelFactory final : public plugin::IDockPanelFactory {
public:
    // `slot` is where the owner keeps its guarded pointer to the panel.
    WidgetPanelFactory(QPointer<Panel>& slot, std::string title, std::function<void(Panel*)> onCreated)
        : slot_(slot)
        , title_(std::move(title))
        , onCreated_(std::move(onCreated))
    {
    }
    std::unique_ptr<plugin::IDockPanel> create() override
    {
        auto* panel = new Panel(nullptr);
        slot_ = panel;
        if (onCreated_)
            onCreated_(panel);
        return std::make_unique<WidgetPanelAdapter<Panel>>(panel, title_);
    }

private:
    QPointer<Panel>& slot_;
    std::string title_;
    std::function<void(Panel*)> onCreated_;
};

} // namespace ZOQ::dockpanel
