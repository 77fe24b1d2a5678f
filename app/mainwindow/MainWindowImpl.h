#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <typeinfo>

#include <QPointer>
#include <QSettings>
#include <QTimer>

#include "commands/CommandPalette.h"
#include "commands/AltGrGuard.h"
#include "commands/BuiltinMenus.h"
#include "shell/DebugFlags.h"
#include "mainwindow/DocumentFlowState.h"
#include "documents/EditorGroupModel.h"
#include "documents/ITabAccess.h"
#include "mainwindow/MainWindow.h"
#include "services/DockProportionController.h"
#include "services/MainWindowDeclarativeUiBridge.h"
#include "services/MainWindowDiagnosticsService.h"
#include "services/MainWindowDockBridge.h"
#include "services/MainWindowDocumentTabBridge.h"
#include "services/MainWindowEditorService.h"
#include "services/HoverController.h"
#include "services/MainWindowLanguageBridge.h"
#include "services/MainWindowLineMarkerService.h"
#include "services/MainWindowMenuBridge.h"
#include "services/MainWindowNullServices.h"
#include "services/MainWindowSettingsBackend.h"
#include "services/MainWindowStatusBar.h"
#include "services/MainWindowThemeService.h"
#include "mainwindow/MainWindowPluginHost.h"
#include "preferences/GeneralSettingsPage.h"
#include "preferences/PluginsSettingsPage.h"
#include "preferences/PrintSettingsPage.h"
#include "prompts/PluginPromptService.h"
#include "crash/PreCrashRecord.h"
#include "shell/QtLogger.h"
#include "crash/SafeModeController.h"
#include "commands/ShortcutRegistry.h"
#include "commands/ShortcutSettingsPage.h"
#include "services/SignatureHelpController.h"
#include "shell/TranslationManager.h"
#include "editor/CompletionController.h"
#include "editor/CompletionSettingsPage.h"
#include "editor/PairHighlightController.h"
#include "editor/SmartHighlightController.h"
#include "editor/SmartHighlightSettingsPage.h"
#include "editor/SnippetSessionController.h"
#include "syntax/SyntaxController.h"
#include "syntax/SyntaxSettingsPage.h"
#include "fileio/DiskState.h"
#include "fileio/FileWatchController.h"
#include "fileio/IFileWatchHost.h"
#include "plugin/Events.h"
#include "plugin/IDocumentTypeRegistry.h"
#include "plugin/IEventBus.h"
#include "pluginhost/IPluginHost.h"

namespace ZOQ {

// Everything the window owns apart from its widgets, and its face towards the
// services (ITabAccess) and the file watcher (IFileWatchHost). Members are
// destroyed in reverse order: the watcher and translations before the plug-in
// host, the host before the settings it reads, the logger last.
struct MainWindow::Impl final : public ITabAccess, public IFileWatchHost {
    explicit Impl(MainWindow& owner);
    ~Impl() override;

    MainWindow* window;
    QtLogger logger;
    DebugFlags debugFlags;
    std::unique_ptr<PreCrashWriter> preCrashWriter;
    std::unique_ptr<QSettings> settings;
    std::unique_ptr<ShortcutRegistry> shortcutRegistry;
    std::unique_ptr<AltGrGuard> altGrGuard;
    std::unique_ptr<ShortcutSettingsPage> shortcutPage; // over the registry above
    BuiltinMenus menus;
    ZenModeState zen;
    std::unique_ptr<SyntaxController> syntaxController;
    std::unique_ptr<SyntaxSettingsPage> syntaxPage;
    std::string editorFontFamily;
    std::int32_t editorFontSize = 11;
    std::unique_ptr<SnippetSessionController> snippetController;
    // Services and bridges lent to the plug-in host; declared before the host
    // so that they outlive it.
    std::unique_ptr<MainWindowEditorService> editorService;
    std::unique_ptr<MainWindowMenuBridge> menuBridge;
    std::unique_ptr<DockProportionController> dockProportions;
    std::unique_ptr<MainWindowDockBridge> dockBridge;
    std::unique_ptr<MainWindowDocumentTabBridge> documentTabBridge;
    std::unique_ptr<MainWindowSettingsBackend> settingsBackend;
    std::unique_ptr<plugin::ISettings> appSettings;
    std::unique_ptr<GeneralSettingsPage> generalPage; // over appSettings
    std::unique_ptr<MainWindowLanguageBridge> languageBridge;
    std::unique_ptr<MainWindowThemeService> themeService;
    // Line markers, diagnostics, prompts, declarative forms and the status bar
    // for plug-ins (MainWindowUiServices.cpp).
    std::unique_ptr<MainWindowDiagnosticsService> diagnosticsService;
    std::unique_ptr<MainWindowLineMarkerService> lineMarkerService;
    std::unique_ptr<PluginPromptService> pluginPromptService;
    std::unique_ptr<MainWindowDeclarativeUiBridge> declarativeUiBridge;
    std::unique_ptr<MainWindowStatusBar> statusBar;
    // Lent to the host in place of services the window does not supply yet;
    // declared before the host so that they outlive it.
    std::unique_ptr<MainWindowNullServices> nullServices;
    plugin_host::ISettingsBackend* hostSettingsBackend = nullptr; // the record's, borrowed
    plugin_host::IMenuBridge* hostMenuBridge = nullptr;           // the record's, borrowed
    std::unique_ptr<plugin_host::IPluginHost> pluginHost;
    std::unique_ptr<PluginsSettingsPage> pluginsPage; // over the host, gone before it
    plugin::DocumentTypeToken editorTabTypeToken;
    plugin::DocumentTypeToken compareTabTypeToken;
    std::unique_ptr<plugin::ICompareService> compareService;
    std::unique_ptr<plugin::ISettings> pluginManagerSettings;
    std::unique_ptr<SafeModeController> safeMode;
    std::vector<plugin::events::WorkspaceFileEntry> workspaceFiles;
    plugin::SubscriptionToken workspaceFilesToken;
    std::string workspaceRoot;
    plugin::SubscriptionToken workspaceRootToken;
    plugin::SubscriptionToken themeChangedToken;
    QByteArray savedWindowState; // the stored layout, for the late dock restore
    bool lateDockRestorePending = false;
    std::unique_ptr<completion::CompletionController> completionController;
    std::map<std::uint64_t, std::uint64_t> textRevisions; // edits per document, for the completion word index
    std::unique_ptr<CompletionSettingsPage> completionPage;
    std::unique_ptr<HoverController> hoverController;
    std::unique_ptr<SignatureHelpController> signatureHelpController;
    std::unique_ptr<SmartHighlightController> smartHighlight;
    std::unique_ptr<SmartHighlightSettingsPage> smartHighlightPage;
    std::unique_ptr<PrintSettingsPage> printPage; // over settings
    std::unique_ptr<PairHighlightController> pairHighlight;
    std::unique_ptr<TranslationManager> translations;
    std::unique_ptr<FileWatchController> fileWatch;
    std::set<std::uint64_t> reloadPromptOpen;
    std::set<std::uint64_t> closingAnnounced;
    std::set<std::uint64_t> changedOnDisk;
    std::set<std::uint64_t> reloadDeclined;
    // The file as each document last read or wrote it; a save that finds it
    // otherwise asks before writing over another program's change.
    struct KnownOnDisk {
        QString path;
        DiskState state;
    };
    std::map<std::uint64_t, KnownOnDisk> knownOnDisk;
    splitview::EditorGroupModel groupModel;
    std::uint64_t nextDocumentId = 1;
    std::uint64_t nextViewId = 1;
    bool unsavedChangesPreservedFlag = false;
    std::int64_t lastSeenLength = -1;
    DocumentFlowState documentFlow;
    // Command palette: made on first use, a child widget of the window.
    QPointer<CommandPalette> palette;
    // Minimap: the toggle's state (read from view/minimap on first need) and
    // the one hover-preview timer of the window with where it is to show.
    std::optional<bool> minimapOn;
    QTimer* minimapPreviewTimer = nullptr;
    std::uint64_t minimapPendingDocument = 0;
    int minimapPendingY = 0;

    // ITabAccess
    std::uint64_t activeDocumentId() const override;
    std::vector<std::uint64_t> openDocumentIds() const override;
    void activateDocument(std::uint64_t doc) override;
    IEditorView* viewForDocument(std::uint64_t doc) const override;
    std::optional<std::string> pathOfDocument(std::uint64_t doc) const override;
    std::uint64_t openFileAsDocument(const QString& path) override;
    SaveOutcome saveDocumentChecked(std::uint64_t doc) override;
    bool closeDocumentChecked(std::uint64_t doc) override;
    void showSaveFailureMessage(std::uint64_t doc, const std::string& message) override;
    plugin::DocumentEncoding documentEncodingOf(std::uint64_t doc) const override;
    void setDocumentEncodingFor(std::uint64_t doc, plugin::DocumentEncoding encoding) override;
    plugin::LineEnding lineEndingOf(std::uint64_t doc) const override;
    void setLineEndingFor(std::uint64_t doc, plugin::LineEnding ending) override;
    std::uint64_t createUntitledDocument(std::string_view text, std::string_view title) override;
    void setUnsavedChangesPreserved(bool preserved) override;
    bool unsavedChangesPreserved() const override;
    std::int32_t groupCount() const override;
    std::int32_t groupOfDocument(std::uint64_t doc) const override;
    std::vector<std::int32_t> groupsOfDocument(std::uint64_t doc) const override;
    bool showDocumentInGroup(std::uint64_t doc, std::int32_t group) override;
    std::vector<std::int32_t> groupWeights() const override;
    void moveDocumentToGroup(std::uint64_t doc, std::int32_t group) override;
    void setGroupWeights(const std::vector<std::int32_t>& weights) override;
    void setDocumentTabIndex(std::uint64_t doc, std::int32_t index) override;
    QMenuBar* menuBar() const override;
    QMainWindow* mainWindow() const override;
    bool isDocumentModified(std::uint64_t doc) const override;
    void reloadDocumentFromDisk(std::uint64_t doc) override;
    void promptReloadDocument(std::uint64_t doc) override;
    void markDocumentMissing(std::uint64_t doc) override;
    std::int64_t appendTailFromDisk(std::uint64_t doc, std::int64_t knownSize) override;
    std::int64_t reloadTailFromDisk(std::uint64_t doc) override;
    void setDocumentReadOnly(std::uint64_t doc, bool readOnly) override;
};

} // namespace ZOQ

namespace ZOQ {

// Events reach plug-ins only while a host exists.
template <typename Event>
void MainWindow::publish(const Event& event)
{
    if (d && d->pluginHost)
        d->pluginHost->publishRaw(typeid(Event), &event);
}

} // namespace ZOQ
