#pragma once

#include <filesystem>
#include <string>
#include <vector>

class QJsonArray;

// pre-crash.json: a snapshot of the running configuration that the crash
// handler embeds into last-crash.json and the next start reads back.
namespace ZOQ::precrash {

struct LoadedPlugin {
    std::string id;
    std::string version;
    std::string module; // file name of the plug-in's library, no folder
};

struct Info {
    std::string appVersion;
    std::string buildConfig;
    std::string qtVersion;
    std::string osName;
    std::string osVersion;
    std::string osArch;
    std::string locale;
    std::vector<LoadedPlugin> loadedPlugins;
};

std::string buildJson(const Info& info);

// Reads a loadedPlugins array: elements that are not objects count as empty
// objects, non-string members as empty text, and entries without an id are
// dropped.
std::vector<LoadedPlugin> readPluginList(const QJsonArray& array);

} // namespace ZOQ::precrash

namespace ZOQ {

class PreCrashWriter {
public:
    explicit PreCrashWriter(std::filesystem::path diagnosticsFolder);

    std::filesystem::path filePath() const;
    // Rewrites the file in place; true when the whole text was written.
    bool refresh(const precrash::Info& info) const;

private:
    std::filesystem::path m_folder;
};

// The plug-in list of the folder's pre-crash.json; empty when there is none.
std::vector<precrash::LoadedPlugin> readPreCrashPlugins(const std::filesystem::path& diagnosticsFolder);

} // namespace ZOQ
