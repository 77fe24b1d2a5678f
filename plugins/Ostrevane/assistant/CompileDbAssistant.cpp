/*
 * Decides whether and how to generate a compile_commands.json for a C/C++ project and runs CMake
 * to do it. describeToolchain captures what the host offers; requestGeneration and handle are the
 * two entry points, the first refusing with a status message, the second offering generation in a
 * non-modal box on the next event-loop turn. generateFor plans from the project's CMake presets,
 * then startCmake prepares the generated build folder and hands the command to the runner, with
 * busy_ blocking a second run until finishCmake either calls onGenerated or shows a failure dialog
 * with the command and the output's last lines. windows_ tracks every box and dialog so
 * closeWindows can close them.
 */
#include "plugins/Ostrevane/assistant/CompileDbAssistant.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QStringList>
#include <QTimer>

#include "plugins/Ostrevane/assistant/GeneratedBuildDir.h"
#include "plugins/Ostrevane/ui/LspLogDialog.h"

namespace ZOQ::lsp {

namespace {

QString lspTr(const char* text)
{
    return QCoreApplication::translate("Ostrevane", text);
}

QString q(const std::string& text)
{
    return QString::fromStdString(text);
}

bool commandStarted(const CommandResult& result)
{
    // A run that did not exit normally and has exit code -1 counts as never started; a normal
    // exit, or any other exit code, means the program ran.
    return result.exitedNormally || result.exitCode != -1;
}

// The output's non-empty lines, the last `count` of them.
QString lastLines(const std::string& output, int count)
{
    // A trailing carriage return is chopped and blank lines are dropped before counting, so count
    // 3 over "a\n\nb\r\nc\nd\n" gives "b\nc\nd".
    QStringList lines;
    for (QString line : QString::fromUtf8(output.data(), qsizetype(output.size())).split(QLatin1Char('\n'))) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (!line.isEmpty())
            lines.append(line);
    }
    if (lines.size() > count)
        lines = lines.mid(lines.size() - count);
    return lines.join(QLatin1Char('\n'));
}

} // namespace

ToolchainInfo describeToolchain(const ILspHostEnvironment& host)
{
    ToolchainInfo info;
    const HostPlatform platform = host.platform();
    info.isWindows = platform == HostPlatform::Windows;
    const std::optional<std::string> cmake = host.programPath("cmake");
    info.cmakeFound = cmake.has_value();
    // Falls back to the bare name "cmake" when no path was found.
    info.cmakeProgram = cmake.value_or("cmake");
    info.ninjaFound = host.hasProgram("ninja");
    // Only Windows is checked for a compiler, through cl on the search path; elsewhere a compiler
    // is taken as present.
    info.compilerOnPath = info.isWindows ? host.hasProgram("cl") : true;
    // The Makefile generator counts as usable on every platform but Windows.
    info.makefilesUsable = !info.isWindows;
    info.systemName = std::string(hostSystemName(platform));
    info.environment = host.serverEnvironment();
    return info;
}

CompileDbAssistant::CompileDbAssistant(plugin::IStatusBar& statusBar, plugin::ILogger& logger, ICommandRunner& runner,
                                       ToolchainInfo toolchain, plugin::ISettings* settings, QObject* parent)
    : QObject(parent)
    , statusBar_(statusBar)
    , logger_(logger)
    , runner_(runner)
    , toolchain_(std::move(toolchain))
    , settings_(settings)
{
}

CompileDbAssistant::~CompileDbAssistant()
{
    // Closes whatever boxes and dialogs are still tracked when the assistant goes.
    closeWindows();
}

void CompileDbAssistant::closeWindows()
{
    windows_.closeAll();
}

bool CompileDbAssistant::couldGenerate() const
{
    return canGenerateCompileDb(toolchain_.cmakeFound, toolchain_.ninjaFound, toolchain_.makefilesUsable);
}

GenerateRefusal CompileDbAssistant::refusalFor(const CompileDbTarget& target) const
{
    return generateRefusal(target.hasCompileCommandsArg, !target.root.empty(), target.hasCMakeLists, target.cmakeFound,
                           couldGenerate());
}

void CompileDbAssistant::refuse(const QString& message)
{
    logger_.log(plugin::LogLevel::Warning, "LSP: cannot generate a compilation database: " + message.toStdString());
    statusBar_.showMessage(message.toStdString(), 0, plugin::StatusLevel::Warning);
}

void CompileDbAssistant::requestGeneration(const CompileDbTarget& target)
{
    // Each refusal has its own message; only Allowed goes on to generateFor with the target's
    // root.
    switch (refusalFor(target)) {
    case GenerateRefusal::Allowed:
        generateFor(target.root);
        return;
    case GenerateRefusal::NotCxxDocument:
        refuse(lspTr("No C/C++ document is active - a compilation database is only generated for a C/C++ project."));
        return;
    case GenerateRefusal::NoProjectRoot:
        refuse(lspTr("No project folder could be worked out for this file. Open its folder with File > Open Folder "
                     "first."));
        return;
    case GenerateRefusal::NoCMakeLists:
        refuse(lspTr("No CMakeLists.txt found in %1 - Tarnwick can only generate a compilation database for a CMake "
                     "project.")
                   .arg(q(target.root)));
        return;
    case GenerateRefusal::CmakeMissing:
        refuse(lspTr("cmake was not found on this machine, so no compilation database can be generated. See the "
                     "Language Server documentation."));
        return;
    case GenerateRefusal::NoGenerator:
        refuse(lspTr("No generator here can write a compile_commands.json: CMAKE_EXPORT_COMPILE_COMMANDS is honoured "
                     "only by the Ninja and Makefile generators, and ninja was not found."));
        return;
    }
}

bool CompileDbAssistant::generateFor(const std::string& root)
{
    // One generation at a time: a request while cmake runs is answered on the status bar and
    // returns false.
    if (busy_) {
        statusBar_.showMessage(lspTr("A compilation database is already being generated.").toStdString(), 0,
                               plugin::StatusLevel::Info);
        return false;
    }
    const GenerationDecision decision = planFor(root);
    // Any action other than None leads to a cmake run once the developer environment is settled;
    // the QPointer makes the callback do nothing if the assistant was destroyed first.
    if (decision.action != GenerationDecision::Action::None) {
        QPointer<CompileDbAssistant> self(this);
        withDeveloperEnvironment([self, root, decision](const std::string& script) {
            if (self)
                self->startCmake(root, decision, script);
        });
        return true;
    }
    // With no action possible the user is shown the command to run by hand instead.
    statusBar_.showMessage(
        lspTr("This project cannot be configured here - showing the command to run yourself.").toStdString(), 0,
        plugin::StatusLevel::Warning);
    showManualInstructions(root, decision);
    return false;
}

GenerationDecision CompileDbAssistant::planFor(const std::string& root) const
{
    std::vector<std::string> texts;
    // Both preset files are read from the root when present, each up to kPresetReadLimit bytes;
    // missing, unreadable or empty files are skipped.
    for (const char* name : {"CMakePresets.json", "CMakeUserPresets.json"}) {
        QFile file(q(root) + QLatin1Char('/') + QLatin1String(name));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QByteArray text = file.read(kPresetReadLimit);
        if (!text.isEmpty())
            texts.emplace_back(text.constData(), std::size_t(text.size()));
    }
    // The presets are parsed for the host's system name, a preset able to export a database is
    // chosen, and planGeneration combines that choice with the toolchain facts.
    const PresetChoice choice = selectExportablePreset(parseConfigurePresets(texts, toolchain_.systemName));
    return planGeneration(toolchain_.cmakeFound, toolchain_.ninjaFound, toolchain_.makefilesUsable, choice);
}

void CompileDbAssistant::handle(const CompileDbNotice& notice)
{
    // The warning is shown for every notice, whether or not an offer follows.
    statusBar_.showMessage(lspTr("No compile database for this C/C++ project - code intelligence is limited to the "
                                 "open file. See the Language Server documentation to create one.")
                               .toStdString(),
                           0, plugin::StatusLevel::Warning);
    // No offer when cmake is unavailable, the prompt is turned off for this project, or a run is
    // in progress.
    if (!notice.cmakeAvailable || notice.promptSuppressed || busy_)
        return;
    const GenerationDecision decision = planFor(notice.root);
    const bool offer = decision.action != GenerationDecision::Action::None;
    // A plan without action still leads to the manual instructions when a preset's generator
    // cannot write the database; every other refusal ends here with only the status warning.
    if (!offer && decision.refusal != GenerationDecision::Refusal::PresetCannotWrite)
        return;
    // Not from inside the manager's resolution: on the next turn of the loop,
    // and not at all once this assistant is gone.
    QTimer::singleShot(0, this, [this, notice, decision, offer] {
        // offer and decision were computed when the notice came; the timer does not plan again.
        if (offer)
            showOffer(notice, decision);
        else
            showManualInstructions(notice.root, decision);
    });
}

void CompileDbAssistant::showOffer(const CompileDbNotice& notice, const GenerationDecision& decision)
{
    // The box has no parent and deletes itself on close; being non-modal, it leaves the editor
    // usable while open.
    auto* box = new QMessageBox;
    box->setObjectName(QStringLiteral("compileDbOffer"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    box->setIcon(QMessageBox::Question);
    box->setTextInteractionFlags(Qt::TextSelectableByMouse);
    box->setWindowTitle(lspTr("Language Server"));
    box->setText(lspTr("This C/C++ project has no compile_commands.json, so errors, navigation, references and rename "
                       "are limited to the file you have open."));
    // A preset plan names the preset in the text; any other plan describes a plain configure.
    if (decision.action == GenerationDecision::Action::ConfigurePreset) {
        box->setInformativeText(lspTr("Tarnwick can generate one for %1 using the project's own CMake preset \"%2\", "
                                      "in configure-only mode. Nothing is built and your own build directories are "
                                      "left untouched.")
                                    .arg(q(notice.root), q(decision.presetName)));
    } else {
        box->setInformativeText(lspTr("Tarnwick can generate one for %1 by running CMake in configure-only mode. "
                                      "Nothing is built and your own build directories are left untouched.")
                                    .arg(q(notice.root)));
    }
    QPushButton* generate = box->addButton(lspTr("Generate"), QMessageBox::AcceptRole);
    generate->setObjectName(QStringLiteral("offerGenerate"));
    QPushButton* manual = box->addButton(lspTr("How to do it manually"), QMessageBox::HelpRole);
    manual->setObjectName(QStringLiteral("offerManual"));
    QPushButton* dontAsk = box->addButton(lspTr("Don't ask for this project"), QMessageBox::DestructiveRole);
    dontAsk->setObjectName(QStringLiteral("offerDontAsk"));
    box->addButton(QMessageBox::Close);
    box->setDefaultButton(generate);

    // root and the button pointers are copied for the handler; a QPointer turns null if its button
    // is gone, so it can then never equal the clicked button.
    const std::string root = notice.root;
    QPointer<QPushButton> generateButton(generate);
    QPointer<QPushButton> manualButton(manual);
    QPointer<QPushButton> dontAskButton(dontAsk);
    // The assistant is the context: once it is gone the box's answer reaches nothing.
    connect(box, &QMessageBox::finished, this,
            [this, box, root, decision, generateButton, manualButton, dontAskButton] {
                QAbstractButton* clicked = box->clickedButton();
                box->deleteLater();
                // Without a clicked button nothing happens; the Close button also falls through
                // every branch below.
                if (!clicked)
                    return;
                if (clicked == generateButton)
                    generateFor(root);
                else if (clicked == manualButton)
                    showManualInstructions(root, decision);
                else if (clicked == dontAskButton && onSuppressPrompt)
                    onSuppressPrompt(root);
            });
    windows_.track(box);
    box->adjustSize();
    box->show();
}

void CompileDbAssistant::showManualInstructions(const std::string& root, const GenerationDecision& decision)
{
    GenerationDecision shown = decision;
    // With no plan a plain configure is shown, using Ninja when it was found, so there is always a
    // command to copy.
    if (decision.action == GenerationDecision::Action::None) {
        shown = GenerationDecision{};
        shown.action = GenerationDecision::Action::ConfigurePlain;
        shown.useNinja = toolchain_.ninjaFound;
    }
    const CommandSpec command = commandFor(root, shown, devEnvScript_);

    auto* dialog = new LspLogDialog(settings_, "ui/compileDbHelpDialogSize");
    dialog->setObjectName(QStringLiteral("compileDbHelp"));
    dialog->setWindowTitle(lspTr("Language Server"));
    // The header explains the preset that blocks generation when that is the refusal; otherwise it
    // only asks for a suitable shell.
    if (decision.refusal == GenerationDecision::Refusal::PresetCannotWrite) {
        dialog->setHeaderText(lspTr("This project's CMake preset \"%1\" configures with a generator that cannot write "
                                    "a compile_commands.json, and no other generator is available here, so Tarnwick "
                                    "cannot generate one for you.")
                                  .arg(q(decision.blockedPresetName)));
    } else {
        dialog->setHeaderText(lspTr("Run this in the project folder, from a shell where the project configures (the "
                                    "right compiler and SDK on PATH):"));
    }
    dialog->setCommandCaption(lspTr("Copy the command below into a Developer Command Prompt:"));
    dialog->setCommand(q(command.displayCommand));
    dialog->setNoteText(
        lspTr("CMAKE_EXPORT_COMPILE_COMMANDS is honoured only by the Ninja and Makefile generators - the Visual Studio "
              "generator produces no database. Other build systems can generate one too: Bear (bear -- make), "
              "compiledb, Meson and Bazel all write a compile_commands.json that Tarnwick will find. Afterwards use "
              "Search > Code Navigation > Restart Language Servers, or reopen the folder."));
    // Tracked so closeWindows closes it with the assistant.
    windows_.track(dialog);
    dialog->showRemembered();
}

CommandSpec CompileDbAssistant::commandFor(const std::string& root, const GenerationDecision& decision,
                                           const std::string& devEnvScript) const
{
    CmakeRunRequest request;
    request.sourceDir = root;
    // The build folder is always the generated subfolder of the root, the same path startCmake
    // inspects and may wipe, never a build folder of the user's own.
    request.buildDir = root + "/" + generatedCompileDbSubdir();
    // The preset name is set only for a preset plan, so a plain plan configures without one.
    if (decision.action == GenerationDecision::Action::ConfigurePreset)
        request.presetName = decision.presetName;
    request.useNinja = decision.useNinja;
    request.developerEnvScript = devEnvScript;
    request.cmakeProgram = toolchain_.cmakeProgram;
    CommandSpec spec = buildCmakeCommand(request);
    // Replaces whatever environment buildCmakeCommand set with the one captured in
    // describeToolchain.
    spec.environment = toolchain_.environment;
    return spec;
}

void CompileDbAssistant::withDeveloperEnvironment(std::function<void(const std::string& script)> callback)
{
    // Off Windows, or with a compiler already on the search path, the callback runs at once with
    // an empty script.
    if (!toolchain_.isWindows || toolchain_.compilerOnPath) {
        callback(std::string());
        return;
    }
    // The info line is logged on the first call only; every call then hands devEnvScript_ to the
    // callback.
    if (!devEnvProbed_) {
        // The Visual Studio developer environment exists on another system
        // only; here cmake always runs in the editor's own environment.
        devEnvProbed_ = true;
        logger_.log(plugin::LogLevel::Info, "LSP: no Visual Studio developer environment found; running cmake in "
                                            "the editor's own environment.");
    }
    callback(devEnvScript_);
}

void CompileDbAssistant::startCmake(const std::string& root, const GenerationDecision& decision,
                                    const std::string& devEnvScript)
{
    // Checked again since this is reached through a callback, after generateFor's own check.
    if (busy_)
        return;
    const std::string buildDir = root + "/" + generatedCompileDbSubdir();
    const QString dir = q(buildDir);
    GeneratedDirState state = inspectGeneratedDir(dir);
    // A link or non-folder at the build path stops generation before anything there is touched.
    if (state == GeneratedDirState::Link) {
        // Configuring through a link would write into whatever it points at.
        const QString message =
            lspTr("%1 is a link or not a folder, so Tarnwick leaves it alone and generates nothing there.").arg(dir);
        logger_.log(plugin::LogLevel::Warning, "LSP: cannot generate a compilation database: " + buildDir
                                                   + " is a link or not a folder; it is left untouched.");
        statusBar_.showMessage(message.toStdString(), 0, plugin::StatusLevel::Warning);
        return;
    }
    const bool cacheExists = QFileInfo::exists(dir + QStringLiteral("/CMakeCache.txt"));
    const bool databaseExists = QFileInfo::exists(dir + QStringLiteral("/compile_commands.json"));
    // A leftover configure, judged from whether the cache and the database exist, is wiped only
    // when inspectGeneratedDir reports the folder as Ours; a folder of other origin is kept and
    // configured over.
    if (shouldWipeGeneratedBuildDir(cacheExists, databaseExists)) {
        if (state == GeneratedDirState::Ours) {
            logger_.log(plugin::LogLevel::Info,
                        "LSP: discarding the failed configure in " + buildDir + " before retrying.");
            // If removal fails the state stays Ours and cmake still runs over what is left.
            if (removeGeneratedDir(dir))
                state = GeneratedDirState::Absent;
            else
                logger_.log(plugin::LogLevel::Warning, "LSP: could not remove all of " + buildDir + ".");
        } else {
            logger_.log(plugin::LogLevel::Info,
                        "LSP: keeping the failed configure in " + buildDir + ": the folder was not made by Tarnwick.");
        }
    }
    // Only an absent folder is created; if creation fails the attempt ends with a warning and
    // busy_ stays clear.
    if (state == GeneratedDirState::Absent && !createGeneratedDir(dir)) {
        logger_.log(plugin::LogLevel::Warning,
                    "LSP: generating the compilation database failed (" + buildDir + " could not be created).");
        statusBar_.showMessage(lspTr("Could not generate compile_commands.json.").toStdString(), 0,
                               plugin::StatusLevel::Warning);
        return;
    }

    const CommandSpec spec = commandFor(root, decision, devEnvScript);
    // Kept so the failure dialog can show the exact command that ran.
    lastCommand_ = spec.displayCommand;
    // Set before the run starts and cleared first thing in finishCmake, so a failure path cannot
    // leave the assistant stuck busy.
    busy_ = true;
    logger_.log(plugin::LogLevel::Info, "LSP: generating a compilation database: " + lastCommand_);
    statusBar_.showMessage(lspTr("Generating compile_commands.json...").toStdString(), 0, plugin::StatusLevel::Info);
    QPointer<CompileDbAssistant> self(this);
    // The result may arrive after the assistant is destroyed; the QPointer makes the callback do
    // nothing then.
    runner_.run(spec, [self](CommandResult result) {
        if (self)
            self->finishCmake(result);
    });
}

void CompileDbAssistant::finishCmake(const CommandResult& result)
{
    busy_ = false;
    const bool started = commandStarted(result);
    // Success needs the process to have started, exited normally and returned 0; a crash or any
    // other code is a failure.
    if (started && result.exitedNormally && result.exitCode == 0) {
        logger_.log(plugin::LogLevel::Info, "LSP: compilation database generated.");
        statusBar_.showMessage(lspTr("compile_commands.json generated - restarting the language server.").toStdString(),
                               0, plugin::StatusLevel::Info);
        if (onGenerated)
            onGenerated();
        return;
    }
    // E.g. exit code 1 logs "LSP: generating the compilation database failed (exit code 1).".
    const std::string detail = started ? " (exit code " + std::to_string(result.exitCode) + ")"
                                       : " (cmake could not be started from the editor's environment)";
    logger_.log(plugin::LogLevel::Warning, "LSP: generating the compilation database failed" + detail + ".");
    statusBar_.showMessage(lspTr("Could not generate compile_commands.json.").toStdString(), 0,
                           plugin::StatusLevel::Warning);

    QString header;
    // The failure class, worked out from whether cmake started and from its output, picks the
    // header; each header adds the advice to run the command by hand.
    switch (classifyGenerationFailure(started, result.output)) {
    case GenerationFailure::CouldNotStart:
        header = lspTr("cmake could not be started from the editor's environment, so no compile_commands.json was "
                       "written.")
                 + QLatin1Char(' ')
                 + lspTr("Run this yourself from a shell where the project configures, then restart the language "
                         "servers:");
        break;
    case GenerationFailure::ToolchainMissing:
        header = lspTr("CMake could not find a working build toolchain in the editor's environment, so no "
                       "compile_commands.json was written.")
                 + QLatin1Char(' ')
                 + lspTr(
                     "Run this yourself from a Developer Command Prompt (or any shell with your compiler and SDK on "
                     "PATH), then restart the language servers:");
        break;
    case GenerationFailure::ConfigureFailed:
        header = lspTr("CMake could not configure this project, so no compile_commands.json was written.")
                 + QLatin1Char(' ')
                 + lspTr("Run this yourself from a shell where the project configures, then restart the language "
                         "servers:");
        break;
    }
    auto* dialog = new LspLogDialog(settings_, "ui/compileDbFailureDialogSize");
    dialog->setObjectName(QStringLiteral("compileDbFailure"));
    dialog->setWindowTitle(lspTr("Language Server"));
    dialog->setHeaderText(header);
    dialog->setCommand(q(lastCommand_));
    // Only the last kFailureLogLines non-empty lines of the output are shown.
    dialog->setLogText(lastLines(result.output, kFailureLogLines));
    windows_.track(dialog);
    dialog->showRemembered();
}

} // namespace ZOQ::lsp
