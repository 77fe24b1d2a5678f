#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <QCoreApplication>
#include <QPointer>
#include <QString>

#include "plugin/ISettingsRegistry.h"
#include "pluginhost/DiscoveredPluginInfo.h"

class QLabel;
class QPushButton;
class QTableWidget;
class QWidget;

namespace ZOQ {

namespace plugin_host {
class IPluginHost;
}
namespace prompt {
class IProvider;
class ProviderSource;
} // namespace prompt

// The status column's text for one discovered plug-in.
QString pluginStatusText(const plugin_host::DiscoveredPluginInfo& info,
                         const std::vector<plugin_host::DiscoveredPluginInfo>& all);

// Dotted versions, numeric where both parts are digits: negative, 0 or positive.
int compareVersions(std::string_view left, std::string_view right);

// The Preferences page listing every discovered plug-in: enabling, disabling,
// installing from a package and removing, all through the plug-in host and
// all taking effect at the next start.
class PluginsSettingsPage final : public plugin::ISettingsPage {
    Q_DECLARE_TR_FUNCTIONS(ZOQ::PluginsSettingsPage)
public:
    using PromptFactory = std::function<prompt::IProvider*()>;

    PluginsSettingsPage(plugin_host::IPluginHost& host, PromptFactory prompts);
    ~PluginsSettingsPage() override;

    std::string category() const override;
    std::string title() const override;
    QWidget* createWidget(QWidget* parent) override;
    void apply() override;
    void reset() override;
    std::string scope() const override;

    void retranslate();
    void reloadTable();
    void onSelectionChanged();
    void onInstallClicked();
    void onUninstallClicked();

    // Null while no dialog shows the page.
    QTableWidget* table() const;
    QPushButton* installButton() const;
    QPushButton* uninstallButton() const;

private:
    bool askYesNo(const char* id, const QString& title, const QString& text);
    void tell(const char* id, bool warning, const QString& title, const QString& text);

    plugin_host::IPluginHost& host;
    std::unique_ptr<prompt::ProviderSource> promptSource;
    QPointer<QWidget> page;
    QPointer<QTableWidget> tableWidget;
    QPointer<QPushButton> install;
    QPointer<QPushButton> uninstall;
    QPointer<QLabel> notice;
};

} // namespace ZOQ
