#pragma once

#include <string>

#include <QPointer>

#include "plugin/ISettings.h"
#include "plugin/ISettingsRegistry.h"

class QCheckBox;
class QComboBox;
class QSpinBox;

namespace zoq::indent {

// Preferences › Indentation over the plug-in's settings. The dialog owns the
// widget; the page keeps guarded pointers and skips controls that are gone.
class IndentationSettingsPage final : public ZOQ::plugin::ISettingsPage {
public:
    explicit IndentationSettingsPage(ZOQ::plugin::ISettings& settings);

    std::string category() const override { return "Indentation"; }
    std::string title() const override { return "Indentation"; }
    std::string scope() const override;
    QWidget* createWidget(QWidget* parent) override;
    void apply() override;
    void reset() override;

private:
    ZOQ::plugin::ISettings& settings_;
    QPointer<QComboBox> style_;
    QPointer<QSpinBox> width_;
    QPointer<QComboBox> wrap_;
    QPointer<QCheckBox> smartPaste_;
};

} // namespace zoq::indent
