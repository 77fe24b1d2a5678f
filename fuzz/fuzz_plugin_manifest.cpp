// A plug-in's plugin.json as a package or a plug-in library carries it.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include <QJsonDocument>
#include <QJsonObject>

#include "pluginhost/PluginMetadata.h"
#include "pluginhost/QtPluginLoaderBackend.h"

namespace {

class QuietLogger final : public ZOQ::plugin::ILogger {
public:
    void log(ZOQ::plugin::LogLevel, std::string_view) override {}
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    namespace host = ZOQ::plugin_host::detail;
    static QuietLogger logger;
    static const host::QtPluginLoaderBackend backend(logger);
    backend.parseManifest(std::vector<std::uint8_t>(data, data + size));
    // The metadata of a library names its menus as well.
    const QJsonDocument document = QJsonDocument::fromJson(
        QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    host::metadata::readMenus(document.object());
    return 0;
}
