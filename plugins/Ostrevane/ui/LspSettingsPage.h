#pragma once

#include <functional>
#include <string>
#include <vector>

#include <QPointer>
#include <QUrl>

#include "plugin/IPromptService.h"
#include "plugin/ISettings.h"
#include "plugin/ISettingsRegistry.h"
#include "plugins/Ostrevane/discovery/ServerConfigLoading.h"

class QCheckBox;
class QLineEdit;

namespace ZOQ::lsp {

// Preferences › Language Server: per language with a server definition, the
// switch, an explicit executable and extra arguments; a restart on demand;
// the folder of the user's own definitions. The dialog owns the widget; the
// page keeps guarded pointers and skips editors that are gone.
class LspSettingsPage final : public plugin::ISettingsPage {
public:
    struct Row {
        std::string language;
        QPointer<QCheckBox> enabled;
        QPointer<QLineEdit> path;
        QPointer<QLineEdit> args;
    };

    using RestartFunction = std::function<void()>;
    using LanguagesRestartFunction = std::function<void(const std::vector<std::string>& languages)>;
    using UrlOpener = std::function<bool(const QUrl& url)>;

    LspSettingsPage(plugin::ISettings& settings, std::vector<LanguageOption> languages,
                    std::string userDefinitionsFolder, RestartFunction onRescan);

    std::string category() const override { return "Language Server"; }
    std::string title() const override { return "Language Server"; }
    QWidget* createWidget(QWidget* parent) override;
    // Stores the editors; restarts the languages whose values changed.
    void apply() override;
    void reset() override;
    std::string scope() const override { return "plugins/org.zoq.lsp"; }

    bool differsFromSettings() const;
    // The languages of the rows whose editors differ from the stored values.
    std::vector<std::string> changedLanguages() const;
    void writeToSettings();
    // Makes the folder (with its parents) and shows it in the file manager.
    bool openUserDefinitionsFolder();

    // Restarts only the given languages after apply; without it apply
    // restarts everything through the re-scan function.
    void setOnLanguagesChanged(LanguagesRestartFunction onLanguagesChanged);
    // Browse asks through the host's prompts; without them a file dialog opens.
    void setPromptService(plugin::IPromptService* prompts);
    // The desktop's URL handler unless replaced.
    void setUrlOpener(UrlOpener opener);

    const std::vector<Row>& rows() const { return rows_; }

private:
    void browseFor(QLineEdit* edit);

    plugin::ISettings& settings_;
    std::vector<LanguageOption> languages_;
    std::string userDefinitionsFolder_;
    RestartFunction onRescan_;
    LanguagesRestartFunction onLanguagesChanged_;
    plugin::IPromptService* prompts_ = nullptr;
    UrlOpener urlOpener_;
    std::vector<Row> rows_;
};

} // namespace ZOQ::lsp
