/*
 * Declares the settings page. It holds a reference to the caller's QSettings, which must therefore
 * outlive the page, and guarded pointers to the five controls that createWidget creates.
 */
#pragma once

#include <QPointer>

#include "plugin/ISettingsRegistry.h"

class QCheckBox;
class QSettings;
class QSpinBox;

namespace ZOQ {

// Preferences page of the smart-highlight options ("smartHighlight/" keys).
class SmartHighlightSettingsPage : public plugin::ISettingsPage {
public:
    explicit SmartHighlightSettingsPage(QSettings& settings);
    ~SmartHighlightSettingsPage() override;

    std::string category() const override;
    std::string title() const override;
    QWidget* createWidget(QWidget* parent) override;
    void apply() override;
    void reset() override;
    std::string scope() const override;

private:
    QSettings& settings_;
    QPointer<QCheckBox> enabledBox_;
    QPointer<QCheckBox> matchCaseBox_;
    QPointer<QCheckBox> wholeWordBox_;
    QPointer<QSpinBox> minLengthBox_;
    QPointer<QSpinBox> delayBox_;
};

} // namespace ZOQ
