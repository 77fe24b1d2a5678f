#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <QObject>

#include "plugin/ILogger.h"
#include "plugin/ISettings.h"
#include "plugin/IStatusBar.h"
#include "plugins/Ostrevane/assistant/CompileDbResolution.h"
#include "plugins/Ostrevane/discovery/CompileDb.h"
#include "plugins/Ostrevane/discovery/HostEnvironment.h"
#include "plugins/Ostrevane/ui/ParentlessWindows.h"
#include "plugins/Ostrevane/wire/CommandRunner.h"

class QMessageBox;

namespace ZOQ::lsp {

class LspLogDialog;

// What this machine offers for a configure, measured once at start.
struct ToolchainInfo {
    bool isWindows = false;
    bool cmakeFound = false;
    bool ninjaFound = false;
    bool compilerOnPath = true; // on Windows: cl is on the search path
    bool makefilesUsable = true;
    std::string systemName; // for preset conditions: "Windows", "Darwin", "Linux"
    std::string cmakeProgram = "cmake";
    std::vector<std::pair<std::string, std::string>> environment; // of every command run
};

ToolchainInfo describeToolchain(const ILspHostEnvironment& host);

// Tells the user about a C/C++ project without a compile database, offers to
// generate one and does it with a configure-only CMake run into the
// project's private ".zoq-compile-commands" folder; shows the command to run
// by hand where that cannot work and the command with the end of its output
// when it failed. Its boxes and dialogs have no parent: it tracks them and
// deletes those still open when it goes, so no callback outlives it.
class CompileDbAssistant : public QObject {
    Q_OBJECT

public:
    static constexpr int kFailureLogLines = 40;
    static constexpr qint64 kPresetReadLimit = 1048576;

    CompileDbAssistant(plugin::IStatusBar& statusBar, plugin::ILogger& logger, ICommandRunner& runner,
                       ToolchainInfo toolchain, plugin::ISettings* settings, QObject* parent = nullptr);
    ~CompileDbAssistant() override;

    bool couldGenerate() const;
    GenerateRefusal refusalFor(const CompileDbTarget& target) const;
    // The generate command: refuses with a message, or generates.
    void requestGeneration(const CompileDbTarget& target);
    // True when a run was started.
    bool generateFor(const std::string& root);
    GenerationDecision planFor(const std::string& root) const;
    // The manager's notice of a project without a database.
    void handle(const CompileDbNotice& notice);
    void showOffer(const CompileDbNotice& notice, const GenerationDecision& decision);
    void showManualInstructions(const std::string& root, const GenerationDecision& decision);
    CommandSpec commandFor(const std::string& root, const GenerationDecision& decision,
                           const std::string& devEnvScript) const;
    void withDeveloperEnvironment(std::function<void(const std::string& script)> callback);
    void startCmake(const std::string& root, const GenerationDecision& decision, const std::string& devEnvScript);

    // Deletes the offer boxes and dialogs still open (the plug-in's shutdown).
    void closeWindows();
    std::vector<QWidget*> openWindows() const { return windows_.open(); }

    bool isBusy() const { return busy_; }
    const std::string& lastCommand() const { return lastCommand_; }
    const ToolchainInfo& toolchain() const { return toolchain_; }

    std::function<void(const std::string& root)> onSuppressPrompt;
    std::function<void()> onGenerated;

private:
    void refuse(const QString& message);
    void finishCmake(const CommandResult& result);

    plugin::IStatusBar& statusBar_;
    plugin::ILogger& logger_;
    ICommandRunner& runner_;
    ToolchainInfo toolchain_;
    plugin::ISettings* settings_ = nullptr;
    bool busy_ = false;
    bool devEnvProbed_ = false;
    std::string devEnvScript_;
    std::string lastCommand_;
    ParentlessWindows windows_;
};

} // namespace ZOQ::lsp
