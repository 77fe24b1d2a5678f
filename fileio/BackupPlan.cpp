/*
 * Plans a file's backup copy without touching the disk. Simple mode names one fixed copy, either
 * beside the file or in the backup folder; verbose mode names a stamped copy in the backup folder
 * and chooses old copies to delete. pathTag hashes the absolute, normalised path into eight hex
 * digits, and verbosePrefix joins the file name with that tag. parseBackupName reads listed names
 * back against the prefix. This lets computePlan count only this file's copies, find a free
 * counter when a stamp repeats, and sort the copies oldest first for retention.
 */
#include "fileio/BackupPlan.h"

#include <algorithm>
#include <cstdio>
#include <set>
#include <system_error>
#include <tuple>

namespace ZOQ::backup {

namespace fs = std::filesystem;

std::string backupSuffix()
{
    return ".bak";
}

std::string pathTag(const fs::path& file)
{
    std::error_code ec;
    // If absolute() fails, the path is hashed as written.
    fs::path full = file.is_absolute() ? file : fs::absolute(file, ec);
    if (ec)
        full = file;
    // 64-bit FNV-1a, folded to 32 bits: stable across runs, builds and platforms.
    std::uint64_t h = 14695981039346656037ull;
    // Normalising drops "." and ".." segments and uses "/" separators, so those spellings of one
    // path give the same tag.
    for (unsigned char c : full.lexically_normal().generic_string()) {
        h ^= c;
        h *= 1099511628211ull;
    }
    char out[9];
    // The two halves are XORed and printed as exactly eight zero-padded hex digits; out has room
    // for them and the terminator.
    std::snprintf(out, sizeof out, "%08x", static_cast<unsigned>((h >> 32) ^ (h & 0xffffffffu)));
    return out;
}

std::string verbosePrefix(const fs::path& file)
{
    return file.filename().string() + "." + pathTag(file) + ".";
}

std::optional<BackupName> parseBackupName(std::string_view name, std::string_view prefix)
{
    const std::string suffix = backupSuffix();
    if (name.size() <= prefix.size() + suffix.size() || name.substr(0, prefix.size()) != prefix
        || name.substr(name.size() - suffix.size()) != suffix)
        return std::nullopt;
    std::string_view rest = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
    if (rest.find_first_of("./") != std::string_view::npos)
        return std::nullopt;

    BackupName parsed;
    // The last "-" splits off a counter: rest "S-3" gives stamp "S" and counter 3, while for "S-x"
    // the whole "S-x" is the stamp. The limit of 18 digits keeps the counter within int64.
    const std::size_t dash = rest.rfind('-');
    const std::string_view digits = dash == std::string_view::npos ? std::string_view{} : rest.substr(dash + 1);
    const bool isCounter = !digits.empty() && digits.size() <= 18
                           && std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (isCounter) {
        for (char c : digits)
            parsed.counter = parsed.counter * 10 + (c - '0');
        rest = rest.substr(0, dash);
    }
    if (rest.empty())
        return std::nullopt;
    parsed.stamp = std::string(rest);
    return parsed;
}

BackupPlan computePlan(const fs::path& file, const BackupSettings& settings,
                       const std::vector<fs::path>& existingBackups, const std::string& stamp)
{
    BackupPlan plan;
    const std::string name = file.filename().string();
    if (settings.mode == BackupSettings::Off || name.empty())
        return plan;

    if (settings.mode == BackupSettings::Simple) {
        plan.doBackup = true;
        if (settings.simpleUsesDir && !settings.dir.empty())
            plan.target = fs::path(settings.dir) / (name + "." + pathTag(file) + backupSuffix());
        else
            plan.target = file.parent_path() / (name + backupSuffix());
        return plan;
    }

    if (settings.dir.empty())
        return plan;

    struct Copy {
        BackupName parsed;
        std::string fileName;
        const fs::path* path;
    };
    const std::string prefix = verbosePrefix(file);
    std::vector<Copy> copies;
    std::set<std::string> taken;
    bool sameStamp = false;
    std::int64_t largestCounter = 0;
    for (const fs::path& existing : existingBackups) {
        std::string fileName = existing.filename().string();
        // Every listed name counts as taken, parsed or not, so a generated name never collides
        // with an existing file.
        taken.insert(fileName);
        auto parsed = parseBackupName(fileName, prefix);
        if (!parsed)
            continue; // another file's copy, or not a copy at all
        if (parsed->stamp == stamp) {
            largestCounter = sameStamp ? std::max(largestCounter, parsed->counter) : parsed->counter;
            sameStamp = true;
        }
        copies.push_back(Copy{std::move(*parsed), std::move(fileName), &existing});
    }

    const std::string base = prefix + stamp;
    std::string target = base + backupSuffix();
    // Example: with "<prefix>S.bak" and "<prefix>S-2.bak" present, the largest counter is 2 and
    // the target is "<prefix>S-3.bak", stepped further while that name is taken.
    if (sameStamp) {
        std::int64_t counter = largestCounter + 1;
        do {
            target = base + "-" + std::to_string(counter++) + backupSuffix();
        } while (taken.count(target));
    }
    plan.doBackup = true;
    plan.target = fs::path(settings.dir) / target;

    if (settings.retention == BackupSettings::All)
        return plan;
    const auto n = static_cast<std::int64_t>(copies.size());
    const std::int64_t k = settings.keepCount;
    if (n < std::max<std::int64_t>(k, 1))
        return plan;
    // Stamps sort chronologically, so this puts the oldest copy first; within one stamp the
    // unnumbered copy (counter 0) comes before the numbered ones.
    std::sort(copies.begin(), copies.end(), [](const Copy& a, const Copy& b) {
        return std::tie(a.parsed.stamp, a.parsed.counter, a.fileName)
               < std::tie(b.parsed.stamp, b.parsed.counter, b.fileName);
    });
    // Enough copies are dropped that k - 1 remain, which makes k with the new one: n 12 and k 10
    // drop 3; k 0 drops them all.
    const std::int64_t drop = n - std::max<std::int64_t>(k - 1, 0);
    for (std::int64_t i = 0; i < drop; ++i)
        plan.toDelete.push_back(*copies[static_cast<std::size_t>(i)].path);
    return plan;
}

} // namespace ZOQ::backup
