#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "plugin/IDockRegistry.h"
#include "plugin/ISettingsRegistry.h"

namespace ZOQ::plugin_host {

// Panels and settings pages built from a declarative form (JSON) for plug-ins
// that cannot create widgets themselves. The host only passes it on to the
// Python plug-in backend.
class IDeclarativeUiBridge {
public:
    // How a built form tells its owner about the user's input.
    struct FormDeps {
        std::function<void(std::string const& controlId, std::string const& value)> valueChanged;
        std::function<void(std::string const& controlId)> clicked;
    };

    virtual ~IDeclarativeUiBridge() = default;
    virtual std::unique_ptr<plugin::IDockPanel> createDockPanel(std::string_view panelId, std::string_view title,
                                                                std::string_view formJson, FormDeps deps) = 0;
    virtual std::unique_ptr<plugin::ISettingsPage> createSettingsPage(std::string_view category,
                                                                      std::string_view title,
                                                                      std::string_view formJson, FormDeps deps) = 0;
    virtual std::string getFormValue(std::string_view panelId, std::string_view controlId) = 0;
    virtual void setFormValue(std::string_view panelId, std::string_view controlId, std::string_view value) = 0;
};

} // namespace ZOQ::plugin_host
