#pragma once

#include <string>

#include <QPointer>

#include "plugin/ISettingsRegistry.h"
#include "plugins/Kestrelune/php/PhpRunners.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;

namespace ZOQ::plugin {
class ISettings;
}

namespace ZOQ::htmlpreview {

// The PHP settings of the HTML preview, in the plug-in's own scope.
struct PhpConfig {
    PhpMode mode = PhpMode::Disabled;
    std::string phpPath;
    bool liveRefresh = false;
    std::string baseUrl = "http://127.0.0.1:8000";
    std::string docRoot;
};

namespace phpkeys {
inline constexpr const char* kMode = "php/mode";
inline constexpr const char* kPath = "php/path";
inline constexpr const char* kLiveRefresh = "php/liveRefresh";
inline constexpr const char* kBaseUrl = "php/server/baseUrl";
inline constexpr const char* kDocRoot = "php/server/docRoot";
} // namespace phpkeys

// Values as stored, untrimmed; an unknown mode reads as Disabled.
PhpConfig loadPhpConfig(const plugin::ISettings& settings);

// The preferences page on which the user chooses how PHP files are previewed.
class PhpPreviewPage final : public plugin::ISettingsPage {
public:
    PhpPreviewPage(plugin::ISettings& settings, std::string scope);

    std::string category() const override;
    std::string title() const override;
    QWidget* createWidget(QWidget* parent) override;
    void apply() override;
    void reset() override;
    std::string scope() const override;

private:
    void loadIntoWidgets();
    void syncEnabled();

    plugin::ISettings& settings;
    std::string scopeName;
    QPointer<QComboBox> modeCombo;
    QPointer<QGroupBox> runGroup;
    QPointer<QLineEdit> pathEdit;
    QPointer<QCheckBox> liveRefreshCheck;
    QPointer<QLabel> modeHint;
    QPointer<QGroupBox> serverGroup;
    QPointer<QLineEdit> baseUrlEdit;
    QPointer<QLineEdit> docRootEdit;
};

} // namespace ZOQ::htmlpreview
