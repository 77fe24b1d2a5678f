/*
 * Reads snippet and template files: readJsonFiles collects the *.json files of a folder in name
 * order, and loadFolder parses each with parseSnippetFile or parseTemplateFile, records a
 * LoadProblem with the file path when a file fails, and concatenates the entries. Entries lacking
 * a required field are dropped without a problem. serializeSnippetFile writes the format
 * parseSnippetFile reads, splitting each body back into one string per line.
 */
#include "plugins/Orvanthe/engine/SnippetFiles.h"

#include <algorithm>
#include <optional>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

namespace ZOQ::snippets {

namespace {

// Far above any real snippet file; a larger one is a mistake, not data to hold.
constexpr qint64 kFileLimit = 16 * 1024 * 1024;

// QString and std::string cross here as UTF-8 in both directions.
std::string utf8(const QString& text)
{
    return text.toUtf8().toStdString();
}

QString qt(const std::string& text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Strings of an array in order; other elements, or a value that is no array,
// give nothing.
std::vector<std::string> toStringList(const QJsonValue& value)
{
    // Non-string elements are skipped: ["a", 1, "b"] gives "a" and "b".
    std::vector<std::string> list;
    if (!value.isArray())
        return list;
    for (const QJsonValue& element : value.toArray()) {
        if (element.isString())
            list.push_back(utf8(element.toString()));
    }
    return list;
}

std::string joinLines(const std::vector<std::string>& lines)
{
    // ["a", "b"] gives "a\nb"; an empty list gives an empty string, which makes both parsers drop
    // the entry.
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0)
            text.push_back('\n');
        text += lines[i];
    }
    return text;
}

std::optional<QJsonObject> topObject(std::string_view bytes, std::string* error)
{
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(
        QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())), &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        if (error)
            *error = "not valid JSON (" + utf8(parseError.errorString()) + " at offset "
                     + std::to_string(parseError.offset) + ")";
        return std::nullopt;
    }
    if (!document.isObject()) {
        if (error)
            *error = "the top level is not a JSON object";
        return std::nullopt;
    }
    // Cleared on success, so a non-empty error means this file failed; loadFolder relies on that.
    if (error)
        error->clear();
    return document.object();
}

// The objects of the array under key at the top level, each read by read;
// entries that are no objects, or that read refuses, are dropped.
template <typename Entry, typename Read>
std::vector<Entry> readEntries(std::string_view bytes, std::string* error, const char* key, Read read)
{
    const std::optional<QJsonObject> top = topObject(bytes, error);
    if (!top)
        return {};
    std::vector<Entry> entries;
    // A missing or non-array key gives an empty array, so such a file yields no entries and no
    // error.
    for (const QJsonValue& value : top->value(QLatin1String(key)).toArray()) {
        if (!value.isObject())
            continue;
        if (std::optional<Entry> entry = read(*top, value.toObject()))
            entries.push_back(std::move(*entry));
    }
    return entries;
}

template <typename Entry, typename Parse>
std::vector<Entry> loadFolder(const std::string& dir, std::vector<LoadProblem>* problems, Parse parse)
{
    std::vector<Entry> entries;
    for (const JsonFile& file : readJsonFiles(dir, problems)) {
        std::string error;
        // A failing file adds one problem and no entries; the other files are still read.
        std::vector<Entry> more = parse(file.bytes, &error);
        if (!error.empty() && problems)
            problems->push_back({file.path, error});
        entries.insert(entries.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
    }
    return entries;
}

} // namespace

std::vector<Snippet> parseSnippetFile(std::string_view bytes, std::string* error)
{
    return readEntries<Snippet>(bytes, error, "snippets", [](const QJsonObject& top, const QJsonObject& entry) {
        // Missing text fields read as empty strings. An entry's own "scopes" key wins even when it
        // holds an empty array, and "language" counts only as an array of strings.
        Snippet snippet;
        snippet.prefix = utf8(entry.value(QLatin1String("prefix")).toString());
        snippet.description = utf8(entry.value(QLatin1String("description")).toString());
        // The file's "language" list stands in for an entry without scopes of its own.
        snippet.scopes = toStringList(entry.contains(QLatin1String("scopes")) ? entry.value(QLatin1String("scopes"))
                                                                              : top.value(QLatin1String("language")));
        snippet.body = joinLines(toStringList(entry.value(QLatin1String("body"))));
        // Prefix and body are required; description and scopes may be empty.
        return snippet.prefix.empty() || snippet.body.empty() ? std::nullopt : std::optional<Snippet>(snippet);
    });
}

std::string serializeSnippetFile(const std::vector<Snippet>& snippets)
{
    QJsonArray list;
    for (const Snippet& snippet : snippets) {
        QJsonObject entry;
        entry.insert(QLatin1String("prefix"), qt(snippet.prefix));
        // Description is left out when empty, while scopes is always written, so a reloaded entry
        // keeps its own scopes instead of falling back to a file-level "language".
        if (!snippet.description.empty())
            entry.insert(QLatin1String("description"), qt(snippet.description));
        QJsonArray scopes;
        for (const std::string& scope : snippet.scopes)
            scopes.append(qt(scope));
        entry.insert(QLatin1String("scopes"), scopes);
        QJsonArray body;
        std::size_t start = 0;
        // Splits on every '\n' and keeps empty pieces, so joinLines rebuilds the body exactly:
        // "a\n\nb" becomes ["a", "", "b"], and a trailing '\n' ends the array with "".
        while (true) {
            const std::size_t end = snippet.body.find('\n', start);
            body.append(qt(snippet.body.substr(start, end == std::string::npos ? std::string::npos : end - start)));
            if (end == std::string::npos)
                break;
            start = end + 1;
        }
        entry.insert(QLatin1String("body"), body);
        list.append(entry);
    }
    QJsonObject top;
    top.insert(QLatin1String("snippets"), list);
    // Only the "snippets" key is written at the top level.
    return QJsonDocument(top).toJson(QJsonDocument::Indented).toStdString();
}

std::vector<FileTemplate> parseTemplateFile(std::string_view bytes, std::string* error)
{
    return readEntries<FileTemplate>(bytes, error, "templates", [](const QJsonObject&, const QJsonObject& entry) {
        FileTemplate fileTemplate;
        fileTemplate.name = utf8(entry.value(QLatin1String("name")).toString());
        fileTemplate.suggestedName = utf8(entry.value(QLatin1String("suggestedName")).toString());
        fileTemplate.body = joinLines(toStringList(entry.value(QLatin1String("body"))));
        // Name and body are required; suggestedName may be empty.
        return fileTemplate.name.empty() || fileTemplate.body.empty() ? std::nullopt
                                                                      : std::optional<FileTemplate>(fileTemplate);
    });
}

std::vector<JsonFile> readJsonFiles(const std::string& dir, std::vector<LoadProblem>* problems)
{
    std::vector<JsonFile> files;
    const QDir folder(qt(dir));
    // Only regular files matching *.json, sorted by name, so entries load in the same order on
    // every run.
    const QStringList names = folder.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name);
    for (const QString& name : names) {
        const QString path = folder.filePath(name);
        QFile file(path);
        // A file that cannot be opened is skipped without a problem; Text mode turns "\r\n" into
        // "\n" as it reads.
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
            continue;
        const auto tooLarge = [&] {
            if (problems)
                problems->push_back({utf8(path), "larger than " + std::to_string(kFileLimit / (1024 * 1024)) + " MiB"});
        };
        // size() is checked first so an oversized file is refused without reading it.
        if (file.size() > kFileLimit) {
            tooLarge();
            continue;
        }
        // Sized to the file rather than the limit: a read of the limit reserves
        // that much for every small file. A file that grew since is read on,
        // still bounded by the limit.
        QByteArray bytes = file.read(std::min<qint64>(file.size(), kFileLimit) + 1);
        // The byte past the limit detects growth: a file of 100 bytes at open that grew to 300
        // returns 101 bytes and is not at its end, so the rest is read up to kFileLimit + 1 bytes
        // in all, and the next test refuses it only if it now passes the limit.
        if (bytes.size() <= kFileLimit && !file.atEnd())
            bytes += file.read(kFileLimit + 1 - bytes.size());
        if (bytes.size() > kFileLimit) {
            tooLarge();
            continue;
        }
        // Keeps the bare file name, the full path that problems report, and the raw bytes.
        files.push_back({utf8(name), utf8(path), bytes.toStdString()});
    }
    return files;
}

std::vector<Snippet> loadDir(const std::string& dir, std::vector<LoadProblem>* problems)
{
    return loadFolder<Snippet>(
        dir, problems, [](std::string_view bytes, std::string* error) { return parseSnippetFile(bytes, error); });
}

std::vector<FileTemplate> loadTemplatesDir(const std::string& dir, std::vector<LoadProblem>* problems)
{
    return loadFolder<FileTemplate>(
        dir, problems, [](std::string_view bytes, std::string* error) { return parseTemplateFile(bytes, error); });
}

} // namespace ZOQ::snippets
