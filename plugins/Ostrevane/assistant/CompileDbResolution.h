#pragma once

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "plugin/ILogger.h"
#include "plugin/ISettings.h"
#include "plugins/Ostrevane/discovery/CompileDb.h"
#include "plugins/Ostrevane/discovery/HostEnvironment.h"
#include "plugins/Ostrevane/discovery/ServerConfig.h"

// Which compile database a C/C++ server of a project root gets, and the one
// announcement per root of a missing database.
namespace ZOQ::lsp {

using CompileDbStatus = CompileDbEvaluation;

// A C/C++ project without a compile database, handed to the assistant.
struct CompileDbNotice {
    std::string language;
    std::string root;
    bool cmakeAvailable = false;   // the root holds a CMakeLists.txt and cmake is found
    bool promptSuppressed = false; // the user chose not to be asked for this project
};

// What the generate command learns about a document.
struct CompileDbTarget {
    bool eligible = false;
    std::string language;
    std::string root;
    bool hasCompileCommandsArg = false;
    bool hasCMakeLists = false;
    bool cmakeFound = false;
};

// The manager's share of compile databases: it owns one resolver and asks
// it whenever a server that takes a database starts or is reloaded.
class CompileDbResolver {
public:
    using NoticeFunction = std::function<void(const CompileDbNotice& notice)>;

    CompileDbResolver(const ILspHostEnvironment& env, plugin::ILogger& logger, plugin::ISettings* settings);

    // The database folder of the root, the note for the status segment, and
    // the notice the first time a root has none.
    CompileDbStatus resolve(const std::string& language, const std::string& root, std::string& note);

    // "noCompileDbPrompt/<hash>" of the root (lower-cased on Windows).
    std::string promptKey(const std::string& root) const;
    // "Don't ask for this project".
    void suppressPrompt(const std::string& root);
    // The generate command: ask again and announce the root again.
    void allowPrompt(const std::string& root);
    // A reload after a generation announces the root afresh.
    void forgetNotice(const std::string& root);
    // Restarting everything forgets every announcement.
    void clearNotices();
    bool wasNoticed(const std::string& root) const;

    // An untracked document passes tracked false: every field false or empty.
    CompileDbTarget targetFor(bool tracked, const std::string& language, const std::string& root,
                              const std::vector<ServerConfig>& definitions) const;

    NoticeFunction onCompileDbNotice;

private:
    bool caseInsensitive() const;

    const ILspHostEnvironment& env_;
    plugin::ILogger& logger_;
    plugin::ISettings* settings_;
    std::set<std::string> noticed_;
};

} // namespace ZOQ::lsp
