#pragma once

#include <functional>
#include <optional>

namespace ZOQ::syntax {

// The system colour scheme, for Qt releases without QStyleHints::colorScheme:
// on Linux the desktop portal's appearance setting where present, else the
// lightness of the application palette.
enum class ColorScheme { Unknown = 0, Light = 1, Dark = 2 };

ColorScheme systemColorScheme();
// A scheme the tests (or a caller) impose; nothing returns to the system answer.
void setColorSchemeOverride(std::optional<ColorScheme> scheme);

} // namespace ZOQ::syntax
