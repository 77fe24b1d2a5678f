#pragma once

#include <optional>

#include <QColor>
#include <QString>

class QWidget;

namespace ZOQ::plugin {
class IPromptService;
}

namespace ZOQ::themeeditor {

// The modal questions of the theme editor page, in one place so that tests can
// answer them. Every call gets the page's root widget as the dialogs' parent.
class ThemeEditorDialogs {
public:
    enum class Answer { Yes, No, Cancel };

    virtual ~ThemeEditorDialogs() = default;
    // An invalid colour when cancelled.
    virtual QColor chooseColor(QWidget* parent, const QColor& initial, const QString& title) = 0;
    // Nothing when cancelled.
    virtual std::optional<QString> askText(QWidget* parent, const QString& title, const QString& label,
                                           const QString& text) = 0;
    // Empty when cancelled.
    virtual QString askOpenPath(QWidget* parent, const QString& title, const QString& filter) = 0;
    virtual QString askSavePath(QWidget* parent, const QString& title, const QString& suggested,
                                const QString& filter) = 0;
    virtual void warn(QWidget* parent, const QString& title, const QString& text) = 0;
    // Yes, No and Cancel, none of them the default.
    virtual Answer askYesNoCancel(QWidget* parent, const QString& title, const QString& text) = 0;
};

// Qt's own dialogs.
class QtThemeEditorDialogs final : public ThemeEditorDialogs {
public:
    QColor chooseColor(QWidget* parent, const QColor& initial, const QString& title) override;
    std::optional<QString> askText(QWidget* parent, const QString& title, const QString& label,
                                   const QString& text) override;
    QString askOpenPath(QWidget* parent, const QString& title, const QString& filter) override;
    QString askSavePath(QWidget* parent, const QString& title, const QString& suggested,
                        const QString& filter) override;
    void warn(QWidget* parent, const QString& title, const QString& text) override;
    Answer askYesNoCancel(QWidget* parent, const QString& title, const QString& text) override;
};

// Qt's dialogs, with the file choices asked through the host's prompts, as
// every plug-in asks for files: the program's own file dialog, or a test's answers.
class HostThemeEditorDialogs final : public ThemeEditorDialogs {
public:
    explicit HostThemeEditorDialogs(plugin::IPromptService& prompts);
    QColor chooseColor(QWidget* parent, const QColor& initial, const QString& title) override;
    std::optional<QString> askText(QWidget* parent, const QString& title, const QString& label,
                                   const QString& text) override;
    QString askOpenPath(QWidget* parent, const QString& title, const QString& filter) override;
    QString askSavePath(QWidget* parent, const QString& title, const QString& suggested,
                        const QString& filter) override;
    void warn(QWidget* parent, const QString& title, const QString& text) override;
    Answer askYesNoCancel(QWidget* parent, const QString& title, const QString& text) override;

private:
    plugin::IPromptService& prompts;
    QtThemeEditorDialogs qt;
};

} // namespace ZOQ::themeeditor
