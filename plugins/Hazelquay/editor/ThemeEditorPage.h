#pragma once

#include <array>
#include <map>
#include <memory>
#include <set>
#include <string>

#include <QObject>
#include <QPointer>
#include <QString>

#include "plugin/ISettingsRegistry.h"
#include "plugin/IThemePalette.h"
#include "plugins/Hazelquay/editor/ThemeEditorDialogs.h"
#include "plugins/Hazelquay/editor/ThemeStore.h"
#include "shared/ThemeFormat.h"

class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;
class QTableWidget;
class QTextEdit;
class QWidget;

namespace ZOQ::themeeditor {

// Preferences › Syntax Colouring › Themes: lists the shipped and the user's
// themes and edits in-memory working copies of them. Nothing reaches disk
// until the dialog applies the page: then every changed theme is saved as
// <id>.json into the user themes folder and every deleted one removed. A save
// or removal that fails is reported and stays pending, also across a reopening
// of the dialog, until an apply succeeds.
class ThemeEditorPage final : public plugin::ISettingsPage {
public:
    static constexpr int kEditorColourRows = 22;
    static constexpr int kCategoryRows = 18;

    struct PaneState {
        bool hasTheme = false;
        bool editable = false;
        bool deletable = false;
        bool showBuiltInNotice = false;
    };

    ThemeEditorPage(std::string scope, plugin::IThemePalette* palette);
    // For tests: other folders than the catalogue's.
    ThemeEditorPage(std::string scope, plugin::IThemePalette* palette, ThemeStore store);
    ~ThemeEditorPage() override;

    std::string category() const override;
    std::string title() const override;
    QWidget* createWidget(QWidget* parent) override;
    void apply() override;
    void reset() override;
    std::string scope() const override;

    // Replaces the dialogs the page asks through (Qt's by default).
    void setDialogs(std::unique_ptr<ThemeEditorDialogs> dialogs);

    plugin::theme_format::ThemeData* working(const std::string& id);
    void markDirty(const std::string& id);
    QString currentId() const;

    void rebuildList(const QString& select);
    void onSelectionChanged();
    void loadIntoEditor(const std::string& id);
    void applyPaneState();

    // The editing pane.
    void rebuildCategoryTable();
    void rebuildPluginTable();
    void refreshPreview();
    void pickEditorColor(int row);
    void clearEditorColor(int row);
    void onVariantChanged();
    void pickCategoryColor(int row, bool background);
    void toggleCategoryFlag(int row, bool italic, bool on);
    void clearCategoryRow(int row);
    void pickPluginColor(int row);
    void clearPluginColor(int row);

    // The commands on whole themes.
    std::string freeId(const std::string& base) const;
    void onNew();
    void onDuplicate();
    void onRename();
    void onDelete();
    void onImport();
    void onExport();

    // State, for the tests.
    const ThemeStore& themeStore() const { return store; }
    const std::set<std::string>& dirty() const { return dirtyIds; }
    const std::set<std::string>& deleted() const { return deletedIds; }
    const std::string& loaded() const { return loadedId; }
    const PaneState& pane() const { return paneState; }

private:
    bool isTaken(const std::string& id, const std::vector<ThemeStore::Entry>& entries) const;
    void paintEditorSwatches(const plugin::theme_format::ThemeData& theme);
    plugin::theme_format::ThemeData* loadedTheme();

    std::string scopeName;
    plugin::IThemePalette* palette = nullptr;
    ThemeStore store;
    std::map<std::string, plugin::theme_format::ThemeData> workingCopies;
    std::set<std::string> dirtyIds;
    std::set<std::string> deletedIds;
    std::string loadedId;
    PaneState paneState;
    // What the last apply could not write or remove, kept over a reset.
    std::map<std::string, plugin::theme_format::ThemeData> failedSaves;
    std::set<std::string> failedRemovals;
    std::unique_ptr<ThemeEditorDialogs> dialogs;
    // The context of every connection and re-translation action of the widgets:
    // when the page goes before its widgets, they no longer reach it.
    std::unique_ptr<QObject> guard;

    QPointer<QWidget> root;
    QPointer<QListWidget> list;
    QPointer<QPushButton> newButton;
    QPointer<QPushButton> duplicateButton;
    QPointer<QPushButton> renameButton;
    QPointer<QPushButton> deleteButton;
    QPointer<QPushButton> importButton;
    QPointer<QPushButton> exportButton;
    QPointer<QWidget> rightPane;
    QPointer<QComboBox> variantCombo;
    std::array<QPointer<QPushButton>, kEditorColourRows> swatches;
    std::array<QPointer<QPushButton>, kEditorColourRows> clearButtons;
    QPointer<QLabel> builtInNotice;
    QPointer<QTableWidget> categoryTable;
    QPointer<QTableWidget> pluginTable;
    QPointer<QTextEdit> preview;
};

} // namespace ZOQ::themeeditor
