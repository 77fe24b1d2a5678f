#pragma once

#include <string>
#include <vector>

#include <QCoreApplication>
#include <QDialog>

#include "plugin/ILogger.h"
#include "plugin/IPromptService.h"
#include "plugin/ISettings.h"
#include "plugin/IThemeService.h"
#include "plugins/Calvenrook/engine/ImportedTheme.h"
#include "plugins/Calvenrook/engine/ThemeConverterRegistry.h"
#include "plugins/Calvenrook/engine/ThemeDiscovery.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace ZOQ::themeimport {

// The translated label of a category id; an unknown id is shown unchanged.
QString categoryLabel(const std::string& category);

// Lists the theme files of a folder (or of the installed editors) with their
// conversion outcome, previews the current one live and installs the chosen
// ones through the host's theme service. Modeless; it writes no files itself.
class ThemeImportDialog final : public QDialog {
    Q_DECLARE_TR_FUNCTIONS(Calvenrook)

public:
    struct Row {
        ScannedFile file; // its bytes are dropped once converted
        ImportedTheme imported;
        std::string formatName;
    };

    // All five references must outlive the dialog.
    ThemeImportDialog(plugin::IThemeService& themeService, plugin::IPromptService& promptService,
                      plugin::ISettings& settings, plugin::ILogger& logger, const ThemeConverterRegistry& registry,
                      QWidget* parent);
    ~ThemeImportDialog() override;

    void rescan();
    void scanInstalled();
    void browse();
    void updateButtons();
    int currentRow() const;
    void refreshExistsColumn();
    void onCurrentChanged();
    void previewCurrent();
    void onDetailsEdited(bool previewAfter);
    // Installs the selected usable rows and extraRow (when 0 or more); the id
    // extraRow went in under, or empty.
    std::string importSelection(int extraRow);
    plugin::theme_format::ThemeData themeFor(int row) const;

    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void buildWindow();
    void commitFolder();
    void importAndUse();
    bool usable(int row) const;
    int rowOf(const QTreeWidgetItem* item) const;

    plugin::IThemeService& themeService;
    plugin::IPromptService& promptService;
    plugin::ISettings& settings;
    plugin::ILogger& logger;
    const ThemeConverterRegistry& registry;
    std::vector<Row> rows;
    bool updatingDetails = false;
    bool previewActive = false;
    bool installedMode = false;
    QLineEdit* folderEdit = nullptr;
    QTreeWidget* list = nullptr;
    QLineEdit* nameEdit = nullptr;
    QLineEdit* idEdit = nullptr;
    QComboBox* variantCombo = nullptr;
    QLabel* variantLabel = nullptr;
    QLabel* notesLabel = nullptr;
    QLabel* statusLabel = nullptr;
    QPushButton* importButton = nullptr;
    QPushButton* importAndUseButton = nullptr;
};

} // namespace ZOQ::themeimport
