#pragma once

#include <functional>
#include <string>

#include <QCoreApplication>
#include <QPointer>

#include "plugin/ISettingsRegistry.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSettings;
class QSpinBox;
class QWidget;

namespace ZOQ {

// The "Printing" page of the Preferences: colours, line numbers, wrapping,
// size adjustment, header and footer of prints, and a summary of the page
// layout with a button that runs page setup. Every load and apply reads the
// settings store afresh; the page keeps no copy of the settings.
class PrintSettingsPage final : public plugin::ISettingsPage {
    Q_DECLARE_TR_FUNCTIONS(ZOQ::PrintSettingsPage)
public:
    // Runs page setup over the given parent; true when it was accepted and stored.
    using PageSetup = std::function<bool(QWidget* parent)>;

    PrintSettingsPage(QSettings& settings, PageSetup pageSetup);
    ~PrintSettingsPage() override;

    std::string category() const override;
    std::string title() const override;
    QWidget* createWidget(QWidget* parent) override;
    void apply() override;
    void reset() override;
    std::string scope() const override;

    void loadIntoWidgets();
    void updateLayoutSummary();

private:
    QSettings& settings;
    PageSetup pageSetup;

    QPointer<QWidget> page;
    QPointer<QComboBox> colourMode;
    QPointer<QCheckBox> lineNumbers;
    QPointer<QCheckBox> wrapLongLines;
    QPointer<QSpinBox> magnification;
    QPointer<QLineEdit> header;
    QPointer<QLineEdit> footer;
    QPointer<QLabel> hint;
    QPointer<QPushButton> pageSetupButton;
    QPointer<QLabel> summary;
};

} // namespace ZOQ
