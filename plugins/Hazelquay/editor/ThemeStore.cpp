/*
 * Reads, lists, writes and removes theme JSON files across the shipped and user folders. Every
 * per-id path comes from themePath, which yields an empty path for an empty folder or an unsafe
 * id, and each public call treats that empty path as no file. Reads go through readFile, which
 * checks for a regular file and hands the whole text to theme_format::parse. Writes serialize the
 * theme and go through writeAtomically. list merges both folders in a map keyed by id, scanning
 * the user folder second so that its entries replace shipped ones.
 */
#include "plugins/Hazelquay/editor/ThemeStore.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <system_error>

#include <QByteArray>
#include <QSaveFile>
#include <QString>

#include "plugins/Hazelquay/editor/ThemeFolders.h"

namespace ZOQ::themeeditor {

namespace fs = std::filesystem;
namespace tf = plugin::theme_format;

namespace {

bool isRegularFile(const fs::path& path)
{
    // An empty path stands for an id or folder that names no file, so it reports false without
    // touching the filesystem.
    if (path.empty())
        return false;
    std::error_code error;
    // The error_code overload keeps a permission or I/O failure from throwing, and any error
    // counts as not a regular file; fs::status follows links.
    const auto status = fs::status(path, error);
    return !error && fs::is_regular_file(status);
}

fs::path themePath(const fs::path& folder, const std::string& id)
{
    if (folder.empty() || !tf::isSafeThemeId(id))
        return {};
    // The id is built as a UTF-8 path so that non-ASCII ids keep their characters; for example, id
    // "dark" in folder F gives F/dark.json.
    return folder / fs::path(std::u8string(id.begin(), id.end()) + u8".json");
}

QString toQString(const fs::path& path)
{
    const std::u8string text = path.u8string();
    return QString::fromUtf8(reinterpret_cast<const char*>(text.data()), static_cast<qsizetype>(text.size()));
}

// Writes through a temporary file renamed over the target, so that a failed
// write leaves the earlier file whole.
bool writeAtomically(const fs::path& path, const std::string& text)
{
    QSaveFile file(toQString(path));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const auto size = static_cast<qint64>(text.size());
    // A short write cancels the save file, so the target stays as it was.
    if (file.write(text.data(), size) != size) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

void scanFolder(const fs::path& folder, bool custom, std::map<std::string, ThemeStore::Entry>& entries)
{
    std::error_code error;
    if (folder.empty() || !fs::is_directory(folder, error) || error)
        return;
    fs::directory_iterator it(folder, error);
    // A failure to step on ends the scan of this folder with what was read.
    for (const fs::directory_iterator end; !error && it != end; it.increment(error)) {
        const fs::path& path = it->path();
        // Only regular .json files are read, and a file that fails to parse is skipped rather than
        // ending the scan.
        if (path.extension() != ".json" || !isRegularFile(path))
            continue;
        auto theme = ThemeStore::readFile(path);
        if (!theme)
            continue;
        // The key is the id inside the file, not the file name, so when two files carry the same
        // inner id only the one read last is kept.
        entries[theme->id] = ThemeStore::Entry{theme->id, theme->name, theme->variant, custom};
    }
}

} // namespace

ThemeStore::ThemeStore()
    : ThemeStore(tf::shippedThemesDir(), tf::userThemesDir())
{
}

ThemeStore::ThemeStore(fs::path shippedDir, fs::path userDir)
    : shippedDir(std::move(shippedDir))
    , userDir(std::move(userDir))
{
}

fs::path ThemeStore::userPath(const std::string& id) const
{
    return themePath(userDir, id);
}

fs::path ThemeStore::shippedPath(const std::string& id) const
{
    return themePath(shippedDir, id);
}

std::optional<tf::ThemeData> ThemeStore::readFile(const fs::path& path)
{
    if (!isRegularFile(path))
        return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad())
        return std::nullopt;
    return tf::parse(text);
}

std::optional<tf::ThemeData> ThemeStore::parseFile(const fs::path& path)
{
    return readFile(path);
}

std::vector<ThemeStore::Entry> ThemeStore::list() const
{
    std::map<std::string, Entry> byId;
    scanFolder(shippedDir, false, byId);
    scanFolder(userDir, true, byId);
    std::vector<Entry> entries;
    entries.reserve(byId.size());
    for (auto& [id, entry] : byId)
        entries.push_back(std::move(entry));
    // Sorting is by name alone, and std::sort is not stable, so themes with equal names keep no
    // defined order.
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
    return entries;
}

std::optional<tf::ThemeData> ThemeStore::load(const std::string& id) const
{
    if (auto theme = readFile(userPath(id)))
        return theme;
    return readFile(shippedPath(id));
}

bool ThemeStore::isBuiltIn(const std::string& id) const
{
    return isRegularFile(shippedPath(id)) && !isRegularFile(userPath(id));
}

bool ThemeStore::save(const tf::ThemeData& theme) const
{
    const fs::path path = userPath(theme.id);
    if (path.empty())
        return false;
    std::error_code ignored;
    // Errors from making the folder are ignored; a folder that could not be made shows up as the
    // write failing.
    fs::create_directories(userDir, ignored);
    return writeAtomically(path, tf::serialize(theme));
}

bool ThemeStore::writeThemeTo(const fs::path& path, const tf::ThemeData& theme)
{
    if (theme.id.empty() || path.empty())
        return false;
    if (path.has_parent_path()) {
        std::error_code ignored;
        fs::create_directories(path.parent_path(), ignored);
    }
    return writeAtomically(path, tf::serialize(theme));
}

bool ThemeStore::remove(const std::string& id) const
{
    const fs::path path = userPath(id);
    if (!isRegularFile(path))
        return false;
    std::error_code error;
    const bool removed = fs::remove(path, error);
    // fs::remove returns false when nothing was removed, so either that or an error reports
    // failure.
    return removed && !error;
}

} // namespace ZOQ::themeeditor
