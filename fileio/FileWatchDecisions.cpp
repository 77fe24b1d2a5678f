/*
 * Pure decisions without I/O, so each outcome follows from the inputs alone.
 */
#include "fileio/FileWatchDecisions.h"

namespace ZOQ {

bool fingerprintChanged(const FileFingerprint& a, const FileFingerprint& b)
{
    if (!a.exists && !b.exists)
        return false;
    if (a.exists != b.exists || a.size != b.size)
        return true;
    return a.mtimeMs != b.mtimeMs;
}

bool isSelfSaveEcho(std::int64_t now, std::int64_t savedAt, std::int64_t window)
{
    // A negative savedAt never counts as an echo.
    return savedAt >= 0 && now >= savedAt && now - savedAt < window;
}

FileChangeAction classifyFileChange(const FileWatchInputs& in)
{
    if (!in.tracked)
        return FileChangeAction::None;
    if (in.monitoring) {
        // In tail mode the size decides. For example, 1000 to 800 gives ReloadTail, and 1000 to
        // 1200 gives AppendTail.
        if (!in.exists || in.newSize == in.oldSize)
            return FileChangeAction::None;
        return in.newSize < in.oldSize ? FileChangeAction::ReloadTail : FileChangeAction::AppendTail;
    }
    if (!in.exists)
        return FileChangeAction::MarkMissing;
    // Unsaved edits, or auto-reload being off, make the host ask the user instead of reloading.
    if (in.modified || !in.autoReloadClean)
        return FileChangeAction::PromptReload;
    return FileChangeAction::AutoReload;
}

} // namespace ZOQ
