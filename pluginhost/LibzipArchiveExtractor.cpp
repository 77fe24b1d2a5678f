/*
 * Reads and unpacks plug-in zip packages through libzip, which is loaded at run time and reached
 * only through the Libzip table of function pointers. Each public method opens its own OpenArchive
 * over the file, reads entry records by index with readRecord and inflates data with inflate; the
 * archive is discarded when the method returns. extractAll runs in two passes: first every record
 * is checked and turned into a planned target under the normalised destination, then each planned
 * entry is checked against links on disk and written.
 */
#include "pluginhost/LibzipArchiveExtractor.h"

#include <zip.h>

#include <dlfcn.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <system_error>

#include "shared/AsciiCase.h"

namespace ZOQ::plugin_host::detail {
namespace {

namespace fs = std::filesystem;

// Why an archive could not be opened; extractAll turns each non-None value into its own message,
// while readEntry and listEntries treat them all as no result.
enum class OpenFailure { None, Unreadable, NotZip, NoLibrary };

// libzip, with what it brings (libcrypto above all), is opened the first time
// a package is read rather than with the program: most runs read none.
struct Libzip {
    decltype(&::zip_open) open = nullptr;
    decltype(&::zip_discard) discard = nullptr;
    decltype(&::zip_get_num_entries) getNumEntries = nullptr;
    decltype(&::zip_get_name) getName = nullptr;
    decltype(&::zip_stat_init) statInit = nullptr;
    decltype(&::zip_stat_index) statIndex = nullptr;
    decltype(&::zip_file_get_external_attributes) externalAttributes = nullptr;
    decltype(&::zip_fopen_index) fopenIndex = nullptr;
    decltype(&::zip_fread) fread = nullptr;
    decltype(&::zip_fclose) fclose = nullptr;
};

// Looks one symbol up in the opened library and casts it to the pointer type of the matching
// Libzip field; false when dlsym finds nothing.
template <typename Function>
bool resolve(void* library, const char* name, Function& function)
{
    function = reinterpret_cast<Function>(::dlsym(library, name));
    return function != nullptr;
}

// The library's functions; null when it cannot be opened (then no package can be read).
const Libzip* libzip()
{
    // A function-local static, so the library is loaded once, on the first call, even when first
    // calls race; a failed load is remembered and never retried. Nothing closes the handle, so the
    // resolved pointers stay valid for the rest of the run.
    static const std::optional<Libzip> loaded = []() -> std::optional<Libzip> {
        void* library = ::dlopen(ZOQ_LIBZIP_SONAME, RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr)
            return std::nullopt;
        Libzip api;
        // The && chain stops at the first missing symbol, and any missing one leaves no table at
        // all rather than a partly filled one.
        const bool complete = resolve(library, "zip_open", api.open) && resolve(library, "zip_discard", api.discard)
                              && resolve(library, "zip_get_num_entries", api.getNumEntries)
                              && resolve(library, "zip_get_name", api.getName)
                              && resolve(library, "zip_stat_init", api.statInit)
                              && resolve(library, "zip_stat_index", api.statIndex)
                              && resolve(library, "zip_file_get_external_attributes", api.externalAttributes)
                              && resolve(library, "zip_fopen_index", api.fopenIndex)
                              && resolve(library, "zip_fread", api.fread) && resolve(library, "zip_fclose", api.fclose);
        if (!complete)
            return std::nullopt;
        return api;
    }();
    return loaded ? &*loaded : nullptr;
}

// A libzip reader over the archive file itself: only the central directory
// and the entry being inflated are ever in memory, whatever the file's size.
// The reader is closed on every path by the destructor.
class OpenArchive {
public:
    // Failures are checked in a fixed order: a file whose size cannot be read is Unreadable before
    // libzip is even loaded, so NoLibrary is reported only for a readable, non-empty file.
    explicit OpenArchive(fs::path const& path)
    {
        std::error_code ec;
        std::uintmax_t const size = fs::file_size(path, ec);
        if (ec) {
            failure_ = OpenFailure::Unreadable;
            return;
        }
        // libzip opens an empty file as a new, empty archive; an empty file
        // is not a zip archive.
        if (size == 0) {
            failure_ = OpenFailure::NotZip;
            return;
        }
        api = libzip();
        if (api == nullptr) {
            failure_ = OpenFailure::NoLibrary;
            return;
        }
        int error = 0;
        // Errors opening or reading the file, or a missing file, map to Unreadable; any other
        // libzip error, including a failed consistency check, means NotZip.
        zip_ = api->open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
        if (zip_ == nullptr)
            failure_ = error == ZIP_ER_OPEN || error == ZIP_ER_READ || error == ZIP_ER_NOENT ? OpenFailure::Unreadable
                                                                                             : OpenFailure::NotZip;
    }
    ~OpenArchive()
    {
        if (zip_ != nullptr)
            api->discard(zip_);
    }
    OpenArchive(OpenArchive const&) = delete;
    OpenArchive& operator=(OpenArchive const&) = delete;

    OpenFailure failure() const { return failure_; }
    zip_t* get() const { return zip_; }
    // A negative count from libzip is read as no entries. Valid only when failure() is None, since
    // it uses api and the open handle.
    std::uint64_t entryCount() const
    {
        zip_int64_t const n = api->getNumEntries(zip_, 0);
        return n < 0 ? 0 : static_cast<std::uint64_t>(n);
    }

    const Libzip* api = nullptr; // set whenever the archive is open

private:
    zip_t* zip_ = nullptr;
    OpenFailure failure_ = OpenFailure::None;
};

struct EntryRecord {
    std::string name;
    std::uint64_t size = 0;
    bool isDirectory = false;
    bool isSymlink = false;
};

constexpr std::uint32_t kDosDirectoryBit = 0x10;
constexpr std::uint32_t kUnixTypeMask = 0170000;
constexpr std::uint32_t kUnixSymlink = 0120000;

// Reads the raw stored name, uncompressed size and external attributes; a failed stat, a missing
// name or size, or unreadable attributes give nullopt.
std::optional<EntryRecord> readRecord(const Libzip& api, zip_t* zip, std::uint64_t index)
{
    zip_stat_t st;
    api.statInit(&st);
    if (api.statIndex(zip, index, ZIP_FL_ENC_RAW, &st) != 0 || st.name == nullptr || (st.valid & ZIP_STAT_SIZE) == 0)
        return std::nullopt;
    EntryRecord record;
    record.name = st.name;
    record.size = st.size;
    zip_uint8_t opsys = 0;
    zip_uint32_t attributes = 0;
    if (api.externalAttributes(zip, index, 0, &opsys, &attributes) != 0)
        return std::nullopt;
    // A directory is known either by a name ending in '/' or by the DOS directory bit in the
    // attributes' low byte.
    record.isDirectory = (!record.name.empty() && record.name.back() == '/') || (attributes & kDosDirectoryBit) != 0;
    // Only Unix-made entries carry a file mode, in the upper 16 bits. For a link with mode 0120777
    // the attributes are 0120777 << 16; shifting back and masking with 0170000 leaves 0120000.
    record.isSymlink = opsys == ZIP_OPSYS_UNIX && ((attributes >> 16) & kUnixTypeMask) == kUnixSymlink;
    return record;
}

// Inflates one entry into memory. The buffer grows with the data actually
// read and stops at the declared size: an entry whose data runs longer or
// shorter than its directory record, or fails its checksum, gives nothing.
std::optional<std::vector<std::uint8_t>> inflate(const Libzip& api, zip_t* zip, std::uint64_t index,
                                                 std::uint64_t declaredSize)
{
    // Refused before the entry is opened, so a record declaring more than kMaxEntrySize never
    // causes an allocation.
    if (declaredSize > LibzipArchiveExtractor::kMaxEntrySize)
        return std::nullopt;
    // The unique_ptr closes the entry on every early return; the normal path releases it and calls
    // fclose itself to see the result.
    std::unique_ptr<zip_file_t, int (*)(zip_file_t*)> file(api.fopenIndex(zip, index, 0), api.fclose);
    if (!file)
        return std::nullopt;
    constexpr std::uint64_t kChunk = 1 << 16;
    std::vector<std::uint8_t> data;
    // Each round asks for at most 64 KiB or what remains, grows the buffer by that much and
    // shrinks it to what was read: a declared 150000 bytes reads as 65536, 65536 and 18928. A zero
    // or failed read before then means the data ran short.
    while (data.size() < declaredSize) {
        std::size_t const offset = data.size();
        std::size_t const want = static_cast<std::size_t>(std::min(kChunk, declaredSize - offset));
        data.resize(offset + want);
        zip_int64_t const got = api.fread(file.get(), data.data() + offset, want);
        if (got <= 0)
            return std::nullopt;
        data.resize(offset + static_cast<std::size_t>(got));
    }
    // One more byte must read as zero: further data, or a read error, means the entry is longer
    // than its record says.
    std::uint8_t extra = 0;
    if (api.fread(file.get(), &extra, 1) != 0)
        return std::nullopt;
    // fclose returns the entry's error state, so an error libzip recorded while reading still
    // refuses the data.
    if (api.fclose(file.release()) != 0)
        return std::nullopt;
    return data;
}

bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b)
{
    // Lengths are compared first, which also keeps std::equal from running past the end of b; then
    // each character pair is compared after asciiLower.
    return a.size() == b.size()
           && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return asciiLower(x) == asciiLower(y); });
}

// A stored name that could mean a root or another drive on some system, or
// that uses the Windows separator, is refused outright.
bool hasUnsafeForm(std::string_view name)
{
    // The name must not be empty, since front() is read unchecked; extractAll skips empty names
    // before calling this. A letter followed by ':', as in "C:x", is refused even without a
    // separator.
    if (name.front() == '/' || name.find('\\') != std::string_view::npos)
        return true;
    return name.size() >= 2 && name[1] == ':'
           && ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z'));
}

bool staysInside(fs::path const& base, fs::path const& target)
{
    // Compares whole path elements, so base "/d" does not contain "/dx". With base "/d", the name
    // "a/../../e" normalises to "/e", whose second element "e" differs from "d", so the entry is
    // refused.
    auto t = target.begin();
    for (auto const& element : base) {
        if (t == target.end() || *t != element)
            return false;
        ++t;
    }
    return true;
}

// A link already on disk between the destination and the target would carry
// the write elsewhere.
bool crossesLinkOnDisk(fs::path const& base, fs::path const& target)
{
    // Walks only the part of target below base: the first loop skips as many elements as base has,
    // which relies on staysInside having passed. symlink_status does not follow a link, so a link
    // component is seen as one.
    fs::path current = base;
    auto t = target.begin();
    for (auto b = base.begin(); b != base.end(); ++b)
        ++t;
    for (; t != target.end(); ++t) {
        // An empty element comes from a trailing separator, as in a directory entry "sub/", and
        // adds nothing.
        if (t->empty())
            continue;
        current /= *t;
        std::error_code ec;
        fs::file_status const status = fs::symlink_status(current, ec);
        // Once a component does not exist, nothing below it can be a link yet, so the walk stops;
        // a status error also ends it without refusal.
        if (ec || status.type() == fs::file_type::not_found)
            return false;
        if (status.type() == fs::file_type::symlink)
            return true;
    }
    return false;
}

// One checked entry of extractAll's plan: the index to inflate by, the stored name for messages,
// and the normalised target under base.
struct PlannedEntry {
    std::uint64_t index = 0;
    std::string name;
    fs::path target;
    std::uint64_t size = 0;
    bool isDirectory = false;
};

// A failed result carrying the message and how many files were already written.
ExtractResult failed(std::string error, std::uint64_t filesWritten = 0)
{
    ExtractResult result;
    result.error = std::move(error);
    result.filesWritten = filesWritten;
    return result;
}

} // namespace

std::optional<std::vector<std::uint8_t>> LibzipArchiveExtractor::readEntry(fs::path const& archive,
                                                                           std::string_view name,
                                                                           bool matchFileNameOnly) const
{
    // Scans in index order and inflates the first name that matches ignoring ASCII case; with
    // matchFileNameOnly, everything up to the last '/' is dropped first, so "docs/Plugin.JSON"
    // matches "plugin.json". A match with a bad record or bad data gives nullopt without trying
    // later matches.
    OpenArchive zip(archive);
    if (zip.failure() != OpenFailure::None)
        return std::nullopt;
    std::uint64_t const count = zip.entryCount();
    for (std::uint64_t i = 0; i < count; ++i) {
        char const* stored = zip.api->getName(zip.get(), i, ZIP_FL_ENC_RAW);
        // An entry libzip cannot name is skipped rather than ending the search.
        if (stored == nullptr)
            continue;
        std::string_view candidate(stored);
        if (matchFileNameOnly) {
            std::size_t const slash = candidate.rfind('/');
            if (slash != std::string_view::npos)
                candidate.remove_prefix(slash + 1);
        }
        if (!equalsIgnoringAsciiCase(candidate, name))
            continue;
        std::optional<EntryRecord> const record = readRecord(*zip.api, zip.get(), i);
        if (!record)
            return std::nullopt;
        return inflate(*zip.api, zip.get(), i, record->size);
    }
    return std::nullopt;
}

std::optional<std::vector<ArchiveEntry>> LibzipArchiveExtractor::listEntries(fs::path const& archive) const
{
    // Lists every entry in index order, empty names included; one unreadable record makes the
    // whole result nullopt rather than partial.
    OpenArchive zip(archive);
    if (zip.failure() != OpenFailure::None)
        return std::nullopt;
    std::vector<ArchiveEntry> entries;
    std::uint64_t const count = zip.entryCount();
    // The count comes from the file, so the up-front reservation is capped at 65536 and a larger
    // directory grows as it is filled.
    entries.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(count, 65536)));
    for (std::uint64_t i = 0; i < count; ++i) {
        std::optional<EntryRecord> record = readRecord(*zip.api, zip.get(), i);
        if (!record)
            return std::nullopt;
        entries.push_back({std::move(record->name), record->size, record->isDirectory});
    }
    return entries;
}

ExtractResult LibzipArchiveExtractor::extractAll(fs::path const& archive, fs::path const& destination) const
{
    OpenArchive zip(archive);
    if (zip.failure() == OpenFailure::Unreadable)
        return failed("Cannot read archive file.");
    if (zip.failure() == OpenFailure::NotZip)
        return failed("File is not a valid zip archive.");
    if (zip.failure() == OpenFailure::NoLibrary)
        return failed(std::string("Cannot read plug-in packages: ") + ZOQ_LIBZIP_SONAME + " could not be loaded.");

    // Normalising and dropping a trailing separator gives base the same element form as the
    // targets: "out/pkg/" becomes "out/pkg", while a root such as "/" is kept.
    fs::path base = destination.lexically_normal();
    if (!base.has_filename() && base.has_parent_path() && base != base.root_path())
        base = base.parent_path();

    // Every entry is checked before the first byte is written, so a refused
    // archive leaves nothing behind.
    std::vector<PlannedEntry> plan;
    std::uint64_t const count = zip.entryCount();
    for (std::uint64_t i = 0; i < count; ++i) {
        std::optional<EntryRecord> record = readRecord(*zip.api, zip.get(), i);
        if (!record)
            return failed("Corrupt entry in archive.");
        // Entries with an empty name are skipped and never written.
        if (record->name.empty())
            continue;
        // Links are refused outright, so extraction never creates one and the later on-disk check
        // only meets links already there.
        if (record->isSymlink)
            return failed("Archive entry is a symbolic link: " + record->name);
        if (hasUnsafeForm(record->name))
            return failed("Archive entry escapes destination: " + record->name);
        fs::path target = (base / fs::path(record->name)).lexically_normal();
        if (!staysInside(base, target))
            return failed("Archive entry escapes destination: " + record->name);
        plan.push_back({i, std::move(record->name), std::move(target), record->size, record->isDirectory});
    }

    std::error_code ec;
    // The original destination is created, not base; both name the same directory.
    fs::create_directories(destination, ec);
    if (ec)
        return failed("Cannot create destination directory: " + ec.message());

    ExtractResult result;
    for (PlannedEntry const& entry : plan) {
        // Checked against the disk as it is just before each write, after the directories earlier
        // entries made.
        if (crossesLinkOnDisk(base, entry.target))
            return failed("Archive entry escapes destination: " + entry.name, result.filesWritten);
        // Directories are created but not counted in filesWritten.
        if (entry.isDirectory) {
            fs::create_directories(entry.target, ec);
            continue;
        }
        fs::create_directories(entry.target.parent_path(), ec);
        std::optional<std::vector<std::uint8_t>> const data = inflate(*zip.api, zip.get(), entry.index, entry.size);
        if (!data)
            return failed("Failed to decompress entry: " + entry.name, result.filesWritten);
        // trunc replaces any existing file at the target; an entry with no data still leaves an
        // empty file, since the stream is opened regardless of size.
        std::ofstream out(entry.target, std::ios::binary | std::ios::trunc);
        if (out && !data->empty())
            out.write(reinterpret_cast<char const*>(data->data()), static_cast<std::streamsize>(data->size()));
        out.close();
        // Closing first makes a failed flush show in the stream state, so a short write is
        // reported with the count of files finished so far.
        if (!out)
            return failed("Failed to write file for entry: " + entry.name, result.filesWritten);
        ++result.filesWritten;
    }
    result.ok = true;
    return result;
}

} // namespace ZOQ::plugin_host::detail
