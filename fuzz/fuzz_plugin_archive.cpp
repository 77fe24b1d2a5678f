// Plug-in packages (zip archives) a user installs: the whole staging of one,
// from reading its plugin.json and listing its entries to unpacking it into
// a folder and finding its library or module there.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "pluginhost/LibzipArchiveExtractor.h"
#include "pluginhost/PackageValidation.h"
#include "pluginhost/PluginManifest.h"
#include "pluginhost/QtPluginLoaderBackend.h"

namespace {

class QuietLogger final : public ZOQ::plugin::ILogger {
public:
    void log(ZOQ::plugin::LogLevel, std::string_view) override {}
};

std::filesystem::path workFolder()
{
    static const std::filesystem::path folder = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "fuzz-plugin-archive.XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            std::abort();
        return std::filesystem::path(pattern);
    }();
    return folder;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    namespace host = ZOQ::plugin_host::detail;
    static QuietLogger logger;
    static const host::QtPluginLoaderBackend backend(logger);
    static const host::LibzipArchiveExtractor extractor;
    // The folder is made before the clean-up is registered, so that it is
    // destroyed only after the clean-up has run at exit.
    static const int cleanup = (workFolder(), std::atexit([] {
                                    std::error_code ignored;
                                    std::filesystem::remove_all(workFolder(), ignored);
                                }));
    (void)cleanup;

    const std::filesystem::path package = workFolder() / "package.zip";
    const std::filesystem::path unpacked = workFolder() / "unpacked";
    {
        std::ofstream out(package, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }
    host::PluginManifest manifest;
    host::prepareStagedPackage(extractor, backend, package, unpacked, manifest);
    // Nothing may be written outside the folder it was unpacked into.
    for (const auto& entry : std::filesystem::directory_iterator(workFolder())) {
        if (entry.path() != package && entry.path() != unpacked)
            std::abort();
    }
    std::error_code ignored;
    std::filesystem::remove_all(unpacked, ignored);
    return 0;
}
