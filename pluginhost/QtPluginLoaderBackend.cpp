/*
 * Scans folders for Qt plug-in libraries whose embedded metadata carries the host's factory
 * interface id, turns that metadata into candidates sorted by order, then id, and defers loading.
 * Each loadable candidate gets a loadFactory that calls loadDeferred on a QPluginLoader parked in
 * pendingLoaders_. A library that loads successfully moves into loadedLibraries_, which the
 * destructor unloads in reverse order. Factories are handed out wrapped in BorrowedFactory, so the
 * host owns the wrapper while the real factory stays inside the library.
 */
#include "pluginhost/LibraryLoadObserver.h"
#include "pluginhost/QtPluginLoaderBackend.h"

#include <algorithm>
#include <system_error>
#include <utility>

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLibrary>
#include <QPluginLoader>

#include "pluginhost/PluginMetadata.h"

namespace ZOQ::plugin_host::detail {

namespace {

// Lets the host own every factory the same way, while the native factory
// itself belongs to its library and goes away when the library is unloaded.
class BorrowedFactory final : public plugin::IPluginFactory {
public:
    explicit BorrowedFactory(plugin::IPluginFactory* factory)
        : factory_(factory)
    {
    }
    // Forwards to the library's factory, so the wrapper must not outlive the library, which stays
    // loaded until the backend is destroyed.
    std::unique_ptr<plugin::IPlugin> create() override { return factory_->create(); }

private:
    plugin::IPluginFactory* factory_;
};

QString toQString(std::filesystem::path const& path)
{
    return QString::fromStdString(path.string());
}

bool isListed(QFileInfo const& info)
{
    return !info.fileName().startsWith(QLatin1Char('.'));
}

// Accepts whatever QLibrary recognises as a library on this platform, and also the dll, so and
// dylib suffixes in any letter case, so "Tool.DLL" passes everywhere; a versioned name such as
// "libx.so.1" passes only if QLibrary accepts it, because the fallback looks only at the text
// after the last dot.
bool isLibraryName(QString const& fileName)
{
    if (QLibrary::isLibrary(fileName))
        return true;
    int const dot = fileName.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return false;
    QString const suffix = fileName.mid(dot + 1).toLower();
    return suffix == QLatin1String("dll") || suffix == QLatin1String("so") || suffix == QLatin1String("dylib");
}

// The files directly in dir, then those directly in each immediate subfolder,
// in the file system's order, without links and hidden entries.
QFileInfoList listCandidateFiles(QString const& dir)
{
    QDir::Filters const fileFilter = QDir::Files | QDir::NoSymLinks | QDir::NoDotAndDotDot;
    QDir::Filters const dirFilter = QDir::Dirs | QDir::NoSymLinks | QDir::NoDotAndDotDot;
    QFileInfoList files;
    QDir const top(dir);
    for (QFileInfo const& info : top.entryInfoList(fileFilter, QDir::Unsorted)) {
        if (isListed(info))
            files.append(info);
    }
    // Only one level of subfolders is searched; files nested deeper are not found.
    for (QFileInfo const& sub : top.entryInfoList(dirFilter, QDir::Unsorted)) {
        if (!isListed(sub))
            continue;
        for (QFileInfo const& info : QDir(sub.absoluteFilePath()).entryInfoList(fileFilter, QDir::Unsorted)) {
            if (isListed(info))
                files.append(info);
        }
    }
    return files;
}

// Metadata of any other kind of Qt plug-in, or the empty object returned for a file that is not a
// plug-in, has a different or missing IID and is rejected.
bool isOurPlugin(QJsonObject const& metaData)
{
    return metaData.value(QStringLiteral("IID")).toString() == QLatin1String(kPluginFactoryIid);
}

struct ScannedCandidate {
    PluginCandidate candidate;
    std::unique_ptr<QPluginLoader> loader;
    std::string fileName;
};

} // namespace

QtPluginLoaderBackend::QtPluginLoaderBackend(plugin::ILogger& logger)
    : logger_(logger)
{
}

// Later libraries are unloaded before earlier ones; the remaining pending loaders, whose libraries
// were never loaded, are then destroyed from the back.
QtPluginLoaderBackend::~QtPluginLoaderBackend()
{
    for (auto it = loadedLibraries_.rbegin(); it != loadedLibraries_.rend(); ++it)
        (*it)->loader->unload();
    loadedLibraries_.clear();
    while (!pendingLoaders_.empty())
        pendingLoaders_.pop_back();
}

std::optional<PluginManifest> QtPluginLoaderBackend::parseManifest(std::vector<std::uint8_t> const& bytes) const
{
    QByteArray const data(reinterpret_cast<char const*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
    QJsonParseError error{};
    QJsonDocument const document = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return metadata::manifestFrom(document.object());
}

// No result for a missing path or a file without Qt plug-in metadata; a Qt plug-in with another
// interface gives a probe that is present but not valid. Reading metaData this way does not load
// the library.
std::optional<LibraryProbe> QtPluginLoaderBackend::probeLibrary(std::filesystem::path const& path) const
{
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec))
        return std::nullopt;
    QPluginLoader loader(toQString(path));
    QJsonObject const metaData = loader.metaData();
    if (metaData.isEmpty())
        return std::nullopt;
    LibraryProbe probe;
    if (!isOurPlugin(metaData))
        return probe;
    QJsonObject const fields = metaData.value(QStringLiteral("MetaData")).toObject();
    probe.valid = true;
    probe.id = metadata::readString(fields, QStringLiteral("id"));
    probe.apiVersion = metadata::readInt(fields, QStringLiteral("apiVersion"), 0);
    probe.apiMinorVersion = metadata::readMinorVersion(fields);
    return probe;
}

std::vector<PluginCandidate> QtPluginLoaderBackend::discover(std::filesystem::path const& dir,
                                                             EnabledFilter const& enabled)
{
    std::vector<PluginCandidate> result;
    QFileInfo const dirInfo(toQString(dir));
    if (!dirInfo.isDir())
        return result;

    std::vector<ScannedCandidate> scanned;
    for (QFileInfo const& file : listCandidateFiles(dirInfo.absoluteFilePath())) {
        if (!isLibraryName(file.fileName()))
            continue;
        auto loader = std::make_unique<QPluginLoader>(file.absoluteFilePath());
        QJsonObject const metaData = loader->metaData();
        if (!isOurPlugin(metaData))
            continue;
        QJsonObject const fields = metaData.value(QStringLiteral("MetaData")).toObject();
        std::string const fileName = file.fileName().toStdString();
        std::string id = metadata::readString(fields, QStringLiteral("id"));
        // A plug-in without an id is skipped with an error and never becomes a candidate, unlike
        // an incompatible or disabled one, which is still listed.
        if (id.empty()) {
            logger_.log(plugin::LogLevel::Error,
                        "QtPluginLoaderBackend: skipping '" + fileName + "': plugin.json missing required field 'id'.");
            continue;
        }
        PluginCandidate candidate;
        candidate.id = std::move(id);
        // An absent order takes kDefaultOrder and then sorts among plug-ins that give that value
        // explicitly, with ties broken by id.
        candidate.order = metadata::readInt(fields, QStringLiteral("order"), kDefaultOrder);
        candidate.name = metadata::readString(fields, QStringLiteral("name"));
        candidate.version = metadata::readString(fields, QStringLiteral("version"));
        candidate.vendor = metadata::readString(fields, QStringLiteral("vendor"));
        candidate.description = metadata::readString(fields, QStringLiteral("description"));
        candidate.path = file.absoluteFilePath().toStdString();
        candidate.permissions = metadata::readStringList(fields, QStringLiteral("permissions"));
        candidate.thirdParty = metadata::readThirdParty(fields);
        candidate.apiCompatible = metadata::readInt(fields, QStringLiteral("apiVersion"), -1) == kHostApiVersion;
        candidate.apiMinorVersion = metadata::readMinorVersion(fields);
        // Passes when the plug-in needs no more than the host provides: minor 2 on a host
        // providing 3 passes, minor 4 fails.
        candidate.minorCompatible = candidate.apiMinorVersion <= kHostApiMinorVersion;
        candidate.requires_ = metadata::readStringList(fields, QStringLiteral("requires"));
        candidate.menus = metadata::readMenus(fields);
        candidate.buildCompatible = true;
        scanned.push_back(ScannedCandidate{std::move(candidate), std::move(loader), fileName});
    }

    // stable_sort keeps the listing order among entries whose order and id compare equal, such as
    // two copies of one plug-in in different subfolders.
    std::stable_sort(scanned.begin(), scanned.end(), [](ScannedCandidate const& a, ScannedCandidate const& b) {
        return metadata::lessByOrderThenId(a.candidate.order, a.candidate.id, b.candidate.order, b.candidate.id);
    });

    for (ScannedCandidate& entry : scanned) {
        PluginCandidate& candidate = entry.candidate;
        // An empty filter enables every plug-in.
        bool const isEnabled = !enabled || enabled(candidate.id);
        // Only the first failing reason is logged; every candidate is still returned, but only
        // those that pass all three checks get a loadFactory.
        if (!candidate.apiCompatible) {
            logger_.log(plugin::LogLevel::Error, "QtPluginLoaderBackend: not loading '" + candidate.id + "' from "
                                                     + entry.fileName + ": apiVersion does not match host "
                                                     + std::to_string(kHostApiVersion) + ".");
        } else if (!candidate.minorCompatible) {
            logger_.log(plugin::LogLevel::Error,
                        "QtPluginLoaderBackend: not loading '" + candidate.id + "' from " + entry.fileName
                            + ": it needs API minor " + std::to_string(candidate.apiMinorVersion)
                            + ", this host provides " + std::to_string(kHostApiMinorVersion) + ".");
        } else if (!isEnabled) {
            logger_.log(plugin::LogLevel::Info,
                        "QtPluginLoaderBackend: '" + candidate.id + "' is disabled; listed but not loaded.");
        } else {
            // The lambda captures an index rather than a pointer into pendingLoaders_ because
            // later push_back calls, here or in a later discover, may reallocate the vector; the
            // index stays valid because entries are removed only in the destructor.
            std::size_t const position = pendingLoaders_.size();
            pendingLoaders_.push_back(std::move(entry.loader));
            // The lambda captures this, so a loadFactory must not be called after the backend is
            // destroyed.
            candidate.loadFactory = [this, position, id = candidate.id, path = candidate.path,
                                     order = candidate.order]() {
                return loadDeferred(pendingLoaders_[position], id, path, order);
            };
        }
        result.push_back(std::move(candidate));
    }
    return result; // loaders left in `scanned` go with it; their libraries were never loaded
}

std::unique_ptr<plugin::IPluginFactory> QtPluginLoaderBackend::loadDeferred(std::unique_ptr<QPluginLoader>& loader,
                                                                            std::string const& id,
                                                                            std::string const& path, std::int32_t order)
{
    // An empty slot means this loadFactory already ran: either it succeeded and its loader moved
    // into loadedLibraries_, or it failed and the loader was reset.
    if (!loader)
        return nullptr;
    // instance() is called only after a successful load, so a failed load reports the loader's own
    // error text.
    QObject* root = loader->load() ? loader->instance() : nullptr;
    if (!root) {
        logger_.log(plugin::LogLevel::Error,
                    "QtPluginLoaderBackend: failed to load '" + path + "': " + loader->errorString().toStdString());
        loader.reset();
        return nullptr;
    }
    // Observers are told as soon as the library is in memory, even when the check below then
    // unloads it.
    notifyLibraryLoaded(path);
    auto* factory = qobject_cast<plugin::IPluginFactory*>(root);
    if (!factory) {
        logger_.log(plugin::LogLevel::Error,
                    "QtPluginLoaderBackend: '" + path + "' does not implement IPluginFactory; unloading.");
        loader->unload();
        loader.reset();
        return nullptr;
    }
    logger_.log(plugin::LogLevel::Info,
                "QtPluginLoaderBackend: loaded '" + id + "' (order=" + std::to_string(order) + ") from " + path);
    // The loader, not the wrapper, keeps the library loaded, which is why this record is kept
    // until the destructor.
    auto record = std::make_unique<LoadedLibrary>();
    record->loader = std::move(loader);
    record->factory = factory;
    record->path = path;
    loadedLibraries_.push_back(std::move(record));
    return std::make_unique<BorrowedFactory>(factory);
}

} // namespace ZOQ::plugin_host::detail
