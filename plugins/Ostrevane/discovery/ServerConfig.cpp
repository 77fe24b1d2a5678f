/*
 * Reads language server configurations from JSON and answers questions over a set of them: which
 * config serves a file or an editor language, which launch arguments to pass, and which config
 * matches a chosen executable. Parsing is lenient: a field of the wrong type becomes empty or
 * zero, and only a missing language or command rejects the object. Candidate lists are ordered by
 * byPriority, a stable sort on priority, so configs of equal priority keep their input order.
 * expandVars provides the "${name}" substitution behind expandLaunchArgs.
 */
#include "plugins/Ostrevane/discovery/ServerConfig.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QProcess>
#include <QString>
#include <QStringList>

#include "shared/AsciiCase.h"

namespace ZOQ::lsp {

namespace {

std::string stringOf(const QJsonValue& value)
{
    return value.isString() ? value.toString().toStdString() : std::string();
}

std::vector<std::string> stringsOf(const QJsonValue& value)
{
    std::vector<std::string> strings;
    if (!value.isArray())
        return strings;
    const QJsonArray array = value.toArray();
    for (const QJsonValue& element : array) {
        if (element.isString())
            strings.push_back(element.toString().toStdString());
    }
    return strings;
}

// Non-numeric, fractional and out-of-range values all read as 0, the same as a missing field. For
// example, 2.5 and 3e10 give 0, while 7 gives 7.
std::int32_t int32Of(const QJsonValue& value)
{
    if (!value.isDouble())
        return 0;
    const double number = value.toDouble();
    if (std::floor(number) != number || number < double(std::numeric_limits<std::int32_t>::min())
        || number > double(std::numeric_limits<std::int32_t>::max()))
        return 0;
    return std::int32_t(number);
}

// The file name of a path: the text after its last '/' or '\'.
std::string_view lastComponent(std::string_view path)
{
    // Both separators are checked so Windows paths work: "C:\bin\clangd.exe" gives "clangd.exe".
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::vector<const ServerConfig*> byPriority(std::vector<const ServerConfig*> configs)
{
    // Lower numbers come first. stable_sort keeps the input order among equal priorities.
    std::stable_sort(configs.begin(), configs.end(),
                     [](const ServerConfig* a, const ServerConfig* b) { return a->priority < b->priority; });
    return configs;
}

LanguageMatch matchOf(const ServerConfig& config, std::string_view path)
{
    return {config.language, languageIdFor(config, path)};
}

} // namespace

std::optional<ServerConfig> parseServerConfig(std::string_view json)
{
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray(json.data(), qsizetype(json.size())));
    if (!document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();

    ServerConfig config;
    config.language = stringOf(object.value(QLatin1String("language")));
    config.command = stringOf(object.value(QLatin1String("command")));
    // language and command are the only required fields. Every other field may be absent or of the
    // wrong type.
    if (config.language.empty() || config.command.empty())
        return std::nullopt;

    config.aliases = stringsOf(object.value(QLatin1String("aliases")));
    config.args = stringsOf(object.value(QLatin1String("args")));
    config.extensions = stringsOf(object.value(QLatin1String("extensions")));
    config.languageId = stringOf(object.value(QLatin1String("languageId")));
    const QJsonValue ids = object.value(QLatin1String("languageIds"));
    if (ids.isObject()) {
        const QJsonObject idObject = ids.toObject();
        for (auto it = idObject.begin(); it != idObject.end(); ++it) {
            if (it.value().isString())
                config.languageIds.try_emplace(asciiLower(it.key().toStdString()), it.value().toString().toStdString());
        }
    }
    config.projectMarkers = stringsOf(object.value(QLatin1String("projectMarkers")));
    config.searchDirs = stringsOf(object.value(QLatin1String("searchDirs")));
    config.searchDirsMac = stringsOf(object.value(QLatin1String("searchDirsMac")));
    config.searchDirsLinux = stringsOf(object.value(QLatin1String("searchDirsLinux")));
    config.docsAnchor = stringOf(object.value(QLatin1String("docsAnchor")));
    config.projectHint = stringOf(object.value(QLatin1String("projectHint")));
    config.compileCommandsArg = stringOf(object.value(QLatin1String("compileCommandsArg")));
    config.priority = int32Of(object.value(QLatin1String("priority")));
    return config;
}

std::vector<ServerConfig> mergeServerConfigs(std::vector<ServerConfig> base, std::vector<ServerConfig> overrides)
{
    // An override replaces the first config with the same language and an ASCII-case-equal
    // command; otherwise it is appended. Because of this, a later override can also replace an
    // earlier appended one. Language is compared case-sensitively.
    for (ServerConfig& override : overrides) {
        const std::string command = asciiLower(override.command);
        const auto same = std::find_if(base.begin(), base.end(), [&](const ServerConfig& existing) {
            return existing.language == override.language && asciiLower(existing.command) == command;
        });
        if (same != base.end())
            *same = std::move(override);
        else
            base.push_back(std::move(override));
    }
    return base;
}

std::vector<std::string> suspiciousArgs(const ServerConfig& config,
                                        const std::function<bool(const std::string&)>& pathExists)
{
    std::vector<std::string> suspicious;
    for (const std::string& arg : config.args) {
        // An argument is flagged only if it contains a space, is not an existing path, and the
        // text after its first run of spaces starts with '-'. So "-a -b" is flagged, but "--name
        // my file" is not.
        const std::size_t space = arg.find(' ');
        if (space == std::string::npos)
            continue;
        // An existing path that contains a space, such as a folder under "Program Files", is never
        // flagged.
        if (pathExists && pathExists(arg))
            continue;
        const std::size_t next = arg.find_first_not_of(' ', space);
        if (next != std::string::npos && arg[next] == '-')
            suspicious.push_back(arg);
    }
    return suspicious;
}

std::string missingProjectMarker(const ServerConfig& config, const std::string& root,
                                 const std::function<bool(const std::string&)>& exists)
{
    // Empty means nothing is missing. It is also returned when there is nothing to check or no
    // test to check with.
    if (config.projectMarkers.empty() || root.empty() || !exists)
        return {};
    for (const std::string& marker : config.projectMarkers) {
        if (exists(root + "/" + marker))
            return {};
    }
    // Only the first marker is named, even when several are listed and none exists.
    return config.projectMarkers.front();
}

std::vector<const ServerConfig*> configsForLanguage(const std::vector<ServerConfig>& all, std::string_view language)
{
    std::vector<const ServerConfig*> configs;
    for (const ServerConfig& config : all) {
        if (config.language == language)
            configs.push_back(&config);
    }
    return byPriority(std::move(configs));
}

const ServerConfig* configForExecutable(const std::vector<const ServerConfig*>& candidates, std::string_view path)
{
    if (candidates.empty())
        return nullptr;
    std::string_view name = lastComponent(path);
    const std::size_t dot = name.rfind('.');
    // dot > 0 keeps a leading-dot name whole. "clangd.exe" becomes "clangd", and "clangd-18" stays
    // as it is.
    if (dot != std::string_view::npos && dot > 0)
        name = name.substr(0, dot);
    const std::string wanted = asciiLower(name);
    for (const ServerConfig* candidate : candidates) {
        if (asciiLower(candidate->command) == wanted)
            return candidate;
        for (const std::string& alias : candidate->aliases) {
            if (asciiLower(alias) == wanted)
                return candidate;
        }
    }
    // When no command or alias matches, the first candidate is returned, so a non-empty list never
    // gives null.
    return candidates.front();
}

std::string extensionOf(std::string_view path)
{
    const std::string_view name = lastComponent(path);
    const std::size_t dot = name.rfind('.');
    // No dot, a leading dot (".bashrc") or a trailing dot gives no extension. Otherwise the dot is
    // kept and the text lower-cased: "A.CPP" gives ".cpp".
    if (dot == std::string_view::npos || dot == 0 || dot + 1 == name.size())
        return {};
    return asciiLower(name.substr(dot));
}

std::string languageIdFor(const ServerConfig& config, std::string_view path)
{
    const std::string extension = extensionOf(path);
    if (!extension.empty()) {
        const auto id = config.languageIds.find(extension);
        // An empty mapped id is ignored and falls through to the config-wide id, then to the
        // language.
        if (id != config.languageIds.end() && !id->second.empty())
            return id->second;
    }
    return config.languageId.empty() ? config.language : config.languageId;
}

LanguageMatch resolveLanguage(const std::vector<ServerConfig>& all, std::string_view path,
                              std::string_view editorLanguage)
{
    std::vector<const ServerConfig*> ordered;
    ordered.reserve(all.size());
    for (const ServerConfig& config : all)
        ordered.push_back(&config);
    ordered = byPriority(std::move(ordered));

    // An extension claim by any config beats the editor's language. Within each pass, the lowest
    // priority number wins.
    const std::string extension = extensionOf(path);
    if (!extension.empty()) {
        for (const ServerConfig* config : ordered) {
            for (const std::string& claimed : config->extensions) {
                if (asciiLower(claimed) == extension)
                    return matchOf(*config, path);
            }
        }
    }
    if (!editorLanguage.empty()) {
        for (const ServerConfig* config : ordered) {
            if (config->language == editorLanguage)
                return matchOf(*config, path);
        }
    }
    return {};
}

std::string expandVars(std::string_view text, const VarLookup& lookup)
{
    std::string result;
    result.reserve(text.size());
    std::size_t at = 0;
    while (at < text.size()) {
        // Only "${name}" is expanded. A lone '$' or an unclosed "${" is copied as text.
        if (text[at] == '$' && at + 1 < text.size() && text[at + 1] == '{') {
            const std::size_t close = text.find('}', at + 2);
            if (close != std::string_view::npos) {
                const std::string_view name = text.substr(at + 2, close - at - 2);
                // An unknown name, or a missing lookup, removes the whole placeholder.
                if (lookup) {
                    if (const auto value = lookup(name))
                        result += *value;
                }
                at = close + 1;
                continue;
            }
        }
        result += text[at];
        ++at;
    }
    return result;
}

std::vector<std::string> expandLaunchArgs(const ServerConfig& config, const ArgContext& context)
{
    const VarLookup lookup = [&context](std::string_view name) -> std::optional<std::string> {
        const std::string* field = nullptr;
        if (name == "dataDir")
            field = &context.dataDir;
        else if (name == "rootHash")
            field = &context.rootHash;
        else if (name == "dir")
            field = &context.dir;
        // Unknown or empty fields put "${name}" back, so the placeholder survives expansion. With
        // dir empty, "--x=${dir}" stays unchanged.
        if (field && !field->empty())
            return *field;
        return "${" + std::string(name) + "}";
    };
    std::vector<std::string> args;
    args.reserve(config.args.size() + 1);
    for (const std::string& arg : config.args)
        args.push_back(expandVars(arg, lookup));
    // The compile-commands argument is added only when context.dir is non-empty; otherwise it is
    // left out entirely.
    if (!config.compileCommandsArg.empty() && !context.dir.empty())
        args.push_back(expandVars(config.compileCommandsArg, lookup));
    return args;
}

std::vector<std::string> splitCommandArguments(std::string_view text)
{
    const QString line = QString::fromUtf8(text.data(), qsizetype(text.size()));
    std::vector<std::string> args;
    // splitCommand applies its quoting rules, so a "b c" in quotes stays one argument. Empty
    // parts, as from a pair of empty quotes, are dropped.
    const QStringList parts = QProcess::splitCommand(line);
    for (const QString& part : parts) {
        if (!part.isEmpty())
            args.push_back(part.toStdString());
    }
    return args;
}

} // namespace ZOQ::lsp
