/*
 * Finds zero-byte "*.lock" files under the folder and its subfolders, waits once for the settle
 * time, then deletes each one that still exists and is still empty, and returns how many it
 * deleted.
 */
#include "crash/AbandonedLocks.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QThread>

namespace ZOQ::crash {

namespace {

QStringList emptyLocks(const QString& folder)
{
    QStringList found;
    QDirIterator it(folder, {QStringLiteral("*.lock")}, QDir::Files | QDir::Hidden | QDir::NoSymLinks,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (QFileInfo(path).size() == 0)
            found.append(path);
    }
    return found;
}

} // namespace

int clearAbandonedSettingsLocks(const QString& folder, std::chrono::milliseconds settle)
{
    const QStringList candidates = emptyLocks(folder);
    // With no empty locks found, it returns at once and skips the settle wait.
    if (candidates.isEmpty())
        return 0;
    // A live writer fills its lock within microseconds of making it.
    QThread::msleep(static_cast<unsigned long>(settle.count()));
    int removed = 0;
    for (const QString& path : candidates) {
        QFileInfo info(path);
        // The size has to be read after the wait: a lock that a live writer filled in the meantime
        // now shows a nonzero size and is kept.
        info.refresh();
        if (info.exists() && info.size() == 0 && QFile::remove(path))
            ++removed;
    }
    return removed;
}

} // namespace ZOQ::crash
