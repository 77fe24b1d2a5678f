#pragma once

#include <string>
#include <utility>
#include <vector>

#include <QString>

#include "plugins/Calvenrook/engine/IThemeConverter.h"

namespace ZOQ::themeimport {

// VS Code colour themes: JSON with comments, a "colors" object, "tokenColors"
// TextMate rules and possibly an "include" of a base theme.
class VsCodeThemeConverter final : public IThemeConverter {
public:
    using CategoryScopes = std::vector<std::pair<std::string, std::vector<QString>>>;

    std::string formatId() const override { return "vscode"; }
    std::string displayName() const override { return "VS Code"; }
    std::vector<std::string> extensions() const override { return {"json", "jsonc"}; }
    bool canHandle(const QString& path, const QByteArray& bytes) const override;
    // An empty resolver disables includes.
    ImportedTheme convert(const QByteArray& bytes, const QString& path,
                          const IncludeResolver& resolveInclude) const override;

    // For each category but "identifier", the scope names that stand for it,
    // the preferred first.
    static const CategoryScopes& categoryScopes();
};

} // namespace ZOQ::themeimport
