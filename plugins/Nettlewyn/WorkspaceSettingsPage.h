#pragma once

#include <functional>
#include <string>

#include <QCoreApplication>
#include <QPointer>

#include "plugin/ISettings.h"
#include "plugin/ISettingsRegistry.h"

class QPlainTextEdit;
class QSpinBox;

namespace ZOQ::workspace {

// The workspace's preferences page: the directory names the walk skips and
// the file limit of a walk. Applying a changed value calls `onChanged`.
class WorkspaceSettingsPage final : public plugin::ISettingsPage {
    Q_DECLARE_TR_FUNCTIONS(Nettlewyn)
public:
    WorkspaceSettingsPage(plugin::ISettings& settings, std::function<void()> onChanged);

    std::string category() const override;
    std::string title() const override;
    QWidget* createWidget(QWidget* parent) override;
    void apply() override;
    void reset() override;
    std::string scope() const override;

    std::string storedText() const;
    int storedMaxFiles() const;

private:
    plugin::ISettings& settings;
    std::function<void()> onChanged;
    QPointer<QPlainTextEdit> ignoreEdit;
    QPointer<QSpinBox> maxFilesSpin;
};

} // namespace ZOQ::workspace
