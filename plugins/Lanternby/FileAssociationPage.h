#pragma once

#include <memory>
#include <set>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QObject>
#include <QPointer>

#include "plugin/ILogger.h"
#include "plugin/ISettings.h"
#include "plugin/ISettingsRegistry.h"
#include "plugins/Lanternby/assoc/AssociationBackend.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace ZOQ::fileassoc {

class FileAssociationPage;

// Tells the page when its window is activated again, so that changes made
// outside the program show up. It is also the receiver of the page's widget
// connections, so that they end with the page.
class ActivationWatcher final : public QObject {
public:
    explicit ActivationWatcher(FileAssociationPage& page)
        : page(page)
    {
    }
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    FileAssociationPage& page;
};

// "File Associations": the catalogue and the user's own extensions as a tree
// of tick boxes with what the desktop says of each; applying makes the
// program the default of the ticked types and gives the unticked ones back.
// The ticks are never stored: they are read back from the desktop.
class FileAssociationPage final : public plugin::ISettingsPage {
    Q_DECLARE_TR_FUNCTIONS(ZOQ::fileassoc::FileAssociationPage)
public:
    FileAssociationPage(plugin::ISettings& settings, plugin::ILogger& logger, std::string scope,
                        IAssociationBackend& backend, AppInfo appInfo);
    ~FileAssociationPage() override;

    std::string category() const override;
    std::string title() const override;
    QWidget* createWidget(QWidget* parent) override;
    void apply() override;
    void reset() override;
    std::string scope() const override;

    void onWindowActivated();

private:
    void buildTree();
    void addCustomLeaf(std::string const& extension);
    void refreshFromSystem(bool updateChecks);
    std::vector<std::string> listedExtensions() const;
    std::set<std::string> checkedExtensions() const;
    std::set<std::string> systemAssociatedSet() const;
    QTreeWidgetItem* itemFor(std::string const& extension) const;
    void onAddCustom();
    void onRemoveCustom();
    void onSetDefault();
    void updateNotice();
    QString platformNoticeText() const;

    plugin::ISettings& settings;
    plugin::ILogger& logger;
    std::string scopeName;
    IAssociationBackend& backend;
    AppInfo appInfo;
    std::string lastError;
    bool refreshing = false;
    QPointer<QTreeWidget> tree;
    QPointer<QLineEdit> customEdit;
    QPointer<QPushButton> addButton;
    QPointer<QPushButton> removeButton;
    QPointer<QPushButton> setDefaultButton;
    QPointer<QLabel> noticeLabel;
    QTreeWidgetItem* customGroup = nullptr;
    std::unique_ptr<ActivationWatcher> activationWatcher;
};

} // namespace ZOQ::fileassoc
