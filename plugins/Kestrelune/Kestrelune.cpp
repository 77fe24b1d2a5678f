/*
 * Runs the HTML preview plug-in: it follows the editor's events, decides for each document whether
 * the dock panel is shown, and puts the active document into the panel, either as its own text or,
 * for PHP files, through the mode chosen in settings. initialize borrows the context's services,
 * creates both PHP runners, registers the dock, commands and settings page, then subscribes to
 * events. shutdown and the destructor release these again, and both delete the temporary PHP copy.
 * Edits reach the panel's debounce timer, which calls back into recompute. Each render takes a
 * serial number, and an asynchronous PHP result is dropped unless that serial and the active
 * document still match.
 */
#include "plugins/Kestrelune/Kestrelune.h"

#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <QCoreApplication>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>

#include "plugin/Events.h"
#include "plugin/IPlugin.h"
#include "plugin/IPluginContext.h"
#include "plugins/Kestrelune/panel/HtmlPreviewPanel.h"
#include "plugins/Kestrelune/php/PhpConfig.h"
#include "plugins/Kestrelune/php/PhpRunners.h"
#include "shared/WidgetDockPanel.h"
#include "shared/previewvisibility/PreviewDock.h"
#include "shared/previewvisibility/PreviewRegistrations.h"
#include "shared/previewvisibility/PreviewVisibilityModel.h"

namespace ZOQ::htmlpreview {

namespace {

namespace ev = plugin::events;

constexpr const char* kPluginId = "org.zoq.htmlpreview";
// Settings scope of the PHP page: onSettingsChanged reloads the PHP config only for events in this
// scope or with no scope at all.
constexpr const char* kScope = "plugins/org.zoq.htmlpreview";
constexpr const char* kPanelId = "htmlpreview.panel";
constexpr const char* kPanelTitle = "HTML Preview";
constexpr const char* kShowCommand = "htmlpreview.showPanel";
constexpr const char* kToggleCommand = "htmlpreview.toggleAutoOpen";
// Identifiers, labels and menu paths handed to PreviewRegistrations for the panel, its show
// command and the auto-open toggle.
constexpr PreviewNames kNames{kPanelId,
                              kPanelTitle,
                              kShowCommand,
                              "HTML Preview",
                              "View/HTML Preview",
                              kToggleCommand,
                              "Toggle HTML auto-preview",
                              "View/Auto-open HTML Preview",
                              "htmlpreview"};
// Documents above this size wait longer after the last keystroke.
constexpr std::int64_t kLargeDocument = 524288;

// Translates under a fixed context, as these helpers and the plug-in class are not QObjects with a
// tr of their own.
QString tr(const char* text)
{
    return QCoreApplication::translate("ZOQ::htmlpreview::Kestrelune", text);
}

// Passing the length keeps any embedded null bytes of editor text instead of ending the string at
// the first one.
QString fromUtf8(const std::string& text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

QString suffixOf(const std::string& path)
{
    return QFileInfo(fromUtf8(path)).suffix();
}

// Judged by the last suffix only, e.g. "page.tpl.php" gives "php"; the file's content is never
// looked at.
bool isPhpPath(const std::string& path)
{
    return isPhpExtension(suffixOf(path).toStdString());
}

QString phpHint()
{
    return tr("Set the path to the php executable in Settings \u25b8 HTML Preview, or install PHP. On Debian and "
              "Ubuntu install the php-cli package (sudo apt install php-cli), or set the full path (e.g. "
              "/usr/bin/php).");
}

// Holds the panel pointer, the PHP runners and the visibility state; its code runs from event-bus
// callbacks, panel handlers and menu commands set up in initialize.
class Kestrelune final : public plugin::IPlugin {
public:
    ~Kestrelune() override;
    plugin::PluginInfo info() const override;
    bool initialize(plugin::IPluginContext& context) override;
    void shutdown() override;

private:
    void configurePanel(HtmlPreviewPanel* created);
    void recompute();
    void handlePhpCli(std::uint64_t doc, const QFileInfo& file);
    void handlePhpBuiltIn(std::uint64_t doc, const QFileInfo& file);
    void syncForActiveDocument();
    void persistVisibilityFor(std::uint64_t doc);
    void toggleShown();
    void toggleAutoOpen();
    void onSettingsChanged(const ev::SettingsChanged& event);
    void onTextChanged(const ev::TextChanged& event);
    bool stillShowing(std::uint64_t doc, std::uint64_t render) const;
    void removeTempPhpFile();
    void releaseRegistrations();

    // Borrowed from the plug-in context in initialize and set to null in shutdown, so handlers
    // that test them return early afterwards.
    plugin::IEditorService* editor = nullptr;
    plugin::IEventBus* eventBus = nullptr;
    plugin::ILogger* logger = nullptr;
    plugin::ISettings* settings = nullptr;
    plugin::IMenuRegistry* menuRegistry = nullptr;

    // QPointer turns null when the panel widget is deleted, so recompute and the result callbacks
    // test it before use.
    QPointer<HtmlPreviewPanel> panel;
    PhpConfig config;
    std::unique_ptr<PhpCliRunner> cliRunner;
    std::unique_ptr<PhpServerRunner> serverRunner;
    // Created lazily, only for a built-in server run of a file with no folder, and kept for later
    // runs.
    std::unique_ptr<QTemporaryDir> tempDir;
    // Path of the hidden PHP copy served by the built-in server; empty when no copy exists.
    QString tempPhpFile;
    // Shown or hidden choices per document, loaded from settings in initialize and saved by file
    // path through persistVisibilityFor.
    PreviewVisibilityModel visibility;
    // The first callback gives the document the dock works for; the second marks a given document
    // hidden and saves that choice.
    PreviewDock dock{[this] { return editor ? editor->activeDocument() : 0; },
                     [this](std::uint64_t doc) {
                         visibility.setVisible(doc, false);
                         persistVisibilityFor(doc);
                     }};
    // Counts renders, so that the result of an older one never replaces a newer page.
    std::uint64_t renderSerial = 0;

    PreviewRegistrations registrations;
    plugin::SettingsPageToken settingsPageToken;
    std::vector<plugin::SubscriptionToken> subscriptions;
};

// Same order as shutdown, but the runners are dropped without a cancel or stop call first.
Kestrelune::~Kestrelune()
{
    releaseRegistrations();
    cliRunner.reset();
    serverRunner.reset();
    // The hidden copy of a PHP text never outlives the plug-in, whichever way it ends.
    removeTempPhpFile();
}

plugin::PluginInfo Kestrelune::info() const
{
    return {kPluginId,
            "HTML Preview",
            "1.0.1",
            "ZOQ",
            "Live, full-fidelity preview of the active HTML document in a dock panel, rendered with QtWebEngine.",
            1,
            0};
}

// Visibility is loaded before any registration or subscription exists, so the first sync already
// sees saved choices. Both runners get the configured PHP path here and again on each settings
// change.
bool Kestrelune::initialize(plugin::IPluginContext& context)
{
    editor = &context.editorService();
    eventBus = &context.eventBus();
    logger = &context.logger();
    settings = &context.settings();
    visibility.load(settings->getString(mdpreview::kPreviewByPathKey, ""));
    menuRegistry = &context.menuRegistry();
    config = loadPhpConfig(*settings);

    cliRunner = std::make_unique<PhpCliRunner>();
    serverRunner = std::make_unique<PhpServerRunner>();
    cliRunner->setPhpPath(fromUtf8(config.phpPath));
    serverRunner->setPhpPath(fromUtf8(config.phpPath));

    // The panel factory gets the panel pointer and a callback that runs configurePanel on each
    // widget it builds; the last two lambdas serve the show and auto-open commands.
    registrations.add(
        context, kNames,
        std::make_unique<dockpanel::WidgetPanelFactory<HtmlPreviewPanel>>(
            panel, kPanelTitle, [this](HtmlPreviewPanel* created) { configurePanel(created); }),
        [this] { toggleShown(); }, [this] { toggleAutoOpen(); });

    settingsPageToken = context.settingsRegistry().registerPage(std::make_unique<PhpPreviewPage>(*settings, kScope));

    subscriptions.push_back(
        eventBus->subscribe<ev::TextChanged>([this](const ev::TextChanged& event) { onTextChanged(event); }));
    subscriptions.push_back(eventBus->subscribe<ev::ActiveDocumentChanged>(
        [this](const ev::ActiveDocumentChanged&) { syncForActiveDocument(); }));
    // Any choice stored under this document id is forgotten, so visibility is decided afresh from
    // path and auto-open.
    subscriptions.push_back(eventBus->subscribe<ev::DocumentOpened>([this](const ev::DocumentOpened& event) {
        visibility.forget(event.doc);
        syncForActiveDocument();
    }));
    subscriptions.push_back(eventBus->subscribe<ev::DocumentClosed>(
        [this](const ev::DocumentClosed& event) { visibility.forget(event.doc); }));
    subscriptions.push_back(eventBus->subscribe<ev::SettingsChanged>(
        [this](const ev::SettingsChanged& event) { onSettingsChanged(event); }));

    logger->log(plugin::LogLevel::Info, "HTML Preview plugin initialised.");
    return true;
}

void Kestrelune::releaseRegistrations()
{
    // Pops from the back, releasing subscriptions in the reverse order of their creation.
    while (!subscriptions.empty())
        subscriptions.pop_back();
    settingsPageToken.reset();
    registrations.reset();
}

// Unlike the destructor, cancels a running CLI job and stops the built-in server before dropping
// the runners.
void Kestrelune::shutdown()
{
    releaseRegistrations();
    if (cliRunner)
        cliRunner->cancel();
    cliRunner.reset();
    if (serverRunner)
        serverRunner->stop();
    serverRunner.reset();
    removeTempPhpFile();
    menuRegistry = nullptr;
    logger = nullptr;
    settings = nullptr;
    editor = nullptr;
    eventBus = nullptr;
}

// Clearing the path makes a second call do nothing.
void Kestrelune::removeTempPhpFile()
{
    if (tempPhpFile.isEmpty())
        return;
    QFile::remove(tempPhpFile);
    tempPhpFile.clear();
}

// Automatic and manual refresh both go through recompute. The sync is deferred to a later
// event-loop pass with the panel as context object, so it runs after the factory returns and is
// dropped if the panel is deleted first.
void Kestrelune::configurePanel(HtmlPreviewPanel* created)
{
    if (!created)
        return;
    created->refreshHandler = [this] { recompute(); };
    created->manualRefreshHandler = [this] { recompute(); };
    QTimer::singleShot(0, created, [this] { syncForActiveDocument(); });
}

// Combines the saved choice, the auto-open setting (true when there are no settings) and whether
// the suffix is HTML or PHP; a document with no path counts as not previewable. Only a shown panel
// is rendered.
void Kestrelune::syncForActiveDocument()
{
    if (!editor)
        return;
    const std::uint64_t doc = editor->activeDocument();
    const std::optional<std::string> path = doc != 0 ? editor->filePath(doc) : std::nullopt;
    const bool autoOpen = settings ? settings->getBool(mdpreview::kAutoOpenKey, true) : true;
    bool previewable = false;
    if (path) {
        const std::string suffix = suffixOf(*path).toStdString();
        previewable = isHtmlExtension(suffix) || isPhpExtension(suffix);
    }
    const bool shown = mdpreview::decideVisibility(visibility, doc, path, autoOpen, previewable);
    dock.setVisible(panel, shown);
    if (shown)
        recompute();
}

// renderSerial rises on every call, even one that ends in a placeholder, so a PHP result still
// pending from an earlier render is dropped. Unsaved documents render their text with no base
// folder; saved non-PHP files use their folder as base and their path for opening in a browser;
// PHP files follow config.mode.
void Kestrelune::recompute()
{
    if (!panel || !editor)
        return;
    ++renderSerial;
    const std::uint64_t doc = editor->activeDocument();
    if (doc == 0) {
        panel->showPlaceholder(QCoreApplication::translate("ZOQ::htmlpreview::HtmlPreviewPanel", "No HTML document."));
        return;
    }
    const std::optional<std::string> path = editor->filePath(doc);
    if (!path) {
        panel->setContent(fromUtf8(editor->text(doc)), QString(), QString());
        return;
    }
    const QFileInfo file(fromUtf8(*path));
    if (!isPhpPath(*path)) {
        panel->setContent(fromUtf8(editor->text(doc)), file.absolutePath(), file.absoluteFilePath());
        return;
    }
    switch (config.mode) {
    case PhpMode::Disabled:
        panel->showPhpInstructions();
        return;
    case PhpMode::Cli:
        handlePhpCli(doc, file);
        return;
    case PhpMode::BuiltIn:
        handlePhpBuiltIn(doc, file);
        return;
    // Maps the file's path under docRoot onto baseUrl; an empty result means no mapping, e.g. for
    // a file outside docRoot.
    case PhpMode::Server: {
        const std::string address = buildPhpServerUrl(config.baseUrl, config.docRoot,
                                                      file.absoluteFilePath().toStdString());
        if (!address.empty())
            panel->loadUrl(fromUtf8(address));
        else
            panel->showError(tr("Cannot map this file to a server URL."),
                             tr("The file is outside the configured document root, or the base URL is empty. Check "
                                "Settings \u25b8 HTML Preview."));
        return;
    }
    }
}

// A result for a document that is no longer the active one, for a panel that
// is gone, or of a render that a newer one replaced, is dropped.
bool Kestrelune::stillShowing(std::uint64_t doc, std::uint64_t render) const
{
    return panel && editor && editor->activeDocument() == doc && render == renderSerial;
}

// Runs the editor's current text, not the saved file, passing the file's folder, which is also the
// base for relative links in the output. The callback carries the serial of its render to
// stillShowing.
void Kestrelune::handlePhpCli(std::uint64_t doc, const QFileInfo& file)
{
    if (!cliRunner)
        return;
    const QString folder = file.absolutePath();
    cliRunner->run(fromUtf8(editor->text(doc)), folder,
                   [this, doc, folder, render = renderSerial](const PhpRunResult& result) {
                       if (!stillShowing(doc, render))
                           return;
                       // For messages: the error output when there is any, else the normal output.
                       const QString errorOrOutput = result.errorOutput.isEmpty() ? result.output : result.errorOutput;
                       switch (result.status) {
                       case PhpRunStatus::Ok:
                           panel->setContent(result.output, folder, QString());
                           return;
                       case PhpRunStatus::NotFound:
                           panel->showError(tr("PHP was not found."), phpHint());
                           return;
                       case PhpRunStatus::FailedToStart:
                           panel->showError(tr("PHP failed to start."), result.errorOutput);
                           return;
                       case PhpRunStatus::Crashed:
                           panel->showError(tr("PHP crashed."), result.errorOutput);
                           return;
                       // ExitError and TimedOut show any output that was produced and fall back to
                       // an error page only when there is none.
                       case PhpRunStatus::ExitError:
                           if (!result.output.isEmpty())
                               panel->setContent(result.output, folder, QString());
                           else
                               panel->showError(tr("PHP reported an error."), errorOrOutput);
                           return;
                       case PhpRunStatus::TimedOut:
                           if (!result.output.isEmpty())
                               panel->setContent(result.output, folder, QString());
                           else
                               panel->showError(tr("PHP timed out and was stopped."), errorOrOutput);
                           return;
                       }
                   });
}

// Writes the editor text to a hidden file in the document's folder, then has the server runner
// serve that folder and loads the file's address once it reports Ready. The name carries the
// process id in hex, e.g. pid 4660 gives ".zoq-php-preview-1234.php".
void Kestrelune::handlePhpBuiltIn(std::uint64_t doc, const QFileInfo& file)
{
    if (!serverRunner)
        return;
    QString folder = file.absolutePath();
    // A file with no folder falls back to one temporary directory that later runs reuse.
    if (folder.isEmpty()) {
        if (!tempDir)
            tempDir = std::make_unique<QTemporaryDir>();
        if (!tempDir->isValid()) {
            panel->showError(tr("Could not prepare the PHP preview."), tr("Failed to create a temporary directory."));
            return;
        }
        folder = tempDir->path();
    }
    const std::string text = editor->text(doc);
    // The earlier copy is removed first, so NewOnly below does not fail on the plug-in's own file.
    removeTempPhpFile();

    const QString name =
        QStringLiteral(".zoq-php-preview-%1.php").arg(QString::number(QCoreApplication::applicationPid(), 16));
    const QString path = QDir(folder).filePath(name);
    // Made afresh, never over a file of that name the plug-in did not write.
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        // exists() follows links and reports a dangling link as absent; isSymLink catches that
        // case too.
        if (QFileInfo::exists(path) || QFileInfo(path).isSymLink())
            panel->showError(tr("Could not prepare the PHP preview."),
                             tr("The folder already holds a file named %1 that the editor did not write; it was "
                                "left as it is.")
                                 .arg(name));
        else
            panel->showError(tr("Could not prepare the PHP preview."),
                             tr("Failed to write the temporary preview file. Check the folder is writable."));
        return;
    }
    // Recorded before writing, so a failed write still removes the partial file.
    tempPhpFile = path;
    if (out.write(text.data(), qint64(text.size())) != qint64(text.size()) || !out.flush()) {
        out.close();
        removeTempPhpFile();
        panel->showError(tr("Could not prepare the PHP preview."),
                         tr("Failed to write the temporary preview file. Check the folder is writable."));
        return;
    }
    out.close();

    // Only the name goes into the address, since the server's root is folder.
    serverRunner->ensureRunning(folder,
                                [this, doc, name, render = renderSerial](const PhpServerRunner::Status& status) {
                                    if (!stillShowing(doc, render))
                                        return;
                                    switch (status.state) {
                                    case PhpServerRunner::ServerState::Ready:
                                        panel->loadUrl(status.baseUrl + QLatin1Char('/') + name);
                                        return;
                                    case PhpServerRunner::ServerState::NotFound:
                                        panel->showError(tr("PHP was not found."), phpHint());
                                        return;
                                    case PhpServerRunner::ServerState::FailedToStart:
                                        panel->showError(tr("PHP's built-in server failed to start."), status.message);
                                        return;
                                    case PhpServerRunner::ServerState::NotResponding:
                                        panel->showError(tr("PHP's built-in server did not respond."), status.message);
                                        return;
                                    }
                                });
}

// The choice is stored by file path; once editor is gone no path is passed.
void Kestrelune::persistVisibilityFor(std::uint64_t doc)
{
    mdpreview::rememberVisibility(visibility, settings, doc, editor ? editor->filePath(doc) : std::nullopt);
}

// An empty result means nothing was toggled, and the dock is left as it is.
void Kestrelune::toggleShown()
{
    const std::optional<bool> show = mdpreview::toggleActivePreview(visibility, editor, settings);
    if (!show)
        return;
    dock.setVisible(panel, *show);
    if (*show)
        recompute();
}

void Kestrelune::toggleAutoOpen()
{
    registrations.toggleAutoOpen(settings, menuRegistry, logger);
}

// Edits only schedule a debounced refresh, and only for the active, shown document. With
// liveRefresh off, PHP files run by CLI or the built-in server are skipped and wait for a manual
// refresh or a document switch. A document longer than kLargeDocument waits 1500 ms, a shorter one
// 400 ms.
void Kestrelune::onTextChanged(const ev::TextChanged& event)
{
    if (!editor || event.doc == 0 || event.doc != editor->activeDocument() || !visibility.isShown(event.doc))
        return;
    if ((config.mode == PhpMode::Cli || config.mode == PhpMode::BuiltIn) && !config.liveRefresh) {
        const std::optional<std::string> path = editor->filePath(event.doc);
        if (path && isPhpPath(*path))
            return;
    }
    if (!panel)
        return;
    panel->setDebounceInterval(editor->length(event.doc) > kLargeDocument ? 1500 : 400);
    panel->scheduleRefresh();
}

// An empty scope counts as a change of any setting. Leaving BuiltIn mode stops the server and
// deletes the hidden copy; a shown preview is then redrawn under the new mode.
void Kestrelune::onSettingsChanged(const ev::SettingsChanged& event)
{
    if (!settings || (!event.scope.empty() && event.scope != kScope))
        return;
    const PhpMode previous = config.mode;
    config = loadPhpConfig(*settings);
    if (cliRunner)
        cliRunner->setPhpPath(fromUtf8(config.phpPath));
    if (serverRunner)
        serverRunner->setPhpPath(fromUtf8(config.phpPath));
    if (previous == PhpMode::BuiltIn && config.mode != PhpMode::BuiltIn) {
        if (serverRunner)
            serverRunner->stop();
        removeTempPhpFile();
    }
    if (editor && visibility.isShown(editor->activeDocument()))
        recompute();
}

} // namespace

} // namespace ZOQ::htmlpreview

// Each call builds a new plug-in; the class sits in an anonymous namespace, so other files reach
// it only through this factory.
std::unique_ptr<ZOQ::plugin::IPlugin> HtmlPreviewFactory::create()
{
    return std::make_unique<ZOQ::htmlpreview::Kestrelune>();
}
