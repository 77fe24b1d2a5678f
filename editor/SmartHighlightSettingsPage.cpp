/*
 * Builds the smart-highlight preferences page and copies values between its controls and the
 * settings. createWidget creates the controls, registers captions so that they retranslate on
 * language change, then calls reset to load the current values. apply reads the controls back and
 * saves them, and reset reloads them. Controls are held through QPointer, so apply and reset skip
 * any control already destroyed with its page.
 */
#include "editor/SmartHighlightSettingsPage.h"

#include <algorithm>

#include <QCheckBox>
#include <QCoreApplication>
#include <QFormLayout>
#include <QLabel>
#include <QSettings>
#include <QSpinBox>
#include <QVBoxLayout>
#include <QWidget>

#include "editor/SettingsPageCaptions.h"
#include "editor/SmartHighlightController.h"
#include "plugin/Retranslator.h"

namespace ZOQ {

namespace {
// A fixed context string is used, so translations are looked up under the page's class name rather
// than a QObject's.
QString tr(const char* text)
{
    return QCoreApplication::translate("ZOQ::SmartHighlightSettingsPage", text);
}
} // namespace

SmartHighlightSettingsPage::SmartHighlightSettingsPage(QSettings& settings)
    : settings_(settings)
{
}

SmartHighlightSettingsPage::~SmartHighlightSettingsPage() = default;

std::string SmartHighlightSettingsPage::category() const
{
    // The category is translated on every call, and title returns the same text.
    return tr("Smart Highlight").toStdString();
}

std::string SmartHighlightSettingsPage::title() const
{
    return category();
}

std::string SmartHighlightSettingsPage::scope() const
{
    return {};
}

QWidget* SmartHighlightSettingsPage::createWidget(QWidget* parent)
{
    auto* page = new QWidget(parent);
    auto* box = new QVBoxLayout(page);
    auto* retranslator = plugin::Retranslator::installOn(page);
    // installOn returns the holder already on the page if there is one, so captions never end up
    // split across two filters.
    auto* captions = editor::SettingsPageCaptions::installOn(page);

    auto* description = new QLabel(page);
    description->setWordWrap(true);
    box->addWidget(description);
    // Each caption checks its widget because the caption stays stored for as long as the holder
    // lives and reruns on every language change.
    captions->add([description = QPointer<QLabel>(description)] {
        if (description)
            description->setText(tr("Highlight every occurrence of the selected text in the current document."));
    });

    auto* form = new QFormLayout;
    box->addLayout(form);
    enabledBox_ = new QCheckBox(page);
    matchCaseBox_ = new QCheckBox(page);
    wholeWordBox_ = new QCheckBox(page);
    // The lambda captures the page object and reaches the boxes through their guarded pointers.
    captions->add([this] {
        if (enabledBox_)
            enabledBox_->setText(tr("Enable smart highlighting"));
        if (matchCaseBox_)
            matchCaseBox_->setText(tr("Match case"));
        if (wholeWordBox_)
            wholeWordBox_->setText(tr("Match whole word only"));
    });
    form->addRow(enabledBox_);
    form->addRow(matchCaseBox_);
    form->addRow(wholeWordBox_);

    minLengthBox_ = new QSpinBox(page);
    // This range matches the clamp in reset.
    minLengthBox_->setRange(1, 100);
    retranslator->row(form, minLengthBox_, [] { return tr("Minimum selection length:"); });

    delayBox_ = new QSpinBox(page);
    // Delays run from 0 to 2000 ms in steps of 50.
    delayBox_->setRange(0, 2000);
    delayBox_->setSingleStep(50);
    captions->add([this] {
        if (delayBox_)
            delayBox_->setSuffix(tr(" ms"));
    });
    retranslator->row(form, delayBox_, [] { return tr("Highlight delay:"); });

    box->addStretch(1);
    // reset runs only after every control exists, so each control gets its stored value.
    reset();
    return page;
}

void SmartHighlightSettingsPage::apply()
{
    // Options start from their defaults, so any field whose control is gone keeps the default
    // value.
    SmartHighlightController::Options options;
    if (enabledBox_)
        options.enabled = enabledBox_->isChecked();
    if (matchCaseBox_)
        options.matchCase = matchCaseBox_->isChecked();
    if (wholeWordBox_)
        options.wholeWord = wholeWordBox_->isChecked();
    if (minLengthBox_)
        options.minLength = minLengthBox_->value();
    if (delayBox_)
        options.debounceMs = delayBox_->value();
    smarthl::saveOptions(settings_, options);
}

void SmartHighlightSettingsPage::reset()
{
    const auto options = smarthl::loadOptions(settings_);
    if (enabledBox_)
        enabledBox_->setChecked(options.enabled);
    if (matchCaseBox_)
        matchCaseBox_->setChecked(options.matchCase);
    if (wholeWordBox_)
        wholeWordBox_->setChecked(options.wholeWord);
    // The stored length is clamped to the spin box range; for example, a stored 500 shows as 100.
    if (minLengthBox_)
        minLengthBox_->setValue(static_cast<int>(std::clamp<std::int64_t>(options.minLength, 1, 100)));
    if (delayBox_)
        delayBox_->setValue(options.debounceMs);
}

} // namespace ZOQ
