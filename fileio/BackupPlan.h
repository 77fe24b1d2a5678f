#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Planning of the copy kept of a file before it is overwritten on save. Nothing
// here touches the disk: the caller lists the existing copies and carries out the plan.
namespace ZOQ::backup {

struct BackupSettings {
    enum Mode : int { Off = 0, Simple = 1, Verbose = 2 };
    enum Retention : int { Last = 0, All = 1 };

    Mode mode = Off;
    std::string dir;            // the backup folder
    bool simpleUsesDir = false; // simple copies go to `dir` instead of beside the file
    Retention retention = Last;
    int keepCount = 10; // verbose copies kept under Last
};

struct BackupPlan {
    bool doBackup = false;
    std::filesystem::path target;
    std::vector<std::filesystem::path> toDelete; // oldest first
};

// A verbose copy's name read back: the stamp and the counter (0 when none).
struct BackupName {
    std::string stamp;
    std::int64_t counter = 0;
};

std::string backupSuffix();

// Eight hexadecimal digits derived from the file's full path. Copies kept in a
// shared backup folder carry it, so that files of the same name in different
// folders never share, count or delete each other's copies.
std::string pathTag(const std::filesystem::path& file);

// The start of every verbose copy's name of `file`: file name, ".", path tag, ".".
// The caller lists the regular files of the backup folder that start with it and
// end with backupSuffix().
std::string verbosePrefix(const std::filesystem::path& file);

// Reads a verbose copy's file name: prefix, stamp, optionally "-" and a counter of
// 1 to 18 digits, then the suffix. Nothing when the name is not a copy with this
// prefix (an empty stamp, or one holding "." or "/", belongs to another file).
std::optional<BackupName> parseBackupName(std::string_view backupFileName, std::string_view prefix);

// `stamp` identifies this save and sorts chronologically (the main window uses
// "yyyy-MM-dd_HHmmss"); it must not contain "." or "/".
BackupPlan computePlan(const std::filesystem::path& file, const BackupSettings& settings,
                       const std::vector<std::filesystem::path>& existingBackups, const std::string& stamp);

} // namespace ZOQ::backup
