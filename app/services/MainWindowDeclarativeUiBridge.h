#pragma once

#include <memory>
#include <string>
#include <unordered_map>

#include "pluginhost/IDeclarativeUiBridge.h"

namespace ZOQ {

class DeclarativePanel;

// Builds plug-ins' declarative dock panels and settings pages and keeps the
// live panels by id, so their values can be read and set later.
class MainWindowDeclarativeUiBridge final : public plugin_host::IDeclarativeUiBridge {
public:
    MainWindowDeclarativeUiBridge();
    ~MainWindowDeclarativeUiBridge() override;

    std::unique_ptr<plugin::IDockPanel> createDockPanel(std::string_view panelId, std::string_view title,
                                                        std::string_view formJson, FormDeps deps) override;
    std::unique_ptr<plugin::ISettingsPage> createSettingsPage(std::string_view category, std::string_view title,
                                                              std::string_view formJson, FormDeps deps) override;
    std::optional<std::string> getFormValue(std::string_view panelId, std::string_view controlId) const override;
    bool setFormValue(std::string_view panelId, std::string_view controlId, std::string_view value) override;

    void registerPanel(std::string id, DeclarativePanel* panel);
    void unregisterPanel(std::string_view id);
    DeclarativePanel* panelFor(std::string_view id) const;

private:
    using Registry = std::unordered_map<std::string, DeclarativePanel*>;
    // Shared with the panels' farewell callbacks, which may outlive the bridge.
    std::shared_ptr<Registry> panels;
};

} // namespace ZOQ
