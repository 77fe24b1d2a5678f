#pragma once

#include <functional>
#include <memory>
#include <string>

#include <QCoreApplication>
#include <QPointer>
#include <QString>

#include "plugin/ISettingsRegistry.h"

class QCheckBox;
class QComboBox;
class QFontComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QWidget;

namespace ZOQ {

class SyntaxController;

namespace plugin {
class ISettings;
}
namespace prompt {
class IProvider;
class ProviderSource;
} // namespace prompt

// The first page of the Preferences: interface language, theme, editor font,
// window rendering, single instance, safe mode, EditorConfig, file watching
// and backups, stored in the "app" scope. Lives as long as the window; its
// widget as long as one dialog, so every step checks the widget is there.
class GeneralSettingsPage final : public plugin::ISettingsPage {
    Q_DECLARE_TR_FUNCTIONS(ZOQ::GeneralSettingsPage)
public:
    using PromptFactory = std::function<prompt::IProvider*()>;

    GeneralSettingsPage(plugin::ISettings& settings, SyntaxController* syntax, PromptFactory prompts);
    ~GeneralSettingsPage() override;

    std::string category() const override;
    std::string title() const override;
    QWidget* createWidget(QWidget* parent) override;
    void apply() override;
    void reset() override;
    std::string scope() const override;

    // True once after an apply chose a rendering mode other than the one this run started with.
    bool consumeRestartNeeded();
    void populateThemes();
    void updateBackupEnabled();
    void updateFileWatchEnabled();
    void browseBackupFolder();

private:
    void retranslate();

    plugin::ISettings& settings;
    SyntaxController* syntax;
    std::unique_ptr<prompt::ProviderSource> promptSource;
    std::string startupRenderingMode;
    bool restartNeeded = false;
    QString lastAppliedTheme;

    QPointer<QWidget> page;
    QPointer<QComboBox> language;
    QPointer<QComboBox> theme;
    QPointer<QFontComboBox> font;
    QPointer<QSpinBox> fontSize;
    QPointer<QComboBox> rendering;
    QPointer<QLabel> renderingHint;
    QPointer<QCheckBox> singleInstance;
    QPointer<QCheckBox> safeMode;
    QPointer<QCheckBox> editorConfig;
    QPointer<QLabel> fileWatchHeading;
    QPointer<QCheckBox> fileWatch;
    QPointer<QCheckBox> autoReload;
    QPointer<QLabel> backupHeading;
    QPointer<QComboBox> backupMode;
    QPointer<QComboBox> backupLocation;
    QPointer<QLineEdit> backupDir;
    QPointer<QPushButton> backupBrowse;
    QPointer<QComboBox> backupRetention;
    QPointer<QSpinBox> backupKeep;
};

} // namespace ZOQ
