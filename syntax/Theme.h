#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "plugin/EditorTypes.h"
#include "shared/ThemeFormat.h"

namespace ZOQ::syntax {

using ThemeColor = plugin::theme_format::ThemeColor;
using ChromeColors = plugin::theme_format::ChromeColors;
using ThemeStyle = plugin::theme_format::ThemeStyleData;

// A colour theme as the application uses it: styles keyed by category.
struct Theme {
    std::string id;
    std::string name;
    std::string variant;
    ChromeColors chrome;
    std::map<plugin::SyntaxCategory, ThemeStyle> styles;
    std::map<std::string, std::uint32_t> pluginColors;
    std::string attribution;

    friend bool operator==(const Theme&, const Theme&) = default;
};

} // namespace ZOQ::syntax
