/*
 * Declares a dock panel that owns its form builder. form() dereferences the builder without a
 * check, so a builder must be present when it is called; onDestroyed is the callback the
 * destructor runs.
 */
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "forms/DeclarativeFormBuilder.h"
#include "plugin/IDockRegistry.h"

namespace ZOQ {

// A plug-in dock panel built from a declarative form.
class DeclarativePanel final : public plugin::IDockPanel {
public:
    DeclarativePanel(std::string title, std::unique_ptr<DeclarativeFormBuilder> builder);
    ~DeclarativePanel() override;

    QWidget* nativeWidget() override;
    std::string title() const override;

    DeclarativeFormBuilder& form() { return *builder; }
    std::function<void()> onDestroyed;

private:
    std::string panelTitle;
    std::unique_ptr<DeclarativeFormBuilder> builder;
};

} // namespace ZOQ
