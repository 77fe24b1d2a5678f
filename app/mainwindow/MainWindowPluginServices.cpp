/*
 * Builds the service objects that the plug-in host works through and wires each one back into this
 * window. createPluginServices creates them and stores them in d, mostly as lambdas that call
 * window methods. fillPluginServices then copies raw pointers to them into the host's services
 * record, while ownership stays with d. Most callbacks check d and the member they use before
 * touching them.
 */
#include "mainwindow/MainWindow.h"

#include <algorithm>
#include <climits>
#include <utility>

#include <QPointer>
#include <QTabWidget>

#include "documents/EditorTabWidget.h"
#include "mainwindow/MainWindowCompareService.h"
#include "mainwindow/MainWindowImpl.h"
#include "pluginhost/PluginHostServices.h"

namespace ZOQ {

void MainWindow::createPluginServices()
{
    // The three hooks let the editor service reach window behaviour it cannot reach through d
    // alone: indentation, completion and the clipboard.
    d->editorService = std::make_unique<MainWindowEditorService>(*d, d->logger);
    d->editorService->indentationPushed = [this](std::uint64_t document) { resolveEffectiveIndent(document); };
    d->editorService->completionTrigger = [this](std::uint64_t document) { triggerCompletionFor(document); };
    d->editorService->clipboardProvider = [this]() -> IClipboard* { return clipboard(); };

    d->menuBridge = std::make_unique<MainWindowMenuBridge>(*d, d->logger, nullptr);
    // Asked at call time, so the bridge sees the host even though the host is made after this
    // bridge.
    d->menuBridge->hostProvider = [this] { return d ? d->pluginHost.get() : nullptr; };
    // Commands the host does not know give default requirements.
    d->menuBridge->requirementsOf = [this](const std::string& command) {
        CommandEditorRequirements needs;
        if (d && d->pluginHost) {
            if (const auto info = d->pluginHost->commandInfo(command)) {
                needs.requiresEditor = info->requiresEditor;
                needs.requiresWritableEditor = info->requiresWritableEditor;
            }
        }
        return needs;
    };
    d->menuBridge->shortcutHooks.enrol = [this](const std::string& command, QAction* action, const QString& category,
                                                const std::string& sequence) {
        if (d && d->shortcutRegistry)
            d->shortcutRegistry->enrolPluginCommand(command, action, category, sequence);
    };
    d->menuBridge->shortcutHooks.withdraw = [this](const std::string& command, QAction* action) {
        if (d && d->shortcutRegistry)
            d->shortcutRegistry->withdrawPluginCommand(command, action);
    };
    // Anchor values are given as shown. Menu ordering itself is applied later, through
    // applyTopLevelMenuOrder, once the plug-ins have started.
    d->menuBridge->setInsertAnchor(d->menus.fileMenu, d->menus.fileNew, 49);
    d->menuBridge->setInsertAnchor(d->menus.fileMenu, d->menus.fileOpen, INT_MAX);
    const std::pair<const char*, int> barPriorities[] = {{"File", 100},     {"Edit", 200},    {"View", 300},
                                                         {"Language", 400}, {"Compare", 500}, {"Window", 600},
                                                         {"About", 1000}};
    for (const auto& [menu, priority] : barPriorities)
        d->menuBridge->setTopLevelMenuPriority(menu, priority);

    d->dockProportions = std::make_unique<DockProportionController>(this, DockProportionLimits{0.1, 0.8, 80, 200});
    d->dockProportions->setSettings(d->settings.get());
    // A saved layout counts as present only when settings exist and "window/state" holds a
    // non-empty byte array.
    d->dockProportions->setSavedLayoutPresent(
        d->settings && !d->settings->value(QStringLiteral("window/state")).toByteArray().isEmpty());
    d->dockBridge = std::make_unique<MainWindowDockBridge>(*d, d->logger);
    d->dockBridge->menuBridge = d->menuBridge.get();
    d->dockBridge->proportions = d->dockProportions.get();
    d->dockBridge->lateStateRestore = [this] { scheduleLateDockStateRestore(); };

    // What the bridges made follows the interface language.
    connect(this, &MainWindow::interfaceLanguageChanged, d->menuBridge.get(), [this] {
        if (d && d->menuBridge)
            d->menuBridge->retranslateUi();
        if (d && d->dockBridge)
            d->dockBridge->retranslateUi();
    });

    d->compareService = std::make_unique<MainWindowCompareService>(*this);
    d->documentTabBridge = std::make_unique<MainWindowDocumentTabBridge>(d->logger);
    // The tab is passed by reference and moved on to addPluginTab, which takes it over.
    d->documentTabBridge->placeTab = [this](const std::string& type, std::uint64_t tabId,
                                            std::unique_ptr<plugin::IDocumentTab>& tab) {
        return addPluginTab(type, tabId, std::move(tab));
    };
    d->documentTabBridge->tabOps.isOpen = [this](std::uint64_t tabId) { return pluginTabForId(tabId) != nullptr; };
    d->documentTabBridge->tabOps.activate = [this](std::uint64_t tabId) { activatePluginTab(tabId); };
    d->documentTabBridge->tabOps.close = [this](std::uint64_t tabId) { return closePluginTabById(tabId); };
    d->documentTabBridge->tabOps.discard = [this](std::uint64_t tabId) { discardPluginTab(tabId); };
    // Session snapshots come from openPluginTabStates.
    d->documentTabBridge->snapshotProvider = [this] { return openPluginTabStates(); };

    // Without settings there is no settings backend and no "app" scope, and the services record
    // gets a null settings backend.
    if (d->settings) {
        d->settingsBackend = std::make_unique<MainWindowSettingsBackend>(*d->settings);
        d->appSettings = d->settingsBackend->createScoped("app");
    }

    // The language bridge and the theme service both need the syntax controller. Without one, both
    // stay null.
    if (SyntaxController* syntax = d->syntaxController.get()) {
        d->languageBridge = std::make_unique<MainWindowLanguageBridge>(*syntax, *d, d->logger);
        d->languageBridge->documentOps.applyLanguage = [this](std::uint64_t document, const QString& id) {
            applyLanguageToDocument(document, id);
        };
        d->languageBridge->documentOps.autoDetect = [this](std::uint64_t document) {
            autoDetectLanguageForDocument(document);
        };
        d->languageBridge->documentOps.catalogChanged = [this](const QString& id) { onLanguageCatalogChanged(id); };
        d->themeService = std::make_unique<MainWindowThemeService>(
            *syntax, [this] { reapplySyntaxToAllTabs(); }, &d->logger);
    }
}

// These are non-owning pointers into d. Any member that was not created is passed on as null.
void MainWindow::fillPluginServices(plugin_host::PluginHostServices& services)
{
    services.editor = d->editorService.get();
    services.menuBridge = d->menuBridge.get();
    services.dockBridge = d->dockBridge.get();
    services.documentTabBridge = d->documentTabBridge.get();
    services.languageBridge = d->languageBridge.get();
    services.settingsBackend = d->settingsBackend.get();
    services.themeService = d->themeService.get();
    services.compare = d->compareService.get();
}

// Walks every group. A record whose tab is gone, or whose session parameters are empty, is
// skipped, so only tabs with something to restore are saved.
std::vector<plugin::OpenDocumentTabState> MainWindow::openPluginTabStates() const
{
    std::vector<plugin::OpenDocumentTabState> states;
    for (const std::unique_ptr<EditorGroup>& group : groups) {
        for (const std::unique_ptr<PluginTab>& record : group->pluginTabs) {
            if (!record || !record->tab)
                continue;
            plugin::DocumentTabOpenParams params = record->tab->sessionParams();
            if (!params.values.empty())
                states.push_back({record->typeId, std::move(params)});
        }
    }
    return states;
}

// An unknown id does nothing.
void MainWindow::discardPluginTab(std::uint64_t tabId)
{
    PluginTab* record = pluginTabForId(tabId);
    if (!record)
        return;
    // Without asking the tab: its type, and maybe its code, is going away.
    // The tab object goes while its page still stands, so a tab that deletes
    // its own page is not followed by a second delete.
    QPointer<QWidget> page(record->widget);
    EditorGroup* owner = nullptr;
    int index = -1;
    // The owning group is found before the page is deleted, because afterwards the page can no
    // longer be located.
    locateTabPage(page, &owner, &index);
    std::unique_ptr<plugin::IDocumentTab> tab = std::move(record->tab);
    tab.reset();
    // The QPointer is null if the tab already deleted its page. Deleting null does nothing.
    delete page.data();
    // The record is removed from every group's list, not only the owner's.
    for (const std::unique_ptr<EditorGroup>& group : groups) {
        auto& tabs = group->pluginTabs;
        tabs.erase(
            std::remove_if(tabs.begin(), tabs.end(),
                           [tabId](const std::unique_ptr<PluginTab>& item) { return item && item->tabId == tabId; }),
            tabs.end());
    }
    // A group left with no tabs is removed if other groups remain. If it is the only group, it
    // gets a fresh empty editor tab, except in viewer mode.
    if (owner && owner->editorTabs.empty() && owner->pluginTabs.empty()) {
        if (groupCount() > 1)
            removeEmptyGroup(owner);
        else if (!viewerMode)
            addEditorTab(QString(), true);
    }
    updateWindowTitleForCurrent();
}

} // namespace ZOQ
