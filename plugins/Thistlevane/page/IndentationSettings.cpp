/*
 * Reads the indentation settings into typed values, falling back to defaults for missing or
 * unknown entries, and clamps the width.
 */
#include "plugins/Thistlevane/page/IndentationSettings.h"

#include <algorithm>
#include <string>

namespace zoq::indent {

Mode readMode(ZOQ::plugin::ISettings const& settings)
{
    // Without "mode", the boolean "useSpaces" decides, so Auto can come only from "mode".
    if (!settings.contains("mode"))
        return settings.getBool("useSpaces", false) ? Mode::Spaces : Mode::Tabs;
    const std::string mode = settings.getString("mode", "tabs");
    if (mode == "tabs")
        return Mode::Tabs;
    if (mode == "auto")
        return Mode::Auto;
    return Mode::Spaces;
}

std::int32_t readWidth(ZOQ::plugin::ISettings const& settings)
{
    // A stored 0 reads as 1, and a stored 40 reads as 16.
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(settings.getInt("spacesPerIndent", 4), 1, 16));
}

ZOQ::plugin::WrapIndentMode readWrapIndent(ZOQ::plugin::ISettings const& settings)
{
    const std::string mode = settings.getString("wrapIndent", "same");
    if (mode == "left")
        return ZOQ::plugin::WrapIndentMode::Left;
    if (mode == "indent")
        return ZOQ::plugin::WrapIndentMode::Indent;
    return ZOQ::plugin::WrapIndentMode::Same;
}

} // namespace zoq::indent
