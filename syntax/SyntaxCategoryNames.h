#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "plugin/EditorTypes.h"

namespace ZOQ::syntax {

// The text names of the syntax categories used by definition and theme files;
// compared exactly. Nothing for a text that names no category.
std::optional<plugin::SyntaxCategory> categoryFromName(std::string_view name);
// A value outside the known range reads as "default".
std::string categoryName(plugin::SyntaxCategory category);

} // namespace ZOQ::syntax
