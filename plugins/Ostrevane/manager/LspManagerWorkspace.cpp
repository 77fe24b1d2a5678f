// The workspace root: the file tests behind a document's project root, and
// what a new root does to the servers already running: re-scoped in place
// when the server takes folder changes and keeps its primary root, else
// restarted on the new roots.
#include <algorithm>
#include <utility>

#include "plugins/Ostrevane/discovery/FileUris.h"
#include "plugins/Ostrevane/manager/LspManager.h"

namespace ZOQ::lsp {

namespace {

using plugin::LogLevel;

bool contains(const std::vector<std::string>& list, const std::string& value)
{
    return std::find(list.begin(), list.end(), value) != list.end();
}

// The tracked documents in the order they were opened (the host numbers its
// documents upwards), so that a server's primary root stays the root of its
// first document whatever the hash order of the table.
std::vector<std::uint64_t> inOpeningOrder(const std::unordered_map<std::uint64_t, LspManager::DocState>& docs)
{
    std::vector<std::uint64_t> ids;
    ids.reserve(docs.size());
    for (const auto& entry : docs)
        ids.push_back(entry.first);
    std::sort(ids.begin(), ids.end());
    return ids;
}

std::string rootForLog(const std::string& root)
{
    return root.empty() ? std::string("none") : root;
}

} // namespace

ProjectProbe LspManager::probe() const
{
    ProjectProbe result;
    result.exists = [this](const std::string& path) { return env.exists(path); };
    result.hasFileWithExtension = [this](const std::string& directory, std::string_view ending) {
        return env.hasFileWithExtension(directory, ending);
    };
    result.isEditorConfigRoot = [this](const std::string& file) { return env.isEditorConfigRoot(file); };
    return result;
}

void LspManager::setWorkspaceRoot(const std::string& root)
{
    if (root == workspaceRoot)
        return;
    const std::string oldRoot = std::exchange(workspaceRoot, root);

    for (auto& [id, doc] : docs) {
        const std::string path = fileUriToPath(doc.uri);
        if (!path.empty())
            doc.root = rootForDocument(path);
    }

    const std::vector<std::uint64_t> ids = inOpeningOrder(docs);
    std::vector<std::string> restart;
    for (auto& [language, conn] : connections) {
        std::vector<std::string> wanted;
        for (const std::uint64_t id : ids) {
            const DocState& doc = docs.at(id);
            if (doc.language == language && !doc.root.empty() && !contains(wanted, doc.root))
                wanted.push_back(doc.root);
        }
        if (wanted == conn.roots)
            continue;

        const bool takesFolderChanges = conn.capabilities.workspaceFolderChanges.value_or(false);
        const bool samePrimary = !conn.roots.empty() && !wanted.empty() && wanted.front() == conn.roots.front();
        if (!(conn.initialized && conn.client && takesFolderChanges && samePrimary)) {
            restart.push_back(language);
            continue;
        }
        std::vector<WorkspaceFolder> added;
        for (const std::string& folder : wanted) {
            if (!contains(conn.roots, folder))
                added.push_back(folderFor(folder));
        }
        std::vector<WorkspaceFolder> removed;
        for (const std::string& folder : conn.roots) {
            if (!contains(wanted, folder))
                removed.push_back(folderFor(folder));
        }
        conn.roots = std::move(wanted);
        conn.client->didChangeWorkspaceFolders(added, removed);
        logger.log(LogLevel::Info, language + " language server: workspace folders updated ("
                                       + std::to_string(added.size()) + " added, " + std::to_string(removed.size())
                                       + " removed).");
    }

    if (!restart.empty()) {
        logger.log(LogLevel::Info, "Workspace root changed (" + rootForLog(oldRoot) + " -> " + rootForLog(root)
                                       + "); restarting " + std::to_string(restart.size())
                                       + " language server(s) that cannot be re-scoped in place.");
        restartLanguages(restart);
    }

    // Documents whose server was missing, failed or was just dropped.
    std::vector<std::pair<std::uint64_t, std::string>> reopen;
    for (const std::uint64_t id : inOpeningOrder(docs)) {
        const DocState& doc = docs.at(id);
        if (connections.find(doc.language) != connections.end())
            continue;
        std::string path = fileUriToPath(doc.uri);
        if (!path.empty())
            reopen.emplace_back(id, std::move(path));
    }
    for (const auto& [id, path] : reopen)
        onDocumentOpened(id, path);
}

} // namespace ZOQ::lsp
