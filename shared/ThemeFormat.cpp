/*
 * Reads and writes theme files as JSON through Qt's JSON classes. parse builds ThemeData,
 * requiring a non-empty id and silently skipping colours that do not parse; serialize writes it
 * back, emitting only colours marked present. Both walk chromeKeys, which pairs each file key with
 * a member pointer into ChromeColors, so one table drives the chrome colours both ways. The detail
 * helpers convert colours between text and numbers and carry the free-form attribution value as
 * compact JSON text.
 */
#include "shared/ThemeFormat.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>
#include <QString>

namespace ZOQ::plugin::theme_format {

const std::array<ChromeKey, 23>& chromeKeys()
{
    // Built once, on first use; each entry's file key names the member it reads and writes, so a
    // new chrome colour needs a field, an entry here and the array size in both declarations.
    static const std::array<ChromeKey, 23> keys{{
        {"defaultFore", &ChromeColors::defaultFore},
        {"defaultBack", &ChromeColors::defaultBack},
        {"selectionBack", &ChromeColors::selectionBack},
        {"currentLineBack", &ChromeColors::currentLineBack},
        {"braceMatchFore", &ChromeColors::braceMatchFore},
        {"braceBadFore", &ChromeColors::braceBadFore},
        {"smartHighlightBack", &ChromeColors::smartHighlightBack},
        {"markBack", &ChromeColors::markBack},
        {"urlFore", &ChromeColors::urlFore},
        {"bookmarkFore", &ChromeColors::bookmarkFore},
        {"bookmarkBack", &ChromeColors::bookmarkBack},
        {"pairMatchBack", &ChromeColors::pairMatchBack},
        {"diffAddedFore", &ChromeColors::diffAddedFore},
        {"diffRemovedFore", &ChromeColors::diffRemovedFore},
        {"diffAddedBack", &ChromeColors::diffAddedBack},
        {"diffRemovedBack", &ChromeColors::diffRemovedBack},
        {"diffChangedBack", &ChromeColors::diffChangedBack},
        {"diffMovedBack", &ChromeColors::diffMovedBack},
        {"diffIntraLineBack", &ChromeColors::diffIntraLineBack},
        {"diagnosticErrorFore", &ChromeColors::diagnosticErrorFore},
        {"diagnosticWarningFore", &ChromeColors::diagnosticWarningFore},
        {"diagnosticInfoFore", &ChromeColors::diagnosticInfoFore},
        {"diagnosticHintFore", &ChromeColors::diagnosticHintFore},
    }};
    return keys;
}

namespace detail {

bool parseColor(const QString& text, unsigned int& out)
{
    QString digits = text.trimmed();
    if (digits.startsWith(QLatin1Char('#')))
        digits.remove(0, 1);
    // Blanks and the "#" are stripped first, and the short form doubles each digit: " #abc "
    // becomes "aabbcc", then 0xAABBCC.
    if (digits.size() == 3)
        digits = QStringLiteral("%1%1%2%2%3%3").arg(digits[0]).arg(digits[1]).arg(digits[2]);
    if (digits.size() != 6)
        return false;
    bool ok = false;
    const unsigned int value = digits.toUInt(&ok, 16);
    if (!ok)
        return false;
    out = value & 0xFFFFFFu;
    return true;
}

QString colorText(std::uint32_t value)
{
    // Six lowercase hex digits, zero-padded: 0x0A0B0C gives "#0a0b0c", a form parseColor reads
    // back.
    return QStringLiteral("#%1").arg(value & 0xFFFFFFu, 6, 16, QLatin1Char('0'));
}

std::string valueToCompactJson(const QJsonValue& value)
{
    // A document holds only an object or an array, so the value is wrapped in a one-element array
    // and the two brackets are cut off: the string x gives "x" with its quotes.
    const QByteArray text = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return text.mid(1, text.size() - 2).toStdString();
}

QJsonValue compactJsonToValue(const std::string& text)
{
    QJsonParseError error{};
    // The same wrapping in reverse: empty text wraps to an empty array and "1,2" to two elements,
    // and both give an undefined value.
    const QByteArray wrapped = "[" + QByteArray::fromStdString(text) + "]";
    const QJsonDocument document = QJsonDocument::fromJson(wrapped, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray() || document.array().size() != 1)
        return QJsonValue(QJsonValue::Undefined);
    return document.array().at(0);
}

} // namespace detail

namespace {

void readColor(const QJsonObject& object, const char* key, std::uint32_t& value, bool& present)
{
    const QString name = QString::fromLatin1(key);
    // A missing key, a non-string or a bad colour leaves value and present as they were, so the
    // defaults survive.
    if (!object.contains(name))
        return;
    unsigned int parsed = 0;
    if (detail::parseColor(object.value(name).toString(), parsed)) {
        value = parsed;
        present = true;
    }
}

} // namespace

std::optional<ThemeData> parse(std::string_view json)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray(json.data(), static_cast<qsizetype>(json.size())),
                                                           &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject root = document.object();

    ThemeData theme;
    theme.id = root.value(QStringLiteral("id")).toString().toStdString();
    // A non-string id reads as empty and is refused the same way.
    if (theme.id.empty())
        return std::nullopt;
    theme.name = root.value(QStringLiteral("name")).toString().toStdString();
    theme.variant = root.value(QStringLiteral("variant")).toString().toStdString();
    if (theme.name.empty())
        theme.name = theme.id;
    if (theme.variant.empty())
        theme.variant = "light";

    for (const auto& [key, member] : chromeKeys()) {
        ThemeColor& color = theme.chrome.*member;
        readColor(root, key, color.value, color.present);
    }

    const QJsonObject styles = root.value(QStringLiteral("styles")).toObject();
    for (auto it = styles.begin(); it != styles.end(); ++it) {
        // A style value that is not an object reads as empty and still yields an entry with
        // defaults, whereas bad plug-in colours below are dropped.
        const QJsonObject style = it.value().toObject();
        ThemeStyleData data;
        readColor(style, "fore", data.fore, data.hasFore);
        readColor(style, "back", data.back, data.hasBack);
        // Anything but a JSON boolean counts as false.
        data.bold = style.value(QStringLiteral("bold")).toBool(false);
        data.italic = style.value(QStringLiteral("italic")).toBool(false);
        theme.styles[it.key().toStdString()] = data;
    }

    const QJsonObject pluginColors = root.value(QStringLiteral("pluginColors")).toObject();
    for (auto it = pluginColors.begin(); it != pluginColors.end(); ++it) {
        unsigned int value = 0;
        if (it.value().isString() && detail::parseColor(it.value().toString(), value))
            theme.pluginColors[it.key().toStdString()] = value;
    }

    if (root.contains(QStringLiteral("attribution")))
        theme.attribution = detail::valueToCompactJson(root.value(QStringLiteral("attribution")));
    return theme;
}

std::string serialize(const ThemeData& theme)
{
    QJsonObject root;
    root.insert(QStringLiteral("id"), QString::fromStdString(theme.id));
    root.insert(QStringLiteral("name"), QString::fromStdString(theme.name));
    root.insert(QStringLiteral("variant"), QString::fromStdString(theme.variant));
    for (const auto& [key, member] : chromeKeys()) {
        const ThemeColor& color = theme.chrome.*member;
        // Colours not marked present are left out, so a round trip keeps them absent.
        if (color.present)
            root.insert(QString::fromLatin1(key), detail::colorText(color.value));
    }

    QJsonObject styles;
    for (const auto& [key, style] : theme.styles) {
        // Every style is written, one with only defaults as an empty object; bold and italic
        // appear only when true.
        QJsonObject entry;
        if (style.hasFore)
            entry.insert(QStringLiteral("fore"), detail::colorText(style.fore));
        if (style.hasBack)
            entry.insert(QStringLiteral("back"), detail::colorText(style.back));
        if (style.bold)
            entry.insert(QStringLiteral("bold"), true);
        if (style.italic)
            entry.insert(QStringLiteral("italic"), true);
        styles.insert(QString::fromStdString(key), entry);
    }
    // "styles" is always written, "pluginColors" only when it has entries.
    root.insert(QStringLiteral("styles"), styles);

    if (!theme.pluginColors.empty()) {
        QJsonObject colors;
        for (const auto& [key, value] : theme.pluginColors)
            colors.insert(QString::fromStdString(key), detail::colorText(value));
        root.insert(QStringLiteral("pluginColors"), colors);
    }

    if (!theme.attribution.empty()) {
        const QJsonValue attribution = detail::compactJsonToValue(theme.attribution);
        // Attribution text that does not parse as exactly one value is dropped.
        if (!attribution.isUndefined())
            root.insert(QStringLiteral("attribution"), attribution);
    }
    // QJsonObject keeps its keys sorted, so the file lists them alphabetically rather than in
    // chromeKeys order.
    return QJsonDocument(root).toJson(QJsonDocument::Indented).toStdString();
}

} // namespace ZOQ::plugin::theme_format
