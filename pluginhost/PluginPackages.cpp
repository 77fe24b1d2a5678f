/*
 * Installs, updates and removes per-user plug-in packages on disk, keeping the host's discovered
 * list and its pending-install and pending-uninstall id lists in step. installPlugin validates a
 * package into a scratch folder. It then moves the result straight into the per-user folder, or,
 * when a plug-in with that id is active, parks it under the staging root for the next launch.
 * requestUninstall only marks a plug-in. processPendingUninstalls and processPendingInstalls first
 * recover folders left by an interrupted move, then do the deleting and applying. Every folder
 * replacement goes through moveStagedFolder's new-aside, old-aside, swap sequence.
 */
#include "pluginhost/PluginPackages.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <set>
#include <system_error>

#include "pluginhost/ActivationPlan.h"
#include "pluginhost/PackageValidation.h"
#include "pluginhost/PluginHost.h"

namespace ZOQ::plugin_host::detail {
namespace {

namespace fs = std::filesystem;
using plugin::LogLevel;

// Suffixes of the hidden folders that moveStagedFolder leaves beside a target and that
// recoverInterruptedMoves looks for.
constexpr char const kOldSuffix[] = ".zoq-old";
constexpr char const kNewSuffix[] = ".zoq-new";

fs::path withoutTrailingSeparator(fs::path const& path)
{
    // A trailing separator survives normalisation as an empty filename. For "/u/Plugins/",
    // parent_path yields "/u/Plugins", so later parent_path calls and comparisons act on the
    // folder itself. The root "/" has no relative path and stays as it is.
    fs::path normal = path.lexically_normal();
    if (!normal.has_filename() && normal.has_relative_path())
        normal = normal.parent_path();
    return normal;
}

fs::path parentOf(fs::path const& userPluginsDir)
{
    // For example, "/u/Plugins/" gives "/u", so staging and scratch folders sit beside the
    // per-user folder rather than inside it.
    return withoutTrailingSeparator(userPluginsDir).parent_path();
}

// Hidden names beside the target, which discovery passes over.
fs::path besideTarget(fs::path const& target, char const* suffix)
{
    // For example, target "/u/Plugins/foo" with kNewSuffix gives "/u/Plugins/.foo.zoq-new".
    return target.parent_path() / ("." + target.filename().string() + suffix);
}

void removeAll(fs::path const& path)
{
    std::error_code ec;
    // Errors are ignored, and a path that does not exist is not an error.
    fs::remove_all(path, ec);
}

bool existsOrLink(fs::path const& path)
{
    std::error_code ec;
    // symlink_status does not follow links, so a dangling link still counts as present; a status
    // error reads as absent.
    return fs::symlink_status(path, ec).type() != fs::file_type::not_found && !ec;
}

std::vector<fs::path> subfolders(fs::path const& folder)
{
    std::vector<fs::path> found;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code typeEc;
        // Links are excluded before is_directory, which would follow them. Hidden names, including
        // the .zoq-old and .zoq-new leftovers, are skipped.
        if (!it->is_symlink(typeEc) && it->is_directory(typeEc) && !it->path().filename().string().starts_with("."))
            found.push_back(it->path());
    }
    return found;
}

// The ids of the plug-ins a folder holds: its plugin.json and every library
// that discovery would find in it (at its top and one level down).
std::set<std::string> pluginIdsIn(fs::path const& folder, IPluginLoaderBackend const* backend)
{
    std::set<std::string> ids;
    // Without a backend nothing can be read, so every folder reads as holding no plug-ins.
    if (backend == nullptr)
        return ids;
    std::error_code ec;
    fs::path const manifestPath = folder / "plugin.json";
    // A manifest over 1048576 bytes is not read. A failing size query also skips it, because ec is
    // then set.
    if (fs::is_regular_file(manifestPath, ec) && fs::file_size(manifestPath, ec) <= 1048576 && !ec) {
        std::ifstream in(manifestPath, std::ios::binary);
        std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (std::optional<PluginManifest> manifest = backend->parseManifest(bytes); manifest && !manifest->id.empty())
            ids.insert(manifest->id);
    }
    // The folder itself and its non-hidden, non-link subfolders, which is the depth described
    // above.
    std::vector<fs::path> folders{folder};
    for (fs::path const& sub : subfolders(folder))
        folders.push_back(sub);
    for (fs::path const& dir : folders) {
        for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
            std::error_code typeEc;
            if (it->is_symlink(typeEc) || !it->is_regular_file(typeEc))
                continue;
            // Each regular file is offered to the backend; files that are not plug-ins give no
            // valid probe.
            std::optional<LibraryProbe> const probe = backend->probeLibrary(it->path());
            if (probe && probe->valid && !probe->id.empty())
                ids.insert(probe->id);
        }
    }
    return ids;
}

bool removeFirst(std::vector<std::string>& ids, std::string_view id)
{
    // Only the first occurrence is removed. The return value lets callers write the list back only
    // when it changed.
    auto const it = std::find(ids.begin(), ids.end(), id);
    if (it == ids.end())
        return false;
    ids.erase(it);
    return true;
}

} // namespace

// Replaces target with the content of source and returns an empty string on success or the error
// message. Each step leaves a complete copy in the target, in .name.zoq-new or in .name.zoq-old,
// which recoverInterruptedMoves can sort out after an interruption.
std::string moveStagedFolder(fs::path const& source, fs::path const& target)
{
    std::error_code ec;
    // A failure here is not checked; it shows up in the renames that follow.
    fs::create_directories(target.parent_path(), ec);

    // 1. The new files beside the target, complete before anything else moves.
    fs::path const incoming = besideTarget(target, kNewSuffix);
    // Clears a stale incoming copy from an earlier attempt so the rename has a free name.
    removeAll(incoming);
    fs::rename(source, incoming, ec);
    if (ec) {
        // Rename fails across file systems, so the content is copied instead. Source then stays in
        // place, and callers remove it themselves.
        fs::copy(source, incoming, fs::copy_options::recursive | fs::copy_options::overwrite_existing, ec);
        if (ec) {
            std::string error = ec.message();
            removeAll(incoming);
            return error;
        }
    }
    // 2. The old version aside; 3. the new one in; 4. the old one away.
    fs::path const previous = besideTarget(target, kOldSuffix);
    bool const hadPrevious = existsOrLink(target);
    if (hadPrevious) {
        removeAll(previous);
        // If the old version cannot be moved aside, the target is untouched and only the incoming
        // copy is discarded.
        fs::rename(target, previous, ec);
        if (ec) {
            std::string error = ec.message();
            removeAll(incoming);
            return error;
        }
    }
    fs::rename(incoming, target, ec);
    if (ec) {
        std::string error = ec.message();
        if (hadPrevious)
            fs::rename(previous, target, ec);
        removeAll(incoming);
        return error;
    }
    if (hadPrevious)
        removeAll(previous);
    return {};
}

void recoverInterruptedMoves(fs::path const& folder)
{
    // Leftovers are collected first so the renames below do not disturb the running directory
    // iteration.
    std::vector<fs::path> leftovers;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::string const name = it->path().filename().string();
        if (name.starts_with(".") && (name.ends_with(kOldSuffix) || name.ends_with(kNewSuffix)))
            leftovers.push_back(it->path());
    }
    for (fs::path const& leftover : leftovers) {
        std::string const name = leftover.filename().string();
        if (name.ends_with(kNewSuffix)) {
            // An incoming copy that never reached its target is discarded; the target or its
            // .zoq-old still holds a version.
            removeAll(leftover);
            continue;
        }
        // The leading dot and the suffix are stripped: ".foo.zoq-old" has 12 characters, and 12 -
        // 1 - 8 gives 3, so the original is folder/"foo".
        std::size_t const length = name.size() - 1 - (sizeof kOldSuffix - 1);
        fs::path const original = folder / name.substr(1, length);
        // When the target is in place, the old copy is redundant. Otherwise it is renamed back so
        // the previous version survives an interrupted swap; rename errors are ignored.
        if (length == 0 || existsOrLink(original)) {
            removeAll(leftover);
            continue;
        }
        fs::rename(leftover, original, ec);
    }
}

PluginPackages::PluginPackages(PackageHostAccess access)
    : access_(std::move(access))
{
}

fs::path stagingRootFor(fs::path const& userPluginsDir)
{
    // For example, "/u/Plugins" gives "/u/PluginStaging". An empty userPluginsDir gives the
    // relative "PluginStaging", so the code that acts on it checks for emptiness first.
    return parentOf(userPluginsDir) / "PluginStaging";
}

fs::path PluginPackages::stagingRoot() const
{
    return stagingRootFor(access_.userPluginsDir);
}

PluginPackageInfo PluginPackages::inspectPackage(fs::path const& packagePath) const
{
    PluginPackageInfo info;
    if (access_.nativeBackend == nullptr || access_.extractor == nullptr) {
        info.error = "Plugin inspection is unavailable: no loader backend to read the package manifest.";
        return info;
    }
    std::error_code ec;
    // Without a per-user folder, the scratch folder goes into the system temporary directory.
    fs::path const scratch = (access_.userPluginsDir.empty() ? fs::temp_directory_path(ec)
                                                             : parentOf(access_.userPluginsDir))
                             / "zoq-staging-inspect";
    PluginManifest manifest;
    info.error = prepareStagedPackage(*access_.extractor, *access_.nativeBackend, packagePath, scratch, manifest);
    if (info.error.empty()) {
        info.ok = true;
        info.id = manifest.id;
        info.name = manifest.name;
        info.version = manifest.version;
        info.apiVersion = manifest.apiVersion;
    }
    // The scratch copy is removed whether or not validation succeeded.
    removeAll(scratch);
    return info;
}

PluginInstallResult PluginPackages::installPlugin(fs::path const& packagePath)
{
    PluginInstallResult result;
    if (access_.nativeBackend == nullptr || access_.extractor == nullptr) {
        result.error = "Plugin installation is unavailable: no loader backend to read the package manifest.";
        return result;
    }
    // Unlike inspection, installing needs a real destination folder.
    if (access_.userPluginsDir.empty()) {
        result.error = "Plugin installation is unavailable: no per-user plugins directory is configured.";
        return result;
    }
    // This name differs from inspection's scratch folder, so an inspection and an installation do
    // not overwrite each other.
    fs::path const scratch = parentOf(access_.userPluginsDir) / "zoq-staging-install";
    PluginManifest manifest;
    result.error = prepareStagedPackage(*access_.extractor, *access_.nativeBackend, packagePath, scratch, manifest);
    // An empty string from prepareStagedPackage means the package passed, and manifest is then
    // filled.
    if (!result.error.empty()) {
        removeAll(scratch);
        return result;
    }
    std::string const& id = manifest.id;
    auto const listed = std::find_if(access_.discovered.begin(), access_.discovered.end(),
                                     [&](DiscoveredPluginInfo const& info) { return info.id == id; });
    // Built-in ids are refused, while a user plug-in with the same id is replaced.
    if (listed != access_.discovered.end() && listed->origin == PluginOrigin::BuiltIn) {
        result.error = "A built-in plugin with id '" + id + "' already exists and cannot be overridden.";
        removeAll(scratch);
        return result;
    }
    result.id = id;
    result.version = manifest.version;
    fs::path const installFolder = withoutTrailingSeparator(access_.userPluginsDir) / id;
    // Also true when an unlisted folder already occupies the install path.
    result.replacedExisting = listed != access_.discovered.end() || existsOrLink(installFolder);
    if (listed != access_.discovered.end())
        result.previousVersion = listed->version;

    PluginHost& host = access_.host;
    // An active plug-in's files are in use, so the update goes to stagingRoot()/id and
    // processPendingInstalls moves it in at the next launch. The discovered record is left
    // unchanged.
    if (listed != access_.discovered.end() && listed->active) {
        if (std::string error = moveStagedFolder(scratch, stagingRoot() / id); !error.empty()) {
            result.error = "Failed to stage the plugin update: " + error;
            removeAll(scratch);
            return result;
        }
        std::vector<std::string> pending = host.pendingInstallIds();
        // Adds the id only once and writes the list back only when it changed.
        if (std::find(pending.begin(), pending.end(), id) == pending.end()) {
            pending.push_back(id);
            host.setPendingInstallIds(pending);
        }
        host.setPluginEnabled(id, true);
        // Installing re-enables the plug-in and withdraws any pending uninstall, so
        // uninstall-then-reinstall keeps it.
        cancelUninstall(id);
        result.appliesOnRestart = true;
        result.ok = true;
        access_.logger.log(LogLevel::Info, "PluginHost: staged an update for loaded plugin '" + id
                                               + "'; it will be applied on the next launch.");
        // Needed when moveStagedFolder copied rather than renamed, which leaves the scratch folder
        // behind.
        removeAll(scratch);
        return result;
    }

    // A new or inactive plug-in goes straight into userDir/id, replacing what is there.
    if (std::string error = moveStagedFolder(scratch, installFolder); !error.empty()) {
        result.error = "Failed to install the unpacked plugin: " + error;
        removeAll(scratch);
        return result;
    }
    host.setPluginEnabled(id, true);
    cancelUninstall(id);

    DiscoveredPluginInfo info;
    info.id = id;
    info.name = manifest.name;
    info.version = manifest.version;
    info.vendor = manifest.vendor;
    info.description = manifest.description;
    info.apiVersion = manifest.apiVersion;
    info.apiMinorVersion = manifest.apiMinorVersion;
    info.permissions = manifest.permissions;
    info.thirdParty = manifest.thirdParty;
    info.requires_ = manifest.requires_;
    info.path = installFolder.string();
    info.origin = PluginOrigin::User;
    info.enabled = true;
    // Not active: the plug-in loads only on the next launch.
    info.active = false;
    info.apiCompatible = true;
    info.minorCompatible = true;
    info.buildCompatible = true;

    // The plan is used only to learn whether the new plug-in would be blocked. Every node gets
    // order 1000, so ordering falls to the ids.
    std::vector<PluginNode> nodes{{id, 1000, manifest.requires_, PluginNodeState::Available}};
    for (DiscoveredPluginInfo const& other : access_.discovered) {
        if (other.id != id)
            nodes.push_back({other.id, 1000, other.requires_, host.planStateOf(other)});
    }
    ActivationPlan const plan = planActivation(nodes);
    if (auto const block = plan.blocked.find(id); block != plan.blocked.end()) {
        // The reason enum is stored as its integer value, together with the requirement that
        // blocks it.
        info.blockReason = static_cast<std::int32_t>(block->second.reason);
        info.blockedBy = block->second.requirement;
    }
    // Looked up again rather than trusting an iterator across the calls into
    // the host above, which work on the same list.
    auto const again = std::find_if(access_.discovered.begin(), access_.discovered.end(),
                                    [&](DiscoveredPluginInfo const& record) { return record.id == id; });
    // An existing record with this id is replaced; otherwise the record is appended.
    if (again != access_.discovered.end())
        *again = std::move(info);
    else
        access_.discovered.push_back(std::move(info));
    access_.logger.log(LogLevel::Info, "PluginHost: installed plugin '" + id + "' into " + installFolder.string()
                                           + " (loads on next launch).");
    result.ok = true;
    removeAll(scratch);
    return result;
}

void PluginPackages::requestUninstall(std::string_view id)
{
    auto const record = std::find_if(access_.discovered.begin(), access_.discovered.end(),
                                     [&](DiscoveredPluginInfo const& info) { return info.id == id; });
    std::string const quoted = "'" + std::string(id) + "'";
    // Only user-installed plug-ins are accepted, with an id that passes isUsableFolderName and a
    // per-user folder configured.
    if (record == access_.discovered.end() || record->origin != PluginOrigin::User || !isUsableFolderName(id)
        || access_.userPluginsDir.empty()) {
        access_.logger.log(LogLevel::Warning,
                           "PluginHost: refusing to uninstall " + quoted + ": not a user-installed plugin.");
        return;
    }
    // Removal takes the folder that holds the plug-in, so it must be a folder
    // of its own directly inside the per-user plug-ins folder.
    std::error_code ec;
    fs::path const path = withoutTrailingSeparator(record->path);
    // The record path may name a library or a folder. "/u/Plugins/foo/libfoo.so" gives
    // "/u/Plugins/foo", which passes. A library lying directly in "/u/Plugins" gives the per-user
    // folder itself, which is refused below.
    fs::path const folder = fs::is_directory(path, ec) ? path : path.parent_path();
    fs::path const userDir = withoutTrailingSeparator(access_.userPluginsDir);
    if (folder.parent_path() != userDir || folder.filename().string().starts_with(".")) {
        access_.logger.log(LogLevel::Warning, "PluginHost: refusing to uninstall " + quoted + ": " + record->path
                                                  + " is not in a folder of its own inside " + userDir.string() + ".");
        return;
    }
    if (fs::exists(folder, ec)) {
        std::set<std::string> ids = pluginIdsIn(folder, access_.nativeBackend);
        ids.erase(std::string(id));
        // Any other id in the folder blocks the request, since deleting the folder would take that
        // plug-in too; only the first such id is named.
        if (!ids.empty()) {
            access_.logger.log(LogLevel::Warning, "PluginHost: refusing to uninstall " + quoted + ": its folder "
                                                      + folder.string() + " also holds plugin '" + *ids.begin() + "'.");
            return;
        }
    }

    PluginHost& host = access_.host;
    std::vector<std::string> uninstalls = host.pendingUninstallIds();
    if (std::find(uninstalls.begin(), uninstalls.end(), id) == uninstalls.end()) {
        uninstalls.emplace_back(id);
        host.setPendingUninstallIds(uninstalls);
    }
    record->pendingUninstall = true;
    std::vector<std::string> installs = host.pendingInstallIds();
    // A staged update for this id is dropped, and its staging folder removed, so it is not applied
    // after the removal.
    if (removeFirst(installs, id))
        host.setPendingInstallIds(installs);
    removeAll(stagingRoot() / std::string(id));
}

void PluginPackages::cancelUninstall(std::string_view id)
{
    PluginHost& host = access_.host;
    std::vector<std::string> uninstalls = host.pendingUninstallIds();
    if (removeFirst(uninstalls, id))
        host.setPendingUninstallIds(uninstalls);
    // Clears the flag on every record with the id; an unknown id changes nothing.
    for (DiscoveredPluginInfo& info : access_.discovered) {
        if (info.id == id)
            info.pendingUninstall = false;
    }
}

fs::path PluginPackages::userDirAfterRecovery() const
{
    if (access_.userPluginsDir.empty())
        return {};
    fs::path const userDir = withoutTrailingSeparator(access_.userPluginsDir);
    // Leftovers are resolved before any pending work, so each plug-in has a single folder when
    // removal or updating looks at it.
    recoverInterruptedMoves(userDir);
    return userDir;
}

bool PluginPackages::removeInstalled(fs::path const& userDir, std::string const& id)
{
    // Every folder of its own that holds the plug-in goes, wherever it was
    // installed; a folder that merely has the id's name stays.
    fs::path const named = userDir / id;
    std::vector<fs::path> holding;
    bool shared = false;
    bool namedIsUnrelated = false;
    // Every subfolder is examined, so a plug-in installed under another folder name is found too.
    for (fs::path const& folder : subfolders(userDir)) {
        std::set<std::string> const held = pluginIdsIn(folder, access_.nativeBackend);
        // Only folders holding this id alone are deleted; folders it shares are logged and kept.
        if (held.count(id) != 0 && held.size() == 1) {
            holding.push_back(folder);
        } else if (held.count(id) != 0) {
            shared = true;
            access_.logger.log(LogLevel::Error, "PluginHost: failed to remove '" + id + "' at " + folder.string()
                                                    + ": the folder holds other plugins too.");
        } else if (folder == named) {
            namedIsUnrelated = true;
        }
    }
    std::error_code failure;
    fs::path failedAt;
    for (fs::path const& folder : holding) {
        std::error_code ec;
        fs::remove_all(folder, ec);
        // Every holding folder is attempted; only the first error is reported.
        if (ec && !failure) {
            failure = ec;
            failedAt = folder;
        }
    }
    if (failure) {
        access_.logger.log(LogLevel::Error, "PluginHost: failed to remove '" + id + "' at " + failedAt.string() + ": "
                                                + failure.message());
        return false;
    }
    // A shared folder makes the result false even when other folders were removed.
    if (shared)
        return false;
    // If nothing held the id and the folder named after it holds something else, the removal
    // fails. If no folder held it and none is named after it, the removal counts as done.
    if (holding.empty() && namedIsUnrelated) {
        access_.logger.log(LogLevel::Error, "PluginHost: failed to remove '" + id + "' at " + named.string()
                                                + ": the folder does not hold that plugin.");
        return false;
    }
    access_.logger.log(LogLevel::Info, "PluginHost: uninstalled plugin '" + id + "'.");
    return true;
}

void PluginPackages::removeVenv(std::string const& id)
{
    // Ids failing isUsableFolderName are never joined onto the venv root.
    if (access_.pythonVenvRoot.empty() || !isUsableFolderName(id))
        return;
    fs::path const venv = access_.pythonVenvRoot / id;
    std::error_code ec;
    if (!fs::exists(venv, ec))
        return;
    fs::remove_all(venv, ec);
    if (!ec)
        access_.logger.log(LogLevel::Info, "PluginHost: removed venv of '" + id + "'.");
    else
        access_.logger.log(LogLevel::Warning, "PluginHost: failed to remove the venv of '" + id + "' at "
                                                  + venv.string() + ": " + ec.message());
}

int PluginPackages::processPendingUninstalls()
{
    // Recovery runs even when nothing is pending.
    fs::path const userDir = userDirAfterRecovery();
    PluginHost& host = access_.host;
    std::vector<std::string> const ids = host.pendingUninstallIds();
    if (ids.empty())
        return 0;
    int removed = 0;
    for (std::string const& id : ids) {
        // Skipped ids are not retried, because the whole list is cleared below.
        if (userDir.empty() || !isUsableFolderName(id))
            continue;
        if (removeInstalled(userDir, id))
            ++removed;
        // The venv is removed even when the folder removal failed.
        removeVenv(id);
    }
    // The list is cleared whatever the outcome, failures included.
    host.setPendingUninstallIds({});
    return removed;
}

int PluginPackages::processPendingInstalls()
{
    fs::path const userDir = userDirAfterRecovery();
    PluginHost& host = access_.host;
    std::vector<std::string> const ids = host.pendingInstallIds();
    if (ids.empty())
        return 0;
    int applied = 0;
    for (std::string const& id : ids) {
        if (userDir.empty() || !isUsableFolderName(id))
            continue;
        fs::path const staged = stagingRoot() / id;
        // Ids whose staged folder is gone, for example after requestUninstall, are skipped.
        if (!existsOrLink(staged))
            continue;
        // The staged folder replaces userDir/id with the same interruption-safe swap used for
        // installs.
        if (std::string error = moveStagedFolder(staged, userDir / id); error.empty()) {
            access_.logger.log(LogLevel::Info, "PluginHost: applied staged update for plugin '" + id + "'.");
            ++applied;
        } else {
            access_.logger.log(LogLevel::Error, "PluginHost: failed to apply staged update for '" + id + "': " + error);
        }
    }
    // Failed updates are dropped too: the list is cleared and the whole staging root deleted.
    host.setPendingInstallIds({});
    // This check keeps an empty per-user setting from deleting the relative "PluginStaging".
    if (!access_.userPluginsDir.empty())
        removeAll(stagingRoot());
    return applied;
}

} // namespace ZOQ::plugin_host::detail
