#pragma once

// The theme file format as stored on disk, shared by the application and the
// theme plug-ins (which compile this file in): styles are keyed by their text
// names here; the application maps them to syntax categories.
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

class QJsonValue;
class QString;

namespace ZOQ::plugin::theme_format {

// One colour of a theme and whether the file gave it.
struct ThemeColor {
    std::uint32_t value = 0;
    bool present = false;

    friend bool operator==(const ThemeColor&, const ThemeColor&) = default;
};

// The editor surroundings, in file-key order.
struct ChromeColors {
    ThemeColor defaultFore{0x000000, false};
    ThemeColor defaultBack{0xFFFFFF, false};
    ThemeColor selectionBack;
    ThemeColor currentLineBack;
    ThemeColor braceMatchFore;
    ThemeColor braceBadFore;
    ThemeColor smartHighlightBack;
    ThemeColor markBack;
    ThemeColor urlFore;
    ThemeColor bookmarkFore;
    ThemeColor bookmarkBack;
    ThemeColor pairMatchBack;
    ThemeColor diffAddedFore;
    ThemeColor diffRemovedFore;
    ThemeColor diffAddedBack;
    ThemeColor diffRemovedBack;
    ThemeColor diffChangedBack;
    ThemeColor diffMovedBack;
    ThemeColor diffIntraLineBack;
    ThemeColor diagnosticErrorFore;
    ThemeColor diagnosticWarningFore;
    ThemeColor diagnosticInfoFore;
    ThemeColor diagnosticHintFore;

    friend bool operator==(const ChromeColors&, const ChromeColors&) = default;
};

struct ChromeKey {
    const char* key;
    ThemeColor ChromeColors::*member;
};

// The twenty-three chrome keys with their fields, in file order.
const std::array<ChromeKey, 23>& chromeKeys();

struct ThemeStyleData {
    std::uint32_t fore = 0x000000;
    std::uint32_t back = 0xFFFFFF;
    bool hasFore = false;
    bool hasBack = false;
    bool bold = false;
    bool italic = false;

    friend bool operator==(const ThemeStyleData&, const ThemeStyleData&) = default;
};

struct ThemeData {
    std::string id;
    std::string name;
    std::string variant;
    ChromeColors chrome;
    std::map<std::string, ThemeStyleData> styles;
    std::map<std::string, std::uint32_t> pluginColors;
    std::string attribution; // compact JSON text of the "attribution" value

    friend bool operator==(const ThemeData&, const ThemeData&) = default;
};

// Nothing when the text is no JSON object or its id is empty; bad colours,
// styles and plug-in colours are left out silently.
std::optional<ThemeData> parse(std::string_view json);

// The indented JSON file text (UTF-8), ending in a line break.
std::string serialize(const ThemeData& theme);

namespace detail {

// "#rgb" or "#rrggbb" (the "#" optional, blanks around allowed); writes out only
// on success.
bool parseColor(const QString& text, unsigned int& out);
QString colorText(std::uint32_t value);
std::string valueToCompactJson(const QJsonValue& value);
// The one JSON value the text holds, else an undefined value.
QJsonValue compactJsonToValue(const std::string& text);

} // namespace detail

} // namespace ZOQ::plugin::theme_format
