/*
 * Keeps a copy of a file's content on disk in the recovery folder before the file is rewritten,
 * and writes it back if needed. keepCopy first writes and syncs the copy under a unique name, then
 * commits a record beside it (copy name plus ".target") that holds the target path in UTF-8.
 * leftCopies lists the records oldest first and pairs each with its copy. putBack writes a copy
 * back over its target and then calls dropCopy. dropCopy removes the record before the copy, so a
 * record never points at a missing copy.
 */
#include "fileio/RecoveryCopies.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <algorithm>

#include "fileio/AtomicWrite.h"
#include "shared/PrivateFolder.h"

#if defined(Q_OS_UNIX)
#include <unistd.h>
#endif

namespace ZOQ::recovery {

namespace {

const QString kRecordSuffix = QStringLiteral(".target");

QString recordOf(const QString& copy)
{
    return copy + kRecordSuffix;
}

} // namespace

// When AppLocalDataLocation is unavailable, a per-user root under the temporary folder is created
// first, with a different OpenFolder option from the one used for the Recovery folder itself.
QString recoveryFolder(QString* error)
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    QString root = base;
    if (root.isEmpty()) {
        // The temporary folder is shared by every user: only a folder of our own there.
#if defined(Q_OS_UNIX)
        root = QDir::tempPath() + QStringLiteral("/zoq-%1").arg(::geteuid());
#else
        root = QDir::tempPath() + QStringLiteral("/ZOQ");
#endif
        if (!platform::makePrivateFolder(root, platform::OpenFolder::Refuse, error))
            return {};
    }
    const QString folder = root + QStringLiteral("/Recovery");
    if (!platform::makePrivateFolder(folder, platform::OpenFolder::Close, error))
        return {};
    return folder;
}

QString keepCopy(const QString& target, const QByteArray& content, QString& error)
{
    const QString folder = recoveryFolder(&error);
    if (folder.isEmpty())
        return {};
    // QTemporaryFile swaps the XXXXXX for unique characters: target /home/a/notes.txt gives
    // Recovery/notes.txt.k3Fq9Z, and its record is Recovery/notes.txt.k3Fq9Z.target.
    QTemporaryFile copy(folder + QLatin1Char('/') + QFileInfo(target).fileName() + QStringLiteral(".XXXXXX"));
    // The copy must outlive this object, so every failure path below removes it explicitly.
    copy.setAutoRemove(false);
    if (!copy.open()) {
        error = copy.errorString();
        return {};
    }
    if (copy.write(content) != content.size() || !filewrite::syncToDisk(copy)) {
        error = copy.errorString();
        copy.remove();
        return {};
    }
    copy.close();
    // The record comes second: a copy without one belongs to a write that had not begun.
    QSaveFile record(recordOf(copy.fileName()));
    // Stored as UTF-8 bytes with no terminator; leftCopies reads them back with fromUtf8.
    const QByteArray name = target.toUtf8();
    // If the record cannot be committed, the copy is removed too, so that no copy is left without
    // a record.
    if (!record.open(QIODevice::WriteOnly) || record.write(name) != name.size() || !record.commit()) {
        error = record.errorString();
        QFile::remove(copy.fileName());
        return {};
    }
    return copy.fileName();
}

void dropCopy(const QString& copy)
{
    // The record goes first, so that a copy is never offered without its content.
    QFile::remove(recordOf(copy));
    QFile::remove(copy);
}

std::vector<LeftCopy> leftCopies()
{
    std::vector<LeftCopy> found;
    // There is no error pointer here, so a folder that cannot be had just yields an empty list.
    const QString folder = recoveryFolder();
    if (folder.isEmpty())
        return found;
    // QDir::Time sorts newest first and Reversed flips it to oldest first. Hidden is needed
    // because a target such as ".bashrc" gives a copy whose name starts with a dot.
    const QFileInfoList records = QDir(folder).entryInfoList({QLatin1Char('*') + kRecordSuffix},
                                                             QDir::Files | QDir::Hidden, QDir::Time | QDir::Reversed);
    for (const QFileInfo& record : records) {
        // Removes the 7 characters of ".target" to get the copy's path.
        const QString copy = record.absoluteFilePath().chopped(kRecordSuffix.size());
        QFile file(record.absoluteFilePath());
        // A record whose copy is gone, or that cannot be opened, is skipped but not deleted.
        if (!QFileInfo(copy).isFile() || !file.open(QIODevice::ReadOnly))
            continue;
        // At most 64 KiB of the record is read; an empty record names no target and is skipped.
        const QString target = QString::fromUtf8(file.read(64 * 1024));
        if (!target.isEmpty())
            found.push_back({copy, target});
    }
    return found;
}

bool putBack(const LeftCopy& left, QString& error)
{
    QFile copy(left.copy);
    if (!copy.open(QIODevice::ReadOnly)) {
        error = copy.errorString();
        return false;
    }
    const QByteArray content = copy.readAll();
    // readAll returns what it has even on failure, so the device error is checked before anything
    // is written.
    if (copy.error() != QFileDevice::NoError) {
        error = copy.errorString();
        return false;
    }
    copy.close();
    const filewrite::WriteResult written = filewrite::writeAtomically(left.target, content,
                                                                      QIODevice::WriteOnly | QIODevice::Truncate, {});
    if (!written.ok) {
        error = QString::fromStdString(written.error);
        return false;
    }
    // Reached only after a successful write, so on any failure the copy and its record stay for a
    // later attempt.
    dropCopy(left.copy);
    return true;
}

} // namespace ZOQ::recovery
