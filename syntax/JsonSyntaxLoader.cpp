/*
 * Reads language definitions and colour themes from JSON and fills a SyntaxCatalog. loadInto scans
 * the colorizers and themes subfolders of a directory and hands each .json file, in name order, to
 * parseColorizer or parseTheme, counting what loaded. Each problem is recorded in the
 * LoadDiagnostics messages, prefixed with the file's path, and then drops the file, drops one
 * entry or falls back to a default. Theme JSON itself is handled by plugin::theme_format; this
 * file maps its category names to SyntaxCategory values and back.
 */
#include "syntax/JsonSyntaxLoader.h"

#include <algorithm>
#include <cmath>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include "syntax/SyntaxCatalog.h"
#include "syntax/SyntaxCategoryNames.h"

namespace ZOQ::syntax {
namespace {

// Non-string and empty items are skipped; with dropDot and lowerCase, [".CPP", "", 3, "h"] gives
// ["cpp", "h"]. Only one leading dot goes, so "..x" becomes ".x".
std::vector<std::string> readList(const QJsonObject& root, const char* key, bool lowerCase, bool dropDot)
{
    std::vector<std::string> out;
    const QJsonArray items = root.value(QLatin1String(key)).toArray();
    for (const QJsonValue& item : items) {
        if (!item.isString())
            continue;
        QString text = item.toString();
        if (text.isEmpty())
            continue;
        if (dropDot && text.startsWith(QLatin1Char('.')))
            text.remove(0, 1);
        if (lowerCase)
            text = text.toLower();
        out.push_back(text.toStdString());
    }
    return out;
}

void readBlockPairs(const QJsonObject& root, ColorizerDefinition& definition, const std::string& source,
                    LoadDiagnostics& diagnostics)
{
    // A missing or non-array blockPairs gives an empty array and adds nothing; a non-object item
    // reads as an empty object and is reported as lacking open/close.
    const QJsonArray pairs = root.value(QStringLiteral("blockPairs")).toArray();
    for (const QJsonValue& item : pairs) {
        const QJsonObject entry = item.toObject();
        BlockPair pair;
        pair.open = entry.value(QStringLiteral("open")).toString().toStdString();
        pair.close = entry.value(QStringLiteral("close")).toString().toStdString();
        if (pair.open.empty() || pair.close.empty()) {
            diagnostics.messages.push_back(source + ": blockPairs entry missing 'open'/'close' ignored.");
            continue;
        }
        // Middle words are optional; non-strings and empty strings among them are dropped without
        // a message.
        for (const QJsonValue& middle : entry.value(QStringLiteral("middle")).toArray()) {
            if (middle.isString() && !middle.toString().isEmpty())
                pair.middle.push_back(middle.toString().toStdString());
        }
        definition.blockPairs.push_back(std::move(pair));
    }
}

void readIndent(const QJsonObject& root, ColorizerDefinition& definition, const std::string& source,
                LoadDiagnostics& diagnostics)
{
    const QJsonObject indent = root.value(QStringLiteral("indent")).toObject();
    const QString style = indent.value(QStringLiteral("style")).toString();
    IndentSpec spec;
    // The style is required: a missing or unknown one discards the whole block and leaves
    // definition.indent unset.
    if (style == QLatin1String("tabs"))
        spec.style = IndentSpec::Style::Tabs;
    else if (style == QLatin1String("spaces"))
        spec.style = IndentSpec::Style::Spaces;
    else if (style == QLatin1String("auto"))
        spec.style = IndentSpec::Style::Auto;
    else {
        diagnostics.messages.push_back(source + ": indent.style must be tabs|spaces|auto; block ignored.");
        return;
    }
    // Width stays 4 when absent, non-numeric or fractional; for example 2.5 keeps 4, while 0
    // becomes 1 and 40 becomes 16 after the clamp.
    spec.width = 4;
    const QJsonValue width = indent.value(QStringLiteral("width"));
    if (width.isDouble()) {
        // The range comes first: converting a number beyond it (1e19) is undefined.
        const double number = width.toDouble();
        if (number >= -2147483648.0 && number <= 2147483647.0 && number == std::trunc(number))
            spec.width = static_cast<std::int32_t>(number);
    }
    spec.width = std::clamp(spec.width, 1, 16);
    definition.indent = spec;
}

std::optional<QJsonObject> readObject(const std::string& json, const std::string& source, LoadDiagnostics& diagnostics)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(json), &error);
    // Qt's own description of the parse error is kept in the message.
    if (error.error != QJsonParseError::NoError) {
        diagnostics.messages.push_back(source + ": JSON parse error: " + error.errorString().toStdString());
        return std::nullopt;
    }
    if (!document.isObject()) {
        diagnostics.messages.push_back(source + ": top-level JSON is not an object.");
        return std::nullopt;
    }
    return document.object();
}

template <typename Parse>
void loadFolder(const QString& folder, LoadDiagnostics& diagnostics, Parse parse)
{
    const QDir dir(folder);
    if (!dir.exists())
        return;
    // Only regular files matching *.json are read, sorted by name, so the order in which the
    // catalog receives them is predictable.
    const QStringList names = dir.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name);
    for (const QString& name : names) {
        const QString path = dir.path() + QLatin1Char('/') + name;
        QFile file(path);
        // An unreadable file is reported and skipped; the remaining files still load.
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
            diagnostics.messages.push_back(path.toStdString() + ": cannot open file.");
            continue;
        }
        parse(file.readAll().toStdString(), path.toStdString());
    }
}

} // namespace

std::optional<ColorizerDefinition> JsonSyntaxLoader::parseColorizer(const std::string& json, const std::string& source,
                                                                    LoadDiagnostics& diagnostics)
{
    const auto parsed = readObject(json, source, diagnostics);
    if (!parsed)
        return std::nullopt;
    const QJsonObject& root = *parsed;

    ColorizerDefinition definition;
    definition.id = root.value(QStringLiteral("id")).toString().toStdString();
    definition.name = root.value(QStringLiteral("name")).toString().toStdString();
    definition.lexer = root.value(QStringLiteral("lexer")).toString().toStdString();
    // id and lexer are required; name falls back to id below.
    if (definition.id.empty() || definition.lexer.empty()) {
        diagnostics.messages.push_back(source + ": colorizer is missing required 'id' or 'lexer'.");
        return std::nullopt;
    }
    if (definition.name.empty())
        definition.name = definition.id;

    // Extensions are lowercased and lose a leading dot, file names are only lowercased, and
    // first-line patterns are kept as written.
    definition.extensions = readList(root, "extensions", true, true);
    definition.filenames = readList(root, "filenames", true, false);
    definition.firstLine = readList(root, "firstLine", false, false);

    // Each group name maps to its words as one string; a non-string value becomes an empty string.
    const QJsonObject keywords = root.value(QStringLiteral("keywords")).toObject();
    for (auto it = keywords.begin(); it != keywords.end(); ++it) {
        if (it.key().isEmpty()) {
            diagnostics.messages.push_back(source + ": empty keyword group name ignored.");
            continue;
        }
        definition.keywords.emplace_back(it.key().toStdString(), it.value().toString().toStdString());
    }

    const QJsonObject styles = root.value(QStringLiteral("styles")).toObject();
    for (auto it = styles.begin(); it != styles.end(); ++it) {
        if (it.key().isEmpty()) {
            diagnostics.messages.push_back(source + ": empty style name ignored.");
            continue;
        }
        const std::string value = it.value().toString().toStdString();
        // Style values are category names; an unknown one drops only that style.
        const auto category = categoryFromName(value);
        if (!category) {
            diagnostics.messages.push_back(source + ": unknown category '" + value + "' for style '"
                                           + it.key().toStdString() + "'.");
            continue;
        }
        definition.styles[it.key().toStdString()] = *category;
    }

    // contains keeps the struct defaults for absent keys, and a present but non-boolean value
    // falls back to the same default through toBool's argument.
    if (root.contains(QStringLiteral("tagMatch")))
        definition.tagMatch = root.value(QStringLiteral("tagMatch")).toBool(false);
    if (root.contains(QStringLiteral("pairsCaseSensitive")))
        definition.pairsCaseSensitive = root.value(QStringLiteral("pairsCaseSensitive")).toBool(true);

    readBlockPairs(root, definition, source, diagnostics);
    // Without an indent key the definition has no IndentSpec at all, and nothing is reported; an
    // invalid block that is present gets a message.
    if (root.contains(QStringLiteral("indent")))
        readIndent(root, definition, source, diagnostics);
    return definition;
}

std::optional<Theme> JsonSyntaxLoader::parseTheme(const std::string& json, const std::string& source,
                                                  LoadDiagnostics& diagnostics)
{
    // theme_format::parse returns nothing for bad JSON or a missing id; what it returns is moved
    // field by field into a Theme.
    auto data = plugin::theme_format::parse(json);
    if (!data) {
        diagnostics.messages.push_back(source + ": invalid theme JSON (not an object, or missing 'id').");
        return std::nullopt;
    }
    Theme theme;
    theme.id = std::move(data->id);
    theme.name = std::move(data->name);
    theme.variant = std::move(data->variant);
    theme.chrome = data->chrome;
    theme.pluginColors = std::move(data->pluginColors);
    theme.attribution = std::move(data->attribution);
    // Only the styles need mapping: unknown category names are reported and skipped, and the rest
    // keep their style.
    for (const auto& [key, style] : data->styles) {
        const auto category = categoryFromName(key);
        if (!category) {
            diagnostics.messages.push_back(source + ": unknown category '" + key + "' ignored.");
            continue;
        }
        theme.styles[*category] = style;
    }
    return theme;
}

// The reverse of parseTheme: categories go back to their names, and any style that parseTheme
// dropped is absent from the output.
std::string JsonSyntaxLoader::serializeTheme(const Theme& theme)
{
    plugin::theme_format::ThemeData data;
    data.id = theme.id;
    data.name = theme.name;
    data.variant = theme.variant;
    data.chrome = theme.chrome;
    for (const auto& [category, style] : theme.styles)
        data.styles[categoryName(category)] = style;
    data.pluginColors = theme.pluginColors;
    data.attribution = theme.attribution;
    return plugin::theme_format::serialize(data);
}

void JsonSyntaxLoader::loadInto(const QString& dir, SyntaxCatalog& catalog, LoadDiagnostics& diagnostics)
{
    // Colorizers load before themes; each count rises only for a file that parsed.
    loadFolder(dir + QStringLiteral("/colorizers"), diagnostics, [&](const std::string& text, const std::string& path) {
        if (auto definition = parseColorizer(text, path, diagnostics)) {
            catalog.addColorizer(std::move(*definition));
            ++diagnostics.colorizers;
        }
    });
    loadFolder(dir + QStringLiteral("/themes"), diagnostics, [&](const std::string& text, const std::string& path) {
        if (auto theme = parseTheme(text, path, diagnostics)) {
            catalog.addTheme(std::move(*theme));
            ++diagnostics.themes;
        }
    });
}

} // namespace ZOQ::syntax
