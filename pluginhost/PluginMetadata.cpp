/*
 * Turns plug-in metadata JSON into typed fields with forgiving reads: a missing field or one of
 * the wrong JSON type gives an empty string, an empty list or a fallback the caller chooses, and
 * never an error. readString and readInt are the base readers. The list, notice and menu readers
 * build on them, and manifestFrom calls them field by field to fill a PluginManifest.
 * lessByOrderThenId supplies the ordering used for sorting.
 */
#include "pluginhost/PluginMetadata.h"

#include <cmath>
#include <limits>

#include <QJsonArray>
#include <QJsonValue>

namespace ZOQ::plugin_host::detail::metadata {

std::string readString(QJsonObject const& object, QString const& key)
{
    QJsonValue const value = object.value(key);
    // A missing key gives an undefined QJsonValue, which is not a string, so absent and mistyped
    // fields both read as empty.
    return value.isString() ? value.toString().toStdString() : std::string();
}

std::int32_t readInt(QJsonObject const& object, QString const& key, std::int32_t fallback)
{
    QJsonValue const value = object.value(key);
    // QJsonValue holds every JSON number as a double, so isDouble is true for 3 and for 3.5 alike;
    // the checks below decide whether it is a usable integer.
    if (!value.isDouble())
        return fallback;
    double const number = value.toDouble();
    // isfinite rejects NaN and infinities before the other tests. 7.0 passes, 7.5 fails the floor
    // test, and 3e10 exceeds 2147483647, so both of those give the fallback. The 32-bit bounds are
    // exact as doubles, so the range test is exact.
    if (!std::isfinite(number) || std::floor(number) != number
        || number < static_cast<double>(std::numeric_limits<std::int32_t>::min())
        || number > static_cast<double>(std::numeric_limits<std::int32_t>::max()))
        return fallback;
    // The checks above make this cast exact and in range.
    return static_cast<std::int32_t>(number);
}

std::int32_t readMinorVersion(QJsonObject const& object)
{
    std::int32_t const minor = readInt(object, QStringLiteral("apiMinorVersion"), 0);
    // For example, -2 reads as 0, and 1.5 reads as 0 through readInt's fallback.
    return minor < 0 ? 0 : minor;
}

std::vector<std::string> readStringList(QJsonObject const& object, QString const& key)
{
    std::vector<std::string> result;
    QJsonValue const value = object.value(key);
    if (!value.isArray())
        return result;
    for (QJsonValue const element : value.toArray()) {
        // A non-string element becomes empty text and is dropped by the same test as an empty
        // string, so ["a", 3, ""] gives {"a"}.
        std::string text = element.isString() ? element.toString().toStdString() : std::string();
        if (!text.empty())
            result.push_back(std::move(text));
    }
    return result;
}

namespace {

// The object elements of an array field, in order; other elements and
// non-array values give nothing.
std::vector<QJsonObject> objectsOf(QJsonObject const& object, QString const& key)
{
    std::vector<QJsonObject> result;
    QJsonValue const value = object.value(key);
    if (!value.isArray())
        return result;
    for (QJsonValue const element : value.toArray()) {
        if (element.isObject())
            result.push_back(element.toObject());
    }
    return result;
}

} // namespace

std::vector<ThirdPartyNotice> readThirdParty(QJsonObject const& object)
{
    std::vector<ThirdPartyNotice> result;
    for (QJsonObject const& entry : objectsOf(object, QStringLiteral("thirdParty"))) {
        ThirdPartyNotice notice{readString(entry, QStringLiteral("name")), readString(entry, QStringLiteral("license")),
                                readString(entry, QStringLiteral("url")), readString(entry, QStringLiteral("file"))};
        // A notice without a name is skipped, which keeps ThirdPartyNotice::name never empty.
        if (!notice.name.empty())
            result.push_back(std::move(notice));
    }
    return result;
}

std::vector<MenuPlacement> readMenus(QJsonObject const& object)
{
    std::vector<MenuPlacement> result;
    for (QJsonObject const& entry : objectsOf(object, QStringLiteral("menus"))) {
        MenuPlacement placement;
        placement.title = readString(entry, QStringLiteral("title"));
        // An entry without a title cannot be placed in any menu, so it is skipped.
        if (placement.title.empty())
            continue;
        QJsonValue const bar = entry.value(QStringLiteral("barPriority"));
        // A missing or non-numeric barPriority leaves the optional empty.
        if (bar.isDouble())
            placement.barPriority = bar.toInt(0); // a fractional number gives 0
        // itemPriority uses the strict reader: an absent, fractional or out-of-range value gives
        // kDefaultOrder (1000).
        placement.itemPriority = readInt(entry, QStringLiteral("itemPriority"), kDefaultOrder);
        result.push_back(std::move(placement));
    }
    return result;
}

PluginManifest manifestFrom(QJsonObject const& object)
{
    PluginManifest manifest;
    manifest.id = readString(object, QStringLiteral("id"));
    manifest.name = readString(object, QStringLiteral("name"));
    manifest.version = readString(object, QStringLiteral("version"));
    manifest.vendor = readString(object, QStringLiteral("vendor"));
    manifest.description = readString(object, QStringLiteral("description"));
    manifest.entry = readString(object, QStringLiteral("entry"));
    manifest.module = readString(object, QStringLiteral("module"));
    manifest.pyRequires = readStringList(object, QStringLiteral("pyRequires"));
    manifest.permissions = readStringList(object, QStringLiteral("permissions"));
    manifest.thirdParty = readThirdParty(object);
    // A missing or unusable apiVersion reads as 0.
    manifest.apiVersion = readInt(object, QStringLiteral("apiVersion"), 0);
    manifest.apiMinorVersion = readMinorVersion(object);
    manifest.requires_ = readStringList(object, QStringLiteral("requires"));
    return manifest;
}

bool lessByOrderThenId(std::int32_t orderA, std::string const& idA, std::int32_t orderB, std::string const& idB)
{
    // Example: (10,"b") sorts before (20,"a"). With equal orders the ids decide, so "a" comes
    // before "ab" and "ab" before "b".
    if (orderA != orderB)
        return orderA < orderB;
    // std::string compares its bytes as unsigned values, a proper prefix first.
    return idA < idB;
}

} // namespace ZOQ::plugin_host::detail::metadata
