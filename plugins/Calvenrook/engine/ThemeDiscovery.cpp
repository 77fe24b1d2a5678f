/*
 * Finds theme files under one or more root folders. Each candidate file is read and offered to the
 * registry, and only the files some converter accepts are kept. A single Scan object is shared by
 * the whole recursive walk across all roots: it holds the name filters, the canonical paths
 * already taken, an entry budget, and the results. installedThemeRoots finds the usual Notepad++
 * and VS Code folders to scan, and fileIncludeResolver reads includes from next to a theme file.
 */
#include "plugins/Calvenrook/engine/ThemeDiscovery.h"

#include <algorithm>
#include <set>

#include <QDir>
#include <QFileInfo>

#include "plugins/Calvenrook/engine/BoundedFileRead.h"

namespace ZOQ::themeimport {
namespace {

// seen stops a file reached through a second root or path from being listed twice; budget is
// shared by every root and depth.
struct Scan {
    const ThemeConverterRegistry& registry;
    QStringList nameFilters;
    std::set<QString> seen;
    int budget = kScanEntryBudget;
    std::vector<ScannedFile> files;

    // Every listed entry costs one unit; false once none was left.
    bool spend() { return budget-- >= 1; }
};

void scanTree(Scan& scan, const QDir& base, const QString& label, const QString& folder, int depth)
{
    // The root is at depth 0, so folders as deep as kScanMaxDepth are still scanned.
    if (depth > kScanMaxDepth || scan.budget < 1)
        return;
    const QDir dir(folder);
    const QFileInfoList files = dir.entryInfoList(scan.nameFilters, QDir::Files | QDir::Readable, QDir::Name);
    for (const QFileInfo& entry : files) {
        if (!scan.spend())
            return;
        const QString canonical = entry.canonicalFilePath();
        // An empty canonical path, as for a broken link, is skipped. So is a path that was already
        // taken, and that file is not read again.
        if (canonical.isEmpty() || !scan.seen.insert(canonical).second)
            continue;
        std::optional<QByteArray> bytes = readRegularFile(canonical, kThemeFileLimit);
        if (!bytes)
            continue;
        // The registry sees only the file name and the bytes, so detection does not depend on
        // which folder the file is in.
        const IThemeConverter* converter = scan.registry.find(entry.fileName(), *bytes);
        if (!converter)
            continue;
        // The display path is relative to the root and prefixed with the root's label when it has
        // one, e.g. "VS Code extensions/x/themes/a.json".
        QString display = base.relativeFilePath(entry.absoluteFilePath());
        if (!label.isEmpty())
            display = label + QLatin1Char('/') + display;
        // Files are handled before subfolders, and each list is in name order. Folder entries also
        // use up the budget.
        scan.files.push_back({canonical, entry.fileName(), display, std::move(*bytes), converter});
    }
    const QFileInfoList folders = dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Readable, QDir::Name);
    for (const QFileInfo& entry : folders) {
        if (!scan.spend())
            return;
        // Symlinked folders are not entered, so a link cannot lead the walk into a loop or outside
        // the root.
        if (entry.isSymLink())
            continue;
        const QString name = entry.fileName();
        if (name == QLatin1String(".git") || name == QLatin1String("node_modules"))
            continue;
        scanTree(scan, base, label, entry.absoluteFilePath(), depth + 1);
    }
}

} // namespace

std::vector<ScannedFile> scanThemeDirectory(const QString& folder, const ThemeConverterRegistry& registry)
{
    return scanThemeRoots({ScanRoot{QString(), folder}}, registry);
}

std::vector<ScannedFile> scanThemeRoots(const std::vector<ScanRoot>& roots, const ThemeConverterRegistry& registry)
{
    // The filters come from the registry, e.g. "xml" becomes "*.xml"; with no extensions nothing
    // can match and the result is empty.
    Scan scan{registry, {}, {}, kScanEntryBudget, {}};
    for (const std::string& extension : registry.allExtensions())
        scan.nameFilters.append(QStringLiteral("*.") + QString::fromStdString(extension));
    if (scan.nameFilters.isEmpty())
        return {};
    for (const ScanRoot& root : roots) {
        // Roots that are empty or are not existing folders are skipped quietly.
        if (root.path.isEmpty() || !QFileInfo(root.path).isDir())
            continue;
        const QDir base(root.path);
        scanTree(scan, base, root.label, base.absolutePath(), 0);
    }
    // The final order is by display path, ignoring case, whatever order the roots were walked in.
    std::sort(scan.files.begin(), scan.files.end(), [](const ScannedFile& a, const ScannedFile& b) {
        return a.displayPath.compare(b.displayPath, Qt::CaseInsensitive) < 0;
    });
    return std::move(scan.files);
}

std::vector<ScanRoot> installedThemeRoots(const std::function<QString(const char*)>& environment, const QString& home)
{
    struct Candidate {
        const char* label;
        const char* variable; // null: the home folder
        const char* sub;
    };
    static const Candidate candidates[] = {
        {"Notepad++ profile", "APPDATA", "Notepad++"},
        {"Notepad++", "ProgramFiles", "Notepad++/themes"},
        {"Notepad++ (32-bit)", "ProgramFiles(x86)", "Notepad++/themes"},
        {"VS Code extensions", nullptr, ".vscode/extensions"},
        {"VS Code Insiders extensions", nullptr, ".vscode-insiders/extensions"},
    };
    std::vector<ScanRoot> roots;
    for (const Candidate& candidate : candidates) {
        // Candidates without a variable use home. A null environment function, or an unset
        // variable, skips the candidate.
        const QString base = candidate.variable ? (environment ? environment(candidate.variable) : QString()) : home;
        if (base.isEmpty())
            continue;
        const QString path = QDir(base).filePath(QLatin1String(candidate.sub));
        // Only folders that exist are returned.
        if (QFileInfo(path).isDir())
            roots.push_back({QLatin1String(candidate.label), path});
    }
    return roots;
}

std::vector<ScanRoot> installedThemeRoots()
{
    return installedThemeRoots([](const char* name) { return qEnvironmentVariable(name); }, QDir::homePath());
}

IncludeResolver fileIncludeResolver(const QString& path)
{
    const QString folder = QFileInfo(path).absolutePath();
    // The folder is captured when the resolver is made, so names are resolved next to the theme
    // file; the same size limit applies.
    return [folder](const QString& name) -> std::optional<QByteArray> {
        return readRegularFile(QDir(folder).filePath(name), kThemeFileLimit);
    };
}

} // namespace ZOQ::themeimport
