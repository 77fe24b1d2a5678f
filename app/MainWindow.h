/*
 * Declares the main window together with its tab and pane records. An EditorGroup is one pane: an
 * EditorTabWidget inside the group splitter, plus the EditorTab and PluginTab records for its
 * pages. Documents are addressed by a 64-bit documentId and views by a viewId. A document can be
 * shown by several EditorTabs across groups, so lookups come both as "first tab" (tabForDocument)
 * and as "every view" (viewsOfDocument, forEachViewOfDocument). The groups vector follows splitter
 * order, and each group's editorTabs follows the order of its editor pages in the tab strip.
 * Private state lives in Impl behind d, which the destructor releases before the groups.
 */
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <QList>
#include <QMainWindow>
#include <QString>
#include <QUrl>

#include "app/MainWindowPluginHost.h"
#include "app/SaveOutcome.h"
#include "app/StartupOptions.h"
#include "plugin/DocumentTypes.h"

class QSplitter;

namespace ZOQ {

class EditorTabWidget;
class FileWatchController;
class IEditorView;
class QtLogger;

namespace plugin {
class ILogger;
}
namespace plugin_host {
struct PluginHostServices;
}

// The application's one main window: it assembles the services, the plug-in
// host and the editor groups at construction, and tears them down in the
// order plug-ins rely on.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    // One view of one document, shown as a tab of an editor group.
    struct EditorTab {
        // 0 means "no document": openFileAsDocument returns it on failure, and groupsOfDocument
        // treats it as matching nothing.
        std::uint64_t documentId = 0;
        // locateView never matches 0. The same id is stored as tab data on the strip when a tab is
        // moved between groups.
        std::uint64_t viewId = 0;
        // Destroyed before page when a tab closes, so the view's widget never outlives its
        // container.
        std::unique_ptr<IEditorView> view;
        // Canonical path for opened files. Empty means untitled, and saving such a document
        // returns Cancelled.
        QString path;
        // An empty title, empty path and empty unmodified view together mark a tab that
        // openFileAsDocument may reuse.
        QString title;
        QSplitter* page = nullptr; // owned by the tab widget
        // Set by markDocumentMissing and cleared after a successful save or reload.
        bool missingOnDisk = false;
        std::uint64_t sharedDocumentId = 0;
        bool hasChosenLanguage = false;
        std::string chosenLanguageId;
        // Set from the detected encoding when a file is read, and used to encode the text on save.
        plugin::DocumentEncoding encoding = plugin::DocumentEncoding::Utf8;
        // Detected from the file text on open and pushed into the view's line-ending mode.
        plugin::LineEnding lineEnding = plugin::LineEnding::Unix;

        ~EditorTab();
    };

    // A tab that a plug-in made; its widget belongs to the tab widget.
    struct PluginTab {
        std::uint64_t tabId = 0;
        std::string typeId;
        // Matched against tab-widget pages when rebuildGroupOrderingFromStrip restores strip
        // order.
        QWidget* widget = nullptr;
        std::function<void()> onDestroy; // the plug-in's teardown of its tab
        ~PluginTab();
    };

    // One split pane.
    struct EditorGroup {
        // groupOf finds a group by comparing this pointer.
        EditorTabWidget* tabWidget = nullptr; // owned by the group splitter
        // Holds only editor pages, in strip order. A strip index must be mapped with
        // editorTabIndexAt before indexing this vector.
        std::vector<std::unique_ptr<EditorTab>> editorTabs;
        std::vector<std::unique_ptr<PluginTab>> pluginTabs;
        // Drops plug-in tabs before editor tabs, each from the back.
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

    IMainWindowPluginHost* pluginHost() const;
    FileWatchController* fileWatcher() const;
    // Null once the destructor has released d.
    Impl* privateState() const { return d.get(); }

    // Returns without waiting for the user. showInformation does the same with an information
    // icon.
    void showWarning(const char* promptId, const QString& title, const QString& text);
    void showInformation(const char* promptId, const QString& title, const QString& text);
    // Replaces the message boxes, for tests and headless runs.
    using MessageSink = std::function<void(const char* promptId, const QString& title, const QString& text)>;
    // Covers only showWarning and showInformation. The unsaved-changes and reload questions still
    // open QMessageBox::question directly.
    void setMessageSink(MessageSink sink);

    void publishWindowShown();
    // Becomes true after the first successful publishWindowShown and stays so.
    bool windowShownWasPublished() const { return windowShownPublished; }

    // Editor tabs
    int addEditorTab(const QString& path, bool announce);
    // Inserts into the active group and returns the strip index there. documentId 0 asks for a new
    // document.
    int insertEditorTab(std::unique_ptr<IEditorView> view, const QString& path, std::uint64_t documentId,
                        bool announce);
    std::uint64_t createUntitledDocument(std::string_view text, std::string_view title);
    // Takes a strip index and returns null for plug-in pages or out-of-range indices.
    EditorTab* editorTabAt(EditorGroup* group, int index) const;
    // Gives the position in editorTabs for a strip index, or -1 when that page is not an editor
    // tab.
    int editorTabIndexAt(EditorGroup* group, int index) const;
    void refreshTabLabel(EditorGroup* group, int index);
    QString displayNameFor(const EditorTab& tab) const;
    void refreshTabLabelsFor(std::uint64_t documentId);
    // Returns 0 when no such tab exists.
    std::uint64_t solePristineUntitledId(EditorGroup* group) const;
    void setMissingOnDiskFor(std::uint64_t documentId, bool missing);
    void applyCaretRequest(const StartupOptions::FileTarget& target);
    // Returns the first view found in group order, or null.
    EditorTab* tabForDocument(std::uint64_t documentId) const;
    std::uint64_t viewIdForDocument(std::uint64_t documentId) const;
    std::vector<EditorTab*> viewsOfDocument(std::uint64_t documentId) const;
    int viewCountOfDocument(std::uint64_t documentId) const;
    void forEachViewOfDocument(std::uint64_t documentId, const std::function<void(EditorTab&)>& fn) const;
    IEditorView* currentEditor() const;
    EditorTab* currentEditorTab() const;

    // Editor groups
    EditorGroup* addEditorGroup();
    // Falls back to the first group when the model's active index is out of range. Returns null
    // only when no groups exist.
    EditorGroup* activeGroup() const;
    EditorTabWidget* activeTabs() const;
    void activateGroupOf(EditorTabWidget* tabWidget);
    EditorGroup* groupOf(const EditorTabWidget* tabWidget) const;
    int indexOfGroup(const EditorGroup* group) const;
    int groupCount() const { return static_cast<int>(groups.size()); }
    EditorGroup* groupAt(int index) const;
    QSplitter* splitter() const { return groupSplitter; }
    // These locate methods reset their out-parameters to null and -1 before searching.
    bool locateDocument(std::uint64_t documentId, EditorGroup** group, int* index) const;
    bool locateView(std::uint64_t viewId, EditorGroup** group, int* index) const;
    bool locateTabPage(QWidget* page, EditorGroup** group, int* index) const;
    std::vector<EditorTab*> allTabs() const;
    std::vector<std::int32_t> groupsOfDocument(std::uint64_t documentId) const;
    // True when the document has more than one view, in any groups.
    bool sharedViewOpenElsewhere(std::uint64_t documentId) const;
    void equalizeGroupSizes();
    // Rejects a list whose size differs from the splitter's widget count, or that holds a negative
    // weight.
    void setGroupWeights(const std::vector<std::int32_t>& weights);
    std::vector<std::int32_t> groupWeights() const;
    void removeEmptyGroup(EditorGroup* group);
    void rebuildGroupOrderingFromStrip(EditorGroup* group);

    // Moving tabs between groups
    void moveTabToGroup(EditorGroup* source, int index, EditorGroup* target, int insertAt);
    void dropViewOnGroup(std::uint64_t viewId, int groupIndex, int insertAt);
    // A negative index means the current tab. The group must keep at least one other editor tab.
    void peelTabToNewPane(int index);
    bool showDocumentInGroup(std::uint64_t documentId, int groupIndex);
    void moveDocumentToGroup(std::uint64_t documentId, int groupIndex);
    void setDocumentTabIndex(std::uint64_t documentId, int index);

    // Documents
    std::uint64_t openFileAsDocument(const QString& path);
    void openStartupFile(const QString& path, bool readOnly);
    void openDroppedUrls(const QList<QUrl>& urls);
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
    // Returns the byte offset up to which the file has been shown.
    std::int64_t appendTailFromDisk(std::uint64_t documentId, std::int64_t knownSize);
    std::int64_t reloadTailFromDisk(std::uint64_t documentId);
    void setDocumentReadOnly(std::uint64_t documentId, bool readOnly);

public slots:
    void activateAndOpen(ZOQ::StartupOptions options);
    // While the registration depth is at least 1, currentChanged only sets currentChangePending
    // instead of calling onCurrentTabChanged.
    void beginTabRegistration();
    void finishTabRegistration(int index);
    void onCurrentTabChanged(int index);
    void onTabCloseRequested(int index);
    void closeTab(EditorGroup* group, int index);

protected:
    void showEvent(QShowEvent* event) override;

private:
    template <typename Event>
    void publish(const Event& event);

    // Construction steps, in the order the constructor runs them.
    void initSettingsAndDiagnostics(const StartupOptions& options);
    void initTranslations();
    void initThemeAndFont();
    EditorGroup* createTabs();
    void createMenus();
    void initPaneFocusTracking();
    void createServicesAndBridges();
    void createSyntaxController();
    void createPluginServices();
    void createUiServices();
    void createPluginHost(PluginHostMaker& makeHost);
    void fillPluginServices(plugin_host::PluginHostServices& services);
    void fillUiServices(plugin_host::PluginHostServices& services);
    void initEditorAids();
    void initFileWatching();
    void openStartupContent(const StartupOptions& options);
    void initGlobalShortcuts();
    void initializePlugins();
    void restoreWindowLayout();
    // Per view: what the editing aids and services attach when a tab is made.
    void attachEditorAids(EditorTab& tab);
    void attachSyntax(EditorTab& tab);
    void attachUiServices(EditorTab& tab);
    void createHoverAndSignatureHelp();
    void installViewCallbacks(EditorTab& tab);
    void connectGroup(EditorGroup& group);
    void disconnectGroup(EditorGroup& group);
    void awaitFirstFrame(int attempt);
    void publishActiveDocumentChanged();
    void updateWindowTitleForCurrent();
    void shutDownDocuments();
    bool readDocumentText(const QString& path, std::string& text, plugin::DocumentEncoding& encoding,
                          QString* error) const;

    // Same order as the widgets in groupSplitter, and indexed the same way as d->groupModel.
    std::vector<std::unique_ptr<EditorGroup>> groups;
    QSplitter* groupSplitter = nullptr;
    // Fixed in the constructor. It turns off drops and activateAndOpen, and stops closeTab adding
    // an untitled tab when the last one closes.
    bool viewerMode = false;
    // When set, openStartupFile and openDroppedUrls do nothing.
    bool viewerLocked = false;
    bool firstFrameWaitPending = false;
    bool windowShownPublished = false;
    bool restart = false;
    // Counts nested tab registrations.
    int tabRegistrationDepth = 0;
    bool currentChangePending = false;
    std::uint64_t lastActiveDocument = 0;
    // Cleared in the destructor before the groups are destroyed.
    MessageSink messageSink;
    // Declared last, so it would also be the first member destroyed. The destructor releases it
    // explicitly before the groups anyway.
    std::unique_ptr<Impl> d;
};

} // namespace ZOQ
