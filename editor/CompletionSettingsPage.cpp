/*
 * Builds the preferences page for the completion options and moves values between its controls and
 * QSettings through loadOptions and saveOptions. createWidget creates the controls on a fresh
 * page, hands their captions to Retranslator and SettingsPageCaptions helpers installed on that
 * page, and then fills them from the stored settings. apply reads the controls that still exist
 * into default options and saves them. reset reloads the controls from settings.
 */
#include "editor/CompletionSettingsPage.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFormLayout>
#include <QLabel>
#include <QSettings>
#include <QSpinBox>
#include <QVBoxLayout>
#include <QWidget>

#include "editor/CompletionController.h"
#include "editor/SettingsPageCaptions.h"
#include "plugin/Retranslator.h"

namespace ZOQ {

namespace {
QString tr(const char* text)
{
    // Every text is translated under one fixed context, whichever code calls tr.
    return QCoreApplication::translate("ZOQ::CompletionSettingsPage", text);
}

QSpinBox* spinBox(QWidget* parent, int minimum, int maximum)
{
    auto* box = new QSpinBox(parent);
    box->setRange(minimum, maximum);
    return box;
}
} // namespace

CompletionSettingsPage::CompletionSettingsPage(QSettings& settings)
    : settings_(settings)
{
}

CompletionSettingsPage::~CompletionSettingsPage() = default;

std::string CompletionSettingsPage::category() const
{
    // Translated at each call; title returns the same text.
    return tr("Auto-Completion").toStdString();
}

std::string CompletionSettingsPage::title() const
{
    return category();
}

std::string CompletionSettingsPage::scope() const
{
    return {};
}

QWidget* CompletionSettingsPage::createWidget(QWidget* parent)
{
    auto* page = new QWidget(parent);
    auto* box = new QVBoxLayout(page);
    auto* form = new QFormLayout;
    box->addLayout(form);
    auto* retranslator = plugin::Retranslator::installOn(page);
    auto* captions = editor::SettingsPageCaptions::installOn(page);

    enabledBox_ = new QCheckBox(page);
    // Each callback tests the QPointer first, since the page and its boxes can be deleted while
    // this object lives on.
    captions->add([this] {
        if (enabledBox_)
            enabledBox_->setText(tr("Enable auto-completion"));
    });
    form->addRow(enabledBox_);

    // loadOptions raises values below 1 but sets no upper bound, so a stored value above the range
    // is clamped by QSpinBox::setValue when loaded. For example, a stored minPrefix of 12 shows as
    // 9.
    minPrefixBox_ = spinBox(page, 1, 9);
    retranslator->row(form, minPrefixBox_, [] { return tr("Show after typing N characters:"); });

    ignoreCaseBox_ = new QCheckBox(page);
    chooseSingleBox_ = new QCheckBox(page);
    captions->add([this] {
        if (ignoreCaseBox_)
            ignoreCaseBox_->setText(tr("Case-insensitive matching"));
        if (chooseSingleBox_)
            chooseSingleBox_->setText(tr("Insert a single match without showing the list"));
    });
    form->addRow(ignoreCaseBox_);
    form->addRow(chooseSingleBox_);

    visibleRowsBox_ = spinBox(page, 1, 30);
    retranslator->row(form, visibleRowsBox_, [] { return tr("Visible rows in the popup:"); });
    maxItemsBox_ = spinBox(page, 1, 5000);
    retranslator->row(form, maxItemsBox_, [] { return tr("Maximum suggestions:"); });

    auto* sources = new QLabel(page);
    // The label is captured as its own QPointer, as there is no member to test for it.
    captions->add([sources = QPointer<QLabel>(sources)] {
        if (sources)
            sources->setText(tr("Suggestion sources:"));
    });
    form->addRow(sources);

    keywordsBox_ = new QCheckBox(page);
    bufferWordsBox_ = new QCheckBox(page);
    captions->add([this] {
        if (keywordsBox_)
            keywordsBox_->setText(tr("Language keywords (from the file's syntax)"));
        if (bufferWordsBox_)
            bufferWordsBox_->setText(tr("Words from open files"));
    });
    form->addRow(keywordsBox_);
    form->addRow(bufferWordsBox_);

    box->addStretch(1);
    // Filled last, once every control exists, because loadIntoWidgets skips any null pointer.
    loadIntoWidgets();
    return page;
}

void CompletionSettingsPage::apply()
{
    // Starts from defaults: a field whose control is gone is saved with its default value, not the
    // value stored before.
    completion::CompletionOptions o;
    if (enabledBox_)
        o.enabled = enabledBox_->isChecked();
    if (minPrefixBox_)
        o.minPrefix = minPrefixBox_->value();
    if (ignoreCaseBox_)
        o.ignoreCase = ignoreCaseBox_->isChecked();
    if (chooseSingleBox_)
        o.chooseSingle = chooseSingleBox_->isChecked();
    if (visibleRowsBox_)
        o.maxVisibleRows = visibleRowsBox_->value();
    if (maxItemsBox_)
        o.maxItems = maxItemsBox_->value();
    if (keywordsBox_)
        o.useKeywords = keywordsBox_->isChecked();
    if (bufferWordsBox_)
        o.useBufferWords = bufferWordsBox_->isChecked();
    completion::saveOptions(settings_, o);
}

void CompletionSettingsPage::reset()
{
    loadIntoWidgets();
}

void CompletionSettingsPage::loadIntoWidgets()
{
    // Values below 1 come back already raised to 1.
    const auto o = completion::loadOptions(settings_);
    if (enabledBox_)
        enabledBox_->setChecked(o.enabled);
    if (minPrefixBox_)
        minPrefixBox_->setValue(o.minPrefix);
    if (ignoreCaseBox_)
        ignoreCaseBox_->setChecked(o.ignoreCase);
    if (chooseSingleBox_)
        chooseSingleBox_->setChecked(o.chooseSingle);
    if (visibleRowsBox_)
        visibleRowsBox_->setValue(o.maxVisibleRows);
    if (maxItemsBox_)
        maxItemsBox_->setValue(o.maxItems);
    if (keywordsBox_)
        keywordsBox_->setChecked(o.useKeywords);
    if (bufferWordsBox_)
        bufferWordsBox_->setChecked(o.useBufferWords);
}

} // namespace ZOQ
