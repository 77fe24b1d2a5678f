/*
 * Keeps colorizer definitions, themes, per-extension overrides and lexer style maps, and answers
 * lookups over them. The add methods replace an entry that has the same id in place and append new
 * ids, so vector order is first-insertion order. detect tries extension overrides, then exact file
 * names, then extensions, then first-line patterns, and returns the first match in vector order.
 * resolve joins a definition's style and keyword names with the lexer's style map (added through
 * addLexerInfo) and a theme's category colours into a ColorizerSpec, and unresolvedNames lists the
 * names that join cannot find. Pointers returned by the find methods point into vectors, so a
 * later add or remove can invalidate them.
 */
#include "syntax/SyntaxCatalog.h"

#include <algorithm>

#include "shared/AsciiCase.h"

namespace ZOQ::syntax {
namespace {

using plugin::SyntaxCategory;
using ZOQ::asciiLower;

// Linear search on the `id` member. A const list yields a const_iterator, and Id may be any type
// that compares with the item's id, such as string_view against string.
template <typename List, typename Id>
auto findIn(List& list, Id id)
{
    return std::find_if(list.begin(), list.end(), [&](const auto& item) { return item.id == id; });
}

} // namespace

// Each toggle covers a group of categories. Any category not listed, such as default or operator,
// is always coloured.
bool ResolveOptions::allows(SyntaxCategory category) const
{
    switch (category) {
    case SyntaxCategory::Comment:
    case SyntaxCategory::Documentation:
        return colorComments;
    case SyntaxCategory::Keyword:
    case SyntaxCategory::Type:
        return colorKeywords;
    case SyntaxCategory::String:
    case SyntaxCategory::Character:
        return colorStrings;
    case SyntaxCategory::Number:
        return colorNumbers;
    default:
        return true;
    }
}

// A definition with no id or no lexer is dropped silently. Replacing in place keeps the old
// position, which matters because detect returns the first match in vector order.
void SyntaxCatalog::addColorizer(ColorizerDefinition definition)
{
    if (definition.id.empty() || definition.lexer.empty())
        return;
    if (auto it = findIn(colorizers_, definition.id); it != colorizers_.end())
        *it = std::move(definition);
    else
        colorizers_.push_back(std::move(definition));
}

// Returns false and changes nothing when no definition has this id.
bool SyntaxCatalog::removeColorizer(std::string_view id)
{
    auto it = findIn(colorizers_, id);
    if (it == colorizers_.end())
        return false;
    colorizers_.erase(it);
    return true;
}

// An empty lexer name is ignored. A second map for the same lexer overwrites the first.
void SyntaxCatalog::addLexerInfo(std::string lexer, LexerStyleMap map)
{
    if (!lexer.empty())
        lexerInfo_[std::move(lexer)] = std::move(map);
}

// Uses the same replace-or-append by id as addColorizer. A theme with no id is dropped.
void SyntaxCatalog::addTheme(Theme theme)
{
    if (theme.id.empty())
        return;
    if (auto it = findIn(themes_, theme.id); it != themes_.end())
        *it = std::move(theme);
    else
        themes_.push_back(std::move(theme));
}

// The key is lowercased to match detect, which compares it with the lowercased text after the last
// dot, so it is given without the dot. Setting an existing key replaces its id. The id is not
// checked here; detect skips ids that findById cannot find.
void SyntaxCatalog::setExtensionOverride(std::string extension, std::string colorizerId)
{
    extension = asciiLower(extension);
    auto it = std::find_if(extensionOverrides_.begin(), extensionOverrides_.end(),
                           [&](const auto& entry) { return entry.first == extension; });
    if (it != extensionOverrides_.end())
        it->second = std::move(colorizerId);
    else
        extensionOverrides_.emplace_back(std::move(extension), std::move(colorizerId));
}

void SyntaxCatalog::clearExtensionOverrides()
{
    extensionOverrides_.clear();
}

const ColorizerDefinition* SyntaxCatalog::findById(std::string_view id) const
{
    auto it = findIn(colorizers_, id);
    return it == colorizers_.end() ? nullptr : &*it;
}

const Theme* SyntaxCatalog::findTheme(std::string_view id) const
{
    auto it = findIn(themes_, id);
    return it == themes_.end() ? nullptr : &*it;
}

// Returns the first theme in vector order whose variant equals the argument. Otherwise it returns
// the first theme of any variant, so this yields null only when there are no themes.
const Theme* SyntaxCatalog::themeForVariant(std::string_view variant) const
{
    for (const Theme& theme : themes_) {
        if (theme.variant == variant)
            return &theme;
    }
    return themes_.empty() ? nullptr : &themes_.front();
}

const LexerStyleMap* SyntaxCatalog::lexerInfo(const std::string& lexer) const
{
    auto it = lexerInfo_.find(lexer);
    return it == lexerInfo_.end() ? nullptr : &it->second;
}

// Sorts by name, comparing bytes, so uppercase sorts before lowercase. stable_sort keeps insertion
// order among equal names.
std::vector<ColorizerEntry> SyntaxCatalog::colorizers() const
{
    std::vector<ColorizerEntry> out;
    out.reserve(colorizers_.size());
    for (const auto& definition : colorizers_)
        out.push_back({definition.id, definition.name});
    std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
    return out;
}

std::vector<ThemeEntry> SyntaxCatalog::themes() const
{
    std::vector<ThemeEntry> out;
    out.reserve(themes_.size());
    for (const auto& theme : themes_)
        out.push_back({theme.id, theme.name, theme.variant});
    std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
    return out;
}

// Returns distinct lexer names in the order they first appear among the definitions.
std::vector<std::string> SyntaxCatalog::lexers() const
{
    std::vector<std::string> out;
    for (const auto& definition : colorizers_) {
        if (std::find(out.begin(), out.end(), definition.lexer) == out.end())
            out.push_back(definition.lexer);
    }
    return out;
}

const ColorizerDefinition* SyntaxCatalog::detect(std::string_view path, std::string_view firstLine) const
{
    if (colorizers_.empty())
        return nullptr;
    // Only the last path component counts, with either separator. It is lowercased, so definition
    // filenames and extensions match only if they are stored in lowercase.
    const auto separator = path.find_last_of("/\\");
    const std::string fileName = asciiLower(separator == std::string_view::npos ? path : path.substr(separator + 1));
    std::string extension;
    // A leading dot gives no extension: ".bashrc" gives none, "a.tar.gz" gives "gz", and "file."
    // gives an empty extension, which the steps below skip.
    if (const auto dot = fileName.rfind('.'); dot != std::string::npos && dot != 0)
        extension = fileName.substr(dot + 1);

    if (!extension.empty()) {
        // Overrides come first. An override whose colorizer is missing falls through to the name,
        // extension and first-line steps.
        for (const auto& [key, id] : extensionOverrides_) {
            if (key != extension)
                continue;
            if (const auto* definition = findById(id))
                return definition;
        }
    }
    // An exact whole-name match, such as a lowercased "makefile", wins over any extension match.
    if (!fileName.empty()) {
        for (const auto& definition : colorizers_) {
            if (std::find(definition.filenames.begin(), definition.filenames.end(), fileName)
                != definition.filenames.end())
                return &definition;
        }
    }
    if (!extension.empty()) {
        for (const auto& definition : colorizers_) {
            if (std::find(definition.extensions.begin(), definition.extensions.end(), extension)
                != definition.extensions.end())
                return &definition;
        }
    }
    // Patterns match as substrings anywhere in the line, e.g. "python" matches "#!/usr/bin/env
    // python3". Empty patterns are skipped because they would match every line.
    if (!firstLine.empty()) {
        for (const auto& definition : colorizers_) {
            for (const auto& pattern : definition.firstLine) {
                if (!pattern.empty() && pattern.size() <= firstLine.size()
                    && firstLine.find(pattern) != std::string_view::npos)
                    return &definition;
            }
        }
    }
    return nullptr;
}

// Keyword sets are resolved whenever the lexer map exists, even without a theme. Group or style
// names the map lacks are skipped silently here; unresolvedNames reports them.
plugin::ColorizerSpec SyntaxCatalog::resolve(const ColorizerDefinition& definition, const Theme* theme,
                                             const ResolveOptions& options) const
{
    plugin::ColorizerSpec spec;
    spec.id = definition.id;
    spec.lexer = definition.lexer;
    const LexerStyleMap* info = lexerInfo(definition.lexer);
    if (info) {
        for (const auto& [group, words] : definition.keywords) {
            if (auto it = info->keywordSets.find(group); it != info->keywordSets.end())
                spec.keywordSets.push_back({it->second, words});
        }
    }
    // Without a theme the spec carries only the id, the lexer and the keyword sets.
    if (!theme)
        return spec;
    spec.defaultForeground = theme->chrome.defaultFore.value;
    spec.hasDefaultForeground = theme->chrome.defaultFore.present;
    spec.defaultBackground = theme->chrome.defaultBack.value;
    spec.hasDefaultBackground = theme->chrome.defaultBack.present;
    if (!info)
        return spec;
    // A style is kept only if the options allow its category, the lexer map knows its name and the
    // theme colours that category. For example, a comment style with colorComments off is left
    // out.
    for (const auto& [styleName, category] : definition.styles) {
        if (!options.allows(category))
            continue;
        const auto style = info->styles.find(styleName);
        const auto themeStyle = theme->styles.find(category);
        if (style == info->styles.end() || themeStyle == theme->styles.end())
            continue;
        const ThemeStyle& look = themeStyle->second;
        spec.styles.push_back(
            {style->second, look.fore, look.back, look.hasFore, look.hasBack, look.bold, look.italic, category});
    }
    return spec;
}

// A definition whose lexer has no map gets a single message, and its keyword and style names are
// not checked one by one.
std::vector<std::string> SyntaxCatalog::unresolvedNames() const
{
    std::vector<std::string> out;
    for (const auto& definition : colorizers_) {
        const LexerStyleMap* info = lexerInfo(definition.lexer);
        if (!info) {
            out.push_back(definition.id + ": no metadata for lexer '" + definition.lexer
                          + "' (styles and keywords unresolved)");
            continue;
        }
        for (const auto& [group, words] : definition.keywords) {
            if (!info->keywordSets.contains(group))
                out.push_back(definition.id + ": unknown keyword group '" + group + "' for lexer '" + definition.lexer
                              + "'");
        }
        for (const auto& [style, category] : definition.styles) {
            if (!info->styles.contains(style))
                out.push_back(definition.id + ": unknown style '" + style + "' for lexer '" + definition.lexer + "'");
        }
    }
    return out;
}

} // namespace ZOQ::syntax
