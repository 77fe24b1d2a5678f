#pragma once

#include <string>

#include <QPointer>

#include "plugin/ISettingsRegistry.h"

class QCheckBox;
class QSpinBox;

namespace ZOQ::plugin {
class ISettings;
}

namespace ZOQ::docstats {

// The statistics page of the preferences: the status-bar metrics, the
// reading speed and the size above which live updates slow down.
class DocumentStatsPage final : public plugin::ISettingsPage {
public:
    DocumentStatsPage(plugin::ISettings& settings, std::string scope);

    std::string category() const override;
    std::string title() const override;
    QWidget* createWidget(QWidget* parent) override;
    void apply() override;
    void reset() override;
    std::string scope() const override;

    void loadIntoWidgets();

private:
    plugin::ISettings& settings_;
    std::string scope_;
    QPointer<QCheckBox> enabledBox_;
    // Words, characters, characters without spaces, lines, bytes, reading time.
    QPointer<QCheckBox> metricBoxes_[6];
    QPointer<QSpinBox> speedBox_;
    QPointer<QSpinBox> limitBox_;
};

} // namespace ZOQ::docstats
