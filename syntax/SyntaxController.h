#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <QString>

#include "editor/IEditorView.h"
#include "plugin/ILogger.h"
#include "syntax/SyntaxCatalog.h"

class QSettings;

namespace ZOQ {

// The first line of a view's text, without its line end.
QString firstLineOf(const IEditorView& view);
QString migrateThemeVariantToId(const QString& variant);
const syntax::Theme* resolveActiveTheme(const syntax::SyntaxCatalog& catalog, const QString& themeId,
                                        const QString& variant);
// Whether a theme id may become a file name: no separators, no leading dot, no "..".
bool isSafeThemeId(std::string_view id);

// The one object through which views get their colours: owns the catalogue,
// picks the active theme and applies colorizers to editor views.
class SyntaxController {
public:
    struct ViewPairRules {
        bool tagMatch = false;
        bool pairsCaseSensitive = true;
        std::vector<syntax::BlockPair> blockPairs;
        std::map<int, plugin::SyntaxCategory> styleCategories;
    };

    SyntaxController(QSettings* settings, plugin::ILogger* logger);

    void reload();
    QString userDataDir() const;
    QString userThemesDir() const;
    std::vector<syntax::ColorizerEntry> entries() const;
    std::vector<syntax::ThemeEntry> themes() const;
    bool isBuiltIn(const QString& id) const;
    QString activeThemeId() const;
    void setActiveThemeId(const QString& id);
    QString effectiveVariant() const;
    syntax::ResolveOptions resolveOptions() const;
    const syntax::Theme* activeTheme() const;
    const syntax::SyntaxCatalog& catalog() const { return catalog_; }

    std::optional<syntax::Theme> parseTheme(std::string_view json) const;
    bool installTheme(std::string_view json);
    void setPreviewTheme(std::optional<syntax::Theme> theme);

    std::optional<syntax::ColorizerDefinition> addOrReplaceColorizer(syntax::ColorizerDefinition definition);
    std::optional<syntax::ColorizerDefinition> removeColorizer(const QString& id);

    void applyChrome(IEditorView& view);
    void detectAndApply(IEditorView& view, const QString& path, const QString& firstLine);
    void applyById(IEditorView& view, const QString& id);
    // Detection again after a theme, preference or scheme change, with the view's
    // own first line so that a script known only by its "#!" line keeps its colours.
    void redetect(IEditorView& view, const QString& path);
    void apply(IEditorView& view, const syntax::ColorizerDefinition& definition);
    void applyForPrint(IEditorView& printView, const IEditorView& source);
    std::optional<ViewPairRules> pairRulesFor(IEditorView& view);

private:
    void warn(const std::string& message) const;
    void clear(IEditorView& view);
    void readOptions();

    bool printFallbackWarned_ = false;
    QSettings* settings_ = nullptr;
    plugin::ILogger* logger_ = nullptr;
    syntax::SyntaxCatalog catalog_;
    bool enabled_ = true;
    std::set<std::string> builtInThemeIds_;
    std::optional<syntax::Theme> previewTheme_;
};

} // namespace ZOQ
