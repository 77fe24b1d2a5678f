#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace ZOQ::editor {

struct EditorFontChoice {
    std::string family;
    std::int32_t size = 11;
};

using FontAvailability = std::function<bool(const std::string&)>;

// The wanted family when available, else "Menlo" when available, else the
// fallback (the system's fixed-width family), else "Menlo".
std::string chooseEditorFontFamily(std::string_view wanted, const FontAvailability& isAvailable,
                                   std::string_view fallback);
// The size itself within 6 to 72 points, otherwise 11.
std::int32_t chooseEditorFontSize(std::int32_t size);
EditorFontChoice chooseEditorFont(std::string_view wantedFamily, std::int32_t size, const FontAvailability& isAvailable,
                                  std::string_view fallback);

// The installed-family test and the fixed-width fallback of this system, for
// callers that choose the font for real views. Needs a GUI application.
FontAvailability installedFontFamilies();
std::string systemFixedFontFamily();

} // namespace ZOQ::editor
