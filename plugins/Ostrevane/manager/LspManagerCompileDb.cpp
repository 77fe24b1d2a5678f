// Compile databases of the servers that take one: which folder a server of a
// project root is given, the one notice per root that has none, and the
// servers started again once a database appears or moves.
#include "plugins/Ostrevane/manager/LspManager.h"

namespace ZOQ::lsp {

CompileDbStatus LspManager::resolveCompileDb(const std::string& language, const std::string& root, std::string& note)
{
    return compileDb.resolve(language, root, note);
}

void LspManager::suppressCompileDbPrompt(const std::string& root)
{
    compileDb.suppressPrompt(root);
}

void LspManager::allowCompileDbPrompt(const std::string& root)
{
    compileDb.allowPrompt(root);
}

CompileDbTarget LspManager::compileDbTargetForDocument(std::uint64_t doc) const
{
    const auto it = docs.find(doc);
    if (doc == 0 || it == docs.end())
        return compileDb.targetFor(false, {}, {}, configs);
    return compileDb.targetFor(true, it->second.language, it->second.root, configs);
}

void LspManager::reloadCompileDatabases()
{
    std::vector<std::string> changed;
    for (const std::string& language : languagesWithServers()) {
        Connection* conn = connectionFor(language);
        if (!conn || !conn->config || conn->config->compileCommandsArg.empty() || conn->roots.empty())
            continue;
        const std::string root = conn->roots.front();
        compileDb.forgetNotice(root);
        std::string note;
        const CompileDbStatus status = resolveCompileDb(language, root, note);
        // The notice above may have reached code that restarted the language.
        conn = connectionFor(language);
        if (!conn)
            continue;
        conn->compileDbNote = std::move(note);
        notifyNote(language, composeNote(*conn));
        if (status.directory != conn->compileDbDir)
            changed.push_back(language);
    }
    if (!changed.empty())
        restartLanguages(changed);
}

} // namespace ZOQ::lsp
