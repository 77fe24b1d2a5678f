/*
 * Declares the completion preferences page: a reference to the settings store it reads and writes,
 * which must outlive it, and guarded pointers to the controls of the last widget it created.
 */
#pragma once

#include <QPointer>

#include "plugin/ISettingsRegistry.h"

class QCheckBox;
class QSettings;
class QSpinBox;

namespace ZOQ {

// Preferences page of the completion options ("completion/" keys).
class CompletionSettingsPage : public plugin::ISettingsPage {
public:
    explicit CompletionSettingsPage(QSettings& settings);
    ~CompletionSettingsPage() override;

    std::string category() const override;
    std::string title() const override;
    QWidget* createWidget(QWidget* parent) override;
    void apply() override;
    void reset() override;
    std::string scope() const override;

private:
    void loadIntoWidgets();

    QSettings& settings_;
    // These become null once the page widget deletes its children; apply and loadIntoWidgets test
    // each one before use.
    QPointer<QCheckBox> enabledBox_;
    QPointer<QSpinBox> minPrefixBox_;
    QPointer<QCheckBox> ignoreCaseBox_;
    QPointer<QCheckBox> chooseSingleBox_;
    QPointer<QSpinBox> visibleRowsBox_;
    QPointer<QSpinBox> maxItemsBox_;
    QPointer<QCheckBox> keywordsBox_;
    QPointer<QCheckBox> bufferWordsBox_;
};

} // namespace ZOQ
