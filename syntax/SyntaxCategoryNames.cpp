/*
 * Converts between syntax categories and their text names through one table indexed by the enum's
 * underlying value.
 */
#include "syntax/SyntaxCategoryNames.h"

#include <array>

namespace ZOQ::syntax {
namespace {

// The order must follow the SyntaxCategory values, because the index is cast straight to the enum:
// "keyword" at index 3 becomes the category whose value is 3.
constexpr std::array<std::string_view, 19> kNames{
    "default", "comment",      "documentation", "keyword",    "type",     "string",   "character",
    "number",  "preprocessor", "operator",      "identifier", "function", "constant", "variable",
    "tag",     "attribute",    "regex",         "error",      "label",
};

} // namespace

std::optional<plugin::SyntaxCategory> categoryFromName(std::string_view name)
{
    for (std::size_t i = 0; i < kNames.size(); ++i) {
        if (kNames[i] == name)
            return static_cast<plugin::SyntaxCategory>(i);
    }
    return std::nullopt;
}

std::string categoryName(plugin::SyntaxCategory category)
{
    const auto value = static_cast<std::size_t>(category);
    // A value past the table's end reads as index 0, "default".
    return std::string(value < kNames.size() ? kNames[value] : kNames[0]);
}

} // namespace ZOQ::syntax
