/*
 * Holds two implementations of the theme editor's modal questions. QtThemeEditorDialogs calls Qt's
 * static dialogs directly. HostThemeEditorDialogs keeps one of those as its `qt` member and hands
 * colour, text, warning and yes/no/cancel questions to it. Its open and save file choices go
 * instead through the host's prompt service, converting QString to std::string and back.
 */
#include "plugins/Hazelquay/editor/ThemeEditorDialogs.h"

#include "plugin/IPromptService.h"

#include <QColorDialog>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>

namespace ZOQ::themeeditor {

QColor QtThemeEditorDialogs::chooseColor(QWidget* parent, const QColor& initial, const QString& title)
{
    return QColorDialog::getColor(initial, parent, title);
}

std::optional<QString> QtThemeEditorDialogs::askText(QWidget* parent, const QString& title, const QString& label,
                                                     const QString& text)
{
    // The accepted flag tells a cancel apart from accepted empty text, so an empty answer that was
    // accepted comes back as an empty QString rather than nothing.
    bool accepted = false;
    const QString answer = QInputDialog::getText(parent, title, label, QLineEdit::Normal, text, &accepted);
    if (!accepted)
        return std::nullopt;
    return answer;
}

QString QtThemeEditorDialogs::askOpenPath(QWidget* parent, const QString& title, const QString& filter)
{
    return QFileDialog::getOpenFileName(parent, title, QString(), filter);
}

QString QtThemeEditorDialogs::askSavePath(QWidget* parent, const QString& title, const QString& suggested,
                                          const QString& filter)
{
    return QFileDialog::getSaveFileName(parent, title, suggested, filter);
}

void QtThemeEditorDialogs::warn(QWidget* parent, const QString& title, const QString& text)
{
    QMessageBox::warning(parent, title, text, QMessageBox::Ok);
}

ThemeEditorDialogs::Answer QtThemeEditorDialogs::askYesNoCancel(QWidget* parent, const QString& title,
                                                                const QString& text)
{
    // NoButton leaves no button as the default, so Enter never picks Yes, No or Cancel.
    const auto button = QMessageBox::question(
        parent, title, text, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::NoButton);
    if (button == QMessageBox::Yes)
        return Answer::Yes;
    if (button == QMessageBox::No)
        return Answer::No;
    // Every result other than Yes and No, including the box being closed, counts as Cancel.
    return Answer::Cancel;
}

HostThemeEditorDialogs::HostThemeEditorDialogs(plugin::IPromptService& service)
    : prompts(service)
{
}

QColor HostThemeEditorDialogs::chooseColor(QWidget* parent, const QColor& initial, const QString& title)
{
    return qt.chooseColor(parent, initial, title);
}

std::optional<QString> HostThemeEditorDialogs::askText(QWidget* parent, const QString& title, const QString& label,
                                                       const QString& text)
{
    return qt.askText(parent, title, label, text);
}

// The parent is unused because the host shows the file choice. The request's fields, in order, are
// a fixed request name, the title, an empty string where askSavePath passes the suggested name,
// and the filter.
QString HostThemeEditorDialogs::askOpenPath(QWidget*, const QString& title, const QString& filter)
{
    return QString::fromStdString(
        prompts.askOpenPath({"themeeditor.import", title.toStdString(), std::string(), filter.toStdString()}));
}

QString HostThemeEditorDialogs::askSavePath(QWidget*, const QString& title, const QString& suggested,
                                            const QString& filter)
{
    return QString::fromStdString(prompts.askSavePath(
        {"themeeditor.export", title.toStdString(), suggested.toStdString(), filter.toStdString()}));
}

void HostThemeEditorDialogs::warn(QWidget* parent, const QString& title, const QString& text)
{
    qt.warn(parent, title, text);
}

ThemeEditorDialogs::Answer HostThemeEditorDialogs::askYesNoCancel(QWidget* parent, const QString& title,
                                                                  const QString& text)
{
    return qt.askYesNoCancel(parent, title, text);
}

} // namespace ZOQ::themeeditor
