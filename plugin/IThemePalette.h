#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "plugin/BasicToken.h"

namespace ZOQ::plugin {

// Colours are 0xRRGGBB.
struct ThemeCategory {
    std::string id; // "<plug-in id>/<name>"
    std::string displayLabel;
    std::uint32_t defaultLight = 0;
    std::uint32_t defaultDark = 0;
};

class IThemePalette {
public:
    virtual ~IThemePalette() = default;
    virtual ThemeCategoryToken registerCategory(ThemeCategory category) = 0;
    virtual std::vector<ThemeCategory> categories() const = 0;
    // 0 when the id is neither overridden nor registered.
    virtual std::uint32_t resolveColor(std::string_view categoryId) const = 0;
    virtual bool hasOverride(std::string_view categoryId) const = 0;
    virtual std::string activeVariant() const = 0;
};

} // namespace ZOQ::plugin
