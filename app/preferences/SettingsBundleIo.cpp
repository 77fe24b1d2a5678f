/*
 * Converts between the settings store, typed bundle values and the JSON text of a settings file.
 * readAll and applyTo move values between QSettings and BundleValue; toJson and fromJson move a
 * Bundle to and from a top-level object with a numeric version marker and a values object whose
 * members look like {"t": type name, "v": text or string array}. Values that cannot be represented
 * are dropped one by one rather than failing the whole read.
 */
#include "preferences/SettingsBundleIo.h"

#include <array>
#include <string>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QSettings>
#include <QStringList>
#include <QVariant>

namespace ZOQ::settings_bundle_io {

namespace {

using settings_bundle::BundleValue;

// Indexed by BundleValue::Type, so the order must stay Bool, Int, Double, String, List; toJson and
// typeFromName both rely on it.
constexpr std::array<const char*, 5> typeNames{"bool", "int", "double", "string", "list"};
const QString versionMember = QStringLiteral("tarnwickSettings");
const QString valuesMember = QStringLiteral("values");

std::optional<BundleValue> typed(const QVariant& value)
{
    BundleValue result;
    switch (value.metaType().id()) {
    case QMetaType::Bool:
        result.type = BundleValue::Bool;
        result.text = value.toBool() ? "true" : "false";
        return result;
    // Every integer type becomes Int text through toLongLong, so an unsigned value comes back as a
    // signed 64-bit one.
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        result.type = BundleValue::Int;
        result.text = std::to_string(value.toLongLong());
        return result;
    case QMetaType::Double:
        result.type = BundleValue::Double;
        // Seventeen significant digits are enough for any double to read back exactly.
        result.text = QString::number(value.toDouble(), 'g', 17).toStdString();
        return result;
    case QMetaType::QStringList:
        result.type = BundleValue::List;
        for (const QString& item : value.toStringList())
            result.list.push_back(item.toStdString());
        return result;
    // Byte arrays and invalid values have no portable text and are left out.
    case QMetaType::QByteArray:
    case QMetaType::UnknownType:
        return std::nullopt;
    default:
        break;
    }
    // Any other type that converts to text is stored as String, so on import it comes back as a
    // QString rather than its original type.
    if (!value.canConvert<QString>())
        return std::nullopt;
    result.type = BundleValue::String;
    result.text = value.toString().toStdString();
    return result;
}

QVariant variantOf(const BundleValue& value)
{
    const QString text = QString::fromStdString(value.text);
    switch (value.type) {
    case BundleValue::Bool:
        // Only the exact text "true" gives true; any other text gives false.
        return value.text == "true";
    case BundleValue::Int:
        // Unparsable text becomes 0 here and in the Double case, as QString's conversions return.
        return text.toLongLong();
    case BundleValue::Double:
        return text.toDouble();
    case BundleValue::List: {
        QStringList items;
        for (const std::string& item : value.list)
            items.append(QString::fromStdString(item));
        return items;
    }
    // String and any unknown type number come back as text.
    default:
        return text;
    }
}

// The matching index equals the Type value; an unknown name gives no value.
std::optional<std::int32_t> typeFromName(const QString& name)
{
    for (std::size_t i = 0; i < typeNames.size(); ++i) {
        if (name == QLatin1String(typeNames[i]))
            return static_cast<std::int32_t>(i);
    }
    return std::nullopt;
}

std::optional<BundleValue> memberValue(const QJsonValue& member)
{
    if (!member.isObject())
        return std::nullopt;
    const QJsonObject object = member.toObject();
    const std::optional<std::int32_t> type = typeFromName(object.value(QStringLiteral("t")).toString());
    if (!type)
        return std::nullopt;
    const QJsonValue v = object.value(QStringLiteral("v"));
    BundleValue result;
    result.type = *type;
    // A list needs an array; an item that isn't a JSON string becomes an empty string.
    if (*type == BundleValue::List) {
        if (!v.isArray())
            return std::nullopt;
        for (const QJsonValue& item : v.toArray())
            result.list.push_back(item.toString().toStdString());
        return result;
    }
    // Scalars must be JSON strings, bools and numbers included.
    if (!v.isString())
        return std::nullopt;
    result.text = v.toString().toStdString();
    return result;
}

// Callers may pass a null error pointer.
void fail(QString* error, const QString& reason)
{
    if (error)
        *error = reason;
}

} // namespace

settings_bundle::Values readAll(QSettings& settings)
{
    settings_bundle::Values values;
    // allKeys lists every key, those inside groups too, as slash-separated paths.
    for (const QString& key : settings.allKeys()) {
        if (std::optional<BundleValue> value = typed(settings.value(key)))
            values.emplace(key.toStdString(), std::move(*value));
    }
    return values;
}

void applyTo(QSettings& settings, const settings_bundle::Values& values)
{
    for (const auto& [key, value] : values)
        settings.setValue(QString::fromStdString(key), variantOf(value));
}

QByteArray toJson(const settings_bundle::Bundle& bundle)
{
    QJsonObject values;
    for (const auto& [key, value] : bundle.values) {
        QJsonObject member;
        // An out-of-range type is written as "string" with its text, so fromJson can still read
        // the member.
        const bool known = value.type >= 0 && value.type < static_cast<std::int32_t>(typeNames.size());
        member.insert(QStringLiteral("t"),
                      QLatin1String(typeNames[known ? static_cast<std::size_t>(value.type)
                                                    : static_cast<std::size_t>(BundleValue::String)]));
        if (value.type == BundleValue::List) {
            QJsonArray items;
            for (const std::string& item : value.list)
                items.append(QString::fromStdString(item));
            member.insert(QStringLiteral("v"), items);
        } else {
            member.insert(QStringLiteral("v"), QString::fromStdString(value.text));
        }
        values.insert(QString::fromStdString(key), member);
    }
    QJsonObject top;
    // Written as a JSON number, which fromJson requires.
    top.insert(versionMember, bundle.version);
    top.insert(valuesMember, values);
    return QJsonDocument(top).toJson(QJsonDocument::Indented);
}

std::optional<settings_bundle::Bundle> fromJson(const QByteArray& data, QString* error)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(data, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        fail(error, parseError.errorString());
        return std::nullopt;
    }
    if (!document.isObject()) {
        fail(error, QStringLiteral("top-level value is not an object"));
        return std::nullopt;
    }
    const QJsonObject top = document.object();
    const QJsonValue version = top.value(versionMember);
    // JSON without a numeric version marker is rejected as a whole.
    if (!version.isDouble()) {
        fail(error, QStringLiteral("missing \"%1\" version marker").arg(versionMember));
        return std::nullopt;
    }
    const QJsonValue values = top.value(valuesMember);
    if (!values.isObject()) {
        fail(error, QStringLiteral("missing \"%1\" object").arg(valuesMember));
        return std::nullopt;
    }
    settings_bundle::Bundle bundle;
    // Read as an int with 0 as the fallback.
    bundle.version = version.toInt(0);
    const QJsonObject members = values.toObject();
    for (auto it = members.begin(); it != members.end(); ++it) {
        // An empty name is no settings key.
        if (it.key().isEmpty())
            continue;
        if (std::optional<BundleValue> value = memberValue(it.value()))
            bundle.values.insert_or_assign(it.key().toStdString(), std::move(*value));
    }
    return bundle;
}

} // namespace ZOQ::settings_bundle_io
