#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <QObject>

namespace ZOQ::lsp {

// One short auxiliary program to run, such as a CMake configure.
struct CommandSpec {
    std::string program;           // a path or a bare name
    std::vector<std::string> args; // passed as they are, without a shell
    // The whole argument text for an interpreter that takes one argument
    // string; not read by QProcessCommandRunner.
    std::string nativeCommandLine;
    std::string workingDirectory; // empty: the current directory
    std::string displayCommand;   // how logs and messages show the command
    // Empty: the child inherits our environment; otherwise its whole environment.
    std::vector<std::pair<std::string, std::string>> environment;
};

// A command succeeded when it exited normally with code 0.
struct CommandResult {
    bool exitedNormally = false; // ran and exited by itself, whatever its code
    std::int32_t exitCode = -1;  // -1 when it failed to start
    std::string output;          // standard output and error merged, capped near 64 KiB
};

class ICommandRunner {
public:
    virtual ~ICommandRunner() = default;
    // Starts the command and returns; the callback is called later, at most once.
    virtual void run(const CommandSpec& spec, std::function<void(CommandResult)> onDone) = 0;
};

// Runs commands as child processes. Destroying the runner kills the
// commands still running without calling their callbacks.
class QProcessCommandRunner : public QObject, public ICommandRunner {
    Q_OBJECT

public:
    // Output beyond this is read and dropped.
    static constexpr qsizetype kOutputCap = 65536;
    static constexpr int kKillWaitMs = 1000;

    explicit QProcessCommandRunner(QObject* parent = nullptr);
    ~QProcessCommandRunner() override;

    void run(const CommandSpec& spec, std::function<void(CommandResult)> onDone) override;
};

} // namespace ZOQ::lsp
