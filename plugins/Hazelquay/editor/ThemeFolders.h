#pragma once

// Where theme files live: the same two folders the syntax catalogue reads, so
// that what the theme editor writes is what the program loads.
#include <filesystem>
#include <string_view>

class QString;

namespace ZOQ::plugin::theme_format {

// The "themes" folder of the shipped data (resourceDir()).
std::filesystem::path shippedThemesDir();

// The "themes" folder under the user data folder: ZOQ_USER_DATA_DIR when set
// and not empty, else the per-user application data location.
std::filesystem::path userThemesDir();

// True when the id can name a file directly inside a themes folder: not empty,
// no '/', '\' or ':', no leading '.', no "..". The theme service holds ids to
// the same rule.
bool isSafeThemeId(std::string_view id);

namespace detail {

// A path from the UTF-8 form of the text.
std::filesystem::path toPath(const QString& text);

} // namespace detail

} // namespace ZOQ::plugin::theme_format
