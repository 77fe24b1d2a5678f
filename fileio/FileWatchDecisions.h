#pragma once

#include <cstdint>

// The file watcher's decisions, as pure functions.
namespace ZOQ {

// What a file looked like at one moment; a missing file is all false and zero.
struct FileFingerprint {
    bool exists = false;
    std::int64_t size = 0;
    std::int64_t mtimeMs = 0; // modification time, milliseconds since the epoch

    friend bool operator==(const FileFingerprint&, const FileFingerprint&) = default;
};

struct FileWatchInputs {
    bool tracked = false;
    bool exists = false;
    bool modified = false;
    bool autoReloadClean = false;
    bool monitoring = false;
    std::int64_t oldSize = 0;
    std::int64_t newSize = 0;
};

enum class FileChangeAction : std::int32_t {
    None = 0,
    AutoReload = 1,
    PromptReload = 2,
    MarkMissing = 3,
    AppendTail = 4,
    ReloadTail = 5,
};

// False when neither exists; true when one exists, or the sizes or modification times differ.
bool fingerprintChanged(const FileFingerprint& a, const FileFingerprint& b);

// True when `now` lies in [savedAt, savedAt + window) and savedAt is not negative.
bool isSelfSaveEcho(std::int64_t now, std::int64_t savedAt, std::int64_t window);

FileChangeAction classifyFileChange(const FileWatchInputs& in);

} // namespace ZOQ
