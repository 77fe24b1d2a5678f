/*
 * Declares the Find in Files dialog, which its owner drives through setters and getters. Results
 * go out through two std::function members and not through Qt signals. The constructor creates
 * every widget as a Qt child, so the raw pointers below refer to widgets they do not own.
 */
#pragma once

#include <functional>

#include <QDialog>
#include <QStringList>

#include "plugins/Ferrobank/engine/FindTypes.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;

namespace ZOQ::findinfiles {

// The modeless Find in Files dialog: what to find, where (a folder or the
// open documents), the filters and options; "Find All" hands the request on.
class FindInFilesDialog : public QDialog {
    Q_OBJECT
public:
    explicit FindInFilesDialog(QWidget* parent = nullptr);

    void setInitialQuery(QString const& text);
    void setInitialDirectory(QString const& folder);
    void focusQuery();
    void setQueryHistory(QStringList const& entries);
    void setDirectoryHistory(QStringList const& entries);
    void setFilterHistory(QStringList const& entries);
    void setOptions(plugin::SearchOptions const& options, bool recurse);
    QStringList queryHistory() const;
    QStringList directoryHistory() const;
    QStringList filterHistory() const;
    FindRequest currentRequest() const;
    plugin::SearchOptions currentOptions() const;
    bool recurseChecked() const;
    QString currentDirectory() const;
    // With available false, the folder radio is disabled and open documents is selected whatever
    // preferFolder says.
    void setFolderScopeAvailable(bool available, bool preferFolder);
    void updateScopeEnablement();
    void retranslateUi();

    // Called with the built request each time Find All is pressed; it may be left empty.
    std::function<void(FindRequest const&)> onSearchRequested;
    // Called after the three histories are promoted, so queryHistory and the other getters already
    // give the new order.
    std::function<void()> onHistoryUpdated;

public slots:
    void browseDirectory();
    void fireSearch();

protected:
    void changeEvent(QEvent* event) override;

private:
    // Each is null until the constructor creates the widget and then lives as long as the dialog.
    QLabel* queryLabel = nullptr;
    QComboBox* queryCombo = nullptr;
    QLabel* filterLabel = nullptr;
    QComboBox* filterCombo = nullptr;
    QLabel* scopeLabel = nullptr;
    QRadioButton* folderRadio = nullptr;
    QRadioButton* openDocumentsRadio = nullptr;
    QLabel* directoryLabel = nullptr;
    QComboBox* directoryCombo = nullptr;
    QPushButton* browseButton = nullptr;
    QCheckBox* matchCaseCheck = nullptr;
    QCheckBox* wholeWordCheck = nullptr;
    QCheckBox* recurseCheck = nullptr;
    QRadioButton* normalRadio = nullptr;
    QRadioButton* extendedRadio = nullptr;
    QRadioButton* regexRadio = nullptr;
    QPushButton* findAllButton = nullptr;
    QPushButton* closeButton = nullptr;
    QGroupBox* optionsBox = nullptr;
    QGroupBox* modeBox = nullptr;
};

} // namespace ZOQ::findinfiles
