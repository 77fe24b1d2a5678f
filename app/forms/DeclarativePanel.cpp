/*
 * Owns a dock panel's title and form builder. The panel's widget is the builder's root, or null
 * once the builder is gone. The destructor runs onDestroyed once, ignoring any exception it
 * throws, and only then releases the builder.
 */
#include "forms/DeclarativePanel.h"

#include <utility>

namespace ZOQ {

DeclarativePanel::DeclarativePanel(std::string title, std::unique_ptr<DeclarativeFormBuilder> form)
    : panelTitle(std::move(title))
    , builder(std::move(form))
{
}

DeclarativePanel::~DeclarativePanel()
{
    if (auto destroyed = std::move(onDestroyed)) {
        try {
            destroyed();
        } catch (...) {
            // A failing farewell must not stop the panel from going.
        }
    }
    onDestroyed = nullptr;
    builder.reset();
}

QWidget* DeclarativePanel::nativeWidget()
{
    return builder ? builder->root() : nullptr;
}

std::string DeclarativePanel::title() const
{
    return panelTitle;
}

} // namespace ZOQ
