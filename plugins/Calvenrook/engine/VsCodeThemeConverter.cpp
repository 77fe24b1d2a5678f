/*
 * Turns a VS Code colour theme into the editor's theme data. canHandle picks files by extension
 * and by key text found in the raw bytes. convert then calls load, which converts the
 * JSON-with-comments text with jsoncToJson, follows an "include" chain through the caller's
 * resolver, and lays each level's "colors", "tokenColors" rules and metadata over its base. From
 * the merged result convert works out the variant, the default back and fore colours, the chrome
 * colours, one style per category (by matching categoryScopes against the token rules) and the
 * attribution JSON. Colours with alpha are composited over the default background, so that
 * background is settled before the other colours are read.
 */
#include "plugins/Calvenrook/engine/VsCodeThemeConverter.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include "plugins/Calvenrook/engine/Categories.h"
#include "plugins/Calvenrook/engine/Colors.h"
#include "plugins/Calvenrook/engine/Jsonc.h"
#include "plugins/Calvenrook/engine/TextMateScopeMatcher.h"

namespace ZOQ::themeimport {
namespace {

using plugin::theme_format::ThemeColor;
using plugin::theme_format::ThemeStyleData;

// Includes below the theme file that are still followed.
constexpr int kMaxIncludeDepth = 3;

// A theme file merged with its include chain.
struct Loaded {
    // Merged "colors" object: keys of an including file replace the same keys of its base.
    QJsonObject colors;
    // Token rules in file order, the base's rules first and the including file's after them.
    std::vector<TokenRule> rules;
    QString name;
    QString type;
    QString author;
    // Set from a tokenColors entry that has no scope; convert uses these when "colors" has no
    // editor.foreground or editor.background.
    QString globalForeground;
    QString globalBackground;
    // Non-empty when this level failed to parse; load returns at once in that case and leaves the
    // other fields empty.
    std::string error;
};

// Accepts a string or an array of strings and splits each on commas, so "comment, string.quoted"
// gives {"comment", "string.quoted"}; any other value, and array elements that are not strings,
// add no selectors.
std::vector<QString> selectorsOf(const QJsonValue& scope)
{
    QStringList written;
    if (scope.isString()) {
        written.append(scope.toString());
    } else if (scope.isArray()) {
        for (const QJsonValue& element : scope.toArray()) {
            if (element.isString())
                written.append(element.toString());
        }
    }
    std::vector<QString> selectors;
    for (const QString& text : written) {
        for (const QString& piece : text.split(QLatin1Char(','), Qt::SkipEmptyParts))
            selectors.push_back(piece.trimmed());
    }
    return selectors;
}

// An entry whose scope yields no selectors sets the global colours, but only for the keys it has,
// so a later such entry overrides only what it names. Every other entry becomes a rule: a missing
// foreground leaves an empty string, and hasFontStyle records whether the key existed, so an
// explicit empty fontStyle clears bold and italic in styleOf.
void readTokenColors(const QJsonValue& tokenColors, Loaded& loaded)
{
    // toArray on a missing or non-array value gives an empty array, so such a file adds no rules.
    for (const QJsonValue& element : tokenColors.toArray()) {
        const QJsonObject entry = element.toObject();
        const QJsonObject settings = entry.value(QStringLiteral("settings")).toObject();
        std::vector<QString> selectors = selectorsOf(entry.value(QStringLiteral("scope")));
        const QString foreground = QStringLiteral("foreground");
        if (selectors.empty()) {
            if (settings.contains(foreground))
                loaded.globalForeground = settings.value(foreground).toString();
            if (settings.contains(QStringLiteral("background")))
                loaded.globalBackground = settings.value(QStringLiteral("background")).toString();
            continue;
        }
        TokenRule rule;
        rule.scopes = std::move(selectors);
        rule.foreground = settings.value(foreground).toString();
        rule.hasFontStyle = settings.contains(QStringLiteral("fontStyle"));
        rule.fontStyle = settings.value(QStringLiteral("fontStyle")).toString();
        loaded.rules.push_back(std::move(rule));
    }
}

// Keeps everything up to and including the last '/' or '\\'. When the path has neither, both
// searches give -1 and left(0) returns an empty string, so the include is resolved as written.
QString folderPart(const QString& path)
{
    const qsizetype slash = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return path.left(slash + 1);
}

// depth counts includes above the theme file, which is 0. The include of a file at
// kMaxIncludeDepth is not followed, so at most three bases are read. A base that can't be resolved
// or fails to parse is dropped without an error, and this file is then loaded on its own.
Loaded load(const QByteArray& bytes, const QString& path, const IncludeResolver& resolveInclude, int depth)
{
    Loaded loaded;
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(jsoncToJson(bytes), &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        loaded.error = "not valid JSON: " + parseError.errorString().toStdString();
        return loaded;
    }
    if (!document.isObject()) {
        loaded.error = "not a JSON object";
        return loaded;
    }
    const QJsonObject root = document.object();

    QString include = root.value(QStringLiteral("include")).toString();
    // An empty resolver (a falsy std::function) turns includes off.
    if (!include.isEmpty() && depth != kMaxIncludeDepth && resolveInclude) {
        if (include.startsWith(QLatin1String("./")))
            include.remove(0, 2);
        // Example: path "themes/dark.json" with include "./base.json" asks the resolver for
        // "themes/base.json".
        const QString includePath = folderPart(path) + include;
        if (const std::optional<QByteArray> included = resolveInclude(includePath)) {
            Loaded base = load(*included, includePath, resolveInclude, depth + 1);
            // The base becomes the starting point, so the fields read below are laid over it.
            if (base.error.empty())
                loaded = std::move(base);
        }
    }

    // The file's own colours are inserted after the base's, replacing equal keys.
    const QJsonObject colors = root.value(QStringLiteral("colors")).toObject();
    for (auto it = colors.begin(); it != colors.end(); ++it)
        loaded.colors.insert(it.key(), it.value());
    readTokenColors(root.value(QStringLiteral("tokenColors")), loaded);

    // contains rather than a non-empty test: a file that states name or type overrides its base's
    // value even with an empty string.
    if (root.contains(QStringLiteral("name")))
        loaded.name = root.value(QStringLiteral("name")).toString().trimmed();
    if (root.contains(QStringLiteral("type")))
        loaded.type = root.value(QStringLiteral("type")).toString().trimmed();
    // author may be a plain string or an object with a name; an empty result keeps the base's
    // author.
    const QJsonValue author = root.value(QStringLiteral("author"));
    const QString authorName =
        (author.isObject() ? author.toObject().value(QStringLiteral("name")) : author).toString().trimmed();
    if (!authorName.isEmpty())
        loaded.author = authorName;
    return loaded;
}

// nullopt when the key is missing, is not a string, or parseColor rejects the text.
std::optional<Rgba> colorOf(const QJsonObject& object, const char* key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (!value.isString())
        return std::nullopt;
    return parseColor(value.toString());
}

// Compared without regard to case; high-contrast types map to their base variant. Any other type,
// or none, gives nullopt, and convert then guesses from the background.
std::optional<std::string> statedVariant(const QString& type)
{
    const QString lower = type.toLower();
    if (lower == QLatin1String("dark") || lower == QLatin1String("hc") || lower == QLatin1String("hcdark")
        || lower == QLatin1String("hc-black"))
        return std::string("dark");
    if (lower == QLatin1String("light") || lower == QLatin1String("hclight"))
        return std::string("light");
    return std::nullopt;
}

// The file name is used only when no level gave a name: "monokai-color-theme.json" becomes
// "monokai". "-color-theme" is tried before "-theme", which would leave "monokai-color", and a
// name no longer than the suffix stays whole.
QString themeName(const Loaded& loaded, const QString& path)
{
    if (!loaded.name.isEmpty())
        return loaded.name;
    QString name = QFileInfo(path).completeBaseName();
    for (const QLatin1String suffix : {QLatin1String("-color-theme"), QLatin1String("-theme")}) {
        if (name.size() > suffix.size() && name.endsWith(suffix, Qt::CaseInsensitive)) {
            name.chop(suffix.size());
            break;
        }
    }
    return name;
}

// Each listed key that holds a parseable colour replaces its chrome field, composited over
// defaultBack; the other fields keep their values. defaultBack must therefore be set before this
// is called.
void readEditorColours(const QJsonObject& colors, plugin::theme_format::ChromeColors& chrome)
{
    static const std::vector<std::pair<const char*, ThemeColor plugin::theme_format::ChromeColors::*>> table{
        {"editor.selectionBackground", &plugin::theme_format::ChromeColors::selectionBack},
        {"editor.lineHighlightBackground", &plugin::theme_format::ChromeColors::currentLineBack},
        {"editorBracketMatch.border", &plugin::theme_format::ChromeColors::braceMatchFore},
        {"editor.wordHighlightBackground", &plugin::theme_format::ChromeColors::smartHighlightBack},
        {"editor.findMatchHighlightBackground", &plugin::theme_format::ChromeColors::markBack},
        {"editorLink.activeForeground", &plugin::theme_format::ChromeColors::urlFore},
        {"diffEditor.insertedTextBackground", &plugin::theme_format::ChromeColors::diffAddedBack},
        {"diffEditor.removedTextBackground", &plugin::theme_format::ChromeColors::diffRemovedBack},
        {"editorError.foreground", &plugin::theme_format::ChromeColors::diagnosticErrorFore},
        {"editorWarning.foreground", &plugin::theme_format::ChromeColors::diagnosticWarningFore},
        {"editorInfo.foreground", &plugin::theme_format::ChromeColors::diagnosticInfoFore},
        {"editorHint.foreground", &plugin::theme_format::ChromeColors::diagnosticHintFore},
    };
    const std::uint32_t back = chrome.defaultBack.value;
    for (const auto& [key, member] : table) {
        if (const std::optional<Rgba> color = colorOf(colors, key))
            chrome.*member = ThemeColor{composite(*color, back), true};
    }
}

// The rule's foreground is composited over the default background; without a parseable one the
// default foreground is used, so hasFore is always true. Bold and italic are set only when the
// rule had a fontStyle key, from its space-separated words in any case.
ThemeStyleData styleOf(const TokenRule& rule, std::uint32_t defaultFore, std::uint32_t defaultBack)
{
    ThemeStyleData style;
    const std::optional<Rgba> fore = parseColor(rule.foreground);
    style.fore = fore ? composite(*fore, defaultBack) : defaultFore;
    style.hasFore = true;
    if (rule.hasFontStyle) {
        const QStringList words = rule.fontStyle.toLower().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        style.bold = words.contains(QLatin1String("bold"));
        style.italic = words.contains(QLatin1String("italic"));
    }
    return style;
}

} // namespace

// A cheap test on the raw bytes. The name must end in .json or .jsonc, package.json and
// package.nls* files are refused, and the text must contain the tokenColors key, the colour-theme
// schema address, or both a "colors" key and some "editor." key.
bool VsCodeThemeConverter::canHandle(const QString& path, const QByteArray& bytes) const
{
    const QString name = QFileInfo(path).fileName().toLower();
    if (!(name.endsWith(QLatin1String(".json")) || name.endsWith(QLatin1String(".jsonc"))))
        return false;
    if (name == QLatin1String("package.json") || name.startsWith(QLatin1String("package.nls")))
        return false;
    return bytes.contains("\"tokenColors\"") || bytes.contains("vscode://schemas/color-theme")
           || (bytes.contains("\"colors\"") && bytes.contains("\"editor."));
}

ImportedTheme VsCodeThemeConverter::convert(const QByteArray& bytes, const QString& path,
                                            const IncludeResolver& resolveInclude) const
{
    ImportedTheme result;
    result.format = formatId();
    const Loaded loaded = load(bytes, path, resolveInclude, 0);
    if (!loaded.error.empty()) {
        result.error = loaded.error;
        return result;
    }
    // A file that parsed but has none of the four sources of colour is reported as an error rather
    // than turned into an all-default theme.
    if (loaded.colors.isEmpty() && loaded.rules.empty() && loaded.globalForeground.isEmpty()
        && loaded.globalBackground.isEmpty()) {
        result.error = "no \"colors\" and no \"tokenColors\" in the file";
        return result;
    }

    plugin::theme_format::ThemeData& theme = result.theme;
    const QString name = themeName(loaded, path);
    theme.name = name.toStdString();
    // id is derived from the same name that is displayed.
    theme.id = slugify(name);

    // editor.background takes precedence over the background of a scope-less tokenColors entry.
    std::optional<Rgba> background = colorOf(loaded.colors, "editor.background");
    if (!background)
        background = parseColor(loaded.globalBackground);
    if (const std::optional<std::string> stated = statedVariant(loaded.type)) {
        theme.variant = *stated;
    } else {
        // No recognised type: a parseable background decides the variant, otherwise "dark", and
        // variantGuessed tells the caller that the variant was not stated.
        theme.variant = background ? variantForBackground(background->rgb) : "dark";
        result.variantGuessed = true;
    }
    const bool dark = theme.variant == "dark";

    auto& chrome = theme.chrome;
    // A translucent background is composited over black for dark themes and over white for light
    // ones; with no background at all the fallbacks are 0x1e1e1e and 0xffffff.
    chrome.defaultBack = {
        background ? composite(*background, dark ? 0x000000 : 0xffffff) : (dark ? 0x1e1e1eu : 0xffffffu), true};
    std::optional<Rgba> foreground = colorOf(loaded.colors, "editor.foreground");
    if (!foreground)
        foreground = parseColor(loaded.globalForeground);
    // The foreground is composited over the finished defaultBack rather than over plain black or
    // white.
    chrome.defaultFore = {
        foreground ? composite(*foreground, chrome.defaultBack.value) : (dark ? 0xd4d4d4u : 0x000000u), true};
    readEditorColours(loaded.colors, chrome);

    // matchFirst gives an index into matcher.rules() for a category's scope list; a category with
    // no match gets no style here.
    const TextMateScopeMatcher matcher(loaded.rules);
    for (const auto& [category, scopes] : categoryScopes()) {
        if (const std::optional<std::size_t> rule = matcher.matchFirst(scopes))
            theme.styles[category] = styleOf(matcher.rules()[*rule], chrome.defaultFore.value,
                                             chrome.defaultBack.value);
    }
    // identifier always takes the default foreground; completeCategories receives it together with
    // result.filledCategories.
    ThemeStyleData identifier;
    identifier.fore = chrome.defaultFore.value;
    identifier.hasFore = true;
    theme.styles["identifier"] = identifier;
    completeCategories(theme.styles, identifier, result.filledCategories);

    // Attribution is stored as compact JSON text: authors only when one was found, plus the theme
    // name and the path it was read from.
    QJsonObject attribution;
    if (!loaded.author.isEmpty())
        attribution.insert(QStringLiteral("authors"), QJsonArray{loaded.author});
    attribution.insert(QStringLiteral("basedOn"), name + QStringLiteral(" (VS Code theme)"));
    attribution.insert(QStringLiteral("upstream"),
                       QJsonArray{QJsonObject{{QStringLiteral("work"), name}, {QStringLiteral("source"), path}}});
    theme.attribution = QJsonDocument(attribution).toJson(QJsonDocument::Compact).toStdString();
    return result;
}

// Each category is matched on its own, so "comment" and "documentation" can pick different rules.
const VsCodeThemeConverter::CategoryScopes& VsCodeThemeConverter::categoryScopes()
{
    static const CategoryScopes table{
        {"comment", {"comment"}},
        {"documentation", {"comment.block.documentation"}},
        {"keyword", {"keyword.control", "keyword", "storage.modifier"}},
        {"type", {"storage.type", "entity.name.type", "support.type", "support.class"}},
        {"string", {"string"}},
        {"character", {"constant.character", "string.quoted.single"}},
        {"number", {"constant.numeric"}},
        {"preprocessor", {"meta.preprocessor", "keyword.control.directive"}},
        {"operator", {"keyword.operator"}},
        {"function", {"entity.name.function", "support.function"}},
        {"constant", {"constant.language", "support.constant", "variable.other.constant", "constant"}},
        {"variable", {"variable.parameter", "variable.other", "variable"}},
        {"tag", {"entity.name.tag"}},
        {"attribute", {"entity.other.attribute-name"}},
        {"regex", {"string.regexp"}},
        {"error", {"invalid"}},
        {"label", {"entity.name.label"}},
    };
    return table;
}

} // namespace ZOQ::themeimport
