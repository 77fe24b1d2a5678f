#pragma once

#include <cstdint>

#include "plugin/EditorTypes.h"
#include "plugin/ISettings.h"

namespace zoq::indent {

enum class Mode : std::int32_t { Tabs = 0, Spaces = 1, Auto = 2 };

inline constexpr const char* kScope = "plugins/org.zoq.indentation";

// "mode" ("tabs", "auto", anything else spaces), or the older "useSpaces"
// when "mode" is absent.
Mode readMode(ZOQ::plugin::ISettings const& settings);
// "spacesPerIndent", default 4, within 1 to 16.
std::int32_t readWidth(ZOQ::plugin::ISettings const& settings);
// "wrapIndent": "left", "indent", anything else same.
ZOQ::plugin::WrapIndentMode readWrapIndent(ZOQ::plugin::ISettings const& settings);

} // namespace zoq::indent
