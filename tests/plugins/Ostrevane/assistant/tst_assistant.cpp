/*
 * Tests the compile-database assistant. It refuses unusable targets with a warning, runs a
 * configure-only CMake into a private folder through a command runner, and opens offer, help and
 * failure windows. Most tests use a Fixture whose held runner lets the test decide when and how
 * each command ends. That makes busy states, failed runs and late answers after shutdown checkable
 * step by step. Two tests run the real cmake on temporary projects: one checks that a database is
 * written, the other that a broken project's failure is reported and discarded on retry.
 */
#include <QtTest>

#include <QDir>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "AssistantTestSupport.h"
#include "pluginhost/InMemorySettings.h"
#include "plugins/Ostrevane/assistant/CompileDbAssistant.h"
#include "plugins/Ostrevane/assistant/GeneratedBuildDir.h"
#include "plugins/Ostrevane/ui/LspLogDialog.h"

using namespace ZOQ;
using lsp::CompileDbAssistant;
using lsp::CompileDbNotice;
using lsp::CompileDbTarget;
using lsp::LspLogDialog;

namespace {

// Unlike the shared helper, this sets no permissions and does not check the written byte count.
// QVERIFY2 returns only from this helper, so the test goes on after a failed open.
void writeFile(const QString& path, const QByteArray& content = {})
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(path));
    file.write(content);
}

// A Linux toolchain where cmake and ninja are found. Its cmake path and PATH are the exact values
// the tests compare the runner's spec against.
lsp::ToolchainInfo linuxToolchain()
{
    lsp::ToolchainInfo toolchain;
    toolchain.cmakeFound = true;
    toolchain.ninjaFound = true;
    toolchain.systemName = "Linux";
    toolchain.cmakeProgram = "/fake/bin/cmake";
    toolchain.environment = {{"PATH", "/fake/bin"}};
    return toolchain;
}

// A result for a process that started and exited with the given code and output. A run that never
// started is built by hand as {false, -1, {}}.
lsp::CommandResult exited(int code, std::string output = {})
{
    return lsp::CommandResult{true, code, std::move(output)};
}

// Casts the first open window whose object name matches. It returns nullptr when no name matches,
// and also when that first match is not a T.
template <typename T>
T* openWindow(const CompileDbAssistant& assistant, const char* name)
{
    for (QWidget* window : assistant.openWindows()) {
        if (window->objectName() == QLatin1String(name))
            return qobject_cast<T*>(window);
    }
    return nullptr;
}

// Counts every top-level LspLogDialog in the application, whether or not the assistant still lists
// it. This lets a test see dialogs that outlived the assistant.
int liveLogDialogs()
{
    int count = 0;
    for (QWidget* widget : QApplication::topLevelWidgets())
        count += qobject_cast<LspLogDialog*>(widget) ? 1 : 0;
    return count;
}

// A temporary project with a CMakeLists.txt, plus one assistant wired to recording doubles. The
// doubles and settings are declared before the assistant, so they are destroyed after it.
struct Fixture {
    QTemporaryDir tmp;
    test::RecordingStatusBar status;
    test::RecordingLogger logger;
    test::HeldRunner runner;
    plugin_host::detail::InMemorySettings settings;
    std::unique_ptr<CompileDbAssistant> assistant;
    // Project roots passed to onSuppressPrompt, in call order.
    std::vector<std::string> suppressed;
    // Number of onGenerated calls; a run ending with exit code 0 adds one.
    int generated = 0;

    explicit Fixture(lsp::ToolchainInfo toolchain = linuxToolchain())
    {
        // Every fixture starts as a CMake project, so refusals for a missing CMakeLists.txt come
        // only from the target flags.
        writeFile(root() + QStringLiteral("/CMakeLists.txt"), "project(demo C)\n");
        make(std::move(toolchain));
    }
    void make(lsp::ToolchainInfo toolchain)
    {
        // Settings are passed by address so the failure dialog can store its size. A test reads
        // that size back under ui/compileDbFailureDialogSize.
        assistant = std::make_unique<CompileDbAssistant>(status, logger, runner, std::move(toolchain), &settings);
        // Both callbacks capture this. The assistant is a member destroyed before the Fixture
        // ends, so they never outlive it.
        assistant->onSuppressPrompt = [this](const std::string& r) { suppressed.push_back(r); };
        assistant->onGenerated = [this] { ++generated; };
    }
    QString root() const { return tmp.path() + QStringLiteral("/project"); }
    std::string rootStd() const { return root().toStdString(); }
    // The private folder every generated command configures into, inside the project root.
    QString buildDir() const { return root() + QStringLiteral("/.zoq-compile-commands"); }
    // The flag fills the last field. When it is true, the assistant only warns, as
    // suppressedOrCmakelessNoticeOnlyWarns checks.
    CompileDbNotice notice(bool suppressedPrompt = false) const
    {
        return CompileDbNotice{"cpp", rootStd(), true, suppressedPrompt};
    }
    // The offer appears only on a later event-loop turn, so this polls with QTest::qWaitFor, whose
    // default limit is five seconds. It returns nullptr on timeout; callers QVERIFY the pointer
    // rather than the discarded wait result.
    QMessageBox* waitForOffer() const
    {
        QMessageBox* box = nullptr;
        (void)QTest::qWaitFor([&] { return (box = openWindow<QMessageBox>(*assistant, "compileDbOffer")) != nullptr; });
        return box;
    }
};

} // namespace

class TestAssistant : public QObject {
    Q_OBJECT

private slots:
    void refusals_data();
    void refusals();
    void generationRunsConfigureOnlyIntoThePrivateFolder();
    void aSecondRequestWhileBusyStartsNothing();
    void failedConfigureIsWipedOnlyWhenOurs();
    void aLinkedPrivateFolderIsLeftUntouched();
    void failureDialogShowsTheCommandAndLastLines();
    void commandThatCouldNotStart();
    void noticeOffersGeneration();
    void offerButtons();
    void suppressedOrCmakelessNoticeOnlyWarns();
    void blockedPresetShowsTheManualInstructions();
    void shutdownClosesWindowsAndDropsLateAnswers();
    void realCmakeWritesTheDatabase();
    void realCmakeFailureOnABrokenProject();
};

// Each row clears exactly one precondition and keeps the rest true, so each message pins down one
// refusal reason. The generator column drives both ninjaFound and makefilesUsable.
void TestAssistant::refusals_data()
{
    QTest::addColumn<bool>("arg");
    QTest::addColumn<bool>("hasRoot");
    QTest::addColumn<bool>("cmakeLists");
    QTest::addColumn<bool>("cmake");
    QTest::addColumn<bool>("generator");
    QTest::addColumn<QString>("message");
    QTest::newRow("not C/C++") << false << true << true << true << true
                               << "No C/C++ document is active - a compilation database is only generated for a "
                                  "C/C++ project.";
    QTest::newRow("no root") << true << false << true << true << true
                             << "No project folder could be worked out for this file. Open its folder with File > "
                                "Open Folder first.";
    // /p is the root refusals passes whenever hasRoot is true, hence that path in the message.
    QTest::newRow("no CMakeLists.txt") << true << true << false << true << true
                                       << "No CMakeLists.txt found in /p - Tarnwick can only generate a compilation "
                                          "database for a CMake project.";
    QTest::newRow("no cmake") << true << true << true << false << true
                              << "cmake was not found on this machine, so no compilation database can be generated. "
                                 "See the Language Server documentation.";
    QTest::newRow("no generator") << true << true << true << true << false
                                  << "No generator here can write a compile_commands.json: "
                                     "CMAKE_EXPORT_COMPILE_COMMANDS is honoured only by the Ninja and Makefile "
                                     "generators, and ninja was not found.";
}

// A refusal must start nothing and show exactly one warning with timeout 0, so it stays until
// replaced. It must also log the same text after the "cannot generate" prefix and open no window.
void TestAssistant::refusals()
{
    QFETCH(bool, arg);
    QFETCH(bool, hasRoot);
    QFETCH(bool, cmakeLists);
    QFETCH(bool, cmake);
    QFETCH(bool, generator);
    QFETCH(QString, message);
    lsp::ToolchainInfo toolchain = linuxToolchain();
    toolchain.ninjaFound = generator;
    toolchain.makefilesUsable = generator;
    Fixture f(toolchain);
    // An empty root stands for a file with no project folder.
    CompileDbTarget target{false, "cpp", hasRoot ? "/p" : "", arg, cmakeLists, cmake};
    f.assistant->requestGeneration(target);
    QVERIFY(f.runner.specs.empty());
    QCOMPARE(f.status.messages.size(), std::size_t(1));
    QCOMPARE(QString::fromStdString(f.status.last()), message);
    QCOMPARE(f.status.messages[0].level, plugin::StatusLevel::Warning);
    QCOMPARE(f.status.messages[0].timeoutMs, 0);
    QVERIFY(f.logger.has("LSP: cannot generate a compilation database: " + message.toStdString()));
    QVERIFY(f.assistant->openWindows().empty());
}

// One successful run end to end: the exact cmake command line and environment, the busy state
// while the held runner waits, the private folder's marker, and the status and log after exit code
// 0.
void TestAssistant::generationRunsConfigureOnlyIntoThePrivateFolder()
{
    Fixture f;
    f.assistant->requestGeneration(CompileDbTarget{true, "cpp", f.rootStd(), true, true, true});
    QCOMPARE(f.runner.specs.size(), std::size_t(1));
    const lsp::CommandSpec& spec = f.runner.specs[0];
    QCOMPARE(spec.program, std::string("/fake/bin/cmake"));
    // With ninjaFound set, the generator is Ninja. -S and -B put every CMake output in
    // .zoq-compile-commands and nothing beside the sources.
    const std::vector<std::string> args = {
        "-S", f.rootStd(), "-B", f.buildDir().toStdString(), "-G", "Ninja", "-DCMAKE_EXPORT_COMPILE_COMMANDS=ON"};
    QCOMPARE(spec.args, args);
    // The spec's environment equals the toolchain's environment from linuxToolchain.
    QCOMPARE(spec.environment, (std::vector<std::pair<std::string, std::string>>{{"PATH", "/fake/bin"}}));
    QCOMPARE(f.assistant->lastCommand(), spec.displayCommand);
    QVERIFY(f.logger.has("LSP: generating a compilation database: " + spec.displayCommand));
    QCOMPARE(f.status.last(), std::string("Generating compile_commands.json..."));
    QVERIFY(f.assistant->isBusy());
    // The folder is made with the marker that allows its later clean-up.
    QCOMPARE(lsp::inspectGeneratedDir(f.buildDir()), lsp::GeneratedDirState::Ours);

    // Only releasing the held callback ends the busy state; the runner never runs the command
    // itself.
    f.runner.finish(exited(0));
    QVERIFY(!f.assistant->isBusy());
    QCOMPARE(f.generated, 1);
    QVERIFY(f.logger.has("LSP: compilation database generated."));
    QCOMPARE(f.status.last(), std::string("compile_commands.json generated - restarting the language server."));
    QVERIFY(f.assistant->openWindows().empty());
}

// The second generateFor must return false, start no command and post an Info note rather than a
// warning.
void TestAssistant::aSecondRequestWhileBusyStartsNothing()
{
    Fixture f;
    QVERIFY(f.assistant->generateFor(f.rootStd()));
    QVERIFY(!f.assistant->generateFor(f.rootStd()));
    QCOMPARE(f.runner.specs.size(), std::size_t(1));
    QCOMPARE(f.status.last(), std::string("A compilation database is already being generated."));
    QCOMPARE(f.status.messages.back().level, plugin::StatusLevel::Info);
    // A notice meanwhile warns but offers nothing.
    f.assistant->handle(f.notice());
    // The wait gives a deferred offer time to appear; none may appear while a run is pending.
    QTest::qWait(20);
    QVERIFY(f.assistant->openWindows().empty());
}

// Three rounds over the private folder. A failed configure in a marked folder is deleted before
// the rerun. A marked folder holding both cache and database is reused. An unmarked folder is
// never touched. Each round finishes its held run, so the next generateFor is not refused as busy.
void TestAssistant::failedConfigureIsWipedOnlyWhenOurs()
{
    Fixture f;
    // Ours, a failed configure: discarded before the new run.
    QVERIFY(lsp::createGeneratedDir(f.buildDir()));
    writeFile(f.buildDir() + QStringLiteral("/CMakeCache.txt"));
    writeFile(f.buildDir() + QStringLiteral("/CMakeFiles/stale"));
    f.assistant->generateFor(f.rootStd());
    QVERIFY(
        f.logger.has("LSP: discarding the failed configure in " + f.buildDir().toStdString() + " before retrying."));
    QVERIFY(!QFileInfo::exists(f.buildDir() + QStringLiteral("/CMakeCache.txt")));
    QVERIFY(!QFileInfo::exists(f.buildDir() + QStringLiteral("/CMakeFiles")));
    QCOMPARE(lsp::inspectGeneratedDir(f.buildDir()), lsp::GeneratedDirState::Ours);
    f.runner.finish(exited(0));

    // Ours with both cache and database: reused.
    writeFile(f.buildDir() + QStringLiteral("/CMakeCache.txt"));
    writeFile(f.buildDir() + QStringLiteral("/compile_commands.json"), "[]");
    f.assistant->generateFor(f.rootStd());
    QVERIFY(QFileInfo::exists(f.buildDir() + QStringLiteral("/CMakeCache.txt")));
    f.runner.finish(exited(0));

    // A folder someone else made (a configure by hand): never removed.
    QVERIFY(QDir(f.buildDir()).removeRecursively());
    writeFile(f.buildDir() + QStringLiteral("/CMakeCache.txt"));
    writeFile(f.buildDir() + QStringLiteral("/notes.txt"));
    f.assistant->generateFor(f.rootStd());
    // Three specs show the unmarked folder still got a run; only the clean-up was skipped.
    QCOMPARE(f.runner.specs.size(), std::size_t(3));
    QVERIFY(QFileInfo::exists(f.buildDir() + QStringLiteral("/CMakeCache.txt")));
    QVERIFY(QFileInfo::exists(f.buildDir() + QStringLiteral("/notes.txt")));
    QVERIFY(f.logger.has("LSP: keeping the failed configure in " + f.buildDir().toStdString()
                         + ": the folder was not made by Tarnwick."));
}

// A symlink at the private folder's path stops the run entirely. There is no command and no busy
// state, the link and the user's two files stay as they were, and a warning is shown instead.
void TestAssistant::aLinkedPrivateFolderIsLeftUntouched()
{
    Fixture f;
    // The project ships the private folder's name as a link to the user's
    // build folder, which holds a cache and no database.
    const QString user = f.tmp.path() + QStringLiteral("/user-build");
    writeFile(user + QStringLiteral("/CMakeCache.txt"), "user cache");
    writeFile(user + QStringLiteral("/app.o"), "object");
    QVERIFY(QFile::link(user, f.buildDir()));
    f.assistant->generateFor(f.rootStd());
    QVERIFY(f.runner.specs.empty());
    QVERIFY(!f.assistant->isBusy());
    QVERIFY(QFileInfo(f.buildDir()).isSymLink());
    // QDir::Hidden counts hidden files too, so a marker written into the linked folder would raise
    // the count above 2.
    QCOMPARE(QDir(user).entryList(QDir::Files | QDir::Hidden, QDir::Name).size(), 2);
    QVERIFY(QFileInfo::exists(user + QStringLiteral("/CMakeCache.txt")));
    QCOMPARE(f.status.messages.back().level, plugin::StatusLevel::Warning);
    QVERIFY(QString::fromStdString(f.status.last()).contains(QStringLiteral("is a link or not a folder")));
}

void TestAssistant::failureDialogShowsTheCommandAndLastLines()
{
    Fixture f;
    f.assistant->generateFor(f.rootStd());
    std::string output;
    for (int i = 1; i <= 100; ++i)
        output += "line " + std::to_string(i) + (i % 10 == 0 ? "\r\n\n" : "\n");
    // Exit code 1 means the process ran but failed, so the failure dialog includes the output log.
    f.runner.finish(exited(1, output));
    QCOMPARE(f.generated, 0);
    QVERIFY(!f.assistant->isBusy());
    QVERIFY(f.logger.has("LSP: generating the compilation database failed (exit code 1)."));
    QCOMPARE(f.status.last(), std::string("Could not generate compile_commands.json."));
    QCOMPARE(f.status.messages.back().level, plugin::StatusLevel::Warning);

    auto* dialog = openWindow<LspLogDialog>(*f.assistant, "compileDbFailure");
    QVERIFY(dialog);
    QVERIFY(dialog->isVisible());
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Language Server"));
    QCOMPARE(dialog->headerLabel()->text(),
             QStringLiteral("CMake could not configure this project, so no compile_commands.json was written. Run "
                            "this yourself from a shell where the project configures, then restart the language "
                            "servers:"));
    QCOMPARE(dialog->commandBox()->toPlainText(), QString::fromStdString(f.assistant->lastCommand()));
    const QStringList lines = dialog->logBox()->toPlainText().split(QLatin1Char('\n'));
    QCOMPARE(lines.size(), 40);
    QCOMPARE(lines.first(), QStringLiteral("line 61"));
    QCOMPARE(lines.last(), QStringLiteral("line 100"));
    // Rejecting closes the dialog asynchronously. QTRY_VERIFY waits until it leaves openWindows,
    // after which its size has been saved in the fixture's settings.
    dialog->reject();
    QTRY_VERIFY(f.assistant->openWindows().empty());
    QVERIFY(f.settings.contains("ui/compileDbFailureDialogSize"));
}

// A result of not started (false, -1) gives a header naming the editor's environment. The log box
// is hidden while the command box still shows what to run by hand.
void TestAssistant::commandThatCouldNotStart()
{
    Fixture f;
    f.assistant->generateFor(f.rootStd());
    f.runner.finish(lsp::CommandResult{false, -1, {}});
    QVERIFY(f.logger.has(
        "LSP: generating the compilation database failed (cmake could not be started from the editor's environment)."));
    auto* dialog = openWindow<LspLogDialog>(*f.assistant, "compileDbFailure");
    QVERIFY(dialog);
    QVERIFY(dialog->headerLabel()->text().startsWith(
        QStringLiteral("cmake could not be started from the editor's environment, so no compile_commands.json was "
                       "written. Run this yourself")));
    QVERIFY(!dialog->logBox()->isVisible());
    QVERIFY(dialog->commandBox()->isVisible());
}

// The notice warns at once, but the offer appears on a later loop turn. It must be non-modal and
// parentless, carry four buttons and have Generate as its default.
void TestAssistant::noticeOffersGeneration()
{
    Fixture f;
    f.assistant->handle(f.notice());
    QCOMPARE(f.status.last(), std::string("No compile database for this C/C++ project - code intelligence is limited "
                                          "to the open file. See the Language Server documentation to create one."));
    QCOMPARE(f.status.messages.back().level, plugin::StatusLevel::Warning);
    // Not from inside the notice: on the next turn of the event loop.
    QVERIFY(f.assistant->openWindows().empty());
    QMessageBox* box = f.waitForOffer();
    QVERIFY(box);
    QVERIFY(box->isVisible());
    QVERIFY(!box->isModal());
    QVERIFY(!box->parent());
    QCOMPARE(box->windowTitle(), QStringLiteral("Language Server"));
    QCOMPARE(box->icon(), QMessageBox::Question);
    QCOMPARE(box->text(), QStringLiteral("This C/C++ project has no compile_commands.json, so errors, navigation, "
                                         "references and rename are limited to the file you have open."));
    QCOMPARE(box->informativeText(),
             QStringLiteral("Tarnwick can generate one for %1 by running CMake in configure-only mode. Nothing is "
                            "built and your own build directories are left untouched.")
                 .arg(f.root()));
    QCOMPARE(box->defaultButton(), box->findChild<QPushButton*>("offerGenerate"));
    QCOMPARE(box->buttons().size(), 4);

    // With a preset that writes a database the offer names it.
    writeFile(f.root() + QStringLiteral("/CMakePresets.json"),
              R"({"version": 3, "configurePresets": [{"name": "dev", "generator": "Ninja",
                  "binaryDir": "${sourceDir}/build"}]})");
    // A second notice opens a second offer while the first is still listed. The preset's Ninja
    // generator makes the assistant run cmake --preset dev instead of its own -S/-B command.
    f.assistant->handle(f.notice());
    QTRY_COMPARE(f.assistant->openWindows().size(), std::size_t(2));
    auto* second = qobject_cast<QMessageBox*>(f.assistant->openWindows().back());
    QVERIFY(second);
    QVERIFY(second->informativeText().contains(QStringLiteral("using the project's own CMake preset \"dev\"")));
    QTest::mouseClick(second->findChild<QPushButton*>("offerGenerate"), Qt::LeftButton);
    QCOMPARE(f.runner.specs.size(), std::size_t(1));
    QCOMPARE(f.runner.specs[0].args[0], std::string("--preset"));
    QCOMPARE(f.runner.specs[0].args[1], std::string("dev"));
    // Clicking Generate closes that second box, leaving only the first offer listed.
    QTRY_COMPARE(f.assistant->openWindows().size(), std::size_t(1));
}

// Checks the three answers other than Generate. Don't ask reports the root to onSuppressPrompt.
// Manual opens the help dialog with the command a run would use. Close does neither. None of them
// starts a run.
void TestAssistant::offerButtons()
{
    Fixture f;
    f.assistant->handle(f.notice());
    QMessageBox* box = f.waitForOffer();
    QVERIFY(box);
    // QPointer clears itself when the box is deleted, so guard.isNull() proves the box was
    // destroyed, not just hidden.
    QPointer<QMessageBox> guard(box);
    QTest::mouseClick(box->findChild<QPushButton*>("offerDontAsk"), Qt::LeftButton);
    QCOMPARE(f.suppressed, std::vector<std::string>{f.rootStd()});
    QTRY_VERIFY(guard.isNull());
    QVERIFY(f.runner.specs.empty());

    f.assistant->handle(f.notice());
    box = f.waitForOffer();
    QVERIFY(box);
    guard = box;
    QTest::mouseClick(box->findChild<QPushButton*>("offerManual"), Qt::LeftButton);
    QTRY_VERIFY(guard.isNull());
    QVERIFY(openWindow<LspLogDialog>(*f.assistant, "compileDbHelp"));
    auto* help = openWindow<LspLogDialog>(*f.assistant, "compileDbHelp");
    QCOMPARE(help->headerLabel()->text(), QStringLiteral("Run this in the project folder, from a shell where the "
                                                         "project configures (the right compiler and SDK on PATH):"));
    QCOMPARE(help->commandCaptionLabel()->text(),
             QStringLiteral("Copy the command below into a Developer Command Prompt:"));
    // planFor and commandFor with an empty third argument rebuild the command a generation would
    // run, tying the help text to that command.
    QCOMPARE(help->commandBox()->toPlainText(),
             QString::fromStdString(
                 f.assistant->commandFor(f.rootStd(), f.assistant->planFor(f.rootStd()), "").displayCommand));
    QVERIFY(help->commandBox()->toPlainText().contains(QStringLiteral(".zoq-compile-commands")));
    QVERIFY(help->noteLabel()->text().startsWith(QStringLiteral("CMAKE_EXPORT_COMPILE_COMMANDS is honoured only")));
    QVERIFY(f.runner.specs.empty());

    // Close answers nothing.
    f.assistant->handle(f.notice());
    QTRY_VERIFY(openWindow<QMessageBox>(*f.assistant, "compileDbOffer"));
    box = openWindow<QMessageBox>(*f.assistant, "compileDbOffer");
    QVERIFY(box->button(QMessageBox::Close));
    QTest::mouseClick(box->button(QMessageBox::Close), Qt::LeftButton);
    QTRY_VERIFY(!openWindow<QMessageBox>(*f.assistant, "compileDbOffer"));
    QVERIFY(f.runner.specs.empty());
    // Still 1 from the Don't ask click earlier in this test; Close suppressed nothing more.
    QCOMPARE(f.suppressed.size(), std::size_t(1));
}

// Two notices, one with the prompt suppressed and one without cmake. After 50 ms there must be
// exactly two status messages and no window.
void TestAssistant::suppressedOrCmakelessNoticeOnlyWarns()
{
    Fixture f;
    f.assistant->handle(f.notice(true));
    CompileDbNotice withoutCmake = f.notice();
    withoutCmake.cmakeAvailable = false;
    f.assistant->handle(withoutCmake);
    QTest::qWait(50);
    QCOMPARE(f.status.messages.size(), std::size_t(2));
    QCOMPARE(f.status.messages[0].level, plugin::StatusLevel::Warning);
    QVERIFY(f.assistant->openWindows().empty());
}

// With no usable generator and a preset using a Visual Studio generator, the notice skips the
// offer and opens the help dialog explaining why.
void TestAssistant::blockedPresetShowsTheManualInstructions()
{
    lsp::ToolchainInfo toolchain = linuxToolchain();
    toolchain.ninjaFound = false;
    toolchain.makefilesUsable = false;
    Fixture f(toolchain);
    writeFile(f.root() + QStringLiteral("/CMakePresets.json"),
              R"({"version": 3, "configurePresets": [{"name": "vs2022", "generator": "Visual Studio 17 2022"}]})");
    f.assistant->handle(f.notice());
    QTRY_VERIFY(openWindow<LspLogDialog>(*f.assistant, "compileDbHelp"));
    QVERIFY(!openWindow<QMessageBox>(*f.assistant, "compileDbOffer"));
    auto* help = openWindow<LspLogDialog>(*f.assistant, "compileDbHelp");
    QCOMPARE(help->headerLabel()->text(),
             QStringLiteral("This project's CMake preset \"vs2022\" configures with a generator that cannot write a "
                            "compile_commands.json, and no other generator is available here, so Tarnwick cannot "
                            "generate one for you."));
    QVERIFY(f.runner.specs.empty());

    // The generate command shows the same instead of running.
    QVERIFY(!f.assistant->generateFor(f.rootStd()));
    QCOMPARE(f.status.last(),
             std::string("This project cannot be configured here - showing the command to run yourself."));
    QCOMPARE(f.assistant->openWindows().size(), std::size_t(2));
}

// Destroying the assistant must close its windows immediately and make its pending work inert.
void TestAssistant::shutdownClosesWindowsAndDropsLateAnswers()
{
    Fixture f;
    // An offer box and a failure dialog are open, a run is in flight and a
    // notice waits for the next turn of the loop when the plug-in goes.
    f.assistant->handle(f.notice());
    QPointer<QMessageBox> offer = f.waitForOffer();
    QVERIFY(offer);
    f.assistant->generateFor(f.rootStd());
    // Exit code 2 opens the failure dialog. The following generateFor leaves exactly one held
    // callback to answer after shutdown.
    f.runner.finish(exited(2, "failed"));
    QPointer<LspLogDialog> failure = openWindow<LspLogDialog>(*f.assistant, "compileDbFailure");
    QVERIFY(failure);
    f.assistant->generateFor(f.rootStd());
    QCOMPARE(f.runner.pending.size(), std::size_t(1));
    // This notice queues an offer for a loop turn that comes only after the reset below.
    f.assistant->handle(f.notice());

    f.assistant.reset();
    // Both pointers must be null straight after the reset, without any wait.
    QVERIFY(offer.isNull());
    QVERIFY(failure.isNull());
    QCOMPARE(liveLogDialogs(), 0);

    // The run's late answer and the queued offer reach nothing.
    f.runner.finish(exited(1, "late"));
    QTest::qWait(50);
    QCOMPARE(liveLogDialogs(), 0);
    for (QWidget* widget : QApplication::topLevelWidgets())
        QVERIFY(!qobject_cast<QMessageBox*>(widget));
    QCOMPARE(f.generated, 0);
}

// Runs the real cmake; ninjaFound follows whether ninja is on PATH, so the command line depends on
// the machine.
void TestAssistant::realCmakeWritesTheDatabase()
{
    const QString cmake = QStandardPaths::findExecutable(QStringLiteral("cmake"));
    QVERIFY2(!cmake.isEmpty(), "cmake is part of the build tools");
    lsp::ToolchainInfo toolchain;
    toolchain.cmakeFound = true;
    toolchain.ninjaFound = !QStandardPaths::findExecutable(QStringLiteral("ninja")).isEmpty();
    toolchain.systemName = "Linux";
    toolchain.cmakeProgram = cmake.toStdString();
    test::RecordingStatusBar status;
    test::RecordingLogger logger;
    lsp::QProcessCommandRunner runner;
    QTemporaryDir tmp;
    const QString root = tmp.path() + QStringLiteral("/demo");
    writeFile(root + QStringLiteral("/CMakeLists.txt"),
              "cmake_minimum_required(VERSION 3.16)\nproject(demo C)\nadd_executable(demo main.c)\n");
    writeFile(root + QStringLiteral("/main.c"), "int main(void) { return 0; }\n");
    // A build folder of the user's own that the configure must leave unchanged.
    writeFile(root + QStringLiteral("/build/keep.txt"), "the user's own build folder");

    // No settings object is given, and a successful run opens no window whose size would need
    // storing.
    CompileDbAssistant assistant(status, logger, runner, toolchain, nullptr);
    int generated = 0;
    assistant.onGenerated = [&] { ++generated; };
    assistant.requestGeneration(CompileDbTarget{true, "c", root.toStdString(), true, true, true});
    QVERIFY(assistant.isBusy());
    // Busy clears only when the real process ends; the 120-second limit allows for a slow
    // configure.
    QTRY_VERIFY_WITH_TIMEOUT(!assistant.isBusy(), 120000);
    QCOMPARE(generated, 1);
    const QString database = root + QStringLiteral("/.zoq-compile-commands/compile_commands.json");
    QVERIFY(QFileInfo::exists(database));
    QFile file(database);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.readAll().contains("main.c"));
    // Configure only: nothing was built, the user's folder is as it was.
    QVERIFY(!QFileInfo::exists(root + QStringLiteral("/.zoq-compile-commands/demo")));
    QCOMPARE(QDir(root + QStringLiteral("/build")).entryList(QDir::Files), QStringList{"keep.txt"});
    QVERIFY(assistant.openWindows().empty());
}

// Setting CMAKE_CXX_COMPILER to a missing path makes project() fail, so the real configure fails
// and its log must mention that path.
void TestAssistant::realCmakeFailureOnABrokenProject()
{
    const QString cmake = QStandardPaths::findExecutable(QStringLiteral("cmake"));
    QVERIFY(!cmake.isEmpty());
    lsp::ToolchainInfo toolchain;
    toolchain.cmakeFound = true;
    toolchain.ninjaFound = !QStandardPaths::findExecutable(QStringLiteral("ninja")).isEmpty();
    toolchain.systemName = "Linux";
    toolchain.cmakeProgram = cmake.toStdString();
    test::RecordingStatusBar status;
    test::RecordingLogger logger;
    lsp::QProcessCommandRunner runner;
    plugin_host::detail::InMemorySettings settings;
    QTemporaryDir tmp;
    const QString root = tmp.path() + QStringLiteral("/broken");
    // A compiler that does not exist.
    writeFile(root + QStringLiteral("/CMakeLists.txt"),
              "cmake_minimum_required(VERSION 3.16)\nset(CMAKE_CXX_COMPILER /nonexistent)\nproject(broken CXX)\n"
              "add_executable(broken main.cpp)\n");
    writeFile(root + QStringLiteral("/main.cpp"), "int main() { return 0; }\n");

    CompileDbAssistant assistant(status, logger, runner, toolchain, &settings);
    int generated = 0;
    assistant.onGenerated = [&] { ++generated; };
    QVERIFY(assistant.generateFor(root.toStdString()));
    QTRY_VERIFY_WITH_TIMEOUT(!assistant.isBusy(), 120000);
    QCOMPARE(generated, 0);
    auto* dialog = openWindow<LspLogDialog>(assistant, "compileDbFailure");
    QVERIFY(dialog);
    QVERIFY(dialog->headerLabel()->text().contains(QStringLiteral("so no compile_commands.json was written.")));
    QCOMPARE(dialog->commandBox()->toPlainText(), QString::fromStdString(assistant.lastCommand()));
    QVERIFY(dialog->commandBox()->toPlainText().contains(QStringLiteral("-DCMAKE_EXPORT_COMPILE_COMMANDS=ON")));
    const QString log = dialog->logBox()->toPlainText();
    QVERIFY(!log.isEmpty());
    // Long real output is cut the same way as the held runner's output, to at most 40 lines.
    QVERIFY(log.split(QLatin1Char('\n')).size() <= 40);
    QVERIFY2(log.contains(QStringLiteral("/nonexistent")), qPrintable(log));
    // The failed run leaves a CMakeCache.txt in the marked folder, exactly the state the retry
    // must discard.
    QVERIFY(QFileInfo::exists(root + QStringLiteral("/.zoq-compile-commands/CMakeCache.txt")));

    // The next attempt discards the failed configure first.
    dialog->reject();
    QVERIFY(assistant.generateFor(root.toStdString()));
    // The discard is logged inside generateFor itself, before the new process has finished.
    QVERIFY(logger.has("LSP: discarding the failed configure in " + root.toStdString()
                       + "/.zoq-compile-commands before retrying."));
    // Waiting lets the second cmake process end before the temporary folder is removed.
    QTRY_VERIFY_WITH_TIMEOUT(!assistant.isBusy(), 120000);
}

QTEST_MAIN(TestAssistant)
#include "tst_assistant.moc"
