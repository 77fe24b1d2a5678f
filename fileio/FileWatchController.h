#pragma once

#include <cstdint>
#include <limits>
#include <optional>

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>

#include "fileio/FileWatchDecisions.h"
#include "plugin/LogLevel.h"

class QFileSystemWatcher;
class QTimer;

namespace ZOQ {

namespace plugin {
class ILogger;
}
class IFileWatchHost;

// Watches the files behind open documents and tells the host when one changes
// on disk, vanishes or grows (tail-follow mode). Bursts of change signals are
// handled once, 250 ms after the last one; files replaced on disk are watched
// again; the program's own saves are not reported.
//
// Own saves: call noteSelfSave(path) before each write attempt and watch(doc,
// path) once the write is done. The file as that write left it is remembered,
// and within 1500 ms of noteSelfSave only a change that leaves the file in that
// state is ignored; any other change is reported.
class FileWatchController : public QObject {
    Q_OBJECT

public:
    static constexpr std::int64_t kMissingOffset = std::numeric_limits<std::int64_t>::max();
    static constexpr int kDebounceMs = 250;
    static constexpr int kRearmIntervalMs = 1000;
    static constexpr std::int64_t kSelfSaveWindowMs = 1500;
    // Files up to this size also have their content compared with the own write.
    static constexpr std::int64_t kContentCheckLimit = 4 * 1024 * 1024;

    FileWatchController(IFileWatchHost& host, plugin::ILogger* logger, QObject* parent = nullptr);
    ~FileWatchController() override;

    void watch(std::uint64_t doc, const QString& path);
    void unwatch(std::uint64_t doc);
    void setMonitoring(std::uint64_t doc, bool on);
    bool isMonitoring(std::uint64_t doc) const;
    void noteSelfSave(const QString& path);
    void setEnabled(bool on);
    bool isEnabled() const { return enabled_; }
    std::uint64_t documentForPath(const QString& path) const;

    // Set directly by the owner.
    bool autoReloadClean = true;
    bool verbose = false;

private slots:
    void onFileChanged(const QString& path);
    void onDebounceTimeout();
    void onRearmTick();

private:
    // The state an own write left the file in, learnt at the first watch() after noteSelfSave.
    struct SelfSave {
        std::int64_t until = 0;
        std::optional<FileFingerprint> written;
        QByteArray writtenDigest; // empty when the file was too large to hash
    };

    void processChange(const QString& path);
    void rescanTrackedPaths();
    void armIfNeeded(const QString& path);
    void rememberFingerprint(const QString& path);
    void startRearmIfMissing(std::uint64_t doc);
    void appendTail(std::uint64_t doc, std::int64_t knownSize);
    bool isOwnWrite(SelfSave& save, const QString& path, const FileFingerprint& now);
    void log(plugin::LogLevel level, const QString& message) const;

    static QString normalize(const QString& path);
    static FileFingerprint fingerprintOf(const QString& path);
    static QByteArray contentDigest(const QString& path, const FileFingerprint& fp);
    static std::int64_t nowMs();

    IFileWatchHost& host_;
    plugin::ILogger* logger_;
    QFileSystemWatcher* watcher_;
    QTimer* debounce_;
    QTimer* rearmTimer_;
    bool enabled_ = true;

    QHash<QString, std::uint64_t> docByPath_;
    QHash<std::uint64_t, QString> pathByDoc_;
    QSet<QString> pending_;
    QHash<QString, SelfSave> selfSaves_;
    QHash<QString, FileFingerprint> fingerprints_;
    QSet<std::uint64_t> monitored_;
    QHash<std::uint64_t, std::int64_t> tailOffsets_;
};

} // namespace ZOQ
