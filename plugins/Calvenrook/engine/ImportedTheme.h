#pragma once

#include <string>
#include <vector>

#include "shared/ThemeFormat.h"

namespace ZOQ::themeimport {

// The outcome of converting one theme file. A non-empty error, or a theme
// without an id, means the conversion failed and the rest is to be ignored.
struct ImportedTheme {
    plugin::theme_format::ThemeData theme;
    std::string format;                        // the converter's formatId(), set also on failure
    std::vector<std::string> filledCategories; // categories the file left out, in category order
    bool variantGuessed = false;               // the variant came from the background, not the file
    std::string error;                         // one line of English, empty on success

    bool usable() const { return error.empty() && !theme.id.empty(); }
};

} // namespace ZOQ::themeimport
