#include "plugins/Hazelquay/editor/ThemeEditorDialogs.h"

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
    const auto button = QMessageBox::question(
        parent, title, text, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::NoButton);
    if (button == QMessageBox::Yes)
        return Answer::Yes;
    if (button == QMessageBox::No)
        return Answer::No;
    return Answer::Cancel;
}

} // namespace ZOQ::themeeditor
