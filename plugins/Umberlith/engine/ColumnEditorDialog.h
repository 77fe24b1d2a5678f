#pragma once

#include <QDialog>
#include <QString>

#include "plugins/Umberlith/engine/NumberFormat.h"

class QLineEdit;
class QRadioButton;
class QSpinBox;

namespace zoq::column {

// Asks for a text or a number sequence to write into every selection range.
class ColumnEditorDialog final : public QDialog {
    Q_OBJECT
public:
    explicit ColumnEditorDialog(QWidget* parent = nullptr);

    // 0 text, 1 number.
    int mode() const;
    QString text() const;
    NumberSpec numberSpec() const;

private:
    QRadioButton* textChoice = nullptr;
    QRadioButton* numberChoice = nullptr;
    QLineEdit* textEdit = nullptr;
    QSpinBox* initial = nullptr;
    QSpinBox* increment = nullptr;
    QSpinBox* repeat = nullptr;
    QSpinBox* minimumWidth = nullptr;
    QRadioButton* zeros = nullptr;
    QRadioButton* spaces = nullptr;
    QRadioButton* hex = nullptr;
    QRadioButton* oct = nullptr;
    QRadioButton* bin = nullptr;
};

} // namespace zoq::column
