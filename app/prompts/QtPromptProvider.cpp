/*
 * Answers each prompt record with a modal Qt dialog built on the stack, so no dialog outlives the
 * call. Message boxes turn the record's buttons into standard or labelled Qt buttons and report
 * which one was clicked. File, directory and text prompts use the static QFileDialog and
 * QInputDialog helpers and turn a cancel into an empty result. Item picks and change reviews build
 * their dialogs by hand, so they can read back a row index and a check state for each change.
 */
#include "prompts/QtPromptProvider.h"

#include <utility>

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace ZOQ::prompt {

namespace {

// Only the six buttons that have a Qt standard counterpart map to one. None and the custom buttons
// give NoButton, and ask then adds a labelled button for them instead.
QMessageBox::StandardButton standardButtonFor(Button button)
{
    switch (button) {
    case Button::Ok:
        return QMessageBox::Ok;
    case Button::Yes:
        return QMessageBox::Yes;
    case Button::No:
        return QMessageBox::No;
    case Button::Save:
        return QMessageBox::Save;
    case Button::Discard:
        return QMessageBox::Discard;
    case Button::Cancel:
        return QMessageBox::Cancel;
    default:
        return QMessageBox::NoButton;
    }
}

// The role decides where Qt places a labelled button. Custom2 and Custom3 get their own roles, and
// every other button, Custom1 and Custom4 included, falls to AcceptRole.
QMessageBox::ButtonRole roleFor(Button button)
{
    if (button == Button::Custom2)
        return QMessageBox::DestructiveRole;
    if (button == Button::Custom3)
        return QMessageBox::ActionRole;
    // A relabelled Cancel or No ("Later") still answers Esc and closing the box.
    if (button == Button::Cancel || button == Button::No)
        return QMessageBox::RejectRole;
    return QMessageBox::AcceptRole;
}

} // namespace

Button QtPromptProvider::ask(QWidget* parent, Request const& request)
{
    QMessageBox box(parent);
    box.setIcon(request.kind == Kind::Warning       ? QMessageBox::Warning
                : request.kind == Kind::Information ? QMessageBox::Information
                                                    : QMessageBox::Question);
    box.setWindowTitle(request.title);
    box.setText(request.text);
    if (!request.informativeText.isEmpty())
        box.setInformativeText(request.informativeText);

    // Pairs each added widget with the record's value, because clickedButton hands back a widget
    // rather than a Button.
    std::vector<std::pair<QAbstractButton*, Button>> added;
    for (const ButtonSpec& spec : request.buttons) {
        QPushButton* button = nullptr;
        const QMessageBox::StandardButton standard = standardButtonFor(spec.button);
        // A standard button with a label, or any custom button, is added with a role instead. For
        // example, {Cancel, "Later"} becomes a "Later" button with RejectRole.
        if (standard != QMessageBox::NoButton && spec.label.isEmpty())
            button = box.addButton(standard);
        else
            button = box.addButton(spec.label, roleFor(spec.button));
        added.emplace_back(button, spec.button);
        // If several specs carry the default value, the last one added ends up as the default.
        if (spec.button == request.defaultButton)
            box.setDefaultButton(button);
    }
    box.exec();
    QAbstractButton* clicked = box.clickedButton();
    for (const auto& [button, value] : added) {
        if (button == clicked)
            return value;
    }
    // Reached when the box closes without any of the listed buttons having been clicked.
    return Button::None;
}

QString QtPromptProvider::askSaveAsPath(QWidget* parent, SaveAsRequest const& request)
{
    QFileDialog dialog(parent, request.caption, request.initialPath);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(request.filter);
    dialog.setDefaultSuffix(request.defaultSuffix);
    // A cancelled dialog gives an empty string, just as an empty selection does.
    if (dialog.exec() != QDialog::Accepted)
        return {};
    const QStringList files = dialog.selectedFiles();
    return files.isEmpty() ? QString() : files.first();
}

QStringList QtPromptProvider::askOpenPaths(QWidget* parent, OpenRequest const& request)
{
    // With allowMultiple the list can hold any number of paths. Otherwise it holds one path or
    // none, and a cancel gives an empty list.
    if (request.allowMultiple)
        return QFileDialog::getOpenFileNames(parent, request.caption, request.directory, request.filter);
    const QString path = QFileDialog::getOpenFileName(parent, request.caption, request.directory, request.filter);
    return path.isEmpty() ? QStringList() : QStringList{path};
}

QString QtPromptProvider::askDirectory(QWidget* parent, DirectoryRequest const& request)
{
    return QFileDialog::getExistingDirectory(parent, request.caption, request.directory, QFileDialog::ShowDirsOnly);
}

TextResult QtPromptProvider::askText(QWidget* parent, TextRequest const& request)
{
    bool ok = false;
    const QString text = QInputDialog::getText(parent, request.caption, request.label, QLineEdit::Normal,
                                               request.initialText, &ok);
    // The text is dropped unless OK was pressed, so a cancelled prompt never carries the initial
    // text back.
    return TextResult{ok, ok ? text : QString()};
}

ItemResult QtPromptProvider::askItem(QWidget* parent, ItemRequest const& request)
{
    // The dialog's own combo box says which row was chosen: looking the text
    // up again would answer the first of several equal items.
    QInputDialog dialog(parent);
    dialog.setWindowTitle(request.caption);
    dialog.setLabelText(request.label);
    dialog.setComboBoxItems(request.items);
    dialog.setComboBoxEditable(false);
    // setTextValue selects the first item with that text. The combo index set below then moves the
    // selection to the exact row: with items {"a","b","a"} and currentIndex 2, the text picks row
    // 0 and the combo moves to row 2.
    if (request.currentIndex >= 0 && request.currentIndex < request.items.size())
        dialog.setTextValue(request.items.at(request.currentIndex));
    // If no combo box is found, only the text lookup below decides the answer.
    QPointer<QComboBox> combo = dialog.findChild<QComboBox*>();
    if (combo && request.currentIndex >= 0 && request.currentIndex < combo->count())
        combo->setCurrentIndex(request.currentIndex);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    const QString chosen = dialog.textValue();
    int index = combo ? combo->currentIndex() : -1;
    // When the combo's row is out of range or its text disagrees with the dialog's value, the
    // first item with the chosen text is used instead.
    if (index < 0 || index >= request.items.size() || request.items.at(index) != chosen)
        index = static_cast<int>(request.items.indexOf(chosen));
    // An empty choice, or one not among the items, counts as not accepted, leaving index at -1.
    if (chosen.isEmpty() || index < 0)
        return {};
    return ItemResult{true, index};
}

ReviewResult QtPromptProvider::reviewChanges(QWidget* parent, ReviewRequest const& request)
{
    QDialog dialog(parent);
    dialog.setWindowTitle(request.title);
    dialog.resize(760, 520);
    // Every widget made with new is parented to the dialog, so it goes away when the dialog leaves
    // scope.
    auto* layout = new QVBoxLayout(&dialog);
    auto* scroll = new QScrollArea(&dialog);
    scroll->setWidgetResizable(true);
    auto* inner = new QWidget(scroll);
    auto* innerLayout = new QVBoxLayout(inner);

    // A window colour with lightness below 128 (of 255) counts as dark and selects the dark
    // bodies.
    const bool dark = dialog.palette().color(QPalette::Window).lightness() < 128;
    const QStringList& bodies = dark ? request.darkBodies : request.lightBodies;
    std::vector<QGroupBox*> groups;
    // There is one checkable group per title, checked by default. The titles set the number of
    // changes, and a missing body just gives an empty label.
    for (qsizetype i = 0; i < request.hunkTitles.size(); ++i) {
        auto* group = new QGroupBox(request.hunkTitles.at(i), inner);
        group->setCheckable(true);
        group->setChecked(true);
        auto* groupLayout = new QVBoxLayout(group);
        auto* body = new QLabel(i < bodies.size() ? bodies.at(i) : QString(), group);
        body->setTextInteractionFlags(Qt::TextSelectableByMouse);
        groupLayout->addWidget(body);
        innerLayout->addWidget(group);
        groups.push_back(group);
    }
    innerLayout->addStretch(1);
    scroll->setWidget(inner);
    layout->addWidget(scroll, 1);

    auto* buttons = new QDialogButtonBox(&dialog);
    buttons->addButton(request.acceptLabel, QDialogButtonBox::AcceptRole);
    buttons->addButton(request.rejectLabel, QDialogButtonBox::RejectRole);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);

    if (dialog.exec() != QDialog::Accepted)
        return {};
    // selected follows the group order, one entry per title. A rejected dialog returns accepted
    // false with selected empty.
    ReviewResult result{true, {}};
    for (const QGroupBox* group : groups)
        result.selected.push_back(group->isChecked());
    return result;
}

} // namespace ZOQ::prompt
