#pragma once

// Real plug-in packages for the package tests: manifests, native packages
// around the built test plug-ins, Python packages.

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "PluginFixtures.h"
#include "ZipWriter.h"

namespace zoqtest {

using Items = std::vector<ZipItem>;

inline std::string fileBytes(std::filesystem::path const& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The bytes of a built test plug-in library (see PluginFixtures.h).
inline std::string libraryBytes(QString const& name)
{
    return fileBytes(builtPluginPath(name).toStdString());
}

// A plugin.json with id, apiVersion 1 and the given extra members ("\"k\": v, ...").
inline std::string manifestJson(std::string const& id, std::string const& extra = {})
{
    std::string json = "{\"id\": \"" + id + "\", \"name\": \"Name of " + id + "\", \"version\": \"1.0\"";
    if (extra.find("\"apiVersion\"") == std::string::npos)
        json += ", \"apiVersion\": 1";
    if (!extra.empty())
        json += ", " + extra;
    return json + "}";
}

// A native package of the built plug-in `library`, whose manifest says id
// and version, under `prefix` (such as "folder/") in the archive.
inline std::vector<ZipItem> nativePackage(QString const& library, std::string const& id,
                                          std::string const& version = "1.0", std::string const& prefix = {})
{
    return {
        zipFile(prefix + "plugin.json", manifestJson(id, "\"entry\": \"native\", \"version\": \"" + version + "\"")),
        zipFile(prefix + "lib" + library.toStdString() + ".so", libraryBytes(library)),
        zipFile(prefix + "VERSION.txt", version)};
}

inline std::vector<ZipItem> pythonPackage(std::string const& id, std::string const& module = "hello",
                                          std::string const& source = "def register(host):\n    pass\n")
{
    return {zipFile("plugin.json", manifestJson(id, "\"entry\": \"python\", \"module\": \"" + module + "\"")),
            zipFile(module + ".py", source)};
}

// Every path below root, for checking that nothing was written elsewhere.
inline std::vector<std::filesystem::path> treeBelow(std::filesystem::path const& root)
{
    std::vector<std::filesystem::path> found;
    std::error_code ec;
    for (std::filesystem::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec))
        found.push_back(it->path());
    std::sort(found.begin(), found.end());
    return found;
}

} // namespace zoqtest
