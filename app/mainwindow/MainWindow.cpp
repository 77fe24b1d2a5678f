/*
 * Builds the main window and tears it down, and holds a few shell hooks and the checks run at
 * start-up. The constructor runs the initialisation steps in a fixed order. The destructor unwinds
 * in an order plug-ins can bear: it cuts focus and group connections, publishes the quit event,
 * destroys document tabs while plug-ins still run, shuts the plug-ins down, then drops the private
 * state and the groups. At start-up the settings file is re-read from a private copy so that a
 * parse failure is detected, and an unreadable file is copied aside. After the first show, the
 * window waits for its native window to be exposed before publishing HostWindowShown, and does so
 * once.
 */
#include "mainwindow/MainWindow.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QMessageBox>
#include <QShowEvent>
#include <QSysInfo>
#include <QTemporaryFile>
#include <QSplitter>
#include <QTimer>
#include <QWindow>

#include "commands/ShortcutRegistry.h"
#include "shell/Diagnostics.h"
#include "documents/EditorTabWidget.h"
#include "shell/HostPaths.h"
#include "mainwindow/MainWindowImpl.h"
#include "prompts/QtPromptProvider.h"
#include "editor/IEditorView.h"
#include "plugin/Events.h"

namespace ZOQ {

// Delegates with default options and an empty host maker.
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
    viewerMode = options.viewer;
    // Viewer mode never keeps a tab session, even when restoring was requested.
    keepsDocumentTabSession = options.restoreSession && !options.viewer;
    setAcceptDrops(!viewerMode);
    setWindowTitle(QStringLiteral("Tarnwick"));

    // The order matters: initTranslations reads the settings store that initSettingsAndDiagnostics
    // creates here.
    initSettingsAndDiagnostics(options);
    initTranslations();
    initThemeAndFont();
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
    initializePlugins();
    // Plug-in tabs from the last session are restored only after initializePlugins has run.
    restoreDocumentTabSession();
    restoreWindowLayout();
}

MainWindow::~MainWindow()
{
    // Focus moves while the child widgets go, after this object has stopped
    // being a MainWindow: no pane tracking may run then.
    disconnect(qApp, &QApplication::focusChanged, this, nullptr);
    for (const std::unique_ptr<EditorGroup>& group : groups)
        disconnectGroup(*group);
    // Reaching the destructor counts as a healthy run; noteHealthyRun records it at most once per
    // run.
    noteHealthyRun();
    if (d) {
        // The quit event, document teardown and plug-in shutdown happen only when a plug-in host
        // exists.
        if (d->pluginHost) {
            publish(plugin::events::AppAboutToQuit{});
            // Plug-in tabs and the views' destroy callbacks may still call into
            // plug-ins, so they go while every plug-in is still running.
            shutDownDocuments();
            // The registry stays held for the whole of shutdownAll and is released when this block
            // ends.
            const ShortcutRegistry::Hold keys(d->shortcutRegistry.get());
            d->pluginHost->shutdownAll();
        }
        // The private state goes before the message sink, the prompt provider and the groups.
        d.reset();
    }
    messageSink = nullptr;
    promptProvider.reset();
    // Groups are destroyed one at a time from the back, so the last group goes first.
    while (!groups.empty())
        groups.pop_back();
}

// In each group, plug-in tabs are destroyed before editor tabs, each list from the back; the
// groups themselves remain.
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
    return QString::fromStdString(hostpaths::diagnosticsFolder().string());
}

plugin_host::IPluginHost* MainWindow::pluginHost() const
{
    return d ? d->pluginHost.get() : nullptr;
}

prompt::IProvider* MainWindow::prompts()
{
    // Created on first use; after setPromptProvider(nullptr), the next call makes a fresh Qt
    // provider.
    if (!promptProvider)
        promptProvider = std::make_shared<prompt::QtPromptProvider>();
    return promptProvider.get();
}

void MainWindow::setPromptProvider(std::shared_ptr<prompt::IProvider> provider)
{
    promptProvider = std::move(provider);
}

FileWatchController* MainWindow::fileWatcher() const
{
    return d ? d->fileWatch.get() : nullptr;
}

namespace {

// What this run is, for the pre-crash record; the plug-in list is the caller's.
precrash::Info sessionPreCrashInfo(std::vector<precrash::LoadedPlugin> plugins)
{
    precrash::Info info;
    info.appVersion = QCoreApplication::applicationVersion().toStdString();
    info.buildConfig = ZOQ_BUILD_TYPE;
    info.qtVersion = qVersion();
    info.osName = QSysInfo::productType().toStdString();
    info.osVersion = QSysInfo::productVersion().toStdString();
    info.osArch = QSysInfo::currentCpuArchitecture().toStdString();
    info.locale = QLocale::system().name().toStdString();
    info.loadedPlugins = std::move(plugins);
    return info;
}

// Qt reports a settings file it cannot parse only to the first settings
// object of the process that reads it, so the file is read once more here
// from a private copy.
QSettings::Status settingsFileStatus(const QSettings& settings)
{
    // An error the store already reported wins.
    if (settings.status() != QSettings::NoError)
        return settings.status();
    QFile file(settings.fileName());
    // A file that does not exist yet is not an error, because the store has not been written.
    if (!file.exists())
        return QSettings::NoError;
    if (!file.open(QIODevice::ReadOnly))
        return QSettings::AccessError;
    QTemporaryFile copy;
    // If the copy cannot be made, the result is NoError, so a temporary-file problem never blames
    // the settings file.
    if (!copy.open() || copy.write(file.readAll()) < 0)
        return QSettings::NoError;
    copy.close();
    // A new settings object on the copy is the first to read that path, so it reports a parse
    // failure; the copy is always read as INI.
    return QSettings(copy.fileName(), QSettings::IniFormat).status();
}

// A settings file Qt could not read is copied aside before anything writes
// the store again, so that what it held survives; the copy's path, or empty.
QString keepUnreadableSettingsAside(const QString& fileName)
{
    if (fileName.isEmpty() || !QFileInfo::exists(fileName))
        return {};
    // The UTC time stamp keeps copies from different runs apart.
    const QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString aside = fileName + QStringLiteral(".unreadable-") + stamp;
    // If foo.ini.unreadable-STAMP exists, the loop tries foo.ini.unreadable-STAMP-2, then -3, and
    // so on until a name is free.
    for (int n = 2; QFileInfo::exists(aside); ++n)
        aside = fileName + QStringLiteral(".unreadable-%1-%2").arg(stamp).arg(n);
    // A failed copy gives an empty path, so the message leaves out the sentence that names the
    // copy.
    return QFile::copy(fileName, aside) ? aside : QString();
}

} // namespace

void MainWindow::initSettingsAndDiagnostics(const StartupOptions& options)
{
    d->settings = std::make_unique<QSettings>();
    // The status is taken before the shortcut registry or the logger work with the store.
    const QSettings::Status status = settingsFileStatus(*d->settings);
    // The shortcut registry and the AltGr guard are created here, over the settings store.
    createShortcutRegistry();
    const QString folder = QString::fromStdString(hostpaths::diagnosticsFolder().string());
    configureLogger(d->logger, *d->settings, options.logLevel, folder);
    // The report comes after configureLogger, so it reaches the configured log.
    if (status != QSettings::NoError)
        reportUnreadableSettings(status);
    d->debugFlags = DebugFlags::fromSettings(*d->settings);
    d->preCrashWriter = std::make_unique<PreCrashWriter>(folder.toStdString());
    // The first record is written with the plug-in list read back from the diagnostics folder.
    refreshPreCrashRecord(readPreCrashPlugins(folder.toStdString()));
}

void MainWindow::reportUnreadableSettings(int status)
{
    const QString fileName = d->settings->fileName();
    const bool format = status == QSettings::FormatError;
    // Only a parse failure makes a copy; an access error leaves the file alone.
    const QString aside = format ? keepUnreadableSettingsAside(fileName) : QString();
    QString text = format ? tr("The settings file %1 could not be read; settings that could not be read are "
                               "back at their defaults.")
                                .arg(QDir::toNativeSeparators(fileName))
                          : tr("The settings file %1 cannot be accessed; changed settings may not be saved.")
                                .arg(QDir::toNativeSeparators(fileName));
    if (!aside.isEmpty())
        text += QLatin1Char(' ') + tr("Its contents were kept in %1.").arg(QDir::toNativeSeparators(aside));
    d->logger.log(format ? plugin::LogLevel::Error : plugin::LogLevel::Warning, "MainWindow: " + text.toStdString());
    // Qt also reports access trouble for a store whose folder it creates on
    // the first write, so only a file that could not be parsed stops the user.
    if (!format)
        return;
    // Shown once the event loop runs, never from inside the construction.
    QTimer::singleShot(0, this, [this, text] { showWarning("settingsUnreadable", tr("Settings"), text); });
}

void MainWindow::refreshPreCrashRecord(std::vector<precrash::LoadedPlugin> plugins)
{
    // Nothing happens once the private state or the writer is gone, and the refresh result is
    // ignored.
    if (d && d->preCrashWriter)
        (void)d->preCrashWriter->refresh(sessionPreCrashInfo(std::move(plugins)));
}

void MainWindow::initTranslations()
{
    d->translations = std::make_unique<TranslationManager>();
    d->translations->setLanguage(d->settings->value(QStringLiteral("app/ui/language"), QString()).toString());
}

void MainWindow::publishActiveDocumentChanged()
{
    if (!d)
        return;
    // The stored length belonged to the previous document, so it is reset to -1.
    d->lastSeenLength = -1;
    lastActiveDocument = d->activeDocumentId();
    publish(plugin::events::ActiveDocumentChanged{lastActiveDocument});
}

void MainWindow::showWarning(const char* promptId, const QString& title, const QString& text)
{
    // When a sink is set, it takes every warning and information message instead of a message box.
    if (messageSink) {
        messageSink(promptId, title, text);
        return;
    }
    showPromptMessage(promptId, true, title, text);
}

void MainWindow::showInformation(const char* promptId, const QString& title, const QString& text)
{
    if (messageSink) {
        messageSink(promptId, title, text);
        return;
    }
    showPromptMessage(promptId, false, title, text);
}

void MainWindow::setMessageSink(MessageSink sink)
{
    messageSink = std::move(sink);
}

void MainWindow::activateAndOpen(StartupOptions options)
{
    // A viewer-mode window neither comes forward nor opens files for another launch.
    if (viewerMode)
        return;
    if (isMinimized())
        showNormal();
    if (!isVisible())
        show();
    raise();
    activateWindow();
    // Every file opens, but only the first one's caret request is applied; with three files, only
    // files[0] moves its caret.
    for (qsizetype i = 0; i < options.files.size(); ++i) {
        openStartupFile(options.files[i].path, options.readOnly);
        if (i == 0)
            applyCaretRequest(options.files[i]);
    }
}

void MainWindow::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // Later shows, such as restoring from minimised, start no new wait once one is pending or
    // done.
    if (windowShownPublished || firstFrameWaitPending)
        return;
    firstFrameWaitPending = true;
    awaitFirstFrame(0);
}

void MainWindow::awaitFirstFrame(int attempt)
{
    const QWindow* native = windowHandle();
    const bool exposed = native && native->isExposed();
    // Polls until the native window is exposed. Attempt 0 retries immediately and attempts 1 to
    // 119 retry after 16 ms, so attempt 120 stops waiting after about 1.9 s and publishes anyway.
    if (!exposed && attempt <= 119) {
        QTimer::singleShot(attempt == 0 ? 0 : 16, this, [this, attempt] { awaitFirstFrame(attempt + 1); });
        return;
    }
    // Publishing is posted to the event loop even when the window is already exposed.
    QTimer::singleShot(0, this, [this] { publishWindowShown(); });
}

void MainWindow::publishWindowShown()
{
    // Guards against a second publication, for example a direct call racing the timer.
    if (windowShownPublished)
        return;
    firstFrameWaitPending = false;
    windowShownPublished = true;
    publish(plugin::events::HostWindowShown{});
}

} // namespace ZOQ
