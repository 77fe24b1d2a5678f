/*
 * Declares the syntax colouring settings page: it borrows the application's QSettings and an
 * optional controller that lists themes, and holds guarded pointers to the widgets that
 * createWidget builds and that reset, apply and populateThemes fill or read.
 */
#pragma once

#include <QPointer>
#include <QString>

#include "plugin/ISettingsRegistry.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QSettings;
class QSpinBox;

namespace ZOQ {

class SyntaxController;

// The "Syntax Colouring" preferences page: reads and writes the syntax/ settings only.
class SyntaxSettingsPage : public plugin::ISettingsPage {
public:
    SyntaxSettingsPage(QSettings& settings, SyntaxController* controller);

    std::string category() const override;
    std::string title() const override;
    QWidget* createWidget(QWidget* parent) override;
    void apply() override;
    void reset() override;
    std::string scope() const override;

    // Refills the theme box and selects the stored theme; does nothing before createWidget or
    // after the box is destroyed.
    void populateThemes();

private:
    // A reference: the settings object must outlive the page.
    QSettings& settings_;
    SyntaxController* controller_ = nullptr;
    // These become null once the page widget and its children are destroyed, which every method
    // checks before use.
    QPointer<QCheckBox> enabled_;
    QPointer<QComboBox> theme_;
    QPointer<QCheckBox> comments_;
    QPointer<QCheckBox> strings_;
    QPointer<QCheckBox> numbers_;
    QPointer<QCheckBox> keywords_;
    QPointer<QSpinBox> maxSize_;
    QPointer<QLineEdit> overrides_;
    // The theme id selected when the list was last filled or applied; apply compares the current
    // selection with it.
    QString loadedThemeId_;
};

} // namespace ZOQ
