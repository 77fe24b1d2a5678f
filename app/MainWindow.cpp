/*
 * Builds the main window in a fixed order of construction steps, and tears it down in an order
 * that keeps plug-ins alive for as long as anything may still call into them. The three
 * constructors all reach the one that takes a PluginHostMaker, which runs each init step in turn.
 * Settings and the logger come first because later steps read them. The plug-in host is made after
 * the tabs, menus and services, and plug-ins are initialized only once the startup files are open.
 * Message boxes go through an optional sink, and showEvent starts a poll that publishes
 * HostWindowShown at most once, after the native window is exposed.
 */
#include "app/MainWindow.h"

#include <QMessageBox>
#include <QShowEvent>
#include <QSplitter>
#include <QTimer>
#include <QWindow>

#include "app/Diagnostics.h"
#include "app/EditorTabWidget.h"
#include "app/MainWindowImpl.h"
#include "editor/IEditorView.h"
#include "plugin/Events.h"

namespace ZOQ {

// Uses empty StartupOptions and a default-constructed PluginHostMaker; createPluginHost decides
// what an empty maker yields.
MainWindow::MainWindow(QWidget* parent)
    : MainWindow(StartupOptions{}, PluginHostMaker{}, parent)
{
}

MainWindow::MainWindow(StartupOptions options, QWidget* parent)
    : MainWindow(std::move(options), PluginHostMaker{}, parent)
{
}

MainWindow::MainWindow(StartupOptions options, PluginHostMaker makeHost, QWidget* parent)
    : QMainWindow(parent)
    , d(std::make_unique<Impl>(*this))
{
    // Set before anything else, so viewer mode also turns off file drops on the window.
    viewerMode = options.viewer;
    setAcceptDrops(!viewerMode);
    setWindowTitle(QStringLiteral("Tarnwick"));
    resize(900, 640);

    // Must run first: initTranslations reads d->settings, and every later step can log through
    // d->logger.
    initSettingsAndDiagnostics(options);
    initTranslations();
    initThemeAndFont();
    // Creates the splitter and the first group. groups is still empty here, so addEditorGroup
    // appends it without asking the group model for a position.
    createTabs();
    createMenus();
    initPaneFocusTracking();
    createServicesAndBridges();
    createPluginHost(makeHost);
    initEditorAids();
    initFileWatching();
    // The AI assistant joins here.
    openStartupContent(options);
    initGlobalShortcuts();
    // Runs only after the startup files are open and the shortcuts are installed.
    initializePlugins();
    restoreWindowLayout();
}

MainWindow::~MainWindow()
{
    // Cuts the group signals first, so tabs removed during teardown cannot reach
    // onCurrentTabChanged or the close handlers on a half-destroyed window.
    for (const std::unique_ptr<EditorGroup>& group : groups)
        disconnectGroup(*group);
    if (d) {
        if (d->pluginHost) {
            // Published while every document tab still exists, so subscribers can still look
            // documents up.
            publish(plugin::events::AppAboutToQuit{});
            // Plug-in tabs and the views' destroy callbacks may still call into
            // plug-ins, so they go while every plug-in is still running.
            shutDownDocuments();
            // The host shuts plug-ins down only after shutDownDocuments has dropped every tab that
            // could call into them.
            d->pluginHost->shutdownAll();
        }
        // d goes before the groups. Accessors that check d, such as pluginHost() and
        // fileWatcher(), return null from here on.
        d.reset();
    }
    messageSink = nullptr;
    // Destroys the groups last-first. Each EditorGroup destructor drops its plug-in tabs before
    // its editor tabs.
    while (!groups.empty())
        groups.pop_back();
}

// Empties every group's tab lists from the back, plug-in tabs before editor tabs, but keeps the
// groups and their tab widgets.
void MainWindow::shutDownDocuments()
{
    for (const std::unique_ptr<EditorGroup>& group : groups) {
        while (!group->pluginTabs.empty())
            group->pluginTabs.pop_back();
        while (!group->editorTabs.empty())
            group->editorTabs.pop_back();
    }
}

bool MainWindow::restartRequested() const
{
    return restart;
}

plugin::ILogger& MainWindow::logger()
{
    return d->logger;
}

void MainWindow::installEarlyLogCapture()
{
    QtLogger::beginEarlyCapture();
}

std::string MainWindow::renderKnownDebugFlags()
{
    QSettings settings;
    return renderDebugFlagList(DebugFlags::fromSettings(settings));
}

QString MainWindow::diagnosticsDirectory()
{
    return ZOQ::diagnosticsDirectory();
}

IMainWindowPluginHost* MainWindow::pluginHost() const
{
    // Checks d because the destructor resets it. Calls made during teardown get null.
    return d ? d->pluginHost.get() : nullptr;
}

FileWatchController* MainWindow::fileWatcher() const
{
    return d ? d->fileWatch.get() : nullptr;
}

// The same diagnostics folder serves both the logger and the pre-crash writer.
void MainWindow::initSettingsAndDiagnostics(const StartupOptions& options)
{
    d->settings = std::make_unique<QSettings>();
    const QString folder = diagnosticsDirectory();
    configureLogger(d->logger, *d->settings, options.logLevel, folder);
    d->debugFlags = DebugFlags::fromSettings(*d->settings);
    d->preCrashWriter = std::make_unique<PreCrashWriter>(folder.toStdString());
}

void MainWindow::initTranslations()
{
    d->translations = std::make_unique<TranslationManager>();
    // An empty string is passed when no language has been stored.
    d->translations->setLanguage(d->settings->value(QStringLiteral("app/ui/language"), QString()).toString());
}

void MainWindow::publishActiveDocumentChanged()
{
    if (!d)
        return;
    d->lastSeenLength = -1;
    lastActiveDocument = d->activeDocumentId();
    publish(plugin::events::ActiveDocumentChanged{lastActiveDocument});
}

// With a sink set, no box is built at all. Otherwise the box is window-modal through open(), so
// this call returns at once, and the box deletes itself on close. Its object name is the prompt
// id, so the box can be found by name.
void MainWindow::showWarning(const char* promptId, const QString& title, const QString& text)
{
    if (messageSink) {
        messageSink(promptId, title, text);
        return;
    }
    auto* box = new QMessageBox(QMessageBox::Warning, title, text, QMessageBox::Ok, this);
    box->setObjectName(QString::fromLatin1(promptId));
    box->setDefaultButton(QMessageBox::Ok);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

void MainWindow::showInformation(const char* promptId, const QString& title, const QString& text)
{
    if (messageSink) {
        messageSink(promptId, title, text);
        return;
    }
    auto* box = new QMessageBox(QMessageBox::Information, title, text, QMessageBox::Ok, this);
    box->setObjectName(QString::fromLatin1(promptId));
    box->setDefaultButton(QMessageBox::Ok);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

void MainWindow::setMessageSink(MessageSink sink)
{
    messageSink = std::move(sink);
}

// Viewer mode ignores activation requests entirely. Only the first file's caret target is applied:
// for files a and b, both open, but only a's target is used, and it is applied before b opens.
void MainWindow::activateAndOpen(StartupOptions options)
{
    if (viewerMode)
        return;
    if (isMinimized())
        showNormal();
    if (!isVisible())
        show();
    raise();
    activateWindow();
    for (qsizetype i = 0; i < options.files.size(); ++i) {
        openStartupFile(options.files[i].path, options.readOnly);
        if (i == 0)
            applyCaretRequest(options.files[i]);
    }
}

// showEvent fires again after a hide or restore. The two flags make sure only one wait is ever
// started and nothing is republished.
void MainWindow::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (windowShownPublished || firstFrameWaitPending)
        return;
    firstFrameWaitPending = true;
    awaitFirstFrame(0);
}

// The first retry runs on the next event-loop turn, and attempts 1 to 119 each wait 16 ms. A
// window that never becomes exposed is therefore given about 1.9 s (119 × 16 ms) before
// HostWindowShown is published anyway.
void MainWindow::awaitFirstFrame(int attempt)
{
    const QWindow* native = windowHandle();
    const bool exposed = native && native->isExposed();
    if (!exposed && attempt <= 119) {
        QTimer::singleShot(attempt == 0 ? 0 : 16, this, [this, attempt] { awaitFirstFrame(attempt + 1); });
        return;
    }
    // Publishing always goes through the event loop, never happening inside this call.
    QTimer::singleShot(0, this, [this] { publishWindowShown(); });
}

void MainWindow::publishWindowShown()
{
    // Public, so it can be called directly. The flag keeps the event to one publication.
    if (windowShownPublished)
        return;
    firstFrameWaitPending = false;
    windowShownPublished = true;
    publish(plugin::events::HostWindowShown{});
}

void MainWindow::updateWindowTitleForCurrent()
{
    const EditorTab* tab = currentEditorTab();
    // Shows the current editor tab's display name followed by the application name, or the bare
    // name when no editor tab is current.
    setWindowTitle(tab ? QStringLiteral("%1 - Tarnwick").arg(displayNameFor(*tab)) : QStringLiteral("Tarnwick"));
}

} // namespace ZOQ
