#include "fileio/AtomicWrite.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryFile>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <thread>

#include "fileio/RecoveryCopies.h"

#if defined(Q_OS_UNIX)
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#endif

namespace ZOQ::filewrite {
namespace {

constexpr int kMaxAttempts = 4;
constexpr auto kRetryDelay = std::chrono::milliseconds(15);

enum class Outcome {
    Written,
    Failed,            // the target is as it was: another attempt is safe
    NoTemporaryBeside, // the folder refuses a temporary file
    InPlaceFailed,     // the target was touched: never retry
};

struct Attempt {
    Outcome outcome = Outcome::Failed;
    std::string error;
    std::string recoveryCopy;
};

std::string text(const QString& s)
{
    return s.toStdString();
}

qint64 totalSize(const Pieces& pieces)
{
    qint64 total = 0;
    for (const QByteArrayView piece : pieces)
        total += piece.size();
    return total;
}

// Large pieces go through a small buffer that is filled here and reused,
// in writes of 32 KiB. The kernel's first read of each page of a large buffer
// that was only just filled (a document's text, encoded bytes) can cost far
// more than copying the page in user space: on a virtual machine that shadows
// its page tables, one write of 100 MB straight from the text took 1.1 s. And
// the page cache takes each write's length as the size of the pages it
// allocates: pieces of a megabyte send a machine short of such large free
// blocks into compacting memory, 0.3 to 0.5 s of a 100 MB save, where pieces
// of 32 KiB take small pages and the whole write 0.05 s.
constexpr qint64 kStagingBytes = qint64(32) << 10;

// Writes all of `data`; false when the file takes no more.
bool writeFully(QFileDevice& file, const char* data, qint64 size)
{
    while (size > 0) {
        const qint64 written = file.write(data, size);
        if (written <= 0)
            return false;
        data += written;
        size -= written;
    }
    return true;
}

// A write to a full disk stores what fits and reports no error for it; only
// the next write fails. So the rest is written until nothing more goes in.
bool writePieces(QFileDevice& file, const Pieces& pieces)
{
    std::unique_ptr<char[]> staging;
    for (const QByteArrayView piece : pieces) {
        if (piece.size() <= kStagingBytes) {
            if (!writeFully(file, piece.data(), piece.size()))
                return false;
            continue;
        }
        if (!staging)
            staging = std::make_unique_for_overwrite<char[]>(std::size_t(kStagingBytes));
        for (qint64 at = 0; at < piece.size(); at += kStagingBytes) {
            const qint64 n = std::min(kStagingBytes, piece.size() - at);
            std::memcpy(staging.get(), piece.data() + at, std::size_t(n));
            if (!writeFully(file, staging.get(), n))
                return false;
        }
    }
    return true;
}

#if defined(Q_OS_UNIX)
bool diskIsFull(const QString& path, qint64 needed)
{
    if (errno == ENOSPC)
        return true;
    struct statvfs disk {};
    const QString folder = QFileInfo(QFileInfo(path).absoluteFilePath()).absolutePath();
    if (::statvfs(QFile::encodeName(folder).constData(), &disk) != 0)
        return false;
    return qint64(disk.f_bavail) * qint64(disk.f_frsize) < needed;
}
#else
bool diskIsFull(const QString&, qint64)
{
    return false;
}
#endif

// Why writing `path` failed. A full disk leaves the file object without an
// error of its own (or with a resource error), so it is recognised here.
std::string failureText(const QFileDevice& file, const QString& path, qint64 needed)
{
    if (file.error() == QFileDevice::ResourceError || diskIsFull(path, needed))
        return "The disk is full: " + text(path) + " could not be written.";
    if (file.error() == QFileDevice::NoError)
        return "Writing " + text(path) + " failed.";
    return text(file.errorString());
}

// The owner, group and mode of the file a save replaces; the file that
// replaces it is given them where this process may set them.
struct Ownership {
    bool known = false;
#if defined(Q_OS_UNIX)
    uid_t user = 0;
    gid_t group = 0;
    mode_t mode = 0;
#endif
};

// The file the path finally names, as the save file resolves symbolic links.
QString finalTarget(const QString& path)
{
    const QFileInfo info(path);
    return info.isSymLink() ? info.symLinkTarget() : info.absoluteFilePath();
}

Ownership ownershipOf(const QString& path)
{
    Ownership owner;
#if defined(Q_OS_UNIX)
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode)) {
        owner.known = true;
        owner.user = st.st_uid;
        owner.group = st.st_gid;
        owner.mode = st.st_mode & 07777;
    }
#else
    (void)path;
#endif
    return owner;
}

void giveOwnership(int descriptor, const Ownership& owner)
{
#if defined(Q_OS_UNIX)
    struct stat now {};
    if (!owner.known || descriptor < 0 || ::fstat(descriptor, &now) != 0)
        return;
    if (now.st_uid == owner.user && now.st_gid == owner.group)
        return;
    // An ordinary user may still give the file its group when it is one of theirs.
    if (::fchown(descriptor, owner.user, owner.group) != 0 && ::fchown(descriptor, uid_t(-1), owner.group) != 0)
        return;
    // A change of owner clears the set-id bits.
    (void)::fchmod(descriptor, owner.mode);
#else
    (void)descriptor;
    (void)owner;
#endif
}

// A file with other hard links would be cut off from them by a replacement.
bool hasOtherLinks(const QString& path)
{
#if defined(Q_OS_UNIX)
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink > 1;
#else
    (void)path;
    return false;
#endif
}

// The folder whose refusal sends the write in place: that of the file the
// path finally names, as the save file resolves symbolic links.
bool folderRefusesTemporaryFile(const QString& path)
{
    QTemporaryFile probe(QFileInfo(finalTarget(path)).absolutePath() + QStringLiteral("/.zoq-probe-XXXXXX"));
    return !probe.open();
}

Attempt writeThroughTemporaryFile(const QString& path, const Pieces& pieces, QIODevice::OpenMode mode)
{
    const Ownership owner = ownershipOf(finalTarget(path));
    QSaveFile file(path);
    // Our own in-place write below keeps a copy first; the save file's would not.
    file.setDirectWriteFallback(false);
    if (!file.open(mode)) {
        const bool refused = file.error() == QFileDevice::OpenError && folderRefusesTemporaryFile(path);
        return {refused ? Outcome::NoTemporaryBeside : Outcome::Failed, text(file.errorString()), {}};
    }
    if (!writePieces(file, pieces)) {
        Attempt failed{Outcome::Failed, failureText(file, path, totalSize(pieces)), {}};
        file.cancelWriting();
        return failed;
    }
    giveOwnership(file.handle(), owner);
    if (!file.commit())
        return {Outcome::Failed, failureText(file, path, totalSize(pieces)), {}};
    return {Outcome::Written, {}, {}};
}

// The folder takes no temporary file, or the file has other hard links, so
// the existing file is rewritten in place. That can fail half-way (a full
// disk, a kill), so its content is first kept in the recovery folder, put back
// if the write fails, and offered at the next start if the writer died.
Attempt writeInPlace(const QString& path, const Pieces& pieces, QIODevice::OpenMode mode)
{
    const QString target = QFileInfo(path).canonicalFilePath();
    if (target.isEmpty() || !QFileInfo(target).isFile())
        return {Outcome::Failed, "The folder does not allow new files, so " + text(path) + " cannot be created.", {}};
    QFile original(target);
    if (!original.open(QIODevice::ReadOnly))
        return {Outcome::Failed, text(original.errorString()), {}};
    const QByteArray previous = original.readAll();
    if (original.error() != QFileDevice::NoError)
        return {Outcome::Failed, text(original.errorString()), {}};
    original.close();

    QString copyError;
    const QString copy = recovery::keepCopy(target, previous, copyError);
    if (copy.isEmpty()) {
        return {Outcome::Failed,
                "The file is written in place and no copy of its current content could be kept (" + text(copyError)
                    + "), so " + text(path) + " was not changed.",
                {}};
    }

    QFile out(target);
    if (!out.open(mode | QIODevice::Truncate)) {
        recovery::dropCopy(copy);
        return {Outcome::Failed, text(out.errorString()), {}};
    }
    if (writePieces(out, pieces) && syncToDisk(out)) {
        out.close();
        if (out.error() == QFileDevice::NoError) {
            recovery::dropCopy(copy);
            return {Outcome::Written, {}, {}};
        }
    }
    const std::string reason = failureText(out, path, totalSize(pieces));
    const bool restored = out.seek(0) && out.resize(0) && writePieces(out, Pieces{QByteArrayView(previous)})
                          && syncToDisk(out);
    out.close();
    if (restored) {
        recovery::dropCopy(copy);
        return {Outcome::InPlaceFailed, reason + " The file keeps its previous content.", {}};
    }
    return {Outcome::InPlaceFailed, reason + " Its previous content is kept in " + text(copy) + ".", text(copy)};
}

} // namespace

bool syncToDisk(QFile& file)
{
    if (!file.flush())
        return false;
#if defined(Q_OS_UNIX)
    return ::fsync(file.handle()) == 0;
#else
    return true;
#endif
}

WriteResult writeAtomically(const QString& path, const QByteArray& bytes, QIODevice::OpenMode mode,
                            const std::function<void()>& beforeAttempt)
{
    return writeAtomically(path, Pieces{QByteArrayView(bytes)}, mode, beforeAttempt);
}

WriteResult writeAtomically(const QString& path, const Pieces& pieces, QIODevice::OpenMode mode,
                            const std::function<void()>& beforeAttempt)
{
    WriteResult result;
    for (int attempt = 1; attempt <= kMaxAttempts; ++attempt) {
        result.attempts = attempt;
        if (beforeAttempt)
            beforeAttempt();
        Attempt outcome = hasOtherLinks(path) ? Attempt{Outcome::NoTemporaryBeside, {}, {}}
                                              : writeThroughTemporaryFile(path, pieces, mode);
        if (outcome.outcome == Outcome::NoTemporaryBeside)
            outcome = writeInPlace(path, pieces, mode);
        if (outcome.outcome == Outcome::Written) {
            result.ok = true;
            result.error.clear();
            return result;
        }
        result.error = std::move(outcome.error);
        if (outcome.outcome == Outcome::InPlaceFailed) {
            result.recoveryCopy = std::move(outcome.recoveryCopy);
            return result;
        }
        if (attempt < kMaxAttempts)
            std::this_thread::sleep_for(kRetryDelay);
    }
    if (result.error.empty())
        result.error = "Unknown write error.";
    return result;
}

} // namespace ZOQ::filewrite
