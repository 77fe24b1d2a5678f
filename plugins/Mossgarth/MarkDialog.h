/*
 * Declares the Mark dialog's interface: the query, its history and the options go in and out
 * through plain methods, and three std::function members receive Mark All, Clear All and, after
 * either of them, a common after-action. The public slots are what the buttons are connected to,
 * and they can also be called directly.
 */
#pragma once

#include <functional>

#include <QDialog>
#include <QString>
#include <QStringList>

#include "plugin/SearchOptions.h"
#include "shared/search/SearchModeButtons.h"

// Forward declarations suffice because the class holds only pointers to these widgets.
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;

namespace ZOQ::mark {

// The modeless Mark window: a query with its history, match case, whole word
// and the search mode. Its buttons hand over to callbacks the plug-in installs.
class MarkDialog : public QDialog {
    Q_OBJECT
public:
    using MarkCallback = std::function<void(QString const& query, plugin::SearchOptions const& options)>;

    // With a null parent the dialog is a top-level window.
    explicit MarkDialog(QWidget* parent = nullptr);

    void setQuery(QString const& text);
    void setQueryHistory(QStringList const& history);
    QStringList queryHistory() const;
    void setOptions(plugin::SearchOptions const& options);
    plugin::SearchOptions currentOptions() const;

    // Each setter replaces the stored callback; an empty one makes its button do nothing beyond
    // the after-action.
    void setMarkCallback(MarkCallback callback) { onMark_ = std::move(callback); }
    void setClearCallback(std::function<void()> callback) { onClear_ = std::move(callback); }
    void setAfterActionCallback(std::function<void()> callback) { afterAction_ = std::move(callback); }

public slots:
    void fireMark();
    void fireClear();
    // Enables whole word only while regex mode is not checked.
    void onSearchModeChanged();

protected:
    void changeEvent(QEvent* event) override;

private:
    void retranslateUi();

    QLabel* queryLabel_ = nullptr;
    QComboBox* query_ = nullptr;
    QCheckBox* matchCase_ = nullptr;
    QCheckBox* wholeWord_ = nullptr;
    // Held by value: it keeps the three radio buttons that the constructor creates.
    search::SearchModeButtons modes_;
    QPushButton* markAll_ = nullptr;
    QPushButton* clearAll_ = nullptr;
    QPushButton* close_ = nullptr;
    QGroupBox* optionsBox_ = nullptr;
    QGroupBox* modeBox_ = nullptr;
    MarkCallback onMark_;
    std::function<void()> onClear_;
    std::function<void()> afterAction_;
};

} // namespace ZOQ::mark
