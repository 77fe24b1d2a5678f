/*
 * Declares the catalogue and the small values it hands out: per-group colouring switches for
 * resolve, and id and name rows for listing colorizers and themes.
 */
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "editor/LexerStyleMap.h"
#include "plugin/Colorizer.h"
#include "syntax/ColorizerDefinition.h"
#include "syntax/Theme.h"

namespace ZOQ::syntax {

// All flags default to true, so default options colour every category.
struct ResolveOptions {
    bool colorComments = true;
    bool colorStrings = true;
    bool colorNumbers = true;
    bool colorKeywords = true;

    bool allows(plugin::SyntaxCategory category) const;
};

// colorizers() returns these rows sorted by name.
struct ColorizerEntry {
    std::string id;
    std::string name;
};

// themes() returns these rows sorted by name. variant is the theme's variant text as stored.
struct ThemeEntry {
    std::string id;
    std::string name;
    std::string variant;
};

// Definitions, themes, extension overrides and lexer style maps of one moment,
// with detection of a file's language and resolution against a theme.
class SyntaxCatalog {
public:
    void addColorizer(ColorizerDefinition definition);
    bool removeColorizer(std::string_view id);
    void addLexerInfo(std::string lexer, LexerStyleMap map);
    void addTheme(Theme theme);
    void setExtensionOverride(std::string extension, std::string colorizerId);
    void clearExtensionOverrides();

    const ColorizerDefinition* findById(std::string_view id) const;
    const Theme* findTheme(std::string_view id) const;
    const Theme* themeForVariant(std::string_view variant) const;
    const LexerStyleMap* lexerInfo(const std::string& lexer) const;
    std::vector<ColorizerEntry> colorizers() const;
    std::vector<ThemeEntry> themes() const;
    std::vector<std::string> lexers() const;
    const ColorizerDefinition* detect(std::string_view path, std::string_view firstLine) const;
    plugin::ColorizerSpec resolve(const ColorizerDefinition& definition, const Theme* theme,
                                  const ResolveOptions& options) const;
    std::vector<std::string> unresolvedNames() const;

private:
    // Vectors rather than maps, because insertion order decides detection priority and the
    // fallback theme.
    std::vector<ColorizerDefinition> colorizers_;
    std::vector<Theme> themes_;
    // Pairs of lowercased extension and colorizer id, kept unique by extension.
    std::vector<std::pair<std::string, std::string>> extensionOverrides_;
    // Keyed by lexer name and filled apart from the colorizers, so a definition may name a lexer
    // that has no entry here.
    std::map<std::string, LexerStyleMap> lexerInfo_;
};

} // namespace ZOQ::syntax
