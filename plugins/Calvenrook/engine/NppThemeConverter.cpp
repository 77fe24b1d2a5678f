/*
 * Turns a Notepad++ style configuration file into an ImportedTheme. readSections makes one
 * streaming pass over the XML and collects every GlobalStyles widget style and every per-lexer
 * word style as lowercased attribute maps. readEditorColours then maps named global styles onto
 * editor colours, and readCategories takes each token category from the first listed lexer style
 * that exists. convert runs these steps in a fixed order: the variant must be set before editor
 * colours, and the editor background must be set before categories, because each step reads what
 * the one before it wrote.
 */
#include "plugins/Calvenrook/engine/NppThemeConverter.h"

#include <map>
#include <utility>

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QXmlStreamReader>

#include "plugins/Calvenrook/engine/Categories.h"
#include "plugins/Calvenrook/engine/Colors.h"

namespace ZOQ::themeimport {
namespace {

using plugin::theme_format::ThemeColor;
using plugin::theme_format::ThemeStyleData;

using Attributes = std::map<QString, QString>;
using StyleTable = std::map<QString, Attributes>;

// Token styles of a few lexers that stand for each category, tried in order.
const std::vector<std::pair<std::string, std::vector<std::pair<QString, QString>>>>& categorySources()
{
    // Built once on first call; within a category the candidates are tried in order, so the first
    // lexer style present wins. Keys are lowercase because readSections lowercases lexer and style
    // names.
    static const std::vector<std::pair<std::string, std::vector<std::pair<QString, QString>>>> sources{
        {"comment", {{"cpp", "comment"}}},
        {"documentation", {{"cpp", "comment doc"}}},
        {"keyword", {{"cpp", "instruction word"}}},
        {"type", {{"cpp", "type word"}}},
        {"string", {{"cpp", "string"}}},
        {"character", {{"cpp", "character"}}},
        {"number", {{"cpp", "number"}}},
        {"preprocessor", {{"cpp", "preprocessor"}}},
        {"operator", {{"cpp", "operator"}}},
        {"identifier", {{"cpp", "default"}}},
        {"function", {{"php", "function"}, {"lua", "function"}}},
        {"constant", {{"php", "constant"}, {"php", "predefined constant"}}},
        {"variable", {{"php", "variable"}, {"php", "variable2"}}},
        {"tag", {{"html", "tag"}}},
        {"attribute", {{"html", "attribute"}}},
        {"regex", {{"cpp", "regex"}}},
        {"label", {{"cpp", "taskmarker"}}},
    };
    return sources;
}

// Attribute names are lowercased and values kept as written; a repeated name keeps its last value.
Attributes attributesOf(const QXmlStreamReader& reader)
{
    Attributes map;
    for (const QXmlStreamAttribute& attribute : reader.attributes())
        map[attribute.name().toString().toLower()] = attribute.value().toString();
    return map;
}

// Gives nothing when the attribute is missing or parseColor rejects its text, and drops everything
// of the parsed colour except its rgb part.
std::optional<std::uint32_t> colorAttribute(const Attributes& attributes, const QString& name)
{
    const auto found = attributes.find(name);
    if (found == attributes.end())
        return std::nullopt;
    const std::optional<Rgba> color = parseColor(found->second);
    if (!color)
        return std::nullopt;
    return color->rgb;
}

std::optional<std::uint32_t> globalColor(const StyleTable& globals, const QString& style, const QString& attribute)
{
    const auto found = globals.find(style);
    if (found == globals.end())
        return std::nullopt;
    return colorAttribute(found->second, attribute);
}

// An absent value leaves the colour and its present flag untouched, so whatever default it held
// stays.
void setIfFound(ThemeColor& color, std::optional<std::uint32_t> value)
{
    if (value) {
        color.value = *value;
        color.present = true;
    }
}

// defaultBack is the editor background; a bgcolor whose colorDistance from it is under 25 is
// dropped, so the style keeps no background of its own.
ThemeStyleData styleFrom(const Attributes& attributes, std::uint32_t defaultBack)
{
    ThemeStyleData style;
    if (const auto fore = colorAttribute(attributes, QStringLiteral("fgcolor"))) {
        style.fore = *fore;
        style.hasFore = true;
    }
    // A background this close to the editor's would only draw boxes.
    if (const auto back = colorAttribute(attributes, QStringLiteral("bgcolor"));
        back && colorDistance(*back, defaultBack) >= 25) {
        style.back = *back;
        style.hasBack = true;
    }
    // fontStyle is read as a decimal bit set: bit 1 means bold and bit 2 italic, and other bits
    // are ignored. For example "3" gives bold italic, and "4" gives neither. Text that is not a
    // number leaves both flags at their defaults.
    const auto fontStyle = attributes.find(QStringLiteral("fontstyle"));
    if (fontStyle != attributes.end()) {
        bool ok = false;
        const int bits = fontStyle->second.toInt(&ok, 10);
        if (ok) {
            style.bold = (bits & 1) != 0;
            style.italic = (bits & 2) != 0;
        }
    }
    return style;
}

// globals is keyed by widget style name; lexers is keyed by lexer name and then by style name, all
// lowercased.
struct Sections {
    StyleTable globals;
    std::map<QString, StyleTable> lexers;
};

// Reads the two sections; an error text when the file is not a theme.
std::string readSections(const QByteArray& bytes, Sections& sections)
{
    // An empty returned string means success. The first start element must be NotepadPlus; any
    // other root ends the read at once.
    QXmlStreamReader reader(bytes);
    bool sawRoot = false;
    bool inGlobals = false;
    QString lexer;
    while (!reader.atEnd()) {
        if (reader.readNext() == QXmlStreamReader::StartElement) {
            const QStringView name = reader.name();
            if (!sawRoot) {
                if (name != QLatin1String("NotepadPlus"))
                    return "not a Notepad++ theme (root element is <" + name.toString().toStdString() + ">)";
                sawRoot = true;
                continue;
            }
            if (name == QLatin1String("LexerType")) {
                Attributes attributes = attributesOf(reader);
                // A LexerType without a name attribute leaves lexer empty, so its WordsStyle
                // entries are skipped.
                lexer = attributes[QStringLiteral("name")].toLower();
            } else if (name == QLatin1String("WordsStyle")) {
                // WordsStyle outside any named LexerType is ignored. A repeated style name in the
                // same lexer replaces the earlier one.
                if (!lexer.isEmpty()) {
                    Attributes attributes = attributesOf(reader);
                    const QString style = attributes[QStringLiteral("name")].toLower();
                    sections.lexers[lexer][style] = std::move(attributes);
                }
            } else if (name == QLatin1String("GlobalStyles")) {
                inGlobals = true;
            } else if (name == QLatin1String("WidgetStyle") && inGlobals) {
                Attributes attributes = attributesOf(reader);
                const QString style = attributes[QStringLiteral("name")].toLower();
                sections.globals[style] = std::move(attributes);
            }
        } else if (reader.isEndElement()) {
            if (reader.name() == QLatin1String("LexerType"))
                lexer.clear();
            else if (reader.name() == QLatin1String("GlobalStyles"))
                inGlobals = false;
        }
    }
    // Checked after the loop, so a parse error reported after a valid root still fails the whole
    // import.
    if (reader.hasError())
        return "malformed XML: " + reader.errorString().toStdString() + " (line " + std::to_string(reader.lineNumber())
               + ")";
    if (!sawRoot)
        return "not a Notepad++ theme (no <NotepadPlus> element)";
    return {};
}

void readEditorColours(const StyleTable& globals, ImportedTheme& result)
{
    auto& chrome = result.theme.chrome;
    // Reads the variant that convert set before calling this; the foreground fallback below
    // depends on it.
    const bool dark = result.theme.variant == "dark";
    const QString defaultStyle = QStringLiteral("default style");
    const QString fg = QStringLiteral("fgcolor");
    const QString bg = QStringLiteral("bgcolor");

    // The four base colours always end up present: a style or attribute that is missing falls back
    // to a fixed value, or to the default background for selection and current line.
    chrome.defaultBack = {globalColor(globals, defaultStyle, bg).value_or(0xffffff), true};
    chrome.defaultFore = {globalColor(globals, defaultStyle, fg).value_or(dark ? 0xd4d4d4 : 0x000000), true};
    const std::uint32_t back = chrome.defaultBack.value;
    chrome.selectionBack = {globalColor(globals, QStringLiteral("selected text colour"), bg).value_or(back), true};
    chrome.currentLineBack = {globalColor(globals, QStringLiteral("current line background colour"), bg).value_or(back),
                              true};

    setIfFound(chrome.braceMatchFore, globalColor(globals, QStringLiteral("brace highlight style"), fg));
    setIfFound(chrome.braceBadFore, globalColor(globals, QStringLiteral("bad brace colour"), fg));
    setIfFound(chrome.smartHighlightBack, globalColor(globals, QStringLiteral("smart highlighting"), bg));
    // "mark style 1" is preferred whenever that style exists, even when it has no bgcolor; "find
    // mark style" is used only if it is absent.
    const QString markStyle = globals.count(QStringLiteral("mark style 1")) ? QStringLiteral("mark style 1")
                                                                            : QStringLiteral("find mark style");
    setIfFound(chrome.markBack, globalColor(globals, markStyle, bg));
    setIfFound(chrome.urlFore, globalColor(globals, QStringLiteral("url hovered"), fg));
    setIfFound(chrome.bookmarkFore, globalColor(globals, QStringLiteral("bookmark margin"), fg));
    setIfFound(chrome.bookmarkBack, globalColor(globals, QStringLiteral("bookmark margin"), bg));
    setIfFound(chrome.pairMatchBack, globalColor(globals, QStringLiteral("tags match highlighting"), bg));
}

void readCategories(const std::map<QString, StyleTable>& lexers, ImportedTheme& result)
{
    // Needs chrome.defaultBack, so readEditorColours must have run first.
    const std::uint32_t back = result.theme.chrome.defaultBack.value;
    for (const auto& [category, candidates] : categorySources()) {
        for (const auto& [lexer, style] : candidates) {
            const auto foundLexer = lexers.find(lexer);
            if (foundLexer == lexers.end())
                continue;
            const auto foundStyle = foundLexer->second.find(style);
            if (foundStyle == foundLexer->second.end())
                continue;
            // break stops at the first candidate found, so a later candidate never overrides an
            // earlier one.
            result.theme.styles[category] = styleFrom(foundStyle->second, back);
            break;
        }
    }
    // Categories that no lexer supplied are left for completeCategories, which gets an empty
    // ThemeStyleData and result.filledCategories.
    completeCategories(result.theme.styles, ThemeStyleData{}, result.filledCategories);
}

} // namespace

bool NppThemeConverter::canHandle(const QString& path, const QByteArray& bytes) const
{
    // A cheap text check with no parsing: the name must end in .xml in any case, and the bytes
    // must contain the root tag and at least one of the two section tags.
    return path.endsWith(QLatin1String(".xml"), Qt::CaseInsensitive) && bytes.contains("<NotepadPlus")
           && (bytes.contains("<LexerStyles") || bytes.contains("<GlobalStyles"));
}

ImportedTheme NppThemeConverter::convert(const QByteArray& bytes, const QString& path, const IncludeResolver&) const
{
    ImportedTheme result;
    result.format = formatId();
    Sections sections;
    // On error the result keeps only its format and error text, and none of the theme fields are
    // filled.
    result.error = readSections(bytes, sections);
    if (!result.error.empty())
        return result;

    // completeBaseName drops only the last suffix, e.g. "Deep.Night.xml" gives "Deep.Night"; this
    // name is also slugified into the id.
    const QString name = QFileInfo(path).completeBaseName();
    result.theme.name = name.toStdString();
    result.theme.id = slugify(name);
    const auto background = globalColor(sections.globals, QStringLiteral("default style"), QStringLiteral("bgcolor"));
    // Without a default-style background the variant is "light"; variantGuessed is set either way.
    result.theme.variant = background ? variantForBackground(*background) : "light";
    result.variantGuessed = true;
    readEditorColours(sections.globals, result);
    readCategories(sections.lexers, result);

    QString work;
    QJsonObject attribution = headerAttribution(headerLines(QString::fromUtf8(bytes)), &work);
    attribution.insert(QStringLiteral("basedOn"), name + QStringLiteral(" (Notepad++ theme)"));
    // The first upstream entry always names the file; a second is added only when the header
    // comment names a work.
    QJsonArray upstream{QJsonObject{{QStringLiteral("work"), name}, {QStringLiteral("source"), path}}};
    if (!work.isEmpty())
        upstream.append(QJsonObject{{QStringLiteral("work"), work},
                                    {QStringLiteral("source"), path + QStringLiteral(" (header comment)")}});
    attribution.insert(QStringLiteral("upstream"), upstream);
    result.theme.attribution = QJsonDocument(attribution).toJson(QJsonDocument::Compact).toStdString();
    return result;
}

} // namespace ZOQ::themeimport
