#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "shared/ThemeFormat.h"

namespace ZOQ::themeeditor {

// The theme editor's only access to theme files: the shipped folder and the
// user's folder, read afresh on every call (no cache). A user theme shadows a
// shipped theme of the same id. Ids become file names only when they pass
// theme_format::isSafeThemeId; any other id names no file.
class ThemeStore {
public:
    struct Entry {
        std::string id; // the id inside the file
        std::string name;
        std::string variant;
        bool custom = false; // from the user folder
    };

    // The folders the syntax catalogue reads.
    ThemeStore();
    ThemeStore(std::filesystem::path shippedDir, std::filesystem::path userDir);

    const std::filesystem::path& shippedFolder() const { return shippedDir; }
    const std::filesystem::path& userFolder() const { return userDir; }

    // <folder>/<id>.json; empty for an id that cannot be a file name.
    std::filesystem::path userPath(const std::string& id) const;
    std::filesystem::path shippedPath(const std::string& id) const;

    // The theme in a regular file (links followed); nothing for a missing,
    // unreadable or invalid file.
    static std::optional<plugin::theme_format::ThemeData> readFile(const std::filesystem::path& path);
    static std::optional<plugin::theme_format::ThemeData> parseFile(const std::filesystem::path& path);

    // Both folders' themes, keyed by the id inside each file, sorted by name.
    std::vector<Entry> list() const;
    // The user file of the id, else the shipped one.
    std::optional<plugin::theme_format::ThemeData> load(const std::string& id) const;
    // A shipped file of the id exists and no user file overrides it.
    bool isBuiltIn(const std::string& id) const;
    // Writes <id>.json into the user folder (made when missing), atomically.
    bool save(const plugin::theme_format::ThemeData& theme) const;
    // Writes the theme to any path, atomically, making its folder when missing.
    static bool writeThemeTo(const std::filesystem::path& path, const plugin::theme_format::ThemeData& theme);
    // Removes the user file of the id; shipped files are never removed.
    bool remove(const std::string& id) const;

private:
    std::filesystem::path shippedDir;
    std::filesystem::path userDir;
};

} // namespace ZOQ::themeeditor
