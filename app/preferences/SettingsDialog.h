#pragma once

#include <vector>

#include <QDialog>

class QDialogButtonBox;
class QPushButton;
class QStackedWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace ZOQ {

namespace plugin {
class ISettingsPage;
}
namespace plugin_host {
class IPluginHost;
}

// The Preferences window: a category tree over a stack of pages, the built-in
// pages handed in followed by every page plug-ins registered. Apply and OK
// apply all pages and publish one SettingsChanged per page; the transfer
// buttons hand export, import and restore back to the window.
class SettingsDialog final : public QDialog {
    Q_OBJECT
public:
    SettingsDialog(plugin_host::IPluginHost* host, const std::vector<plugin::ISettingsPage*>& pages,
                   QWidget* parent = nullptr);

    void addPage(plugin::ISettingsPage* page);
    void applyAll();
    void setSettingsTransferEnabled(bool enabled);
    void retranslateUi();
    void done(int result) override;

    QTreeWidget* categoryTree() const { return tree; }
    QStackedWidget* pageStack() const { return stack; }
    QPushButton* exportButton() const { return exportSettings; }
    QPushButton* importButton() const { return importSettings; }
    QPushButton* restoreButton() const { return restoreDefaults; }
    QDialogButtonBox* buttons() const { return buttonBox; }

signals:
    void settingsApplied();
    void exportSettingsRequested();
    void importSettingsRequested();
    void restoreDefaultsRequested();

public slots:
    void onCurrentItemChanged(QTreeWidgetItem* current, QTreeWidgetItem* previous);
    void onAccepted();
    void onApply();

protected:
    void changeEvent(QEvent* event) override;

private:
    struct AddedPage {
        plugin::ISettingsPage* page = nullptr;
        int stackIndex = -1;
    };

    plugin_host::IPluginHost* host;
    QTreeWidget* tree = nullptr;
    QStackedWidget* stack = nullptr;
    QDialogButtonBox* buttonBox = nullptr;
    QPushButton* exportSettings = nullptr;
    QPushButton* importSettings = nullptr;
    QPushButton* restoreDefaults = nullptr;
    std::vector<AddedPage> added;
};

} // namespace ZOQ
