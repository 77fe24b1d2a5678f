#include "fileio/AtomicWrite.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <chrono>
#include <thread>

#if defined(Q_OS_UNIX)
#include <unistd.h>
#endif

namespace ZOQ::filewrite {
namespace {

constexpr int kMaxAttempts = 4;
constexpr auto kRetryDelay = std::chrono::milliseconds(15);

enum class Outcome {
    Written,
    Failed, // the target is as it was: another attempt is safe
    NoTemporaryBeside, // the folder refuses a temporary file
    InPlaceFailed, // the target was touched: never retry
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

bool writePieces(QFileDevice& file, const Pieces& pieces)
{
    for (const QByteArrayView piece : pieces) {
        if (!piece.isEmpty() && file.write(piece.data(), piece.size()) != piece.size())
            return false;
    }
    return true;
}

// The folder whose refusal sends the write in place: that of the file the
// path finally names, as the save file resolves symbolic links.
bool folderRefusesTemporaryFile(const QString& path)
{
    QFileInfo info(path);
    const QString target = info.isSymLink() ? info.symLinkTarget() : info.absoluteFilePath();
    QTemporaryFile probe(QFileInfo(target).absolutePath() + QStringLiteral("/.zoq-probe-XXXXXX"));
    return !probe.open();
}

Attempt writeThroughTemporaryFile(const QString& path, const Pieces& pieces, QIODevice::OpenMode mode)
{
    QSaveFile file(path);
    // Our own in-place write below keeps a copy first; the save file's would not.
    file.setDirectWriteFallback(false);
    if (!file.open(mode)) {
        const bool refused = file.error() == QFileDevice::OpenError && folderRefusesTemporaryFile(path);
        return {refused ? Outcome::NoTemporaryBeside : Outcome::Failed, text(file.errorString()), {}};
    }
    if (!writePieces(file, pieces)) {
        Attempt failed{Outcome::Failed, text(file.errorString()), {}};
        file.cancelWriting();
        return failed;
    }
    if (!file.commit())
        return {Outcome::Failed, text(file.errorString()), {}};
    return {Outcome::Written, {}, {}};
}

QString recoveryFolder()
{
    QString base = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    if (base.isEmpty())
        base = QDir::tempPath() + QStringLiteral("/ZOQ");
    return base + QStringLiteral("/Recovery");
}

// Keeps `content` in a file of the recovery folder; its path, or empty with `error` set.
QString keepCopy(const QString& target, const QByteArray& content, QString& error)
{
    const QString folder = recoveryFolder();
    if (!QDir().mkpath(folder)) {
        error = QStringLiteral("cannot create the folder %1").arg(folder);
        return {};
    }
    QTemporaryFile copy(folder + QLatin1Char('/') + QFileInfo(target).fileName() + QStringLiteral(".XXXXXX"));
    copy.setAutoRemove(false);
    if (!copy.open()) {
        error = copy.errorString();
        return {};
    }
    if (copy.write(content) != content.size() || !syncToDisk(copy)) {
        error = copy.errorString();
        copy.remove();
        return {};
    }
    copy.close();
    return copy.fileName();
}

// The folder takes no temporary file, so the existing file is rewritten in
// place. That can fail half-way (a full disk), so its content is first kept
// elsewhere and put back if the write fails.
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
    const QString copy = keepCopy(target, previous, copyError);
    if (copy.isEmpty()) {
        return {Outcome::Failed,
                "The folder does not allow a temporary file and no copy of the current content could be kept ("
                    + text(copyError) + "), so " + text(path) + " was not changed.",
                {}};
    }

    QFile out(target);
    if (!out.open(mode | QIODevice::Truncate)) {
        QFile::remove(copy);
        return {Outcome::Failed, text(out.errorString()), {}};
    }
    if (writePieces(out, pieces) && syncToDisk(out)) {
        out.close();
        if (out.error() == QFileDevice::NoError) {
            QFile::remove(copy);
            return {Outcome::Written, {}, {}};
        }
    }
    const std::string reason = text(out.errorString());
    const bool restored = out.seek(0) && out.resize(0) && out.write(previous) == previous.size() && syncToDisk(out);
    out.close();
    if (restored) {
        QFile::remove(copy);
        return {Outcome::InPlaceFailed, reason + " The file keeps its previous content.", {}};
    }
    return {Outcome::InPlaceFailed, reason + " Its previous content is kept in " + text(copy) + ".", text(copy)};
}

} // namespace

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
        Attempt outcome = writeThroughTemporaryFile(path, pieces, mode);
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
