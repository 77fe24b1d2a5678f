/*
 * Implements the machine-facing side of language server discovery over Qt and the process
 * environment, plus the search that tries each candidate server config. discoverServer searches
 * with discoveryEnv and, off Windows, repeats the search with extendedDiscoveryEnv if nothing was
 * found. QtLspHostEnvironment fills three folder caches on demand: the process PATH, the login
 * shell's PATH and the ecosystem roots. Each cache sits behind a Ready flag that is set before it
 * is filled. effectivePath and serverEnvironment merge these caches into the PATH that started
 * servers receive. Project-root probes and program lookup go through QFileInfo, QDir and
 * resolveServer.
 */
#include "plugins/Ostrevane/discovery/HostEnvironment.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include "plugins/Ostrevane/discovery/ProjectRoot.h"
#include "shared/programsearch/ProgramSearch.h"

namespace ZOQ::lsp {

namespace {

// Bytes read from an .editorconfig. A root key that lies beyond this many bytes is not seen.
constexpr qint64 kEditorConfigHead = 4096;

QString qstr(const std::string& text)
{
    return QString::fromStdString(text);
}

// Passed to ecosystemRoots as its folder lister. A missing folder yields an empty list rather than
// an error.
std::vector<std::string> subFolderNames(const std::string& folder)
{
    const QDir dir(qstr(folder));
    std::vector<std::string> names;
    if (!dir.exists())
        return names;
    const QStringList entries = dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    names.reserve(std::size_t(entries.size()));
    for (const QString& entry : entries)
        names.push_back(entry.toStdString());
    return names;
}

} // namespace

DiscoveredServer discoverServer(const std::vector<const ServerConfig*>& candidates, const ILspHostEnvironment& host)
{
    const HostPlatform platform = host.platform();
    const VarLookup lookup = [&host](std::string_view name) { return host.lookupVar(name); };
    // Candidates are tried in the order given, and the search stops at the first config whose spec
    // resolves. Each spec is built with the host's variable lookup and platform.
    const auto search = [&](const DiscoveryEnv& env) -> DiscoveredServer {
        for (const ServerConfig* config : candidates) {
            ServerResolution resolution = resolveServer(toServerSpec(*config, lookup, platform), std::string(), env);
            if (resolution.found)
                return {config, std::move(resolution)};
        }
        return {};
    };
    DiscoveredServer found = search(host.discoveryEnv());
    // The second pass needs the login shell, so it runs only when the first pass found nothing,
    // there was something to look for, and the platform is not Windows. On Windows loginShellDirs
    // stays empty anyway.
    if (!found.config && platform != HostPlatform::Windows && !candidates.empty())
        found = search(host.extendedDiscoveryEnv());
    return found;
}

bool isRunnableProgram(const std::string& path)
{
    const QFileInfo info(qstr(path));
#if defined(_WIN32)
    // On Windows only being a regular file is tested.
    return info.isFile();
#else
    return info.isFile() && info.isExecutable();
#endif
}

QtLspHostEnvironment::QtLspHostEnvironment(std::function<std::string()> loginShellPathProvider)
    : loginShellPathProvider_(std::move(loginShellPathProvider))
{
    // Defaulting here means loginShellDirs never calls an empty std::function, which would throw
    // std::bad_function_call.
    if (!loginShellPathProvider_)
        loginShellPathProvider_ = &aiagent::loginShellPath;
}

QtLspHostEnvironment::~QtLspHostEnvironment() = default;

HostPlatform QtLspHostEnvironment::platform() const
{
    return currentPlatform();
}

std::optional<std::string> QtLspHostEnvironment::lookupVar(std::string_view name) const
{
    const QByteArray key(name.data(), qsizetype(name.size()));
    // Separates an unset variable (nullopt) from one that is set to an empty string.
    if (!qEnvironmentVariableIsSet(key.constData()))
        return std::nullopt;
    return qEnvironmentVariable(key.constData()).toStdString();
}

const std::vector<std::string>& QtLspHostEnvironment::processDirs() const
{
    if (!processDirsReady_) {
        // The flag is set even when PATH is unset, so an empty result is cached too and is not
        // looked up again.
        processDirsReady_ = true;
        processDirsCache_ = splitPathList(lookupVar("PATH").value_or(std::string()), currentPlatform());
    }
    return processDirsCache_;
}

const std::vector<std::string>& QtLspHostEnvironment::loginShellDirs() const
{
    if (!loginShellDirsReady_) {
        loginShellDirsReady_ = true;
        // On Windows the cache stays empty and the provider is never called.
        if (currentPlatform() != HostPlatform::Windows)
            loginShellDirsCache_ = splitPathList(loginShellPathProvider_(), currentPlatform());
    }
    return loginShellDirsCache_;
}

const std::vector<std::string>& QtLspHostEnvironment::ecosystemDirsRef() const
{
    if (!ecosystemDirsReady_) {
        ecosystemDirsReady_ = true;
        ecosystemDirsCache_ = ecosystemRoots(
            currentPlatform(), [this](std::string_view name) { return lookupVar(name); }, &subFolderNames);
    }
    return ecosystemDirsCache_;
}

std::vector<std::string> QtLspHostEnvironment::ecosystemDirs() const
{
    return ecosystemDirsRef();
}

std::string QtLspHostEnvironment::effectivePath() const
{
    const HostPlatform host = currentPlatform();
    std::vector<std::string> folders = processDirs();
    // Reads the cache directly instead of calling loginShellDirs, so building the path never
    // starts the login shell. Its folders appear only after an extended search has filled the
    // cache.
    if (loginShellDirsReady_)
        appendUniqueDirs(folders, loginShellDirsCache_, host);
    // Folder order sets lookup priority in the joined text: process folders first, then the login
    // shell's, then the ecosystem roots.
    appendUniqueDirs(folders, ecosystemDirsRef(), host);
    std::string path;
    for (const std::string& folder : folders) {
        if (!path.empty())
            path += pathSeparator(host);
        path += folder;
    }
    return path;
}

DiscoveryEnv QtLspHostEnvironment::discoveryEnv() const
{
    DiscoveryEnv env;
    env.pathDirs = processDirs();
    env.extraDirs = ecosystemDirsRef();
    env.suffixes = executableSuffixes(currentPlatform(), [this](std::string_view name) { return lookupVar(name); });
    env.isExecutable = &isRunnableProgram;
    return env;
}

DiscoveryEnv QtLspHostEnvironment::extendedDiscoveryEnv() const
{
    DiscoveryEnv env = discoveryEnv();
    // Only pathDirs differs from discoveryEnv. The loginShellDirs call here is what first runs the
    // provider.
    env.pathDirs = mergePathDirs(processDirs(), loginShellDirs(), currentPlatform());
    return env;
}

std::vector<std::pair<std::string, std::string>> QtLspHostEnvironment::serverEnvironment() const
{
    const QProcessEnvironment system = QProcessEnvironment::systemEnvironment();
    const std::string path = effectivePath();
    std::vector<std::pair<std::string, std::string>> environment;
    bool pathGiven = false;
    const QStringList names = system.keys();
    for (const QString& name : names) {
        // Names are matched ignoring case, so a Windows "Path" entry is replaced but keeps its own
        // spelling. Only the first such entry gets the combined path; any later one keeps its old
        // value.
        if (!pathGiven && name.compare(QLatin1String("PATH"), Qt::CaseInsensitive) == 0) {
            environment.emplace_back(name.toStdString(), path);
            pathGiven = true;
        } else {
            environment.emplace_back(name.toStdString(), system.value(name).toStdString());
        }
    }
    // Adds PATH when the process had none, so every server receives the search path.
    if (!pathGiven)
        environment.emplace_back("PATH", path);
    return environment;
}

bool QtLspHostEnvironment::exists(const std::string& path) const
{
    return QFileInfo::exists(qstr(path));
}

bool QtLspHostEnvironment::hasFileWithExtension(const std::string& folder, std::string_view extension) const
{
    const QDir dir(qstr(folder));
    if (!dir.exists())
        return false;
    // extension includes its dot, so ".sln" gives the pattern "*.sln". NoSort is used because only
    // emptiness matters.
    const QString pattern = QLatin1Char('*') + QString::fromUtf8(extension.data(), qsizetype(extension.size()));
    return !dir.entryList({pattern}, QDir::Files, QDir::NoSort).isEmpty();
}

bool QtLspHostEnvironment::isEditorConfigRoot(const std::string& path) const
{
    QFile file(qstr(path));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = file.read(kEditorConfigHead);
    return editorConfigDeclaresRoot(std::string_view(head.constData(), std::size_t(head.size())));
}

std::optional<std::string> QtLspHostEnvironment::programPath(const std::string& name) const
{
    ServerSpec spec;
    spec.command = name;
    // Uses discoveryEnv, not extendedDiscoveryEnv, so these lookups never start the login shell.
    ServerResolution found = resolveServer(spec, std::string(), discoveryEnv());
    if (!found.found)
        return std::nullopt;
    return std::move(found.path);
}

bool QtLspHostEnvironment::hasProgram(const std::string& name) const
{
    return programPath(name).has_value();
}

} // namespace ZOQ::lsp
