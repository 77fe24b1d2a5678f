/*
 * Gives a theme's style map a style for every syntax category, using a fixed table in which each
 * category may name another category that stands in for it. completeCategories walks the table in
 * order. For each missing category, Completion::resolve first resolves that category's fallback,
 * then copies the fallback's style. A chain such as attribute → variable → identifier therefore
 * ends at identifier's style, or at the default when identifier is missing too. "error" takes the
 * fixed white-on-red literal instead of a fallback. Styles present on entry stay untouched, and
 * the ids created are reported back in table order.
 */
#include "plugins/Calvenrook/engine/Categories.h"

#include <algorithm>
#include <set>
#include <utility>

namespace ZOQ::themeimport {
namespace {

using plugin::theme_format::ThemeStyleData;

const std::vector<std::pair<std::string, std::string>>& categoryTable()
{
    // The row order is the category order; an empty second entry ends a fallback chain, so that
    // category gets the default style when the file leaves it out.
    static const std::vector<std::pair<std::string, std::string>> table{
        {"comment", ""},
        {"documentation", "comment"},
        {"keyword", ""},
        {"type", "keyword"},
        {"string", ""},
        {"character", "string"},
        {"number", ""},
        {"preprocessor", "keyword"},
        {"operator", "identifier"},
        {"identifier", ""},
        {"function", "keyword"},
        {"constant", "number"},
        {"variable", "identifier"},
        {"tag", "keyword"},
        {"attribute", "variable"},
        {"regex", "string"},
        {"error", ""},
        {"label", "keyword"},
    };
    return table;
}

// State of one completion pass: visited holds the categories on the chain being resolved, and
// scratch records each category this pass created, in creation order.
struct Completion {
    StyleMap& styles;
    const ThemeStyleData& defaultStyle;
    std::set<std::string> visited;
    std::vector<std::string> scratch;

    void resolve(const std::string& category)
    {
        // A style already present, whether from the file or from an earlier resolve, is kept; this
        // also stops the recursion at any fallback that is already filled.
        if (styles.count(category) != 0)
            return;
        if (category == "error") {
            styles[category] = errorLiteral();
            return;
        }
        const std::string fallback = fallbackOf(category);
        // insert fails when the category is already on the current chain; following it again would
        // recurse without end, so the default is used.
        if (!fallback.empty() && visited.insert(category).second) {
            resolve(fallback);
            // The fallback may be absent only when a cycle stopped it; then
            // the default serves.
            const auto found = styles.find(fallback);
            styles[category] = found != styles.end() ? found->second : defaultStyle;
        } else {
            styles[category] = defaultStyle;
        }
        // Recorded only after the style is set and never for "error", which returns above.
        scratch.push_back(category);
    }
};

} // namespace

const std::vector<std::string>& categoryOrder()
{
    static const std::vector<std::string> order = [] {
        std::vector<std::string> ids;
        for (const auto& row : categoryTable())
            ids.push_back(row.first);
        return ids;
    }();
    return order;
}

std::string fallbackOf(const std::string& category)
{
    for (const auto& row : categoryTable()) {
        if (row.first == category)
            return row.second;
    }
    return {};
}

ThemeStyleData errorLiteral()
{
    ThemeStyleData style;
    style.fore = 0xffffff;
    style.hasFore = true;
    style.back = 0xe51400;
    style.hasBack = true;
    return style;
}

void completeCategories(StyleMap& styles, const ThemeStyleData& defaultStyle, std::vector<std::string>& filled)
{
    Completion completion{styles, defaultStyle, {}, {}};
    for (const std::string& category : categoryOrder()) {
        // visited tracks a single chain, so it starts empty for each top-level category.
        completion.visited.clear();
        completion.resolve(category);
    }
    // scratch is in creation order: resolving "operator" first fills "identifier", its fallback,
    // then "operator". This loop re-emits the ids in table order and appends them to whatever
    // filled already holds.
    for (const std::string& category : categoryOrder()) {
        if (std::find(completion.scratch.begin(), completion.scratch.end(), category) != completion.scratch.end())
            filled.push_back(category);
    }
}

} // namespace ZOQ::themeimport
