#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "plugin/IDockRegistry.h"
#include "plugin/ISettings.h"
#include "plugin/ISettingsRegistry.h"

namespace ZOQ::plugin_host {

// Panels and settings pages built from a declarative form (JSON) for plug-ins
// that cannot create widgets themselves. The host only passes it on to the
// Python plug-in backend.
class IDeclarativeUiBridge {
public:
    // What a built form reads its bound settings from and how it tells its
    // owner about the user's input: a button's handler text, or a control's
    // change handler text with the new value.
    struct FormDeps {
        plugin::ISettings* settings = nullptr; // borrowed; may be null
        std::function<void(std::string_view handler)> onClick;
        std::function<void(std::string_view handler, std::string_view value)> onChange;
    };

    virtual ~IDeclarativeUiBridge() = default;
    virtual std::unique_ptr<plugin::IDockPanel> createDockPanel(std::string_view panelId, std::string_view title,
                                                                std::string_view formJson, FormDeps deps) = 0;
    virtual std::unique_ptr<plugin::ISettingsPage> createSettingsPage(std::string_view category, std::string_view title,
                                                                      std::string_view formJson, FormDeps deps) = 0;
    virtual std::optional<std::string> getFormValue(std::string_view panelId, std::string_view controlId) const = 0;
    virtual bool setFormValue(std::string_view panelId, std::string_view controlId, std::string_view value) = 0;
};

} // namespace ZOQ::plugin_host
