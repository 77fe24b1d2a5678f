#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <QIODevice>
#include <QList>
#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <QUrl>

#include "documents/DocumentStatus.h"
#include "mainwindow/MainWindowPluginHost.h"
#include "documents/SaveOutcome.h"
#include "shell/StartupOptions.h"
#include "editor/CompletionProviders.h"
#include "plugin/DocumentTypes.h"
#include "plugin/ICompletionRegistry.h"
#include "plugin/ICompareService.h"
#include "plugin/IContextMenuRegistry.h"
#include "plugin/IDocumentTypeRegistry.h"
#include "plugin/IStatusBar.h"

class QAction;
class QMenu;
class QPrinter;
class QShortcut;
class QSplitter;

namespace ZOQ {

class CommandPalette;
class DiffCompareView;
class GeneralSettingsPage;
class PluginsSettingsPage;
class PrintSettingsPage;
class ShortcutSettingsPage;
class EditorTabWidget;
class MinimapOverlay;
class MinimapPreviewPopup;
struct PaletteEntry;
class FileWatchController;
class IClipboard;
class IEditorView;
class SyntaxController;
class MainWindowStatusBar;
class QtLogger;
class ShortcutRegistry;

namespace plugin {
class ILogger;
struct SymbolInfo;
namespace events {
struct WorkspaceFileEntry;
}
} // namespace plugin
namespace plugin_host {
struct PluginHostServices;
}
namespace prompt {
class IProvider;
}
namespace print {
class IProvider;
struct Job;
struct Settings;
} // namespace print
namespace triage {
struct TriageDecision;
}
namespace precrash {
struct LoadedPlugin;
}

// The application's one main window: it assembles the services, the plug-in
// host and the editor groups at construction, and tears them down in the
// order plug-ins rely on.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    // One view of one document, shown as a tab of an editor group.
    struct EditorTab {
        std::uint64_t documentId = 0;
        std::uint64_t viewId = 0;
        std::unique_ptr<IEditorView> view;
        QString path;
        QString title;
        QSplitter* page = nullptr; // owned by the tab widget
        bool missingOnDisk = false;
        std::uint64_t sharedDocumentId = 0;
        bool hasChosenLanguage = false;
        std::string chosenLanguageId;
        plugin::DocumentEncoding encoding = plugin::DocumentEncoding::Utf8;
        plugin::LineEnding lineEnding = plugin::LineEnding::Unix;
        // The minimap beside the editor in `page`, and its hover preview.
        std::unique_ptr<IEditorView> minimapView;
        QWidget* minimapWidget = nullptr;
        MinimapOverlay* minimapOverlay = nullptr;
        std::unique_ptr<IEditorView> minimapPreviewView;
        MinimapPreviewPopup* minimapPreviewPopup = nullptr;

        ~EditorTab();
        void releaseMinimap();
    };

    // A tab that a plug-in made; its widget belongs to the tab widget.
    struct PluginTab {
        std::uint64_t tabId = 0;
        std::string typeId;
        QWidget* widget = nullptr;
        std::function<void()> onDestroy;           // the plug-in's teardown of its tab
        std::unique_ptr<plugin::IDocumentTab> tab; // the plug-in's tab object
        QPointer<QWidget> livePage;                // null once the page was destroyed
        ~PluginTab();
    };

    // One split pane.
    struct EditorGroup {
        EditorTabWidget* tabWidget = nullptr; // owned by the group splitter
        std::vector<std::unique_ptr<EditorTab>> editorTabs;
        std::vector<std::unique_ptr<PluginTab>> pluginTabs;
        ~EditorGroup();
    };

    struct Impl;

    explicit MainWindow(QWidget* parent = nullptr);
    explicit MainWindow(StartupOptions options, QWidget* parent = nullptr);
    // The plug-in host comes from `makeHost`, run at its place in the construction.
    MainWindow(StartupOptions options, PluginHostMaker makeHost, QWidget* parent = nullptr);
    ~MainWindow() override;

    // Shell hooks
    bool restartRequested() const;
    plugin::ILogger& logger();
    static void installEarlyLogCapture();
    static std::string renderKnownDebugFlags();
    static QString diagnosticsDirectory();

    plugin_host::IPluginHost* pluginHost() const;
    // The message boxes and file dialogs; Qt's unless another provider was set. Never null.
    prompt::IProvider* prompts();
    void setPromptProvider(std::shared_ptr<prompt::IProvider> provider);
    // The clipboard the commands and the editor service use; Qt's unless another was set. Never null.
    IClipboard* clipboard();
    void setClipboard(std::shared_ptr<IClipboard> clipboard);
    // Records the active plug-ins as the last working configuration, once per run.
    void noteHealthyRun();
    FileWatchController* fileWatcher() const;
    Impl* privateState() const { return d.get(); }

    void showWarning(const char* promptId, const QString& title, const QString& text);
    void showInformation(const char* promptId, const QString& title, const QString& text);
    // Replaces the message boxes, for tests and headless runs.
    using MessageSink = std::function<void(const char* promptId, const QString& title, const QString& text)>;
    void setMessageSink(MessageSink sink);

    void publishWindowShown();
    bool windowShownWasPublished() const { return windowShownPublished; }

    // Editor tabs
    int addEditorTab(const QString& path, bool announce);
    int insertEditorTab(std::unique_ptr<IEditorView> view, const QString& path, std::uint64_t documentId,
                        bool announce);
    std::uint64_t createUntitledDocument(std::string_view text, std::string_view title);
    EditorTab* editorTabAt(EditorGroup* group, int index) const;
    int editorTabIndexAt(EditorGroup* group, int index) const;
    void refreshTabLabel(EditorGroup* group, int index);
    QString displayNameFor(const EditorTab& tab) const;
    void refreshTabLabelsFor(std::uint64_t documentId);
    std::uint64_t solePristineUntitledId(EditorGroup* group) const;
    void setMissingOnDiskFor(std::uint64_t documentId, bool missing);
    void applyCaretRequest(const StartupOptions::FileTarget& target);
    EditorTab* tabForDocument(std::uint64_t documentId) const;
    std::uint64_t viewIdForDocument(std::uint64_t documentId) const;
    std::vector<EditorTab*> viewsOfDocument(std::uint64_t documentId) const;
    int viewCountOfDocument(std::uint64_t documentId) const;
    void forEachViewOfDocument(std::uint64_t documentId, const std::function<void(EditorTab&)>& fn) const;
    IEditorView* currentEditor() const;
    EditorTab* currentEditorTab() const;

    // Editor groups
    EditorGroup* addEditorGroup();
    EditorGroup* activeGroup() const;
    EditorTabWidget* activeTabs() const;
    void activateGroupOf(EditorTabWidget* tabWidget);
    EditorGroup* groupOf(const EditorTabWidget* tabWidget) const;
    int indexOfGroup(const EditorGroup* group) const;
    int groupCount() const { return static_cast<int>(groups.size()); }
    EditorGroup* groupAt(int index) const;
    QSplitter* splitter() const { return groupSplitter; }
    bool locateDocument(std::uint64_t documentId, EditorGroup** group, int* index) const;
    bool locateView(std::uint64_t viewId, EditorGroup** group, int* index) const;
    bool locateTabPage(QWidget* page, EditorGroup** group, int* index) const;
    std::vector<EditorTab*> allTabs() const;
    std::vector<std::int32_t> groupsOfDocument(std::uint64_t documentId) const;
    bool sharedViewOpenElsewhere(std::uint64_t documentId) const;
    void equalizeGroupSizes();
    void setGroupWeights(const std::vector<std::int32_t>& weights);
    std::vector<std::int32_t> groupWeights() const;
    void removeEmptyGroup(EditorGroup* group);
    void rebuildGroupOrderingFromStrip(EditorGroup* group);

    // Moving tabs between groups
    void moveTabToGroup(EditorGroup* source, int index, EditorGroup* target, int insertAt);
    void dropViewOnGroup(std::uint64_t viewId, int groupIndex, int insertAt);
    void peelTabToNewPane(int index);
    bool showDocumentInGroup(std::uint64_t documentId, int groupIndex);
    void moveDocumentToGroup(std::uint64_t documentId, int groupIndex);
    void setDocumentTabIndex(std::uint64_t documentId, int index);
    void moveTabToGroupByIndex(int index, int groupIndex);
    int cloneTabIntoActiveGroup(EditorTab& tab);
    void onTabDropped(EditorTabWidget* tabWidget, std::uint64_t viewId, int insertAt);
    void populateMoveToPaneMenu(QMenu* menu, int index);
    void dropRedundantSharedViews(EditorGroup* group);

    // Comparing (MainWindowCompare.cpp). Every way of comparing ends in
    // openCompareWindow, which opens a "diff-compare" tab.
    bool readFileUtf8(const QString& path, std::string& out);
    void openCompareWindow(const QString& leftTitle, const QString& rightTitle, std::string leftText,
                           std::string rightText, const QString& syntaxPath, const QString& leftPath,
                           const QString& rightPath, bool ignoreWhitespace, bool ignoreCase);
    bool launchCompare(const plugin::CompareSource& left, const plugin::CompareSource& right,
                       const plugin::CompareOptions& options);
    void onFileCompareTwoFiles();
    void onFileCompareWithSaved();
    void onFileCompareWithFile();
    void compareTabWithFile(int tabIndex);
    void populateCompareWithMenu(QMenu* menu);
    void compareTabWithDocument(std::uint64_t documentId);
    void reapplyChromeToCompareTabs();
    void pushViewAidsToCompareTabs();
    // The compare view of the active group's current tab, or null.
    DiffCompareView* currentCompareView() const;
    std::vector<DiffCompareView*> compareViews() const;
    // "leftPath" and "rightPath" of the current compare tab; empty without one.
    std::pair<QString, QString> activeDiffPaths() const;
    // Start-up: the two files of `--diff`, compared
    void openStartupDiff(const StartupOptions::DiffRequest& request);

    // Editing aids
    void refreshSmartHighlight();
    void refreshPairHighlight();
    // Opens the completion list for a document shown in the current editor; the editor service's trigger.
    void triggerCompletionFor(std::uint64_t documentId);
    long long shownOccurrenceCount() const { return occurrenceCount; }
    // Context menus, built apart from running them so that their entries can be inspected.
    std::unique_ptr<QMenu> buildEditorContextMenu(const plugin::ContextMenuRequest& request);
    std::unique_ptr<QMenu> buildTabContextMenu(int index);

    // Documents
    std::uint64_t openFileAsDocument(const QString& path);
    void openStartupFile(const QString& path, bool readOnly);
    int openDroppedUrls(const QList<QUrl>& urls);
    SaveOutcome saveDocumentChecked(std::uint64_t documentId);
    bool closeDocumentChecked(std::uint64_t documentId);
    void showSaveFailureMessage(std::uint64_t documentId, const std::string& message);
    plugin::DocumentEncoding documentEncodingOf(std::uint64_t documentId) const;
    void setDocumentEncodingFor(std::uint64_t documentId, plugin::DocumentEncoding encoding);
    plugin::LineEnding lineEndingOf(std::uint64_t documentId) const;
    void setLineEndingFor(std::uint64_t documentId, plugin::LineEnding ending);
    void reloadDocumentFromDisk(std::uint64_t documentId);
    void promptReloadDocument(std::uint64_t documentId);
    void markDocumentMissing(std::uint64_t documentId);
    std::int64_t appendTailFromDisk(std::uint64_t documentId, std::int64_t knownSize);
    std::int64_t reloadTailFromDisk(std::uint64_t documentId);
    void setDocumentReadOnly(std::uint64_t documentId, bool readOnly);

    // Opening (MainWindowDocuments.cpp)
    void onFileNew();
    void onFileOpen();
    static bool dropCarriesOpenableFiles(const QList<QUrl>& urls);
    // The open document bound to this file: same canonical path, or for a file
    // that does not exist, the same absolute path. 0 when none.
    std::uint64_t openDocumentForPath(const QString& path) const;

    // Saving (MainWindowSaving.cpp)
    enum class CloseScope : std::int32_t { Tab = 0, Window = 1 };
    void onFileSave();
    void onFileSaveAs();
    void onFileSaveAll();
    void onFileClose();
    void saveTabAt(int index);
    void saveTabAsAt(int index);
    void saveAllDocuments();
    bool saveDocumentById(std::uint64_t documentId);
    bool saveDocumentAs(std::uint64_t documentId, const QString& path);
    QString promptSaveAsPath(const QString& current);
    bool hasSaveableDocuments() const;
    bool maybePromptSave(EditorGroup* group, int index, CloseScope scope);
    // Asks once about each modified document before the window closes; false
    // when the user cancelled. Unsaved changes a plug-in preserves are not asked about.
    bool closeAllDocumentsForQuit();

    // Backups and writing (MainWindowBackup.cpp)
    enum class BackupOutcome : std::int32_t { Proceed = 0, SaveAsInstead = 1, Cancel = 2 };
    BackupOutcome backupBeforeOverwrite(const QString& path);
    std::optional<std::string> writeFileAtomically(const QString& path, const std::vector<QByteArrayView>& pieces,
                                                   QIODevice::OpenMode mode);

    // Indentation (MainWindowEncoding.cpp)
    void resolveEffectiveIndent(std::uint64_t documentId);
    void reresolveIndentForAllTabs();
    bool honorEditorConfig() const;

    // Tail mode and watch settings (MainWindowReload.cpp)
    void toggleMonitoring(std::uint64_t documentId, bool on);
    void onViewToggleMonitoring(bool checked);
    void loadFileWatchSettings();

    // Plug-in document tabs and closing (PluginDocumentTabs.cpp)
    bool addPluginTab(const std::string& typeId, std::uint64_t tabId, std::unique_ptr<plugin::IDocumentTab> tab);
    PluginTab* pluginTabForId(std::uint64_t tabId) const;
    PluginTab* pluginTabForPage(const QWidget* page) const;
    void activatePluginTab(std::uint64_t tabId);
    bool closePluginTabById(std::uint64_t tabId);
    void closeEditorTabById(std::uint64_t documentId);
    void closeTab(int index);
    void closeTabPage(QWidget* page);
    bool closeTabChecked(int index);
    bool closeTabPageChecked(QWidget* page);
    void closeOtherTabs(int index);
    void closeTabsToRight(int index);
    void closeAllTabs();
    QList<QWidget*> tabPagesOfActiveGroup() const;

    // Current document, title, status bar (MainWindowStatus.cpp)
    void announceActiveDocumentChanged();
    void publishEditorChange(std::uint64_t documentId);
    void noteTextModified(std::uint64_t documentId, std::int64_t position, std::int64_t added, std::int64_t removed);
    void refreshStatusBarForCurrent();
    DocumentStatusFields statusFieldsForCurrent() const;
    void showDocumentStatus(const QString& text, int timeoutMs, plugin::StatusLevel level);
    QString lastDocumentStatus() const;
    MainWindowStatusBar* documentStatusBar() const;

    // The Shortcuts page of the preferences, made with the services; null before.
    ShortcutSettingsPage* shortcutSettingsPage() const;
    void createShortcutSettingsPage();

    // Preferences and settings transfer (MainWindowPreferences.cpp). The pages
    // live as long as the window; null until construction made them.
    GeneralSettingsPage* generalSettingsPage() const;
    PluginsSettingsPage* pluginsSettingsPage() const;
    void onEditPreferences();
    // True only when a settings file was written.
    bool exportSettingsInteractive();
    void onSettingsExport();
    void onSettingsImport();
    void onSettingsRestoreDefaults();
    // Offers to restart now; the flag stays set only when the window really closes.
    void promptRestartFor(const QString& reason);

    // Printing (MainWindowPrinting.cpp). The print dialogs are Qt's unless
    // another provider was set; never null.
    std::shared_ptr<print::IProvider> prints();
    void setPrintProvider(std::shared_ptr<print::IProvider> provider);
    void onFilePrint();
    void onFilePrintPreview();
    void onFilePageSetup();
    // True when the page setup was accepted and stored.
    bool runPageSetup(QWidget* parent);
    PrintSettingsPage* printSettingsPage() const;
    // The most pages one print lays out (tests lower it).
    void setPrintPageCap(int pages) { printPageCap = pages; }

    // Command palette and its sources (MainWindowPalette.cpp)
    CommandPalette* ensurePalette();
    void onViewCommandPalette();
    void onViewGoToAnything();
    void onViewGoToSymbol();
    void onViewGoToWorkspaceSymbol();
    std::vector<PaletteEntry> paletteFileEntries() const;
    void paletteActivateDocument(std::int64_t documentId);
    void paletteOpenAt(const QString& path, int line, int column);
    std::vector<PaletteEntry> buildSymbolEntries(const std::vector<plugin::SymbolInfo>& symbols) const;
    QString symbolKindLabel(int kind) const;
    std::uint64_t activeEditorDocumentId() const;
    // The file list of the latest WorkspaceFilesChanged event.
    void setWorkspaceFiles(std::vector<plugin::events::WorkspaceFileEntry> files);

    // Minimap beside each editor (MinimapToggles.cpp)
    void onViewToggleMinimap(bool on);
    void enableMinimapForTab(EditorTab& tab);
    void disableMinimapForTab(EditorTab& tab);
    void syncMinimapViewport(EditorTab& tab);
    EditorTab* minimapTabFor(QObject* object) const;
    void scheduleMinimapPreview(EditorTab& tab, int y);
    void showMinimapPreview();
    void teardownMinimapPreview(EditorTab& tab);
    void hideAllMinimapPreviews();
    bool minimapEnabled() const;
    bool eventFilter(QObject* watched, QEvent* event) override;

    // Appearance: languages and colours of the views, interface language,
    // colour scheme and editor font (MainWindowAppearance.cpp, LanguageMenu.cpp)
    SyntaxController* syntaxController() const;
    // Detects the language of a document again after its path changed (rename,
    // Save As, reload); a language the user chose by hand stays.
    void redetectLanguage(std::uint64_t documentId);
    void applyTabLanguageToView(const EditorTab& tab, IEditorView& view);
    // A tab's editor view, then its minimap and minimap preview views, where they exist.
    static std::vector<IEditorView*> viewsOfTab(const EditorTab& tab);
    void applyLanguageToDocument(std::uint64_t documentId, const QString& id);
    void autoDetectLanguageForDocument(std::uint64_t documentId);
    // After Save As: detection as on open, for views whose language the user did not choose.
    void detectLanguageForNewPath(std::uint64_t documentId);
    void onLanguageCatalogChanged(const QString& id);
    // Fills the Language menu; the menu bar calls it each time the menu is about to show.
    void populateLanguageMenu(QMenu* menu);
    void applySyntaxForPrint(IEditorView& printView, const IEditorView& source);
    void applyPersistedLanguage();
    void applyPersistedAppTheme();
    void reloadEditorFontSettings();
    void applyEditorFont(IEditorView& view) const;
    void applyEditorFontToAllTabs();
    // Every open document for the completion's document-word index, read through its views.
    completion::BufferDocuments completionBufferDocuments();
    // Tells the host's theme palette the active theme's variant and plug-in colours.
    void publishActiveThemePalette();

    // Menus, shortcuts and the edit and view commands (MainWindowMenus.cpp,
    // EditCommands.cpp, ViewCommands.cpp)
    ShortcutRegistry* shortcutRegistry() const;
    void retranslateUi();
    void onHelpAbout();
    void showShortcutSuppressions();
    void onEditUndo();
    void onEditRedo();
    void onEditCut();
    void onEditCutLine();
    void onEditCopy();
    void onEditPaste();
    void onEditPasteAsMarkdown();
    void onEditSelectAll();
    void onEditAddNextOccurrence();
    void onEditSelectAllOccurrences();
    void onEditAddCaretAbove();
    void onEditAddCaretBelow();
    void onEditCollapseSelections();
    bool pasteReindented(IEditorView& view, const QString& text, int firstLine);
    bool insertPastedText(IEditorView& view, const QString& text);
    void onViewToggleFold();
    void onViewFoldAll();
    void onViewUnfoldAll();
    void onViewZoomIn();
    void onViewZoomOut();
    void onViewZoomReset();
    void onNextOccurrence();
    void onPreviousOccurrence();
    void onViewToggleWordWrap(bool on);
    void onViewHighlightNone();
    void onViewHighlightLine();
    void onViewHighlightParagraph();
    void onViewToggleWhitespace(bool on);
    void onViewToggleEol(bool on);
    void onViewIndentGuidesNone();
    void onViewIndentGuidesReal();
    void onViewIndentGuidesBoth();
    void onViewTogglePairHighlight(bool on);
    void onViewToggleZenMode(bool on);
    void reloadCompletionOptions();
    void reloadSmartHighlightOptions();
    // Runs a change on the view of every editor tab of every group.
    void applyToEveryView(const std::function<void(IEditorView&)>& change);

public slots:
    void reapplySyntaxToAllTabs();
    void onSystemColorSchemeChanged();
    void activateAndOpen(ZOQ::StartupOptions options);
    void beginTabRegistration();
    void finishTabRegistration(int index);
    void onCurrentTabChanged(int index);
    void onTabCloseRequested(int index);
    void closeTab(EditorGroup* group, int index);
    void onViewSplitRight();
    void onViewSplitDocumentRight();
    void onViewMergeGroup();
    void onViewCloseGroup();
    void showEditorContextMenu(ZOQ::plugin::ContextMenuRequest request);
    void showTabContextMenu(const QPoint& point);
    void updateEditActionsForActiveDoc();

signals:
    // After a change of the interface language, for the menus and bridges that re-apply their texts.
    void interfaceLanguageChanged();

protected:
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // Points the menus' compare hooks at the commands above.
    void installCompareHooks();
    void registerBuiltinCompareType();
    template <typename Event>
    void publish(const Event& event);

    // Construction steps, in the order the constructor runs them.
    void initSettingsAndDiagnostics(const StartupOptions& options);
    void reportUnreadableSettings(int status);
    void initTranslations();
    void initThemeAndFont();
    EditorGroup* createTabs();
    void createShortcutRegistry();
    void createGeneralSettingsPage();
    void createPluginsSettingsPage();
    void createPrintSettingsPage();
    QString printDocumentName() const;
    print::Job printJobFor(const print::Settings& settings) const;
    bool confirmLargePrint(const QString& name, int pageCount, bool truncated);
    void logPrinter(const char* what, const QPrinter& printer);
    bool askYes(const char* promptId, const QString& title, const QString& text, const QString& details = {});
    void createMenus();
    void createLanguageMenu();
    void updateCompareMenuState();
    void updateViewMenuState();
    void initPaneFocusTracking();
    void createServicesAndBridges();
    void createSyntaxController();
    void createPluginServices();
    void createUiServices();
    void createPluginHost(PluginHostMaker& makeHost);
    void connectHostToShortcuts();
    void subscribeToHostEvents();
    void onHostThemeChanged();
    void registerBuiltinTabTypes();
    bool confirmSafeModeAction(const triage::TriageDecision& decision);
    void announceExistingDocumentsToPlugins();
    void refreshPreCrashRecord(std::vector<precrash::LoadedPlugin> plugins);
    void fillPluginServices(plugin_host::PluginHostServices& services);
    // The open plug-in tabs that can be reopened, groups and tabs in order.
    std::vector<plugin::OpenDocumentTabState> openPluginTabStates() const;
    // Closes a plug-in tab without asking it, when its type is withdrawn.
    void discardPluginTab(std::uint64_t tabId);
    void fillUiServices(plugin_host::PluginHostServices& services);
    void initEditorAids();
    // Snippet sessions exist before the plug-in host, which lends them to plug-ins.
    void ensureSnippetController();
    void initFileWatching();
    void openStartupContent(const StartupOptions& options);
    void initGlobalShortcuts();
    void initializePlugins();
    void restoreWindowLayout();
    // Window state and closing (MainWindowWindowState.cpp)
    void scheduleLateDockStateRestore();
    void closeAuxiliaryWindows();
    // Plug-in tabs across runs (MainWindowSession.cpp)
    void saveDocumentTabSession();
    void restoreDocumentTabSession();
    // Per view: what the editing aids and services attach when a tab is made.
    void attachEditorAids(EditorTab& tab);
    void attachSyntax(EditorTab& tab);
    void attachUiServices(EditorTab& tab);
    // The tab is closing: its view leaves the services attached to it.
    void detachUiServices(EditorTab& tab);
    // A theme change re-colours the plug-ins' line markers.
    void refreshLineMarkerColours();
    // A message box with one OK button, asked of prompts().
    void showPromptMessage(const char* promptId, bool warning, const QString& title, const QString& text);
    // After the completion controller saw a typed character: signature help.
    void signatureHelpOnChar(IEditorView& view, std::uint64_t document, std::int32_t character);
    void attachMinimap(EditorTab& tab);
    void createHoverAndSignatureHelp();
    void installViewCallbacks(EditorTab& tab);
    void onPaneFocusChanged(QWidget* now);
    void noteCaretMovedForAids(std::uint64_t document, IEditorView& view);
    void showOccurrenceCount(long long count);
    void connectGroup(EditorGroup& group);
    void disconnectGroup(EditorGroup& group);
    void awaitFirstFrame(int attempt);
    void publishActiveDocumentChanged();
    void updateWindowTitleForCurrent();
    void shutDownDocuments();
    SaveOutcome saveDocumentWith(std::uint64_t documentId, bool skipBackup);
    void rememberDiskState(std::uint64_t documentId);
    bool confirmOverwriteOfOutsideChange(std::uint64_t documentId, const QString& path);
    void offerLeftRecoveryCopies();
    void restoreDocumentPath(std::uint64_t documentId, const QString& path);
    bool closeTabPagesChecked(const QList<QWidget*>& pages);
    void finishEmptyGroup(EditorGroup* group);
    void prunePluginTabs();
    void detectLanguageFor(EditorTab& tab, std::string_view text);

    std::vector<std::unique_ptr<EditorGroup>> groups;
    QSplitter* groupSplitter = nullptr;
    bool viewerMode = false;
    bool keepsDocumentTabSession = false;
    bool viewerLocked = false;
    bool firstFrameWaitPending = false;
    bool windowShownPublished = false;
    bool restart = false;
    int tabRegistrationDepth = 0;
    bool currentChangePending = false;
    std::uint64_t lastActiveDocument = 0;
    MessageSink messageSink;
    std::shared_ptr<prompt::IProvider> promptProvider;
    std::shared_ptr<IClipboard> clipboardService;
    std::shared_ptr<print::IProvider> printProvider;
    int printPageCap = 100000;
    long long occurrenceCount = 0;
    QShortcut* completionShortcut = nullptr;
    bool colourSchemeRecolourPending = false;
    QPointer<QMenu> languageMenu;
    std::unique_ptr<Impl> d;
};

} // namespace ZOQ
