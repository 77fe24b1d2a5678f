/*
 * Turns the JSON result text of language-server replies into the plain structs of
 * ProtocolResults.h, using Qt's JSON classes. Most public parsers take the raw result text;
 * parseDiagnostics takes an array already parsed. Shared helpers read ranges, edit arrays,
 * locations and symbols. Missing or mistyped fields become empty or zero values instead of errors.
 * Several parsers drop entries that lack a URI, a name or insertable text. Ranges stay in protocol
 * units, except the signature-help parameter span, which becomes byte offsets into the label
 * through Positions.
 */
#include "plugins/Ostrevane/wire/ProtocolResults.h"

#include <algorithm>

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QVariant>

#include "plugins/Ostrevane/wire/Positions.h"

namespace ZOQ::lsp {

namespace {

// Empty text gives a null document, as does text that fails to parse. Its object() and array() are
// empty, so each parser returns its empty result.
QJsonDocument parseJson(std::string_view text)
{
    if (text.empty())
        return {};
    return QJsonDocument::fromJson(QByteArray::fromRawData(text.data(), qsizetype(text.size())));
}

// A value that is not a string gives empty text.
std::string utf8(const QJsonValue& value)
{
    return value.toString().toStdString();
}

LspRange rangeFrom(const QJsonObject& range)
{
    const QJsonObject start = range.value(QLatin1String("start")).toObject();
    const QJsonObject end = range.value(QLatin1String("end")).toObject();
    return {start.value(QLatin1String("line")).toInt(), start.value(QLatin1String("character")).toInt(),
            end.value(QLatin1String("line")).toInt(), end.value(QLatin1String("character")).toInt()};
}

std::vector<TextEdit> parseEditArray(const QJsonArray& array)
{
    std::vector<TextEdit> edits;
    edits.reserve(std::size_t(array.size()));
    for (const QJsonValue& element : array) {
        // Non-object elements are skipped. An edit without newText replaces its range with
        // nothing.
        if (!element.isObject())
            continue;
        const QJsonObject edit = element.toObject();
        edits.push_back(
            {rangeFrom(edit.value(QLatin1String("range")).toObject()), utf8(edit.value(QLatin1String("newText")))});
    }
    return edits;
}

void appendLocation(const QJsonObject& object, std::vector<Location>& out)
{
    Location location;
    // A plain location has uri and range. A link has targetUri and prefers targetSelectionRange
    // over targetRange. An object with neither key, or with an empty URI, adds nothing.
    if (object.contains(QLatin1String("uri"))) {
        location.uri = utf8(object.value(QLatin1String("uri")));
        location.range = rangeFrom(object.value(QLatin1String("range")).toObject());
    } else if (object.contains(QLatin1String("targetUri"))) {
        location.uri = utf8(object.value(QLatin1String("targetUri")));
        const QLatin1String rangeKey(object.contains(QLatin1String("targetSelectionRange")) ? "targetSelectionRange"
                                                                                            : "targetRange");
        location.range = rangeFrom(object.value(rangeKey).toObject());
    }
    if (!location.uri.empty())
        out.push_back(std::move(location));
}

// Pre-order: each symbol directly before its descendants; a child's
// container is its immediate parent's name.
void collectSymbols(const QJsonArray& array, const std::string& containerName, std::vector<SymbolEntry>& out)
{
    for (const QJsonValue& element : array) {
        if (!element.isObject())
            continue;
        const QJsonObject object = element.toObject();
        SymbolEntry symbol;
        symbol.name = utf8(object.value(QLatin1String("name")));
        symbol.kind = object.value(QLatin1String("kind")).toInt();
        // The flat form carries a location and its own containerName, and has no children to
        // follow.
        if (object.contains(QLatin1String("location"))) {
            const QJsonObject location = object.value(QLatin1String("location")).toObject();
            symbol.uri = utf8(location.value(QLatin1String("uri")));
            symbol.range = rangeFrom(location.value(QLatin1String("range")).toObject());
            symbol.containerName = utf8(object.value(QLatin1String("containerName")));
            if (!symbol.name.empty())
                out.push_back(std::move(symbol));
            continue;
        }
        // The nested form: selectionRange is preferred over range, the URI stays empty and the
        // container is the parent's name.
        const QLatin1String rangeKey(object.contains(QLatin1String("selectionRange")) ? "selectionRange" : "range");
        symbol.range = rangeFrom(object.value(rangeKey).toObject());
        symbol.containerName = containerName;
        // The name is copied before symbol is moved, because the children need it as their
        // container even when this symbol is dropped for having no name.
        const std::string name = symbol.name;
        if (!symbol.name.empty())
            out.push_back(std::move(symbol));
        if (object.contains(QLatin1String("children")))
            collectSymbols(object.value(QLatin1String("children")).toArray(), name, out);
    }
}

// A span given in UTF-16 units of the label becomes a byte span of it.
std::int64_t labelByteOffset(std::string_view label, const QJsonValue& units)
{
    const double count = units.toDouble();
    if (!(count > 0))
        return 0; // negative, zero, not a number
    // Capping at twice the label's byte length, more units than the label can hold, keeps the
    // double within int64 before conversion; advanceUnits then stops at the label's end. Example:
    // 3 units on the label "f(x)" give byte 3.
    const double unitsInLabel = double(label.size()) * 2;
    return std::int64_t(byteOffsetForUtf16Offset(label, std::int64_t(std::min(count, unitsInLabel))));
}

std::string codeText(const QJsonValue& code)
{
    if (code.isString())
        return utf8(code);
    // A numeric code becomes its decimal text, so 2304 gives "2304".
    if (code.isDouble())
        return code.toVariant().toString().toStdString();
    return {};
}

} // namespace

HoverResult parseHover(std::string_view text)
{
    HoverResult hover;
    const QJsonObject result = parseJson(text).object();
    const QJsonValue contents = result.value(QLatin1String("contents"));
    // contents may be a string, an object whose value field is read, or an array of either. Empty
    // array pieces are skipped and the rest are joined by a blank line.
    if (contents.isString()) {
        hover.contents = utf8(contents);
    } else if (contents.isObject()) {
        hover.contents = utf8(contents.toObject().value(QLatin1String("value")));
    } else if (contents.isArray()) {
        for (const QJsonValue& element : contents.toArray()) {
            const std::string piece = element.isString() ? utf8(element)
                                                         : utf8(element.toObject().value(QLatin1String("value")));
            if (piece.empty())
                continue;
            if (!hover.contents.empty())
                hover.contents += "\n\n";
            hover.contents += piece;
        }
    }
    if (result.contains(QLatin1String("range"))) {
        hover.range = rangeFrom(result.value(QLatin1String("range")).toObject());
        hover.hasRange = true;
    }
    return hover;
}

std::vector<Location> parseLocations(std::string_view text)
{
    std::vector<Location> locations;
    const QJsonDocument document = parseJson(text);
    // The result may be one location, an array of them or null. Null gives an empty list.
    if (document.isObject()) {
        appendLocation(document.object(), locations);
    } else if (document.isArray()) {
        const QJsonArray array = document.array();
        locations.reserve(std::size_t(array.size()));
        for (const QJsonValue& element : array) {
            if (element.isObject())
                appendLocation(element.toObject(), locations);
        }
    }
    return locations;
}

std::vector<TextEdit> parseFormattingEdits(std::string_view text)
{
    const QJsonDocument document = parseJson(text);
    // Anything but an array, null included, means no edits.
    return document.isArray() ? parseEditArray(document.array()) : std::vector<TextEdit>{};
}

WorkspaceEdit parseWorkspaceEdit(std::string_view text)
{
    WorkspaceEdit edit;
    const QJsonObject result = parseJson(text).object();
    const QJsonValue documentChanges = result.value(QLatin1String("documentChanges"));
    // When documentChanges is an array it is used alone, and changes is not read.
    if (documentChanges.isArray()) {
        for (const QJsonValue& element : documentChanges.toArray()) {
            const QJsonObject change = element.toObject();
            if (!change.contains(QLatin1String("edits")))
                continue; // a create, rename or delete of a file
            FileEdits file;
            file.uri = utf8(change.value(QLatin1String("textDocument")).toObject().value(QLatin1String("uri")));
            file.edits = parseEditArray(change.value(QLatin1String("edits")).toArray());
            if (!file.uri.empty())
                edit.files.push_back(std::move(file));
        }
        return edit;
    }
    const QJsonObject changes = result.value(QLatin1String("changes")).toObject();
    // changes maps each document URI to its edit array. An empty key is skipped.
    for (auto it = changes.begin(); it != changes.end(); ++it) {
        if (it.key().isEmpty())
            continue;
        edit.files.push_back({it.key().toStdString(), parseEditArray(it.value().toArray())});
    }
    return edit;
}

std::vector<CompletionEntry> parseCompletion(std::string_view text)
{
    std::vector<CompletionEntry> entries;
    const QJsonDocument document = parseJson(text);
    // The result is either a bare item array or an object whose items array is read. Anything else
    // gives no entries.
    const QJsonArray items = document.isArray()    ? document.array()
                             : document.isObject() ? document.object().value(QLatin1String("items")).toArray()
                                                   : QJsonArray();
    entries.reserve(std::size_t(items.size()));
    for (const QJsonValue& element : items) {
        if (!element.isObject())
            continue;
        const QJsonObject item = element.toObject();
        CompletionEntry entry;
        entry.label = utf8(item.value(QLatin1String("label")));
        entry.detail = utf8(item.value(QLatin1String("detail")));
        entry.kind = item.value(QLatin1String("kind")).toInt();
        // Insert text comes from insertText, else from textEdit's newText (its range is not read),
        // else from the label. An item with none of these is dropped.
        if (item.contains(QLatin1String("insertText")))
            entry.insertText = utf8(item.value(QLatin1String("insertText")));
        else if (item.value(QLatin1String("textEdit")).isObject())
            entry.insertText = utf8(item.value(QLatin1String("textEdit")).toObject().value(QLatin1String("newText")));
        if (entry.insertText.empty())
            entry.insertText = entry.label;
        if (entry.insertText.empty())
            continue;
        entries.push_back(std::move(entry));
    }
    return entries;
}

SignatureHelpResult parseSignatureHelp(std::string_view text)
{
    SignatureHelpResult help;
    const QJsonObject result = parseJson(text).object();
    const QJsonArray signatures = result.value(QLatin1String("signatures")).toArray();
    if (signatures.isEmpty())
        return help;
    // An activeSignature out of range falls back to the first signature.
    int active = result.value(QLatin1String("activeSignature")).toInt();
    if (active < 0 || active >= signatures.size())
        active = 0;
    const QJsonObject signature = signatures.at(active).toObject();
    help.label = utf8(signature.value(QLatin1String("label")));

    // The signature's own activeParameter wins. When it is absent or not a number, toInt falls
    // back to the result-level one, and that one to 0.
    const int activeParameter =
        signature.value(QLatin1String("activeParameter")).toInt(result.value(QLatin1String("activeParameter")).toInt());
    const QJsonArray parameters = signature.value(QLatin1String("parameters")).toArray();
    if (activeParameter < 0 || activeParameter >= parameters.size())
        return help;
    const QJsonValue label = parameters.at(activeParameter).toObject().value(QLatin1String("label"));
    std::int64_t start = 0;
    std::int64_t end = 0;
    // A parameter label is either a [start, end] pair of offsets or a substring of the signature
    // label.
    if (label.isArray() && label.toArray().size() == 2) {
        // The protocol counts these in UTF-16 units of the label.
        start = labelByteOffset(help.label, label.toArray().at(0));
        end = labelByteOffset(help.label, label.toArray().at(1));
    } else if (label.isString()) {
        const std::string needle = utf8(label);
        // A string label is found by its first occurrence; an empty or absent one leaves the span
        // at 0, 0. Example: "int b" in "f(int a, int b)" gives 9 and 14.
        const std::size_t at = needle.empty() ? std::string::npos : help.label.find(needle);
        if (at != std::string::npos) {
            start = std::int64_t(at);
            end = std::int64_t(at + needle.size());
        }
    }
    const auto length = std::int64_t(help.label.size());
    // end is clamped to the label first, so start can then be clamped to [0, end]. The span stays
    // valid even when a server sends end before start.
    end = std::clamp<std::int64_t>(end, 0, length);
    start = std::clamp<std::int64_t>(start, 0, end);
    // The offsets are capped at INT32_MAX before they are narrowed.
    help.activeParameterStart = std::int32_t(std::min<std::int64_t>(start, INT32_MAX));
    help.activeParameterEnd = std::int32_t(std::min<std::int64_t>(end, INT32_MAX));
    return help;
}

std::vector<SymbolEntry> parseSymbols(std::string_view text)
{
    std::vector<SymbolEntry> symbols;
    const QJsonDocument document = parseJson(text);
    // Only an array of symbols is read. Top-level symbols get an empty container.
    if (document.isArray())
        collectSymbols(document.array(), std::string(), symbols);
    return symbols;
}

std::vector<LspDiagnostic> parseDiagnostics(const QJsonArray& diagnostics)
{
    std::vector<LspDiagnostic> out;
    out.reserve(std::size_t(diagnostics.size()));
    // code may be a string or a number and becomes text either way.
    for (const QJsonValue& element : diagnostics) {
        const QJsonObject diagnostic = element.toObject();
        out.push_back({rangeFrom(diagnostic.value(QLatin1String("range")).toObject()),
                       diagnostic.value(QLatin1String("severity")).toInt(),
                       utf8(diagnostic.value(QLatin1String("message"))),
                       codeText(diagnostic.value(QLatin1String("code")))});
    }
    return out;
}

} // namespace ZOQ::lsp
