#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <QObject>
#include <QPointer>
#include <QString>

#include "plugin/ILogger.h"
#include "pluginhost/IMenuBridge.h"

class QAction;
class QMenu;
class QMenuBar;

namespace ZOQ {

class ITabAccess;
class ShortcutRegistry;

namespace plugin {
struct CommandDescriptor;
}
namespace plugin_host {
class IPluginHost;
}

// What the current tab offers the plug-in menu items.
struct EditorContextState {
    bool hasEditor = true;
    bool writable = true;
    bool foldingEnabled = false;
};

struct CommandEditorRequirements {
    bool requiresEditor = false;
    bool requiresWritableEditor = false;
};

// Turns plug-in menu items into actions of the main window's menu bar: finds
// or creates the menus of an item's path by their language-independent ids,
// places items by priority around the window's anchors, enables them from the
// current editor, runs their commands and hands their shortcuts to the
// shortcut registry.
class MainWindowMenuBridge : public QObject, public plugin_host::IMenuBridge {
    Q_OBJECT
public:
    struct Entry {
        QPointer<QAction> action;
        QString source;
        std::string commandId;
        bool requiresEditor = false;
        bool requiresWritableEditor = false;
        bool enabled = true;
    };

    // How a menu item's command reaches the shortcut registry: enrolled when
    // the item is made, withdrawn with the item.
    struct ShortcutHooks {
        std::function<void(const std::string& commandId, QAction* action, const QString& category,
                           const std::string& defaultSequence)>
            enrol;
        std::function<void(const std::string& commandId, QAction* action)> withdraw;
    };

    MainWindowMenuBridge(ITabAccess& tabs, plugin::ILogger& logger, QObject* parent = nullptr);
    ~MainWindowMenuBridge() override;

    void onMenuItemAdded(std::uint64_t entryId, std::string const& path, std::string const& commandId,
                         int priority) override;
    void onSeparatorAdded(std::uint64_t entryId, std::string const& path, int priority) override;
    void onMenuEntryRemoved(std::uint64_t entryId) override;
    void onMenuItemCheckedChanged(std::uint64_t entryId, bool checked) override;
    void onMenuItemEnabledChanged(std::uint64_t entryId, bool enabled) override;
    void setTopLevelMenuPriority(std::string const& title, int priority) override;
    void applyTopLevelMenuOrder() override;

    void setInsertAnchor(QMenu* menu, QAction* anchor, int priority);
    QAction* anchorFor(QMenu* menu, int priority) const;
    void placeAction(QMenu* menu, QAction* action, int priority);
    QMenu* resolveParentMenu(const std::string& path, QString* leafTitle, int priority);
    void setEditorContext(EditorContextState state);
    EditorContextState editorContext() const { return context_; }
    void retranslateUi();
    QAction* actionForCommand(std::string_view commandId) const;
    void applyEnabledState(const Entry& entry);
    const Entry* entry(std::uint64_t entryId) const;

    static void setMenuLogicalId(QMenu* menu, const QString& id);
    static QString menuLogicalId(const QAction* action);
    static QString menuSourceText(const QAction* action);
    static QString menuCommandId(const QAction* action);
    static QString displayTextFor(const QString& untranslated);
    static QString categoryTextFor(const QString& untranslated);
    static QString stripMnemonic(const QString& text);
    // The language-independent key by which paths find a menu.
    static QString logicalKeyOf(const QAction* menuAction);
    static void enrolPluginWindowCommand(ShortcutRegistry& registry, const plugin::CommandDescriptor& descriptor,
                                         const std::string& defaultShortcut);

    plugin_host::IPluginHost* host = nullptr;
    // Consulted while `host` is null: the window's host once it exists.
    std::function<plugin_host::IPluginHost*()> hostProvider;
    ShortcutHooks shortcutHooks;
    std::function<CommandEditorRequirements(const std::string&)> requirementsOf;

private:
    struct Placed {
        QPointer<QAction> action;
        int priority = 0;
    };

    plugin_host::IPluginHost* currentHost() const;
    QMenu* findOrCreateMenu(QMenuBar* bar, QMenu* parent, const QString& segment, int priority);
    void forgetDeadMenus();

    ITabAccess& tabs_;
    plugin::ILogger& logger_;
    EditorContextState context_;
    std::map<std::uint64_t, Entry> entries_;
    std::vector<std::pair<QPointer<QMenu>, QString>> createdMenus_;
    std::map<QMenu*, std::vector<Placed>> anchors_;
    std::map<QMenu*, std::vector<Placed>> placements_;
    std::map<QString, int> topLevelPriorities_;
};

} // namespace ZOQ
