/*
 * Builds the syntax colouring preferences form and moves its values between the widgets and the
 * syntax/ keys of a shared QSettings. createWidget makes the controls and registers each row with
 * a Retranslator through a callback that returns the label and may retext the widget, then calls
 * reset to fill everything from the settings. apply writes the values back and syncs. The theme
 * box is filled by populateThemes from an "auto" entry plus the controller's themes, and it
 * remembers the id it selected so apply writes a theme only when the selection differs. reset and
 * apply skip any control whose QPointer is null.
 */
#include "syntax/SyntaxSettingsPage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFormLayout>
#include <QLineEdit>
#include <QSettings>
#include <QSpinBox>
#include <QVBoxLayout>

#include "plugin/Retranslator.h"
#include "syntax/SyntaxController.h"

namespace ZOQ {
namespace {

// Looks up text in the fixed "ZOQ::SyntaxSettingsPage" translation context; the row callbacks
// below call it each time the Retranslator rebuilds a row's texts.
QString tr(const char* text)
{
    return QCoreApplication::translate("ZOQ::SyntaxSettingsPage", text);
}

} // namespace

SyntaxSettingsPage::SyntaxSettingsPage(QSettings& settings, SyntaxController* controller)
    : settings_(settings)
    , controller_(controller)
{
}

std::string SyntaxSettingsPage::category() const
{
    return "Syntax Colouring";
}

std::string SyntaxSettingsPage::title() const
{
    return "Syntax Colouring";
}

std::string SyntaxSettingsPage::scope() const
{
    return {};
}

QWidget* SyntaxSettingsPage::createWidget(QWidget* parent)
{
    auto* page = new QWidget(parent);
    auto* outer = new QVBoxLayout(page);
    auto* form = new QFormLayout;
    outer->addLayout(form);
    // Each row below is given a callback that returns its label text and may also set texts on the
    // widget, so the Retranslator can recompute the row by calling it again.
    auto* retranslator = plugin::Retranslator::installOn(page);

    // Creates a check box into the given QPointer member and adds it as a label-less row; the
    // callback captures the raw pointer and the text literal by value because it outlives this
    // lambda, whose own captures are by reference.
    auto checkRow = [&](QPointer<QCheckBox>& box, const char* text) {
        box = new QCheckBox(page);
        QCheckBox* raw = box;
        // A row without a label: the check box carries its own re-translated text.
        retranslator->row(form, raw, [raw, text] {
            raw->setText(tr(text));
            return QString();
        });
    };
    checkRow(enabled_, "Enable syntax colouring");
    theme_ = new QComboBox(page);
    // Theme entries carry the translated words Dark and Light, so a retranslation rebuilds the
    // list; the count check skips this while the box is still empty, as it is until reset at the
    // end of this method fills it.
    retranslator->row(form, theme_, [this] {
        if (theme_ && theme_->count() > 0)
            populateThemes();
        return tr("Colour theme:");
    });
    checkRow(comments_, "Colour comments");
    checkRow(strings_, "Colour strings");
    checkRow(numbers_, "Colour numbers");
    checkRow(keywords_, "Colour keywords and types");
    maxSize_ = new QSpinBox(page);
    // 0 to 1048576 KB, that is up to 1 GiB; the minimum 0 is shown as the special value text "No
    // limit" instead of "0 KB".
    maxSize_->setRange(0, 1048576);
    retranslator->row(form, maxSize_, [this] {
        maxSize_->setSuffix(tr(" KB"));
        maxSize_->setSpecialValueText(tr("No limit"));
        return tr("Skip files larger than:");
    });
    overrides_ = new QLineEdit(page);
    overrides_->setPlaceholderText(QStringLiteral("ext=colorizer;ext=colorizer  (e.g. h=cpp;inc=php)"));
    retranslator->row(form, overrides_, [] { return tr("Extension overrides:"); });
    outer->addStretch(1);
    // Fills every control from the settings before the page is returned; this is the first
    // populateThemes call for the new combo box.
    reset();
    return page;
}

void SyntaxSettingsPage::populateThemes()
{
    if (!theme_)
        return;
    // Rebuilt from scratch each time, with the "auto" entry always first, so index 0 is the
    // fallback selection.
    theme_->clear();
    theme_->addItem(tr("Follow application theme"), QStringLiteral("auto"));
    if (controller_) {
        for (const auto& theme : controller_->themes()) {
            // Any variant other than "dark" is labelled Light; a theme named Ocean with variant
            // "dark" shows as "Ocean (Dark)" and stores its id as the item data.
            const QString variant = theme.variant == "dark" ? tr("Dark") : tr("Light");
            theme_->addItem(QStringLiteral("%1 (%2)").arg(QString::fromStdString(theme.name), variant),
                            QString::fromStdString(theme.id));
        }
    }
    // An unset key reads as "auto"; a stored id no longer among the themes leaves index 0, so
    // loadedThemeId_ becomes "auto" rather than the stored id, and apply will not write unless the
    // user picks something else.
    const QString current = settings_.value(QStringLiteral("syntax/themeId"), QStringLiteral("auto")).toString();
    int index = 0;
    for (int i = 0; i < theme_->count(); ++i) {
        if (theme_->itemData(i).toString() == current) {
            index = i;
            break;
        }
    }
    theme_->setCurrentIndex(index);
    loadedThemeId_ = theme_->itemData(index).toString();
}

void SyntaxSettingsPage::reset()
{
    // Every colouring flag defaults to checked when its key is missing.
    auto load = [this](QCheckBox* box, const char* key) {
        if (box)
            box->setChecked(settings_.value(QLatin1String(key), true).toBool());
    };
    load(enabled_, "syntax/enabled");
    // Also resets loadedThemeId_, so after reset an earlier unapplied theme choice no longer
    // counts as a change.
    populateThemes();
    load(comments_, "syntax/colorComments");
    load(strings_, "syntax/colorStrings");
    load(numbers_, "syntax/colorNumbers");
    load(keywords_, "syntax/colorKeywords");
    if (maxSize_)
        maxSize_->setValue(settings_.value(QStringLiteral("syntax/maxFileSizeKB"), 16384).toInt());
    if (overrides_)
        overrides_->setText(settings_.value(QStringLiteral("syntax/extensionOverrides")).toString());
}

void SyntaxSettingsPage::apply()
{
    auto save = [this](QCheckBox* box, const char* key) {
        if (box)
            settings_.setValue(QLatin1String(key), box->isChecked());
    };
    save(enabled_, "syntax/enabled");
    if (theme_) {
        // The selected item's id, such as "auto" or a theme id from the controller.
        const QString chosen = theme_->currentData().toString();
        // Unchanged selection: keep whatever another page or a plug-in stored since.
        if (chosen != loadedThemeId_) {
            settings_.setValue(QStringLiteral("syntax/themeId"), chosen);
            loadedThemeId_ = chosen;
        }
    }
    save(comments_, "syntax/colorComments");
    save(strings_, "syntax/colorStrings");
    save(numbers_, "syntax/colorNumbers");
    save(keywords_, "syntax/colorKeywords");
    if (maxSize_)
        settings_.setValue(QStringLiteral("syntax/maxFileSizeKB"), maxSize_->value());
    if (overrides_)
        settings_.setValue(QStringLiteral("syntax/extensionOverrides"), overrides_->text());
    // Forces the values to storage now instead of at QSettings' next automatic flush.
    settings_.sync();
}

} // namespace ZOQ
