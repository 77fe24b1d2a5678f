#pragma once

#include <map>
#include <string>
#include <vector>

#include "shared/ThemeFormat.h"

namespace ZOQ::themeimport {

using StyleMap = std::map<std::string, plugin::theme_format::ThemeStyleData>;

// The eighteen syntax categories of a theme, in their fixed order.
const std::vector<std::string>& categoryOrder();

// The category whose style stands in for this one when a file leaves it out;
// empty for none and for unknown ids.
std::string fallbackOf(const std::string& category);

// The fixed style of "error": white on red.
plugin::theme_format::ThemeStyleData errorLiteral();

// Gives every category a style, following fallback chains to their end;
// styles already present are kept. Appends the ids it filled (never "error")
// to filled, in category order.
void completeCategories(StyleMap& styles, const plugin::theme_format::ThemeStyleData& defaultStyle,
                        std::vector<std::string>& filled);

} // namespace ZOQ::themeimport
