#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace ZOQ::plugin {

struct ThemeSummary {
    std::string id;
    std::string name;
    std::string variant;  // light or dark
    bool builtIn = false; // shipped with the application
};

class IThemeService {
public:
    virtual ~IThemeService() = default;
    virtual std::vector<ThemeSummary> themes() const = 0;
    // "auto" when the theme follows the system's appearance.
    virtual std::string activeThemeId() const = 0;
    // "auto" is always accepted; an unknown id changes nothing and gives false.
    virtual bool setActiveTheme(std::string_view id) = 0;
    // Theme JSON text in the theme file format.
    virtual bool installTheme(std::string_view json) = 0;
    virtual bool previewTheme(std::string_view json) = 0;
    virtual void endPreview() = 0;
};

} // namespace ZOQ::plugin
