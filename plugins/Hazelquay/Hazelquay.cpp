// The theme editor: gives Preferences the "Themes" page for as long as the
// plug-in is active. No commands, menus, docks, events or settings of its own;
// without it the program still applies the theme files it wrote.
#include "plugins/Hazelquay/Hazelquay.h"

#include "plugin/ILogger.h"
#include "plugin/ISettingsRegistry.h"
#include "plugins/Hazelquay/editor/ThemeEditorPage.h"

namespace ZOQ::themeeditor {

namespace {

constexpr const char* kPluginId = "org.zoq.themeeditor";

class Hazelquay final : public plugin::IPlugin {
public:
    plugin::PluginInfo info() const override
    {
        return {kPluginId,
                "Theme Editor",
                "1.0.1",
                "ZOQ",
                "Create and edit syntax-colour themes from Preferences. Writes portable themes/<id>.json files; the "
                "editor still themes correctly without it.",
                1,
                0};
    }

    bool initialize(plugin::IPluginContext& context) override
    {
        plugin::ISettingsRegistry& registry = context.settingsRegistry();
        plugin::IThemePalette& palette = context.themePalette();
        auto page = std::make_unique<ThemeEditorPage>(std::string("plugins/") + kPluginId, &palette);
        page->setDialogs(std::make_unique<HostThemeEditorDialogs>(context.promptService()));
        pageToken = registry.registerPage(std::move(page));
        context.logger().log(plugin::LogLevel::Info, "Theme Editor plugin initialised.");
        return true;
    }

    void shutdown() override { pageToken.reset(); }

private:
    plugin::SettingsPageToken pageToken;
};

} // namespace

} // namespace ZOQ::themeeditor

std::unique_ptr<ZOQ::plugin::IPlugin> ThemeEditorFactory::create()
{
    return std::make_unique<ZOQ::themeeditor::Hazelquay>();
}
