/*
 * Declares the Find and Replace window: its mode, the setters the plug-in uses to fill it from
 * saved state, the getters it reads back, and the callbacks the action buttons fire. The widgets
 * are children of the dialog and are held here only as raw pointers. The callbacks are
 * std::function members that may stay empty.
 */
#pragma once

#include <functional>

#include <QDialog>
#include <QString>
#include <QStringList>

#include "plugin/SearchOptions.h"
#include "shared/search/SearchModeButtons.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QGroupBox;
class QRadioButton;

namespace ZOQ::findreplace {

// The modeless Find and Replace window. It searches nothing itself: each
// button hands the texts and options to a callback the plug-in installs, then
// calls the after-action callback, with which the plug-in keeps the state.
class FindReplaceDialog : public QDialog {
    Q_OBJECT
public:
    // Find hides the replacement row and the replace buttons; Replace shows them and changes the
    // window title.
    enum class Mode { Find = 0, Replace = 1 };
    using SearchCallback =
        std::function<void(QString const& query, QString const& replacement, plugin::SearchOptions const& options)>;

    explicit FindReplaceDialog(QWidget* parent = nullptr);

    void showMode(Mode mode);
    Mode mode() const { return mode_; }
    // setReplaceEnabled greys out replacing while leaving it visible, and setReplaceVisible hides
    // it; each setting is independent of the other.
    void setReplaceEnabled(bool enabled);
    void setReplaceVisible(bool visible);
    void setQuery(QString const& text);
    void setQueryHistory(QStringList const& history);
    void setReplacementHistory(QStringList const& history);
    void setOptions(plugin::SearchOptions const& options);
    plugin::SearchOptions currentOptions() const;
    QStringList queryHistory() const;
    QStringList replacementHistory() const;

    // Each callback receives the query, the replacement and currentOptions as they are when its
    // button is pressed; an empty callback is skipped.
    void setFindNextCallback(SearchCallback callback) { onFindNext_ = std::move(callback); }
    void setFindPreviousCallback(SearchCallback callback) { onFindPrevious_ = std::move(callback); }
    void setReplaceCallback(SearchCallback callback) { onReplace_ = std::move(callback); }
    void setReplaceAllCallback(SearchCallback callback) { onReplaceAll_ = std::move(callback); }
    // The after-action callback runs after every action button, whether or not that button's
    // callback is installed.
    void setAfterActionCallback(std::function<void()> callback) { afterAction_ = std::move(callback); }

public slots:
    void onSearchModeChanged();
    void fireFindNext();
    void fireFindPrevious();
    void fireReplaceOne();
    void fireReplaceAll();

protected:
    void changeEvent(QEvent* event) override;

private:
    void buildUi();
    void retranslateUi();
    void setMode(Mode mode);
    void fire(SearchCallback const& callback, bool promoteReplacement);

    // mode_ mirrors the checked mode radio button; showMode and the radio buttons' toggled
    // handlers both update it.
    Mode mode_ = Mode::Find;
    QRadioButton* findMode_ = nullptr;
    QRadioButton* replaceMode_ = nullptr;
    QLabel* queryLabel_ = nullptr;
    QComboBox* query_ = nullptr;
    QLabel* replacementLabel_ = nullptr;
    QComboBox* replacement_ = nullptr;
    QRadioButton* forward_ = nullptr;
    QRadioButton* backward_ = nullptr;
    QCheckBox* matchCase_ = nullptr;
    QCheckBox* wholeWord_ = nullptr;
    QCheckBox* wrapAround_ = nullptr;
    // Holds the three search mode radio buttons that SearchModeButtons::create makes in buildUi.
    search::SearchModeButtons modes_;
    QCheckBox* dotAll_ = nullptr;
    QPushButton* findNext_ = nullptr;
    QPushButton* findPrevious_ = nullptr;
    QPushButton* replaceOne_ = nullptr;
    QPushButton* replaceAll_ = nullptr;
    QPushButton* close_ = nullptr;
    QGroupBox* optionsBox_ = nullptr;
    QGroupBox* directionBox_ = nullptr;
    QGroupBox* modeBox_ = nullptr;
    SearchCallback onFindNext_;
    SearchCallback onFindPrevious_;
    SearchCallback onReplace_;
    SearchCallback onReplaceAll_;
    std::function<void()> afterAction_;
};

} // namespace ZOQ::findreplace
