#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "plugin/ILogger.h"
#include "plugin/IThemeService.h"

namespace ZOQ {

class SyntaxController;

// Plug-ins' view of the colour themes: a thin layer over the syntax
// controller, which owns the themes, the active theme setting and the preview.
// Every change that affects colours ends in the re-colour callback.
class MainWindowThemeService final : public plugin::IThemeService {
public:
    MainWindowThemeService(SyntaxController& controller, std::function<void()> recolourCallback,
                           plugin::ILogger* logger);

    std::vector<plugin::ThemeSummary> themes() const override;
    std::string activeThemeId() const override;
    bool setActiveTheme(std::string_view id) override;
    bool installTheme(std::string_view json) override;
    bool previewTheme(std::string_view json) override;
    void endPreview() override;

    void recolour();

private:
    SyntaxController& controller_;
    std::function<void()> recolour_;
    plugin::ILogger* logger_ = nullptr;
};

} // namespace ZOQ
