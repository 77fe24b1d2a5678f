/*
 * Builds the Column Editor dialog: a text group and a number group, whose two radio buttons share
 * one exclusive button group so that mode() reports a single choice. Further radio groups pick
 * padding and base, and spin boxes hold the sequence values. The constructor creates every widget
 * parented to the dialog, so Qt deletes them together with it. It keeps pointers in members that
 * mode, text and numberSpec read after exec returns.
 */
#include "plugins/Umberlith/engine/ColumnEditorDialog.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace zoq::column {

namespace {

// The range is set before the value; otherwise the value would be clamped to the spin box's
// default range of 0 to 99.
QSpinBox* spinBox(QWidget* parent, const char* name, int minimum, int maximum, int value)
{
    auto* box = new QSpinBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setRange(minimum, maximum);
    box->setValue(value);
    return box;
}

// A QButtonGroup is exclusive by default, so checking one button in group unchecks the others.
QRadioButton* radio(QWidget* parent, const char* name, QString const& text, QButtonGroup* group)
{
    auto* button = new QRadioButton(text, parent);
    button->setObjectName(QString::fromLatin1(name));
    group->addButton(button);
    return button;
}

} // namespace

ColumnEditorDialog::ColumnEditorDialog(QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(tr("Column Editor"));
    auto* layout = new QVBoxLayout(this);
    // textChoice and numberChoice sit in different group boxes, so only this group keeps them
    // exclusive.
    auto* choice = new QButtonGroup(this);

    auto* textBox = new QGroupBox(tr("Insert text"), this);
    auto* textRow = new QHBoxLayout(textBox);
    textChoice = radio(textBox, "textChoice", tr("Text to insert:"), choice);
    textEdit = new QLineEdit(textBox);
    textEdit->setObjectName(QStringLiteral("textEdit"));
    textRow->addWidget(textChoice);
    textRow->addWidget(textEdit, 1);
    layout->addWidget(textBox);

    auto* numberBox = new QGroupBox(tr("Insert number"), this);
    auto* numberLayout = new QVBoxLayout(numberBox);
    numberChoice = radio(numberBox, "numberChoice", tr("Number to insert"), choice);
    numberLayout->addWidget(numberChoice);
    auto* form = new QFormLayout;
    // The initial number is bounded to plus or minus one billion, and the int values widen into
    // NumberSpec's 64-bit fields.
    initial = spinBox(numberBox, "initial", -1000000000, 1000000000, 0);
    increment = spinBox(numberBox, "increment", -1000000, 1000000, 1);
    // Repeat starts at 1; formatNumber also treats any value below 1 as 1.
    repeat = spinBox(numberBox, "repeat", 1, 100000, 1);
    // A minimum width of 0 means no padding is ever needed.
    minimumWidth = spinBox(numberBox, "minimumWidth", 0, 64, 0);
    form->addRow(tr("Initial number:"), initial);
    form->addRow(tr("Increase by:"), increment);
    form->addRow(tr("Repeat:"), repeat);
    form->addRow(tr("Min width:"), minimumWidth);
    numberLayout->addLayout(form);

    auto* paddingGroup = new QButtonGroup(this);
    auto* paddingRow = new QHBoxLayout;
    // none is kept only locally: numberSpec reads padding 0 whenever neither zeros nor spaces is
    // checked.
    auto* none = radio(numberBox, "noPadding", tr("No padding"), paddingGroup);
    zeros = radio(numberBox, "leadingZeros", tr("Leading zeros"), paddingGroup);
    spaces = radio(numberBox, "leadingSpaces", tr("Leading spaces"), paddingGroup);
    none->setChecked(true);
    for (QRadioButton* button : {none, zeros, spaces})
        paddingRow->addWidget(button);
    numberLayout->addLayout(paddingRow);

    auto* baseGroup = new QButtonGroup(this);
    auto* baseRow = new QHBoxLayout;
    // dec is likewise only local, and the base falls back to 10 when hex, oct and bin are all
    // unchecked.
    auto* dec = radio(numberBox, "dec", tr("Dec"), baseGroup);
    hex = radio(numberBox, "hex", tr("Hex"), baseGroup);
    oct = radio(numberBox, "oct", tr("Oct"), baseGroup);
    bin = radio(numberBox, "bin", tr("Bin"), baseGroup);
    dec->setChecked(true);
    for (QRadioButton* button : {dec, hex, oct, bin})
        baseRow->addWidget(button);
    numberLayout->addLayout(baseRow);
    layout->addWidget(numberBox);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // Ok and Cancel end exec with Accepted or Rejected, which the caller checks.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    // Text mode is the default, with focus in the text field ready for typing.
    textChoice->setChecked(true);
    textEdit->setFocus();
}

int ColumnEditorDialog::mode() const
{
    // Anything other than the number radio being checked counts as text mode.
    return numberChoice->isChecked() ? 1 : 0;
}

QString ColumnEditorDialog::text() const
{
    return textEdit->text();
}

NumberSpec ColumnEditorDialog::numberSpec() const
{
    NumberSpec spec;
    spec.initial = initial->value();
    spec.increment = increment->value();
    spec.repeat = repeat->value();
    spec.minimumWidth = minimumWidth->value();
    // Codes 1 for zeros and 2 for spaces, otherwise 0, as NumberSpec defines them.
    spec.padding = zeros->isChecked() ? 1 : spaces->isChecked() ? 2 : 0;
    spec.base = hex->isChecked() ? 16 : oct->isChecked() ? 8 : bin->isChecked() ? 2 : 10;
    // Digits are always uppercase, since the dialog offers no choice.
    spec.uppercase = true;
    return spec;
}

} // namespace zoq::column
