/*
 * Parses plug-in form JSON into declarative dock panels and settings pages, and keeps panels that
 * have an id in a registry so form values can later be read or written by panel id. The registry
 * sits behind a shared_ptr. Each registered panel's destruction callback holds only a weak pointer
 * to it and removes its own entry. Once the bridge is gone, those callbacks find the registry
 * expired and stop.
 */
#include "services/MainWindowDeclarativeUiBridge.h"

#include "forms/DeclarativeForm.h"
#include "forms/DeclarativeFormBuilder.h"
#include "forms/DeclarativePanel.h"
#include "forms/DeclarativeSettingsPage.h"

namespace ZOQ {

MainWindowDeclarativeUiBridge::MainWindowDeclarativeUiBridge()
    : panels(std::make_shared<Registry>())
{
}

MainWindowDeclarativeUiBridge::~MainWindowDeclarativeUiBridge()
{
    panels->clear();
}

std::unique_ptr<plugin::IDockPanel> MainWindowDeclarativeUiBridge::createDockPanel(std::string_view panelId,
                                                                                   std::string_view title,
                                                                                   std::string_view formJson,
                                                                                   FormDeps deps)
{
    // A form that fails to parse yields no panel at all, so the caller gets null rather than an
    // empty panel.
    const std::optional<declarativeform::FormNode> node = declarativeform::parse(formJson, nullptr);
    if (!node)
        return nullptr;
    auto panel = std::make_unique<DeclarativePanel>(std::string(title),
                                                    std::make_unique<DeclarativeFormBuilder>(*node, std::move(deps)));
    // With an empty id the panel is never registered; it still works but cannot be reached by
    // getFormValue or setFormValue.
    if (!panelId.empty()) {
        std::string id(panelId);
        registerPanel(id, panel.get());
        // Only the entry that still names this panel goes: a newer panel of
        // the same id stays reachable.
        std::weak_ptr<Registry> weak = panels;
        DeclarativePanel* self = panel.get();
        panel->onDestroyed = [weak, id, self] {
            const std::shared_ptr<Registry> registry = weak.lock();
            if (!registry)
                return;
            // The stored pointer is only compared with self and never dereferenced, because the
            // panel is being destroyed when this runs.
            const auto found = registry->find(id);
            if (found != registry->end() && found->second == self)
                registry->erase(found);
        };
    }
    return panel;
}

std::unique_ptr<plugin::ISettingsPage> MainWindowDeclarativeUiBridge::createSettingsPage(std::string_view category,
                                                                                         std::string_view title,
                                                                                         std::string_view formJson,
                                                                                         FormDeps deps)
{
    // The JSON is parsed only to reject bad forms; the page is given the raw text, not the parsed
    // node.
    if (!declarativeform::parse(formJson, nullptr))
        return nullptr;
    return std::make_unique<DeclarativeSettingsPage>(std::string(category), std::string(title), std::string(formJson),
                                                     std::move(deps), std::string());
}

std::optional<std::string> MainWindowDeclarativeUiBridge::getFormValue(std::string_view panelId,
                                                                       std::string_view controlId) const
{
    DeclarativePanel* panel = panelFor(panelId);
    // An unknown panel id yields nullopt here, and setFormValue yields false for one.
    return panel ? panel->form().getValue(controlId) : std::nullopt;
}

bool MainWindowDeclarativeUiBridge::setFormValue(std::string_view panelId, std::string_view controlId,
                                                 std::string_view value)
{
    DeclarativePanel* panel = panelFor(panelId);
    return panel && panel->form().setValue(controlId, value);
}

void MainWindowDeclarativeUiBridge::registerPanel(std::string id, DeclarativePanel* panel)
{
    // Registering an id that is already present overwrites it, so the newest panel wins; null
    // panels and empty ids are ignored.
    if (panel && !id.empty())
        (*panels)[std::move(id)] = panel;
}

void MainWindowDeclarativeUiBridge::unregisterPanel(std::string_view id)
{
    // Erases by id whatever panel is stored under it, without the identity check the destruction
    // callback makes.
    panels->erase(std::string(id));
}

DeclarativePanel* MainWindowDeclarativeUiBridge::panelFor(std::string_view id) const
{
    const auto found = panels->find(std::string(id));
    return found == panels->end() ? nullptr : found->second;
}

} // namespace ZOQ
