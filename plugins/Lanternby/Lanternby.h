#pragma once

#include <memory>

#include <QObject>

#include "plugin/IPlugin.h"
#include "plugin/IPluginContext.h"
#include "plugin/IPluginFactory.h"
#include "plugins/Lanternby/assoc/AssociationBackend.h"

namespace ZOQ::fileassoc {

// File associations: one preferences page, "File Associations", over the
// platform's association backend. No commands, menus, docks or events.
class Lanternby final : public plugin::IPlugin {
public:
    ~Lanternby() override;

    plugin::PluginInfo info() const override;
    bool initialize(plugin::IPluginContext& context) override;
    void shutdown() override;

private:
    plugin::ISettings* settings = nullptr;
    plugin::ILogger* logger = nullptr;
    std::unique_ptr<IAssociationBackend> backend;
    AppInfo appInfo;
    plugin::SettingsPageToken pageToken;
};

} // namespace ZOQ::fileassoc

class FileAssociationFactory final : public QObject, public ZOQ::plugin::IPluginFactory {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID ZOQ_PLUGIN_FACTORY_IID FILE "plugin.json")
    Q_INTERFACES(ZOQ::plugin::IPluginFactory)

public:
    std::unique_ptr<ZOQ::plugin::IPlugin> create() override;
};
