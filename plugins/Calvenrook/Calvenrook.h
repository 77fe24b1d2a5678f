#pragma once

#include <QObject>
#include <QPointer>

#include "plugin/IPlugin.h"
#include "plugin/IPluginContext.h"
#include "plugin/IPluginFactory.h"
#include "plugins/Calvenrook/ThemeImportDialog.h"
#include "plugins/Calvenrook/engine/ThemeConverterRegistry.h"

namespace ZOQ::themeimport {

// Theme import: one command, "View/Import Colour Theme...", that opens the
// import dialog or brings it to the front. The plug-in owns the converters
// the dialog borrows.
class Calvenrook final : public plugin::IPlugin {
public:
    plugin::PluginInfo info() const override;
    bool initialize(plugin::IPluginContext& context) override;
    void shutdown() override;

private:
    void open();

    plugin::IThemeService* themeService = nullptr;
    plugin::IPromptService* promptService = nullptr;
    plugin::ISettings* settings = nullptr;
    plugin::ILogger* logger = nullptr;
    ThemeConverterRegistry registry;
    QPointer<ThemeImportDialog> dialog;
    // Released in reverse order: the menu entry before its command.
    plugin::CommandToken commandToken;
    plugin::MenuToken menuToken;
};

} // namespace ZOQ::themeimport

class ThemeImportFactory final : public QObject, public ZOQ::plugin::IPluginFactory {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID ZOQ_PLUGIN_FACTORY_IID FILE "plugin.json")
    Q_INTERFACES(ZOQ::plugin::IPluginFactory)

public:
    std::unique_ptr<ZOQ::plugin::IPlugin> create() override;
};
