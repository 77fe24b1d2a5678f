/*
 * Writes and reads pre-crash.json. buildJson formats an Info as tab-indented JSON through
 * diagjson, and PreCrashWriter::refresh truncates and rewrites the file in its diagnostics folder.
 * readPreCrashPlugins parses the file back with Qt's JSON reader and passes its loadedPlugins
 * array to readPluginList, which SafeModeController also uses on the copy embedded in a crash
 * record.
 */
#include "crash/PreCrashRecord.h"

#include <fstream>
#include <system_error>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "crash/DiagnosticsJson.h"

namespace ZOQ::precrash {

std::string buildJson(const Info& info)
{
    using diagjson::appendMember;
    std::string out = "{\n\t";
    appendMember(out, "appVersion", info.appVersion);
    out += ",\n\t";
    appendMember(out, "buildConfig", info.buildConfig);
    out += ",\n\t";
    appendMember(out, "qtVersion", info.qtVersion);
    out += ",\n\t\"os\": { ";
    appendMember(out, "name", info.osName);
    out += ", ";
    appendMember(out, "version", info.osVersion);
    out += ", ";
    appendMember(out, "arch", info.osArch);
    out += " },\n\t";
    appendMember(out, "locale", info.locale);
    out += ",\n\t\"loadedPlugins\": [";
    // An empty list stays on the same line as [] instead of opening a bracket on a new line.
    if (info.loadedPlugins.empty()) {
        out += ']';
    } else {
        for (std::size_t i = 0; i < info.loadedPlugins.size(); ++i) {
            const LoadedPlugin& plugin = info.loadedPlugins[i];
            out += "\n\t\t{ ";
            appendMember(out, "id", plugin.id);
            out += ", ";
            appendMember(out, "version", plugin.version);
            out += ", ";
            appendMember(out, "module", plugin.module);
            out += " }";
            // No comma follows the last element, because QJsonDocument rejects a trailing comma
            // when the file is read back.
            if (i + 1 < info.loadedPlugins.size())
                out += ',';
        }
        out += "\n\t]";
    }
    out += "\n}\n";
    return out;
}

std::vector<LoadedPlugin> readPluginList(const QJsonArray& array)
{
    std::vector<LoadedPlugin> plugins;
    for (const QJsonValue& element : array) {
        const QJsonObject object = element.toObject();
        auto text = [&object](const char* key) {
            const QJsonValue value = object.value(QLatin1String(key));
            // A missing key, a number or null yields empty text, so an entry whose id is not a
            // string is dropped below.
            return value.isString() ? value.toString().toStdString() : std::string();
        };
        LoadedPlugin plugin{text("id"), text("version"), text("module")};
        if (!plugin.id.empty())
            plugins.push_back(std::move(plugin));
    }
    return plugins;
}

} // namespace ZOQ::precrash

namespace ZOQ {

PreCrashWriter::PreCrashWriter(std::filesystem::path diagnosticsFolder)
    : m_folder(std::move(diagnosticsFolder))
{
}

std::filesystem::path PreCrashWriter::filePath() const
{
    return m_folder / "pre-crash.json";
}

bool PreCrashWriter::refresh(const precrash::Info& info) const
{
    std::error_code ignored;
    // A failure to create the folder is not checked here; if it matters, opening the file below
    // fails and refresh returns false.
    std::filesystem::create_directories(m_folder, ignored);
    // Rewritten in place: a write cut short leaves a text that no longer ends
    // with a closing brace, which the crash handler then does not embed.
    std::ofstream out(filePath(), std::ios::binary | std::ios::trunc);
    if (!out.is_open())
        return false;
    const std::string text = precrash::buildJson(info);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    out.flush();
    // The flush pushes out anything still buffered, so fail() also reports a write that did not
    // reach the file.
    return !out.fail();
}

std::vector<precrash::LoadedPlugin> readPreCrashPlugins(const std::filesystem::path& diagnosticsFolder)
{
    QFile file(QString::fromStdString((diagnosticsFolder / "pre-crash.json").string()));
    QByteArray text;
    // A missing or unreadable file leaves text empty, which does not parse to an object, so the
    // result is an empty list.
    if (file.open(QIODevice::ReadOnly))
        text = file.readAll();
    const QJsonDocument document = QJsonDocument::fromJson(text);
    if (!document.isObject())
        return {};
    // A missing or non-array loadedPlugins converts to an empty array, which gives an empty list.
    return precrash::readPluginList(document.object().value(QLatin1String("loadedPlugins")).toArray());
}

} // namespace ZOQ
