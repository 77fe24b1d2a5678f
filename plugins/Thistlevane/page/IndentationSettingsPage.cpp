/*
 * A preferences page that mirrors four entries of the plug-in's settings. createWidget builds the
 * controls, keeps guarded pointers to them, and calls reset to load the stored values; apply
 * writes the controls back and syncs, and reset reloads them. The combo boxes carry the stored
 * strings as item data, so apply writes that data rather than the translated label, and reset maps
 * the parsed value back to an item index. Labels are set by a function that the retranslator can
 * run again.
 */
#include "plugins/Thistlevane/page/IndentationSettingsPage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFormLayout>
#include <QSpinBox>
#include <QWidget>

#include "plugin/Retranslator.h"
#include "plugins/Thistlevane/page/IndentationSettings.h"

namespace zoq::indent {

namespace {

QString tr(const char* text)
{
    // Every label on this page is looked up in the "Thistlevane" translation context.
    return QCoreApplication::translate("Thistlevane", text);
}

std::string currentData(QComboBox const& box)
{
    // Reads the item's data, which holds the settings string such as "auto", not the text shown.
    return box.currentData().toString().toStdString();
}

} // namespace

IndentationSettingsPage::IndentationSettingsPage(ZOQ::plugin::ISettings& settings)
    : settings_(settings)
{
}

std::string IndentationSettingsPage::scope() const
{
    return kScope;
}

QWidget* IndentationSettingsPage::createWidget(QWidget* parent)
{
    auto* page = new QWidget(parent);
    auto* form = new QFormLayout(page);
    auto* retranslator = ZOQ::plugin::Retranslator::installOn(page);

    auto* style = new QComboBox(page);
    style->setObjectName(QStringLiteral("indentStyle"));
    for (const char* data : {"tabs", "spaces", "auto"})
        style->addItem(QString(), QString::fromLatin1(data));
    auto* width = new QSpinBox(page);
    width->setObjectName(QStringLiteral("spacesPerIndent"));
    // This is the same 1 to 16 range that readWidth clamps to.
    width->setRange(1, 16);
    auto* wrap = new QComboBox(page);
    wrap->setObjectName(QStringLiteral("wrapIndent"));
    // The order is 0 same, 1 left, 2 indent, matching the index reset picks.
    for (const char* data : {"same", "left", "indent"})
        wrap->addItem(QString(), QString::fromLatin1(data));
    auto* smartPaste = new QCheckBox(page);
    smartPaste->setObjectName(QStringLiteral("smartPaste"));

    // Sets labels by item index, so it depends on the item order above.
    auto texts = [style, wrap, smartPaste] {
        style->setItemText(0, tr("Tabs"));
        style->setItemText(1, tr("Spaces"));
        style->setItemText(2, tr("Auto (detect from document)"));
        wrap->setItemText(0, tr("Align with the line's indentation"));
        wrap->setItemText(1, tr("Start at the left edge"));
        wrap->setItemText(2, tr("Indent one level deeper"));
        smartPaste->setText(tr("Re-indent pasted lines to the caret's indentation"));
    };
    texts();
    // Registered so that a language change runs it again; the call just above fills the texts now.
    retranslator->add(texts);
    retranslator->row(form, style, [] { return tr("Indent style:"); });
    retranslator->row(form, width, [] { return tr("Spaces per indent:"); });
    retranslator->row(form, wrap, [] { return tr("Wrapped lines:"); });
    retranslator->row(form, smartPaste, [] { return tr("Pasting:"); });

    style_ = style;
    width_ = width;
    wrap_ = wrap;
    smartPaste_ = smartPaste;
    // Runs after the pointers are set, since reset skips any control whose pointer is null.
    reset();
    return page;
}

void IndentationSettingsPage::apply()
{
    // Each entry is written only while its control still exists. Writing "mode" makes the older
    // "useSpaces" irrelevant, because readMode prefers "mode".
    if (style_)
        settings_.setString("mode", currentData(*style_));
    if (width_)
        settings_.setInt("spacesPerIndent", width_->value());
    if (wrap_)
        settings_.setString("wrapIndent", currentData(*wrap_));
    if (smartPaste_)
        settings_.setBool("smartPaste", smartPaste_->isChecked());
    // Flushes once, after all the writes.
    settings_.sync();
}

void IndentationSettingsPage::reset()
{
    if (style_) {
        const Mode mode = readMode(settings_);
        // Spaces is the only Mode left here, so it gets index 1.
        style_->setCurrentIndex(mode == Mode::Tabs ? 0 : mode == Mode::Auto ? 2 : 1);
    }
    if (width_)
        width_->setValue(readWidth(settings_));
    if (wrap_) {
        const ZOQ::plugin::WrapIndentMode wrap = readWrapIndent(settings_);
        wrap_->setCurrentIndex(wrap == ZOQ::plugin::WrapIndentMode::Left     ? 1
                               : wrap == ZOQ::plugin::WrapIndentMode::Indent ? 2
                                                                             : 0);
    }
    if (smartPaste_)
        smartPaste_->setChecked(settings_.getBool("smartPaste", true));
}

} // namespace zoq::indent
