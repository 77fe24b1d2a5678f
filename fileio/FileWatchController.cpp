/*
 * Maps each document to the absolute path of its file in two hashes kept in step, and arms a
 * QFileSystemWatcher on every file that exists. A change signal only queues its path; when the
 * debounce timer fires, each queued path goes to processChange. processChange compares the stored
 * fingerprint with the file's current one, filters echoes of the program's own saves, and lets
 * classifyFileChange choose between reload, prompt, missing and tail handling. Tail-mode documents
 * keep a read offset; a vanished file sets it to kMissingOffset, and the rearm timer polls until
 * the file returns.
 */
#include "fileio/FileWatchController.h"

#include <utility>

#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QList>
#include <QTimer>

#include "fileio/IFileWatchHost.h"
#include "plugin/ILogger.h"

namespace ZOQ {

// The watcher and both timers are children of this object, so Qt deletes them with it and the
// destructor needs no code.
FileWatchController::FileWatchController(IFileWatchHost& host, plugin::ILogger* logger, QObject* parent)
    : QObject(parent)
    , host_(host)
    , logger_(logger)
    , watcher_(new QFileSystemWatcher(this))
    , debounce_(new QTimer(this))
    , rearmTimer_(new QTimer(this))
{
    watcher_->setObjectName(QStringLiteral("fileWatcher"));
    debounce_->setObjectName(QStringLiteral("debounce"));
    // Calling start() on an active single-shot timer restarts it, which is how a burst of signals
    // collapses into one timeout.
    debounce_->setSingleShot(true);
    debounce_->setInterval(kDebounceMs);
    rearmTimer_->setObjectName(QStringLiteral("rearmTimer"));
    rearmTimer_->setInterval(kRearmIntervalMs);
    connect(watcher_, &QFileSystemWatcher::fileChanged, this, &FileWatchController::onFileChanged);
    connect(debounce_, &QTimer::timeout, this, &FileWatchController::onDebounceTimeout);
    connect(rearmTimer_, &QTimer::timeout, this, &FileWatchController::onRearmTick);
}

FileWatchController::~FileWatchController() = default;

void FileWatchController::watch(std::uint64_t doc, const QString& path)
{
    // Zero is what documentForPath and every docByPath_ lookup return for an unknown path, so a
    // document 0 could not be told apart from none.
    if (doc == 0)
        return;
    const QString p = normalize(path);
    const auto old = pathByDoc_.constFind(doc);
    // When a document moves to a new path, such as after Save As, the old path's watch and
    // fingerprint are dropped.
    if (old != pathByDoc_.constEnd() && *old != p) {
        const QString oldPath = *old;
        // A path that meanwhile belongs to another document stays watched for it.
        if (docByPath_.value(oldPath) == doc) {
            docByPath_.remove(oldPath);
            fingerprints_.remove(oldPath);
            watcher_->removePath(oldPath);
        }
    }
    // A document without a file keeps no mapping, and no watch is set up for it.
    if (p.isEmpty()) {
        pathByDoc_.remove(doc);
        return;
    }
    pathByDoc_.insert(doc, p);
    docByPath_.insert(p, doc);
    // armIfNeeded skips a file that does not exist yet; its fingerprint is then stored as missing,
    // so the file counts as changed once it appears.
    armIfNeeded(p);
    // Sets the baseline that processChange compares against and, inside an open own-save window,
    // records the state the write left.
    rememberFingerprint(p);
}

void FileWatchController::unwatch(std::uint64_t doc)
{
    const auto it = pathByDoc_.constFind(doc);
    if (it == pathByDoc_.constEnd())
        return;
    const QString path = *it;
    pathByDoc_.remove(doc);
    // Unwatching also ends tail mode for the document.
    monitored_.remove(doc);
    tailOffsets_.remove(doc);
    // Only the document that currently owns the path tears down its watch and fingerprint.
    if (docByPath_.value(path) == doc) {
        docByPath_.remove(path);
        fingerprints_.remove(path);
        if (watcher_->files().contains(path))
            watcher_->removePath(path);
    }
}

void FileWatchController::setMonitoring(std::uint64_t doc, bool on)
{
    if (doc == 0)
        return;
    if (!on) {
        monitored_.remove(doc);
        tailOffsets_.remove(doc);
        return;
    }
    monitored_.insert(doc);
    std::int64_t offset = 0;
    const QString path = pathByDoc_.value(doc);
    if (!path.isEmpty()) {
        const FileFingerprint fp = fingerprintOf(path);
        // Tail mode starts at the current size, so only bytes appended later are delivered. For
        // example, a 1000-byte file gets offset 1000, and growth to 1500 appends bytes 1000 to
        // 1499.
        offset = fp.exists ? fp.size : kMissingOffset;
        armIfNeeded(path);
    }
    // A document without a path starts at offset 0.
    tailOffsets_.insert(doc, offset);
    startRearmIfMissing(doc);
}

bool FileWatchController::isMonitoring(std::uint64_t doc) const
{
    return monitored_.contains(doc);
}

void FileWatchController::noteSelfSave(const QString& path)
{
    const QString p = normalize(path);
    if (p.isEmpty())
        return;
    // Each write attempt opens a new window; what it writes is learnt at the next watch().
    selfSaves_.insert(p, SelfSave{nowMs() + kSelfSaveWindowMs, std::nullopt, {}});
    // This watches the file before the write starts, if the file already exists, so that the
    // write's own signal arrives and can be matched as an echo.
    armIfNeeded(p);
}

void FileWatchController::setEnabled(bool on)
{
    if (on == enabled_)
        return;
    enabled_ = on;
    if (!on) {
        // Queued paths are dropped, not kept; changes made while watching is off are found at
        // re-enable by comparing fingerprints.
        pending_.clear();
        debounce_->stop();
        return;
    }
    // The rescan runs on a later turn of the event loop and checks enabled_ again, so a quick
    // on-then-off does nothing.
    QTimer::singleShot(0, this, &FileWatchController::rescanTrackedPaths);
}

std::uint64_t FileWatchController::documentForPath(const QString& path) const
{
    // The path is looked up as given, without normalize, so it matches only the absolute form that
    // watch stored.
    return docByPath_.value(path, 0);
}

void FileWatchController::onFileChanged(const QString& path)
{
    if (verbose)
        log(plugin::LogLevel::Debug, QStringLiteral("fileWatch: change signal for ") + path);
    pending_.insert(path);
    debounce_->start();
}

void FileWatchController::onDebounceTimeout()
{
    // pending_ is emptied before processing, so signals raised during processChange queue up for
    // the next debounce round.
    const QSet<QString> paths = std::exchange(pending_, {});
    for (const QString& path : paths)
        processChange(path);
}

void FileWatchController::onRearmTick()
{
    bool stillMissing = false;
    // The loop works on a copy because the host calls made by processChange may change monitored_;
    // the contains check below guards against that.
    const QSet<std::uint64_t> docs = monitored_;
    for (const std::uint64_t doc : docs) {
        // Only tail-mode documents whose file is missing are polled.
        if (!monitored_.contains(doc) || tailOffsets_.value(doc, 0) != kMissingOffset)
            continue;
        const QString path = pathByDoc_.value(doc);
        if (path.isEmpty() || !QFileInfo::exists(path)) {
            stillMissing = true;
            continue;
        }
        if (!enabled_)
            continue; // caught up by rescanTrackedPaths when watching is switched on again
        // The path is removed first so that armIfNeeded, which skips listed paths, adds it afresh.
        if (watcher_->files().contains(path))
            watcher_->removePath(path);
        armIfNeeded(path);
        // The returned file is smaller than kMissingOffset, so processChange classifies it as
        // ReloadTail, which loads the whole file and stores its size as the offset.
        processChange(path);
        if (monitored_.contains(doc) && tailOffsets_.value(doc, 0) == kMissingOffset)
            stillMissing = true;
    }
    // The poll stops once no tail document waits for a missing file; startRearmIfMissing starts it
    // again.
    if (!stillMissing)
        rearmTimer_->stop();
}

void FileWatchController::processChange(const QString& path)
{
    if (!enabled_)
        return;
    const auto known = fingerprints_.constFind(path);
    const bool hadFingerprint = known != fingerprints_.constEnd();
    const FileFingerprint before = hadFingerprint ? *known : FileFingerprint{};
    const FileFingerprint now = fingerprintOf(path);
    // The stored fingerprint is replaced before any decision, so the next signal compares against
    // this state.
    fingerprints_.insert(path, now);

    // Within the window of an own save only the state that save produced is an
    // echo; anything else is another program's change and is reported.
    bool changedAfterOwnSave = false;
    const auto save = selfSaves_.find(path);
    if (save != selfSaves_.end()) {
        // The save time is derived from until; once the window has passed, the entry is simply
        // dropped and the change is judged normally.
        if (isSelfSaveEcho(nowMs(), save->until - kSelfSaveWindowMs, kSelfSaveWindowMs)) {
            if (isOwnWrite(*save, path, now)) {
                // The watch is renewed because a save that replaces the file can leave the path
                // unwatched.
                armIfNeeded(path);
                return;
            }
            log(plugin::LogLevel::Info,
                QStringLiteral("fileWatch: '") + path + QStringLiteral("' changed again right after it was saved."));
            changedAfterOwnSave = true;
        }
        // An echo returns before this line and keeps the entry, so repeated signals from the same
        // write within the window are all ignored.
        selfSaves_.erase(save);
    }
    // A path seen for the first time, or one that changed after an own save, is always handled,
    // even if its fingerprint looks unchanged.
    if (!changedAfterOwnSave && hadFingerprint && !fingerprintChanged(before, now)) {
        armIfNeeded(path);
        return;
    }

    const std::uint64_t doc = docByPath_.value(path, 0);
    // A path that no document owns stops being watched.
    if (doc == 0) {
        if (watcher_->files().contains(path))
            watcher_->removePath(path);
        return;
    }
    if (now.exists)
        armIfNeeded(path);

    FileWatchInputs in;
    in.tracked = enabled_;
    in.exists = now.exists;
    in.autoReloadClean = autoReloadClean;
    in.monitoring = monitored_.contains(doc);
    if (in.monitoring) {
        // oldSize is the tail offset, not the last file size; a kMissingOffset here makes any
        // existing file look shorter.
        in.oldSize = tailOffsets_.value(doc, 0);
        in.newSize = now.exists ? now.size : 0;
    } else {
        // The document's modified state is asked for only outside tail mode, because
        // classifyFileChange ignores it there.
        in.modified = host_.isDocumentModified(doc);
    }

    switch (classifyFileChange(in)) {
    case FileChangeAction::None:
        // In tail mode a vanished file is not reported to the host; it is polled for instead.
        if (!now.exists && in.monitoring) {
            tailOffsets_.insert(doc, kMissingOffset);
            startRearmIfMissing(doc);
        }
        break;
    case FileChangeAction::AutoReload:
        log(plugin::LogLevel::Info, QStringLiteral("File changed on disk; auto-reloading."));
        host_.reloadDocumentFromDisk(doc);
        break;
    case FileChangeAction::PromptReload:
        host_.promptReloadDocument(doc);
        break;
    case FileChangeAction::MarkMissing:
        log(plugin::LogLevel::Warning, QStringLiteral("Watched file was deleted or moved."));
        host_.markDocumentMissing(doc);
        break;
    case FileChangeAction::AppendTail:
        appendTail(doc, in.oldSize);
        break;
    case FileChangeAction::ReloadTail: {
        const std::int64_t size = host_.reloadTailFromDisk(doc);
        // The host may end tail mode during the reload, so the offset is stored only if the
        // document is still monitored.
        if (monitored_.contains(doc))
            tailOffsets_.insert(doc, size);
        break;
    }
    }
}

// The host takes a bounded block; what is left of a large append follows on
// the next turns of the event loop, so the window keeps answering meanwhile.
void FileWatchController::appendTail(std::uint64_t doc, std::int64_t knownSize)
{
    const std::int64_t reached = host_.appendTailFromDisk(doc, knownSize);
    if (!monitored_.contains(doc)) // the host may have ended tail mode meanwhile
        return;
    tailOffsets_.insert(doc, reached);
    // Appending stops when nothing was read, since the host returns knownSize when it cannot reach
    // the file, or when the end of the file is reached. For example, with known 1000 and a 10 MB
    // file, one block reaches 1000 plus kTailBlockBytes, so another turn follows.
    if (reached <= knownSize || reached >= QFileInfo(pathByDoc_.value(doc)).size())
        return;
    QTimer::singleShot(0, this, [this, doc, reached] {
        // Appending continues only if no other append or reload has moved the offset meanwhile and
        // the file still has more bytes.
        if (enabled_ && monitored_.contains(doc) && tailOffsets_.value(doc, 0) == reached
            && QFileInfo(pathByDoc_.value(doc)).size() > reached)
            appendTail(doc, reached);
    });
}

void FileWatchController::rescanTrackedPaths()
{
    if (!enabled_)
        return;
    // The keys are copied because processChange may lead the host to call watch or unwatch.
    const QList<QString> paths = docByPath_.keys();
    for (const QString& path : paths) {
        if (!docByPath_.contains(path))
            continue;
        armIfNeeded(path);
        // A path never fingerprinted compares as missing, so an existing file counts as changed.
        const FileFingerprint stored = fingerprints_.value(path, FileFingerprint{});
        if (fingerprintChanged(stored, fingerprintOf(path))) {
            log(plugin::LogLevel::Info, QStringLiteral("fileWatch: re-enabled; '") + path
                                            + QStringLiteral("' changed while watching was off."));
            processChange(path);
        }
    }
}

void FileWatchController::armIfNeeded(const QString& path)
{
    // A missing file stays unwatched until the rearm poll, a later watch or a rescan arms it.
    if (path.isEmpty() || !QFileInfo::exists(path) || watcher_->files().contains(path))
        return;
    watcher_->addPath(path);
}

void FileWatchController::rememberFingerprint(const QString& path)
{
    const FileFingerprint fp = fingerprintOf(path);
    fingerprints_.insert(path, fp);
    const auto save = selfSaves_.find(path);
    // The written state is learnt only within the window, by the watch() that follows the save.
    if (save != selfSaves_.end() && nowMs() < save->until) {
        save->written = fp;
        save->writtenDigest = contentDigest(path, fp);
    }
}

void FileWatchController::startRearmIfMissing(std::uint64_t doc)
{
    if (monitored_.contains(doc) && tailOffsets_.value(doc, 0) == kMissingOffset && !rearmTimer_->isActive())
        rearmTimer_->start();
}

bool FileWatchController::isOwnWrite(SelfSave& save, const QString& path, const FileFingerprint& now)
{
    if (!save.written) {
        // No watch() since the write: the first state seen stands for it.
        save.written = now;
        save.writtenDigest = contentDigest(path, now);
        return true;
    }
    // A different size or modification time means another program has written the file.
    if (*save.written != now)
        return false;
    // With an equal fingerprint, the content decides; an empty digest, from a file too large or
    // unreadable, trusts the fingerprint alone.
    return save.writtenDigest.isEmpty() || contentDigest(path, now) == save.writtenDigest;
}

void FileWatchController::log(plugin::LogLevel level, const QString& message) const
{
    if (logger_)
        logger_->log(level, message.toStdString());
}

QString FileWatchController::normalize(const QString& path)
{
    if (path.isEmpty())
        return {};
    // absoluteFilePath does not resolve symlinks, so two spellings of one file through a link give
    // different keys.
    return QFileInfo(path).absoluteFilePath();
}

FileFingerprint FileWatchController::fingerprintOf(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return {};
    return FileFingerprint{true, info.size(), info.lastModified().toMSecsSinceEpoch()};
}

QByteArray FileWatchController::contentDigest(const QString& path, const FileFingerprint& fp)
{
    // An empty digest means the content is not compared.
    if (!fp.exists || fp.size > kContentCheckLimit)
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha1);
    // addData returns false when reading the file fails.
    if (!hash.addData(&file))
        return {};
    return hash.result();
}

std::int64_t FileWatchController::nowMs()
{
    return QDateTime::currentMSecsSinceEpoch();
}

} // namespace ZOQ
