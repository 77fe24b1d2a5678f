/*
 * Reads the capabilities object of a server's initialize answer with Qt's JSON parser into
 * optional flags. A provider key counts for a boolean or for any object, and the sync kind is read
 * from a number or from an object's "change" member. The folder-change flag is read from a nested
 * path. Empty or unparsable text, or a top level that is not an object, leaves every field empty.
 */
#include "plugins/Ostrevane/status/ServerCapabilities.h"

#include <cmath>
#include <limits>

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

namespace ZOQ::lsp {

namespace {

std::optional<bool> providerFlag(const QJsonValue& value)
{
    // A boolean gives its own value, so false is a known no. An object is an options record and
    // means supported. A missing key, null or any other type stays unknown.
    if (value.isBool())
        return value.toBool();
    if (value.isObject())
        return true;
    return std::nullopt;
}

// Only a whole number in range: 1.5 or 1e12 is no sync kind.
std::optional<std::int32_t> wholeNumber(const QJsonValue& value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    // Example: 2.0 gives 2. 1.5 fails the trunc test, 1e12 is above the int32 maximum and NaN or
    // infinity fail isfinite, so the cast below only ever sees a value in range.
    if (!std::isfinite(number) || std::trunc(number) != number
        || number < double(std::numeric_limits<std::int32_t>::min())
        || number > double(std::numeric_limits<std::int32_t>::max()))
        return std::nullopt;
    return static_cast<std::int32_t>(number);
}

} // namespace

ServerCapabilities parseCapabilities(std::string_view json)
{
    ServerCapabilities caps;
    if (json.empty())
        return caps;
    // fromJson fills the error. Valid JSON whose top level is an array or a scalar is also
    // rejected below.
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray(json.data(), static_cast<qsizetype>(json.size())),
                                                           &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return caps;
    const QJsonObject object = document.object();

    caps.definition = providerFlag(object.value(QLatin1String("definitionProvider")));
    caps.references = providerFlag(object.value(QLatin1String("referencesProvider")));
    caps.formatting = providerFlag(object.value(QLatin1String("documentFormattingProvider")));
    caps.rename = providerFlag(object.value(QLatin1String("renameProvider")));
    caps.signatureHelp = providerFlag(object.value(QLatin1String("signatureHelpProvider")));
    caps.documentSymbol = providerFlag(object.value(QLatin1String("documentSymbolProvider")));
    caps.workspaceSymbol = providerFlag(object.value(QLatin1String("workspaceSymbolProvider")));

    const QJsonValue sync = object.value(QLatin1String("textDocumentSync"));
    // textDocumentSync may be a bare number or an object. In the object form only "change" is
    // read, and a missing or non-numeric member leaves the kind unknown.
    if (sync.isObject())
        caps.textDocumentSync = wholeNumber(sync.toObject().value(QLatin1String("change")));
    else
        caps.textDocumentSync = wholeNumber(sync);

    // toObject on a missing or non-object value gives an empty object. So a level missing anywhere
    // along the path ends in an undefined value and leaves the flag unknown.
    const QJsonValue changes = object.value(QLatin1String("workspace"))
                                   .toObject()
                                   .value(QLatin1String("workspaceFolders"))
                                   .toObject()
                                   .value(QLatin1String("changeNotifications"));
    // A string is a registration id, which implies support.
    if (changes.isBool())
        caps.workspaceFolderChanges = changes.toBool();
    else if (changes.isString())
        caps.workspaceFolderChanges = true;
    return caps;
}

} // namespace ZOQ::lsp
