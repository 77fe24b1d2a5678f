#pragma once

#include <string>

#include <QDialog>

#include "plugin/ISettings.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;

namespace ZOQ::lsp {

// A small non-modal dialog of text to read and copy: a header, a command with
// its caption, a note and a log, with Copy and Close. It deletes itself once
// closed and remembers its size under its key ("<width>x<height>").
class LspLogDialog : public QDialog {
    Q_OBJECT

public:
    static constexpr int kMinRememberedWidth = 200;
    static constexpr int kMinRememberedHeight = 150;

    // Without settings or with an empty key the size is not remembered.
    LspLogDialog(plugin::ISettings* settings, std::string sizeKey, QWidget* parent = nullptr);
    ~LspLogDialog() override;

    void setHeaderText(const QString& text);
    void setCommandCaption(const QString& text);
    void setCommand(const QString& text);
    void setNoteText(const QString& text);
    void setLogText(const QString& text);

    // The command, a blank line and the log; either alone; or nothing.
    QString copyPayload() const;
    void showRemembered();
    void rememberSize();
    void updateCopyAffordance();

    QLabel* headerLabel() const { return header_; }
    QLabel* commandCaptionLabel() const { return commandCaption_; }
    QPlainTextEdit* commandBox() const { return commandBox_; }
    QLabel* noteLabel() const { return note_; }
    QPlainTextEdit* logBox() const { return logBox_; }
    QPushButton* copyButton() const { return copyButton_; }

private:
    plugin::ISettings* settings_ = nullptr;
    std::string sizeKey_;
    QVBoxLayout* layout_ = nullptr;
    int stretchIndex_ = -1;
    QLabel* header_ = nullptr;
    QLabel* commandCaption_ = nullptr;
    QPlainTextEdit* commandBox_ = nullptr;
    QLabel* note_ = nullptr;
    QPlainTextEdit* logBox_ = nullptr;
    QPushButton* copyButton_ = nullptr;
};

} // namespace ZOQ::lsp
