/*
 * Checks a plug-in package (a zip archive) and unpacks it into a staging folder.
 * prepareStagedPackage drives the path: it reads plugin.json from the archive and runs it through
 * checkManifest, then checks the archive's entry list with checkPackageEntries. Only after both
 * pass does it extract. It then lifts the content of a wrapping folder to the root with
 * hoistSingleTopLevelFolder and checks the root plugin.json again. A Python package must then hold
 * its declared module with a valid probe; a native one must hold a library whose probed id and API
 * version match the manifest. Each failure comes back as a sentence for the user, and success is
 * an empty string.
 */
#include "pluginhost/PackageValidation.h"

#include <algorithm>
#include <fstream>
#include <optional>
#include <utility>
#include <system_error>

#include "pluginhost/PythonModuleProbe.h"
#include "shared/AsciiCase.h"

namespace ZOQ::plugin_host::detail {
namespace {

namespace fs = std::filesystem;

// Compares the lower-cased last extension, so "Plugin.DLL" matches but "lib.so.1" does not, since
// its extension is ".1".
bool hasLibraryExtension(fs::path const& file)
{
    std::string const extension = asciiLower(file.extension().string());
    return extension == ".dylib" || extension == ".so" || extension == ".dll";
}

// "targets API version 1.2 but this editor provides API version 1.0." and
// the like; empty when the version is the host's.
std::string versionMismatch(std::string_view subject, std::int32_t major, std::int32_t minor)
{
    // The branches exclude each other. With the host's major version, only a different minor,
    // older or newer, is reported, and both versions are written as the host major plus a minor.
    // With any other major, the message names majors only. An equal major and minor give the empty
    // string.
    std::string const host = std::to_string(kHostApiVersion);
    if (major == kHostApiVersion && minor != kHostApiMinorVersion) {
        return std::string(subject) + " targets API version " + host + "." + std::to_string(minor)
               + " but this editor provides API version " + host + "." + std::to_string(kHostApiMinorVersion) + ".";
    }
    if (major != kHostApiVersion) {
        return std::string(subject) + " targets API version " + std::to_string(major)
               + " but this editor provides API version " + host + ".";
    }
    return {};
}

// Outcome of checkManifest: error is empty on success, and manifest is filled only then. isPython
// may already be set when a later check fails.
struct ManifestCheck {
    std::string error;
    PluginManifest manifest;
    bool isPython = false;
};

// The first field of the manifest beyond its size limit, as "'name'"; empty when none is.
std::string oversizedField(PluginManifest const& m)
{
    // limit defaults to the per-field limit; the description passes its larger limit instead.
    auto tooLong = [](std::string const& text, std::size_t limit = kMaxManifestFieldBytes) {
        return text.size() > limit;
    };
    // A list fails when it has too many items or when any single item is over the field limit.
    auto badList = [&](std::vector<std::string> const& items) {
        return items.size() > kMaxManifestListItems
               || std::any_of(items.begin(), items.end(), [&](std::string const& item) { return tooLong(item); });
    };
    // The fields are checked in this order, so the report names the first one that is too long.
    // The returned name carries no quotes; checkManifest adds them.
    std::pair<char const*, std::string const*> const texts[] = {{"id", &m.id},           {"name", &m.name},
                                                                {"version", &m.version}, {"vendor", &m.vendor},
                                                                {"entry", &m.entry},     {"module", &m.module}};
    for (auto const& [name, text] : texts) {
        if (tooLong(*text))
            return name;
    }
    if (tooLong(m.description, kMaxManifestDescriptionBytes))
        return "description";
    if (badList(m.permissions))
        return "permissions";
    if (badList(m.pyRequires))
        return "pyRequires";
    if (badList(m.requires_))
        return "requires";
    // A notice fails when any of its four texts is too long; the list fails on its count or on any
    // such notice.
    bool const noticeTooLong = std::any_of(m.thirdParty.begin(), m.thirdParty.end(), [&](ThirdPartyNotice const& n) {
        return tooLong(n.name) || tooLong(n.license) || tooLong(n.url) || tooLong(n.file);
    });
    if (m.thirdParty.size() > kMaxManifestListItems || noticeTooLong)
        return "thirdParty";
    return {};
}

// The checks stop at the first failure and run from the raw size, before parsing, through field
// sizes, before the id is quoted in a message, then the id, the API version and the entry type.
ManifestCheck checkManifest(IPluginLoaderBackend const& backend, std::vector<std::uint8_t> const& bytes)
{
    ManifestCheck check;
    if (bytes.size() > kMaxManifestBytes) {
        check.error = "The package's plugin.json is larger than " + std::to_string(kMaxManifestBytes / 1024) + " KiB.";
        return check;
    }
    // parseManifest returning nothing is reported as invalid JSON, whatever the cause.
    std::optional<PluginManifest> parsed = backend.parseManifest(bytes);
    if (!parsed) {
        check.error = "The package's plugin.json is not valid JSON.";
        return check;
    }
    PluginManifest& m = *parsed;
    if (std::string const field = oversizedField(m); !field.empty()) {
        check.error = "The package's plugin.json field '" + field + "' is too long.";
        return check;
    }
    if (m.id.empty()) {
        check.error = "The package's plugin.json is missing the required 'id' field.";
        return check;
    }
    // The id must pass isUsableFolderName before anything else quotes it or uses it as a path.
    if (!isUsableFolderName(m.id)) {
        check.error = "The package's plugin.json id '" + m.id + "' cannot be used as a folder name.";
        return check;
    }
    check.error = versionMismatch("The plugin", m.apiVersion, m.apiMinorVersion);
    if (!check.error.empty())
        return check;
    // An empty entry is taken as native; any value other than "python" or "native" is rejected.
    if (m.entry == "python") {
        check.isPython = true;
    } else if (!m.entry.empty() && m.entry != "native") {
        check.error = "The plugin declares an unsupported entry type '" + m.entry
                      + "' (expected 'native' or 'python').";
        return check;
    }
    if (check.isPython && m.module.empty()) {
        check.error =
            "The package's plugin.json is missing the required 'module' field (the plugin's Python module name).";
        return check;
    }
    // The parsed manifest is moved out only when every check has passed.
    check.manifest = std::move(m);
    return check;
}

// Returns nothing when the size cannot be read, when it exceeds the unpacked-package limit, when
// the file cannot be opened, or when the read comes up short. A zero-length file yields an empty
// vector without a read. The buffer is sized from the size taken first.
std::optional<std::vector<std::uint8_t>> readSmallFile(fs::path const& path)
{
    std::error_code ec;
    std::uintmax_t const size = fs::file_size(path, ec);
    if (ec || size > kMaxPackageUnpackedSize)
        return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    if (!in || (size > 0 && !in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size))))
        return std::nullopt;
    return bytes;
}

// Errors end the listing quietly, so an unreadable folder gives an empty or partial list. The
// order is the directory iterator's, which the standard leaves unspecified.
std::vector<fs::path> listFolder(fs::path const& folder)
{
    std::vector<fs::path> paths;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        paths.push_back(it->path());
    return paths;
}

// The extension is tested first, so only candidates touch the file system. A directory named like
// a library is skipped, and "first" follows listFolder's order.
fs::path firstLibraryIn(fs::path const& folder)
{
    for (fs::path const& path : listFolder(folder)) {
        std::error_code ec;
        if (hasLibraryExtension(path) && fs::is_regular_file(path, ec))
            return path;
    }
    return {};
}

} // namespace

// Bytes at or above 0x80 pass, so UTF-8 names are accepted. "my.plugin" passes, while "a/b", "a\b"
// and a name holding a tab fail.
bool isUsableFolderName(std::string_view id)
{
    if (id.empty() || id == "." || id == "..")
        return false;
    // Control characters (a NUL above all, which cuts the name short in the
    // operating system) never belong in a folder name.
    for (char c : id) {
        if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20)
            return false;
    }
    return true;
}

// Works only on the archive's declared names and sizes, before anything is written. Directory
// entries count toward the size total and the path checks but not toward the required files. For
// these checks, plugin.json, a .py file or a library may sit at any depth.
std::string checkPackageEntries(std::vector<ArchiveEntry> const& entries, bool isPython)
{
    if (entries.size() > kMaxPackageEntries)
        return "it contains too many files.";
    std::uint64_t total = 0;
    bool hasManifest = false;
    bool hasModule = false;
    bool hasLibrary = false;
    for (ArchiveEntry const& entry : entries) {
        fs::path const name(entry.name);
        // A name such as "/etc/x" is not relative to the target folder and is refused.
        if (name.has_root_directory())
            return "it contains an unsafe absolute path: " + entry.name;
        // Any ".." element, as in "a/../../x", is refused wherever it appears.
        for (fs::path const& element : name) {
            if (element == "..")
                return "it contains an unsafe path: " + entry.name;
        }
        // Compared before adding, so that huge declared sizes cannot wrap.
        if (entry.size > kMaxPackageUnpackedSize - total)
            return "it is too large when unpacked.";
        // Reached only when the entry fits. With 200 MiB already counted, an entry declaring
        // 2^64-1 bytes fails because only 56 MiB remain.
        total += entry.size;
        if (entry.isDirectory)
            continue;
        // Lower-cased, so "PLUGIN.JSON" and "Mod.PY" count.
        std::string const fileName = asciiLower(name.filename().string());
        if (fileName == "plugin.json")
            hasManifest = true;
        // The length test keeps a file named just ".py" from counting as a module.
        if (fileName.size() > 3 && fileName.ends_with(".py"))
            hasModule = true;
        if (hasLibraryExtension(fs::path(fileName)))
            hasLibrary = true;
    }
    if (!hasManifest)
        return "it has no plugin.json.";
    if (isPython && !hasModule)
        return "it has no Python module (.py file).";
    if (!isPython && !hasLibrary)
        return "it has no plugin library (.dll, .so, or .dylib).";
    return {};
}

// Leaves folder alone when it already has a root plugin.json or when no immediate subfolder holds
// one; the first match in listFolder's order wins. File-system errors land in ec and are never
// reported.
void hoistSingleTopLevelFolder(fs::path const& folder)
{
    std::error_code ec;
    if (fs::exists(folder / "plugin.json", ec))
        return;
    fs::path chosen;
    for (fs::path const& path : listFolder(folder)) {
        if (fs::is_directory(path, ec) && fs::exists(path / "plugin.json", ec)) {
            chosen = path;
            break;
        }
    }
    if (chosen.empty())
        return;
    // Move the chosen folder aside first, so that an entry inside it with the
    // chosen folder's own name can take that place.
    fs::path aside = folder / ".zoq-hoist";
    // exists follows links, so is_symlink also catches a dangling link. The counter tries
    // ".zoq-hoist-1", "-2" and so on until a name is free.
    for (int n = 1; fs::exists(aside, ec) || fs::is_symlink(aside, ec); ++n)
        aside = folder / (".zoq-hoist-" + std::to_string(n));
    fs::rename(chosen, aside, ec);
    // If the rename fails, the content is moved straight out of the chosen folder, which is then
    // removed under the name aside.
    if (ec)
        aside = chosen;
    for (fs::path const& path : listFolder(aside)) {
        fs::path const target = folder / path.filename();
        // A rename that fails, for instance onto an existing non-empty folder, falls back to a
        // recursive copy that overwrites.
        fs::rename(path, target, ec);
        if (ec)
            fs::copy(path, target, fs::copy_options::recursive | fs::copy_options::overwrite_existing, ec);
    }
    // Removes the moved-out or copied-from folder together with anything still in it.
    fs::remove_all(aside, ec);
}

// Searches only one level of subfolders, after the top level, so a library deeper down is not
// found.
fs::path findPluginLibrary(fs::path const& folder)
{
    if (fs::path found = firstLibraryIn(folder); !found.empty())
        return found;
    for (fs::path const& path : listFolder(folder)) {
        std::error_code ec;
        if (!fs::is_directory(path, ec))
            continue;
        if (fs::path found = firstLibraryIn(path); !found.empty())
            return found;
    }
    return {};
}

std::string prepareStagedPackage(IArchiveExtractor const& extractor, IPluginLoaderBackend const& nativeBackend,
                                 fs::path const& packagePath, fs::path const& unpackFolder, PluginManifest& manifest)
{
    // This first manifest, read straight from the archive, decides isPython for the entry-list
    // check.
    std::optional<std::vector<std::uint8_t>> const bytes = extractor.readEntry(packagePath, "plugin.json", true);
    if (!bytes)
        return "The package does not contain a plugin.json (is it a valid plugin archive?).";
    ManifestCheck const listed = checkManifest(nativeBackend, *bytes);
    if (!listed.error.empty())
        return listed.error;

    std::optional<std::vector<ArchiveEntry>> const entries = extractor.listEntries(packagePath);
    if (!entries)
        return "The package could not be read as a zip archive.";
    if (std::string problem = checkPackageEntries(*entries, listed.isPython); !problem.empty())
        return "The package does not look like a plugin: " + problem;

    std::error_code ec;
    // Emptying first keeps files from an earlier attempt out of this one. Its error code is not
    // consulted; extraction reports its own failure.
    fs::remove_all(unpackFolder, ec);
    ExtractResult const extracted = extractor.extractAll(packagePath, unpackFolder);
    if (!extracted.ok)
        return "Failed to unpack the package: " + extracted.error;
    hoistSingleTopLevelFolder(unpackFolder);

    // The archive may hold several plugin.json files; the one that is
    // installed is the one at the root now, so that is the one checked.
    fs::path const manifestPath = unpackFolder / "plugin.json";
    // Read only when it is a regular file. checkManifest then applies the manifest size limit to
    // what readSmallFile returns.
    std::optional<std::vector<std::uint8_t>> const installedBytes = fs::is_regular_file(manifestPath, ec)
                                                                        ? readSmallFile(manifestPath)
                                                                        : std::nullopt;
    if (!installedBytes)
        return "The package does not contain a plugin.json at its root or inside a single top-level folder.";
    ManifestCheck installed = checkManifest(nativeBackend, *installedBytes);
    if (!installed.error.empty())
        return installed.error;
    PluginManifest& m = installed.manifest;

    if (installed.isPython) {
        // Testing moduleFile as a folder name rejects a module containing a separator, such as
        // "sub/mod", so modulePath stays directly in unpackFolder.
        std::string const moduleFile = m.module + ".py";
        fs::path const modulePath = unpackFolder / moduleFile;
        if (!isUsableFolderName(moduleFile) || !fs::is_regular_file(modulePath, ec))
            return "The package does not contain the declared Python module '" + moduleFile + "'.";
        std::optional<LibraryProbe> const probe = probePythonModule(modulePath);
        // A missing probe and an invalid one get the same message.
        if (!probe || !probe->valid)
            return "The package's module '" + moduleFile + "' does not declare a top-level `def register(...)`.";
    } else {
        fs::path const library = findPluginLibrary(unpackFolder);
        if (library.empty())
            return "The package does not contain a plugin library.";
        std::optional<LibraryProbe> const probe = nativeBackend.probeLibrary(library);
        if (!probe || !probe->valid)
            return "The package's library is not a valid ZOQ plugin.";
        // The binary's own id must equal the manifest id, so a manifest "a.b" with a binary "a.c"
        // fails. The binary's API version is then checked like the manifest's.
        if (probe->id != m.id)
            return "The plugin.json id '" + m.id + "' does not match the plugin binary (id '" + probe->id + "').";
        if (std::string mismatch = versionMismatch("The plugin binary", probe->apiVersion, probe->apiMinorVersion);
            !mismatch.empty())
            return mismatch;
    }
    // manifest is written only on full success. On any failure it is left untouched, and
    // unpackFolder may hold partial content.
    manifest = std::move(m);
    return {};
}

} // namespace ZOQ::plugin_host::detail
