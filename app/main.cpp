// Entry point of the Tarnwick program.
#include <cstdio>
#include <filesystem>
#include <memory>
#include <vector>

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QMessageBox>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTimer>
#ifdef ZOQ_TEST_HOOKS
#include <QAbstractButton>
#include <QPushButton>
#endif

#include "shell/ApplicationStyle.h"
#include "crash/AbandonedLocks.h"
#include "crash/CrashHandler.h"
#include "shell/CommandLine.h"
#include "shell/FileOpenForwarder.h"
#include "mainwindow/MainWindow.h"
#include "shell/RunEnd.h"
#include "shell/SharedOpenGLProbe.h"
#include "shell/SingleInstance.h"
#include "shell/Version.h"
#include "shell/WindowRendering.h"
#include "pluginhost/LibraryLoadObserver.h"
#include "pluginhost/PluginFolders.h"
#include "shell/HostPaths.h"
#include "shared/ResourceDir.h"
#include "shared/ExecutablePath.h"
#include "shared/SessionBus.h"

namespace {

using namespace ZOQ;

void printLine(const QString& text)
{
    const QByteArray bytes = text.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// Qt reads the attribute only before the application object exists. The
// folders are those the plug-in host discovers plug-ins in, and the build
// tree's, beside the program. Only windows composed on the GPU need it: they
// compose through OpenGL from the start, and whatever draws with the shared
// contexts must share with them from the start. A window composed in software
// turns to OpenGL only when such a view comes into it; the plug-in then makes
// the shared context itself, and the start is spared loading OpenGL.
void probeSharedOpenGL()
{
    if (qEnvironmentVariableIntValue("QT_WIDGETS_RHI") == 0)
        return;
    std::vector<std::filesystem::path> folders = plugin_host::pluginFoldersFromEnvironment(
        resourceDir().toStdString(), hostpaths::userPluginsFolder());
    if (const QString executable = platform::executablePath(); !executable.isEmpty())
        folders.emplace_back(QFileInfo(executable).absolutePath().toStdString() + "/Plugins");
    QStringList seen;
    for (const std::filesystem::path& folder : folders) {
        const QString canonical = QFileInfo(QString::fromStdString(folder.string())).canonicalFilePath();
        if (canonical.isEmpty() || seen.contains(canonical))
            continue;
        seen.append(canonical);
        if (pluginsRequireSharedOpenGL(canonical)) {
            QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
            return;
        }
    }
}

// Qt Widgets reads QT_WIDGETS_RHI when the application object is created.
void chooseWindowComposition(int argc, char* argv[])
{
    namespace wr = window_rendering;
    std::optional<wr::Mode> stored;
    {
        QSettings settings;
        const QVariant value = settings.value(QStringLiteral("app/rendering/mode"));
        if (value.isValid())
            stored = wr::modeFromName(value.toString().toStdString());
    }
    const char* variable = "QT_WIDGETS_RHI";
    const bool inherited = qEnvironmentVariableIsSet(variable);
    const bool software = wr::softwareOpenGL(qgetenv("LIBGL_ALWAYS_SOFTWARE").toStdString(),
                                             qgetenv("GALLIUM_DRIVER").toStdString(), wr::gpuDevicePresent());
    const std::optional<wr::Mode> argument = wr::modeFromArguments(argc, argv);
    const wr::Decision decision = wr::decide(argument, stored, inherited, software);
    const std::string platform = wr::platformName(argc, argv, qgetenv("QT_QPA_PLATFORM").toStdString());
    if (decision.action == wr::EnvAction::SetRhi && !wr::gpuCompositionAvailable(platform)) {
        qInfo("window composition: cpu (the %s platform has no GPU composition)", platform.c_str());
        if (inherited)
            qunsetenv(variable);
        return;
    }
    switch (decision.action) {
    case wr::EnvAction::SetRhi:
        qputenv(variable, "1");
        break;
    case wr::EnvAction::UnsetRhi:
        qunsetenv(variable);
        break;
    case wr::EnvAction::NoChange:
    case wr::EnvAction::KeepInherited:
        break;
    }
    const std::string mode(wr::nameOf(decision.mode));
    if (decision.action == wr::EnvAction::KeepInherited)
        qInfo("window composition: left to the inherited %s=%s", variable, qgetenv(variable).constData());
    else if (inherited)
        qInfo("window composition: %s (--rendering overrode the inherited %s)", mode.c_str(), variable);
    else if (!argument && !stored && software)
        qInfo("window composition: cpu (OpenGL would be drawn in software)");
    else
        qInfo("window composition: %s", mode.c_str());
}

// The commands that print and end: version, help, the debug-flag list, and a
// --diff request that cannot be carried out. No value when the run goes on.
std::optional<int> runShortCommand(const StartupOptions& options)
{
    if (options.showVersion) {
        printLine(options.versionText);
        return 0;
    }
    if (options.showHelp) {
        printLine(options.helpText);
        return 0;
    }
    if (options.listDebugFlags) {
        printLine(QString::fromStdString(MainWindow::renderKnownDebugFlags()));
        return 0;
    }
    if (options.diffRequested) {
        const QStringList errors = options.errors + validateDiffRequest(options);
        if (!errors.isEmpty()) {
            printLine(errors.join(QLatin1Char('\n')));
            return 2;
        }
    }
    return std::nullopt;
}

#ifdef ZOQ_TEST_HOOKS
// Test builds only: the test suite answers the program's modal questions
// (ZOQ_TEST_ANSWER_PROMPTS=accept clicks the default button, anything else the
// rejecting one) after writing each to standard error, closes the window
// normally a while after it is shown (ZOQ_TEST_CLOSE_AFTER_MS), and lengthens
// the wait of a later launch for the running one (ZOQ_TEST_HANDOFF_TIMEOUT_MS).
void installTestHooks(QApplication& app)
{
    const QString answer = qEnvironmentVariable("ZOQ_TEST_ANSWER_PROMPTS");
    if (answer.isEmpty())
        return;
    auto* timer = new QTimer(&app);
    QObject::connect(timer, &QTimer::timeout, [answer] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || box->property("zoqTestAnswered").toBool())
            return;
        box->setProperty("zoqTestAnswered", true);
        qWarning("test prompt: %s\n%s", qPrintable(box->windowTitle()), qPrintable(box->text()));
        QAbstractButton* button = box->escapeButton();
        if (answer == QLatin1String("accept"))
            button = box->defaultButton();
        if (!button) {
            for (QAbstractButton* candidate : box->buttons()) {
                if (box->buttonRole(candidate) == QMessageBox::RejectRole)
                    button = candidate;
            }
        }
        if (button)
            button->click();
    });
    timer->start(50);
}

void closeAfterShown(MainWindow& window)
{
    bool ok = false;
    const int delay = qEnvironmentVariableIntValue("ZOQ_TEST_CLOSE_AFTER_MS", &ok);
    if (ok)
        QTimer::singleShot(delay, &window, [&window] { window.close(); });
    // ZOQ_TEST_PROMPT_RESTART offers the restart once; the copy it starts does not inherit it.
    const QString reason = qEnvironmentVariable("ZOQ_TEST_PROMPT_RESTART");
    if (!reason.isEmpty()) {
        qunsetenv("ZOQ_TEST_PROMPT_RESTART");
        QTimer::singleShot(0, &window, [&window, reason] { window.promptRestartFor(reason); });
    }
}
#endif

QStringList rawArguments(int argc, char* argv[])
{
    QStringList arguments;
    for (int i = 0; i < argc && argv[i] != nullptr; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    return arguments;
}

} // namespace

int main(int argc, char* argv[])
{
    // First of all, so that a crash or a message at any later step is recorded.
    (void)crash::installCrashHandlers();
    // Crash frames inside a plug-in library carry its file name, which the
    // safe-mode triage matches against the plug-ins of the crashed run.
    plugin_host::setLibraryLoadObserver([](std::string const& path) { (void)crash::noteLoadedModule(path.c_str()); });
    MainWindow::installEarlyLogCapture();

    QCoreApplication::setOrganizationName(QString::fromLatin1(organizationName));
    QCoreApplication::setOrganizationDomain(QString::fromLatin1(organizationDomain));
    QCoreApplication::setApplicationName(QString::fromLatin1(applicationName));
    QCoreApplication::setApplicationVersion(QString::fromLatin1(applicationVersion));

    // A restart runs the program again as it was started.
    const QStringList launchArguments = rawArguments(argc, argv).mid(1);
    QSettings::setDefaultFormat(QSettings::IniFormat);
    // Before the first save: what a killed run left would stall it.
    if (const int removed = crash::clearAbandonedSettingsLocks(QFileInfo(QSettings().fileName()).absolutePath()))
        qInfo("settings: removed %d lock file(s) a stopped run left behind", removed);
    chooseWindowComposition(argc, argv);
    probeSharedOpenGL();

    // The short commands must also work where no display can be opened (a terminal
    // over ssh, a difftool run): they are answered before the GUI application exists.
    // Arguments meant for Qt itself make this early parse fail; the full parse below
    // then handles them.
    if (const auto status = runShortCommand(parseCommandLine(rawArguments(argc, argv))))
        return *status;

    // Where no session bus can be found, the accessibility bridge's asking
    // for one has the D-Bus library fork the program to look for dbus-launch
    // while the window waits; an address that fails at once gives the same
    // answer for nothing. It stands only until the window is shown.
    const bool noSessionBus = !sessionbus::findable();
    if (noSessionBus)
        qputenv("DBUS_SESSION_BUS_ADDRESS", sessionbus::unreachableAddress());

    auto app = std::make_unique<QApplication>(argc, argv);
    if (QStyle* style = createApplicationStyle())
        QApplication::setStyle(style);

#ifdef ZOQ_TEST_HOOKS
    installTestHooks(*app);
#endif
    auto forwarder = std::make_unique<FileOpenForwarder>();
    app->installEventFilter(forwarder.get());
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/app.png")));

    StartupOptions options = parseCommandLine(QCoreApplication::arguments());
    options.restoreSession = !options.viewer && !options.diffRequested;

    if (const auto status = runShortCommand(options))
        return *status;
    if (!options.diffRequested && !options.errors.isEmpty()) {
        QMessageBox box(QMessageBox::Warning, QCoreApplication::applicationName(),
                        options.errors.join(QLatin1Char('\n')), QMessageBox::Ok);
        box.exec();
    }

    std::unique_ptr<single_instance::SingleInstance> instance;
    if (!options.viewer && QSettings().value(QStringLiteral("app/singleInstance/enabled"), true).toBool()) {
        instance = std::make_unique<single_instance::SingleInstance>();
#ifdef ZOQ_TEST_HOOKS
        // Tests under load wait for the hand-off itself, not for a busy instance's first 400 ms.
        if (const int ms = qEnvironmentVariableIntValue("ZOQ_TEST_HANDOFF_TIMEOUT_MS"); ms > 0)
            instance->setClientTimeout(ms);
#endif
        switch (instance->tryAcquire(single_instance::pipeNameForCurrentUser(), options)) {
        case single_instance::AcquireResult::Forwarded:
            return 0;
        case single_instance::AcquireResult::Failed:
            instance.reset();
            break;
        case single_instance::AcquireResult::Listening:
            break;
        }
    }

    auto window = std::make_unique<MainWindow>(std::move(options));
    const auto open = [target = window.get()](StartupOptions opened) { target->activateAndOpen(std::move(opened)); };
    if (QList<StartupOptions::FileTarget> queued = forwarder->attach(window.get(), open); !queued.isEmpty()) {
        StartupOptions opened;
        opened.files = std::move(queued);
        window->activateAndOpen(std::move(opened));
    }
    if (instance)
        QObject::connect(instance.get(), &single_instance::SingleInstance::requestActivation, window.get(),
                         &MainWindow::activateAndOpen);

    window->show();
    if (noSessionBus)
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
#ifdef ZOQ_TEST_HOOKS
    closeAfterShown(*window);
#endif
    const int status = QApplication::exec();

    const bool restart = window->restartRequested();
    endRun(std::move(window), std::move(instance), restart,
           [&launchArguments] { QProcess::startDetached(QCoreApplication::applicationFilePath(), launchArguments); });
    forwarder.reset();
    app.reset();
    return status;
}
