/*
 * Owns the syntax catalogue and connects it to settings, folders on disk and editor views. reload
 * rebuilds the catalogue from the shipped resource folder and then the user data folder, reads the
 * options, attaches lexer style maps and logs problems. The active theme is a preview theme if one
 * is set; otherwise it comes from the stored id, then the light or dark variant, then the first
 * loaded theme. The apply methods set a view's chrome colours first, then either resolve and apply
 * a colorizer or clear colouring and folding. Installed themes are written to the user themes
 * folder and picked up by a reload.
 */
#include "syntax/SyntaxController.h"

#include <QCoreApplication>
#include <QDir>
#include <QSaveFile>
#include <QSettings>
#include <QStandardPaths>

#include "editor/LexerDescription.h"
#include "shared/ResourceDir.h"
#include "syntax/ColorScheme.h"
#include "syntax/JsonSyntaxLoader.h"

namespace ZOQ {
namespace {

// The variant key is the older setting, which the constructor moves into the id key.
const QString kThemeId = QStringLiteral("syntax/themeId");
const QString kThemeVariant = QStringLiteral("syntax/themeVariant");

// Turns a present flag and value pair into an optional for the decoration colours.
std::optional<std::uint32_t> optionalColor(const syntax::ThemeColor& color)
{
    return color.present ? std::optional<std::uint32_t>(color.value) : std::nullopt;
}

} // namespace

// The line may come with its line end; trailing CR and LF are stripped, so "#!/bin/sh\r\n" becomes
// "#!/bin/sh".
QString firstLineOf(const IEditorView& view)
{
    QString line = QString::fromStdString(view.textOfLines(0, 0));
    while (line.endsWith(QLatin1Char('\n')) || line.endsWith(QLatin1Char('\r')))
        line.chop(1);
    return line;
}

// "light" and "dark" stay as theme ids, and any other old variant becomes "auto".
QString migrateThemeVariantToId(const QString& variant)
{
    if (variant == QLatin1String("light") || variant == QLatin1String("dark"))
        return variant;
    return QStringLiteral("auto");
}

// Tries an explicit id other than "auto", then a theme whose id equals the variant, such as
// "dark", then themeForVariant's match or first-theme fallback. An unknown stored id falls through
// instead of failing.
const syntax::Theme* resolveActiveTheme(const syntax::SyntaxCatalog& catalog, const QString& themeId,
                                        const QString& variant)
{
    if (!themeId.isEmpty() && themeId != QLatin1String("auto")) {
        if (const auto* theme = catalog.findTheme(themeId.toStdString()))
            return theme;
    }
    if (const auto* theme = catalog.findTheme(variant.toStdString()))
        return theme;
    return catalog.themeForVariant(variant.toStdString());
}

// "my-dark" passes; "", "../x", ".hidden", "a/b", "a\b" and "C:x" fail.
bool isSafeThemeId(std::string_view id)
{
    return !id.empty() && id.find_first_of("/\\:") == std::string_view::npos && id.front() != '.'
           && id.find("..") == std::string_view::npos;
}

// The migration runs once, because afterwards the id key exists and the variant key is gone.
// Loading here makes the catalogue usable straight after construction.
SyntaxController::SyntaxController(QSettings* settings, plugin::ILogger* logger)
    : settings_(settings)
    , logger_(logger)
{
    if (settings_ && settings_->contains(kThemeVariant) && !settings_->contains(kThemeId)) {
        settings_->setValue(kThemeId, migrateThemeVariantToId(settings_->value(kThemeVariant).toString()));
        settings_->remove(kThemeVariant);
    }
    reload();
}

void SyntaxController::warn(const std::string& message) const
{
    if (logger_)
        logger_->log(plugin::LogLevel::Warning, message);
}

// A fresh catalogue drops any colorizers added since through addOrReplaceColorizer. The preview
// theme is kept.
void SyntaxController::reload()
{
    catalog_ = syntax::SyntaxCatalog();
    syntax::LoadDiagnostics diagnostics;
    syntax::JsonSyntaxLoader::loadInto(resourceDir(), catalog_, diagnostics);
    // Ids are recorded between the two loads, so isBuiltIn covers theme ids found in the resource
    // folder, even if a user file uses the same id.
    builtInThemeIds_.clear();
    for (const auto& theme : catalog_.themes())
        builtInThemeIds_.insert(theme.id);
    const QString user = userDataDir();
    if (!user.isEmpty())
        syntax::JsonSyntaxLoader::loadInto(user, catalog_, diagnostics);
    // Must run after the catalogue is replaced above, or its extension overrides would be lost.
    readOptions();
    // Maps are attached once per distinct lexer after all files are loaded. A lexer that
    // describeLexer cannot describe stays unmapped, and unresolvedNames reports it.
    for (const auto& lexer : catalog_.lexers()) {
        if (auto description = describeLexer(lexer))
            catalog_.addLexerInfo(lexer, std::move(description->styleMap));
    }
    if (!logger_)
        return;
    for (const auto& message : diagnostics.messages)
        warn("Syntax: " + message);
    for (const auto& name : catalog_.unresolvedNames())
        warn("Syntax: " + name);
    logger_->log(plugin::LogLevel::Info, "Syntax: loaded " + std::to_string(diagnostics.colorizers) + " colorizer(s), "
                                             + std::to_string(diagnostics.themes) + " theme(s).");
}

void SyntaxController::readOptions()
{
    enabled_ = true;
    if (!settings_)
        return;
    enabled_ = settings_->value(QStringLiteral("syntax/enabled"), true).toBool();
    catalog_.clearExtensionOverrides();
    const QString text = settings_->value(QStringLiteral("syntax/extensionOverrides")).toString();
    // Stored as "ext=id;ext=id", so "h=cpp; inc = asm" gives h to cpp and inc to asm after
    // trimming. Parts with no '=', parts that start with '=', and parts with an empty key or id
    // after trimming are skipped.
    for (const QString& part : text.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const auto equals = part.indexOf(QLatin1Char('='));
        if (equals <= 0)
            continue;
        const QString key = part.left(equals).trimmed();
        const QString id = part.mid(equals + 1).trimmed();
        if (!key.isEmpty() && !id.isEmpty())
            catalog_.setExtensionOverride(key.toStdString(), id.toStdString());
    }
}

// The environment variable wins over the platform's app-local data folder. An empty result makes
// reload skip user files and makes installTheme fail.
QString SyntaxController::userDataDir() const
{
    const QString fromEnvironment = qEnvironmentVariable("ZOQ_USER_DATA_DIR");
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
}

QString SyntaxController::userThemesDir() const
{
    const QString user = userDataDir();
    return user.isEmpty() ? QString() : user + QStringLiteral("/themes");
}

std::vector<syntax::ColorizerEntry> SyntaxController::entries() const
{
    return catalog_.colorizers();
}

std::vector<syntax::ThemeEntry> SyntaxController::themes() const
{
    return catalog_.themes();
}

bool SyntaxController::isBuiltIn(const QString& id) const
{
    return builtInThemeIds_.contains(id.toStdString());
}

QString SyntaxController::activeThemeId() const
{
    return settings_ ? settings_->value(kThemeId, QStringLiteral("auto")).toString() : QStringLiteral("auto");
}

void SyntaxController::setActiveThemeId(const QString& id)
{
    if (settings_)
        settings_->setValue(kThemeId, id);
}

// An explicit "light" or "dark" app theme wins. Otherwise the system scheme is read, but only when
// an application object exists; without one the variant is light.
QString SyntaxController::effectiveVariant() const
{
    if (settings_) {
        const QString theme = settings_->value(QStringLiteral("app/ui/theme"), QStringLiteral("system")).toString();
        if (theme == QLatin1String("light") || theme == QLatin1String("dark"))
            return theme;
    }
    if (!QCoreApplication::instance())
        return QStringLiteral("light");
    return syntax::systemColorScheme() == syntax::ColorScheme::Dark ? QStringLiteral("dark") : QStringLiteral("light");
}

// Without settings every category is coloured.
syntax::ResolveOptions SyntaxController::resolveOptions() const
{
    syntax::ResolveOptions options;
    if (!settings_)
        return options;
    options.colorComments = settings_->value(QStringLiteral("syntax/colorComments"), true).toBool();
    options.colorStrings = settings_->value(QStringLiteral("syntax/colorStrings"), true).toBool();
    options.colorNumbers = settings_->value(QStringLiteral("syntax/colorNumbers"), true).toBool();
    options.colorKeywords = settings_->value(QStringLiteral("syntax/colorKeywords"), true).toBool();
    return options;
}

// A preview theme wins until it is reset with nullopt. The pointer is into previewTheme_ or the
// catalogue, and changing either can invalidate it.
const syntax::Theme* SyntaxController::activeTheme() const
{
    if (previewTheme_)
        return &*previewTheme_;
    return resolveActiveTheme(catalog_, activeThemeId(), effectiveVariant());
}

// Problems are logged rather than returned, each prefixed by the "<plugin theme>" label.
std::optional<syntax::Theme> SyntaxController::parseTheme(std::string_view json) const
{
    syntax::LoadDiagnostics diagnostics;
    auto theme = syntax::JsonSyntaxLoader::parseTheme(std::string(json), "<plugin theme>", diagnostics);
    for (const auto& message : diagnostics.messages)
        warn("Syntax: " + message);
    return theme;
}

// Returns true only after the file is written and the catalogue reloaded.
bool SyntaxController::installTheme(std::string_view json)
{
    const auto theme = parseTheme(json);
    if (!theme || theme->id.empty())
        return false;
    // The id becomes a file name: nothing that could leave the themes folder.
    if (!isSafeThemeId(theme->id)) {
        warn("Syntax: refusing to install a theme with the id '" + theme->id + "'.");
        return false;
    }
    const QString folder = userThemesDir();
    if (folder.isEmpty() || !QDir().mkpath(folder)) {
        warn("Syntax: cannot create the user themes folder '" + folder.toStdString() + "'.");
        return false;
    }
    // Id "ocean" is saved as themes/ocean.json in the user folder, replacing any earlier file of
    // that name.
    const QString fileName = folder + QLatin1Char('/') + QString::fromStdString(theme->id) + QStringLiteral(".json");
    const QByteArray text = QByteArray::fromStdString(syntax::JsonSyntaxLoader::serializeTheme(*theme));
    // QSaveFile replaces the target only on commit, so a failed write leaves an existing file as
    // it was.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit()) {
        file.cancelWriting();
        warn("Syntax: cannot write '" + fileName.toStdString() + "'.");
        return false;
    }
    reload();
    return true;
}

void SyntaxController::setPreviewTheme(std::optional<syntax::Theme> theme)
{
    previewTheme_ = std::move(theme);
}

// Returns the definition that was replaced, or nullopt for a new id or a definition rejected for
// having no id or lexer. Only unresolved names that are new after the change are logged, found by
// comparing before and after lists.
std::optional<syntax::ColorizerDefinition> SyntaxController::addOrReplaceColorizer(
    syntax::ColorizerDefinition definition)
{
    if (definition.id.empty() || definition.lexer.empty())
        return std::nullopt;
    std::optional<syntax::ColorizerDefinition> previous;
    if (const auto* existing = catalog_.findById(definition.id))
        previous = *existing;
    std::vector<std::string> before;
    if (logger_)
        before = catalog_.unresolvedNames();
    // Copied before the move, because addColorizer takes the definition.
    const std::string lexer = definition.lexer;
    catalog_.addColorizer(std::move(definition));
    if (auto description = describeLexer(lexer))
        catalog_.addLexerInfo(lexer, std::move(description->styleMap));
    else
        warn("Syntax: no backend lexer named '" + lexer + "'; the contributed language will not colour anything.");
    if (logger_) {
        for (const auto& name : catalog_.unresolvedNames()) {
            if (std::find(before.begin(), before.end(), name) == before.end())
                warn("Syntax: " + name);
        }
    }
    return previous;
}

// The copy is taken before the entry is erased, so the caller gets the removed definition.
std::optional<syntax::ColorizerDefinition> SyntaxController::removeColorizer(const QString& id)
{
    const auto* existing = catalog_.findById(id.toStdString());
    if (!existing)
        return std::nullopt;
    syntax::ColorizerDefinition copy = *existing;
    catalog_.removeColorizer(copy.id);
    return copy;
}

// With no theme, only the default colours are cleared and the other chrome setters are not called.
// Colours the theme lacks are passed as absent.
void SyntaxController::applyChrome(IEditorView& view)
{
    const syntax::Theme* theme = activeTheme();
    if (!theme) {
        view.setDefaultColors(0, false, 0, false);
        return;
    }
    const auto& c = theme->chrome;
    view.setDefaultColors(c.defaultFore.value, c.defaultFore.present, c.defaultBack.value, c.defaultBack.present);
    view.setEditorChromeColors(c.selectionBack.value, c.selectionBack.present, c.currentLineBack.value,
                               c.currentLineBack.present);
    EditorDecorationColors colors;
    colors.braceMatchFore = optionalColor(c.braceMatchFore);
    colors.braceBadFore = optionalColor(c.braceBadFore);
    colors.smartHighlightBack = optionalColor(c.smartHighlightBack);
    colors.markBack = optionalColor(c.markBack);
    colors.urlFore = optionalColor(c.urlFore);
    colors.bookmarkFore = optionalColor(c.bookmarkFore);
    colors.bookmarkBack = optionalColor(c.bookmarkBack);
    colors.pairMatchBack = optionalColor(c.pairMatchBack);
    colors.diagnosticErrorFore = optionalColor(c.diagnosticErrorFore);
    colors.diagnosticWarningFore = optionalColor(c.diagnosticWarningFore);
    colors.diagnosticInfoFore = optionalColor(c.diagnosticInfoFore);
    colors.diagnosticHintFore = optionalColor(c.diagnosticHintFore);
    colors.diffAddedBack = optionalColor(c.diffAddedBack);
    colors.diffRemovedBack = optionalColor(c.diffRemovedBack);
    colors.diffChangedBack = optionalColor(c.diffChangedBack);
    colors.diffMovedBack = optionalColor(c.diffMovedBack);
    colors.diffIntraLineBack = optionalColor(c.diffIntraLineBack);
    // Decorations learn darkness only from the variant text "dark".
    colors.dark = theme->variant == "dark";
    view.setDecorationColors(colors);
}

void SyntaxController::clear(IEditorView& view)
{
    view.clearSyntaxColoring();
    view.setFoldingEnabled(false);
}

// Folding is switched on for a spec with a lexer, then off again if the view reports no colorizer
// id after applying.
void SyntaxController::apply(IEditorView& view, const syntax::ColorizerDefinition& definition)
{
    const plugin::ColorizerSpec spec = catalog_.resolve(definition, activeTheme(), resolveOptions());
    view.setFoldingEnabled(!spec.lexer.empty());
    view.applyColorizer(spec);
    if (view.colorizerId().empty())
        view.setFoldingEnabled(false);
}

// Chrome is applied even when colouring is off or skipped. The limit is in KB and defaults to
// 16384: a limit of 2 clears views longer than 2048, and a limit below 1 turns the check off.
void SyntaxController::detectAndApply(IEditorView& view, const QString& path, const QString& firstLine)
{
    applyChrome(view);
    if (!enabled_) {
        clear(view);
        return;
    }
    if (settings_) {
        const std::int64_t limit = settings_->value(QStringLiteral("syntax/maxFileSizeKB"), 16384).toInt();
        if (limit >= 1 && view.length() > limit * 1024) {
            clear(view);
            return;
        }
    }
    if (const auto* definition = catalog_.detect(path.toStdString(), firstLine.toStdString()))
        apply(view, *definition);
    else
        clear(view);
}

void SyntaxController::redetect(IEditorView& view, const QString& path)
{
    detectAndApply(view, path, firstLineOf(view));
}

// An empty or unknown id clears colouring after the chrome is applied.
void SyntaxController::applyById(IEditorView& view, const QString& id)
{
    applyChrome(view);
    const auto* definition = id.isEmpty() ? nullptr : catalog_.findById(id.toStdString());
    if (definition)
        apply(view, *definition);
    else
        clear(view);
}

// Prints with the "light" theme when it is loaded, otherwise with the active theme, warning only
// once per controller. If the source has no colorizer id, the print view gets colours and font but
// no colorizer.
void SyntaxController::applyForPrint(IEditorView& printView, const IEditorView& source)
{
    const syntax::Theme* theme = catalog_.findTheme("light");
    if (!theme) {
        if (!printFallbackWarned_) {
            printFallbackWarned_ = true;
            warn("Syntax: the shipped 'light' theme is not loaded; printing falls back to the active theme, so a "
                 "dark theme will print dark.");
        }
        theme = activeTheme();
    }
    if (theme)
        printView.setDefaultColors(theme->chrome.defaultFore.value, theme->chrome.defaultFore.present,
                                   theme->chrome.defaultBack.value, theme->chrome.defaultBack.present);
    else
        printView.setDefaultColors(0, false, 0, false);
    if (!source.fontFamily().empty() && source.fontSize() > 0)
        printView.setFont(source.fontFamily(), source.fontSize());
    const std::string id = source.colorizerId();
    if (const auto* definition = id.empty() ? nullptr : catalog_.findById(id))
        printView.applyColorizer(catalog_.resolve(*definition, theme, resolveOptions()));
}

// nullopt unless the definition has tag matching or block pairs. The style map holds only the
// styles resolve keeps, so styles filtered out by the options or missing from the theme are
// absent.
std::optional<SyntaxController::ViewPairRules> SyntaxController::pairRulesFor(IEditorView& view)
{
    const std::string id = view.colorizerId();
    const auto* definition = id.empty() ? nullptr : catalog_.findById(id);
    if (!definition || (!definition->tagMatch && definition->blockPairs.empty()))
        return std::nullopt;
    ViewPairRules rules;
    rules.tagMatch = definition->tagMatch;
    rules.pairsCaseSensitive = definition->pairsCaseSensitive;
    rules.blockPairs = definition->blockPairs;
    for (const auto& style : catalog_.resolve(*definition, activeTheme(), resolveOptions()).styles)
        rules.styleCategories[style.style] = style.category;
    return rules;
}

} // namespace ZOQ
