/*
 * Decides for each project root whether a C/C++ server has a compile database, logs the outcome
 * and, only on the first miss for a root, hands a CompileDbNotice to onCompileDbNotice. The set
 * noticed_ records roots already announced; allowPrompt, forgetNotice and clearNotices erase from
 * it so the next resolve announces again. A settings key per root, built case-insensitively on
 * Windows, holds the user's choice not to be asked, and targetFor gathers what the generate
 * command needs to know about a document.
 */
#include "plugins/Ostrevane/assistant/CompileDbResolution.h"

#include <QCoreApplication>

namespace ZOQ::lsp {

CompileDbResolver::CompileDbResolver(const ILspHostEnvironment& env, plugin::ILogger& logger,
                                     plugin::ISettings* settings)
    : env_(env)
    , logger_(logger)
    , settings_(settings)
{
}

bool CompileDbResolver::caseInsensitive() const
{
    // Windows paths compare without regard to letter case, so one root spelt in different cases
    // must give one prompt key.
    return env_.platform() == HostPlatform::Windows;
}

std::string CompileDbResolver::promptKey(const std::string& root) const
{
    return compileDbPromptKey(root, caseInsensitive());
}

CompileDbStatus CompileDbResolver::resolve(const std::string& language, const std::string& root, std::string& note)
{
    // The note is cleared first so a reused string carries only this call's note; an empty root
    // returns a default status with no log and no notice.
    note.clear();
    if (root.empty())
        return CompileDbStatus{};
    CompileDbStatus status = evaluateCompileDb(root, defaultCompileCommandsSubdirs(),
                                               [this](const std::string& path) { return env_.exists(path); });
    switch (status.state) {
    case CompileDbEvaluation::State::Found:
        logger_.log(plugin::LogLevel::Info, "LSP: using the compilation database in " + status.directory + ".");
        break;
    case CompileDbEvaluation::State::OtherConfig:
        logger_.log(plugin::LogLevel::Info,
                    "LSP: " + root + " carries a " + status.configFile + "; clangd reads it directly.");
        break;
    case CompileDbEvaluation::State::Missing: {
        note = QCoreApplication::translate("Ostrevane", "no compile database").toStdString();
        // insert fails for a root already in noticed_, so the log line and the notice come only
        // once per root, while the note is still set on every call.
        if (!noticed_.insert(root).second)
            break;
        logger_.log(plugin::LogLevel::Info,
                    "LSP: no compile_commands.json for " + root
                        + "; C/C++ intelligence will be limited to the open file until one is provided (see the "
                          "LSP plugin docs).");
        if (onCompileDbNotice) {
            CompileDbNotice notice;
            notice.language = language;
            notice.root = root;
            // cmakeAvailable needs both a CMakeLists.txt found by evaluateCompileDb and a cmake
            // program on the host.
            notice.cmakeAvailable = status.hasCMakeLists && env_.hasProgram("cmake");
            // Without a settings object the prompt is never reported as suppressed.
            notice.promptSuppressed = settings_ && settings_->getBool(promptKey(root), false);
            onCompileDbNotice(notice);
        }
        break;
    }
    }
    return status;
}

void CompileDbResolver::suppressPrompt(const std::string& root)
{
    if (root.empty() || !settings_)
        return;
    settings_->setBool(promptKey(root), true);
}

void CompileDbResolver::allowPrompt(const std::string& root)
{
    if (root.empty())
        return;
    if (settings_)
        settings_->remove(promptKey(root));
    // Erasing the root too means the next resolve logs and notifies again, not merely that the
    // stored suppression is gone.
    noticed_.erase(root);
}

void CompileDbResolver::forgetNotice(const std::string& root)
{
    noticed_.erase(root);
}

void CompileDbResolver::clearNotices()
{
    noticed_.clear();
}

bool CompileDbResolver::wasNoticed(const std::string& root) const
{
    return noticed_.contains(root);
}

CompileDbTarget CompileDbResolver::targetFor(bool tracked, const std::string& language, const std::string& root,
                                             const std::vector<ServerConfig>& definitions) const
{
    CompileDbTarget target;
    if (!tracked)
        return target;
    target.language = language;
    target.root = root;
    // hasCompileCommandsArg becomes true as soon as any server configured for the language sets
    // compileCommandsArg.
    for (const ServerConfig* config : configsForLanguage(definitions, language)) {
        if (!config->compileCommandsArg.empty())
            target.hasCompileCommandsArg = true;
    }
    target.hasCMakeLists = !root.empty() && env_.exists(root + "/CMakeLists.txt");
    target.cmakeFound = env_.hasProgram("cmake");
    // eligible needs all four together: a server that takes a database argument, a non-empty root,
    // a CMakeLists.txt in it and cmake on the host.
    target.eligible = target.hasCompileCommandsArg && !root.empty() && target.hasCMakeLists && target.cmakeFound;
    return target;
}

} // namespace ZOQ::lsp
