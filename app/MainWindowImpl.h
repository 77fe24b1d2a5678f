/*
 * Declares the window's private state record. One Impl object is both the services' tab access and
 * the file watcher's host, so document queries, saves, reloads and group moves from either side
 * act on the same fields. The file also defines the window's publish template, which hands each
 * event, tagged with its static type, to the plug-in host when there is one. The document and view
 * id counters start at 1 rather than 0.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <typeinfo>

#include <QSettings>

#include "app/DebugFlags.h"
#include "app/EditorGroupModel.h"
#include "app/ITabAccess.h"
#include "app/MainWindow.h"
#include "app/MainWindowPluginHost.h"
#include "app/PreCrashRecord.h"
#include "app/QtLogger.h"
#include "app/TranslationManager.h"
#include "fileio/FileWatchController.h"
#include "fileio/IFileWatchHost.h"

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
    // initFileWatching reads app/fileWatch/enabled from here, so settings must exist before that
    // call.
    std::unique_ptr<QSettings> settings;
    // Stays null when the maker is empty or returns null; publish checks for that before every
    // event.
    std::unique_ptr<IMainWindowPluginHost> pluginHost;
    std::unique_ptr<TranslationManager> translations;
    // Made by initFileWatching with Impl as its host and the address of logger, which stays valid
    // because logger is declared earlier and so destroyed later.
    std::unique_ptr<FileWatchController> fileWatch;
    // Each of these four sets holds document ids, so a document is in a set at most once and
    // membership alone is the flag.
    std::set<std::uint64_t> reloadPromptOpen;
    std::set<std::uint64_t> closingAnnounced;
    std::set<std::uint64_t> changedOnDisk;
    std::set<std::uint64_t> reloadDeclined;
    splitview::EditorGroupModel groupModel;
    std::uint64_t nextDocumentId = 1;
    std::uint64_t nextViewId = 1;
    bool unsavedChangesPreservedFlag = false;
    // -1 lies below any real length, so it can stand for no length recorded yet.
    std::int64_t lastSeenLength = -1;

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
    // The event goes out as a bare pointer with its typeid beside it; the pointer refers to the
    // caller's object and is only good for the length of this call.
    if (d && d->pluginHost)
        d->pluginHost->publishRaw(typeid(Event), &event);
}

} // namespace ZOQ
