#pragma once

#include <atomic>
#include <memory>

#include <QList>
#include <QObject>

#include "plugins/Ferrobank/engine/FindTypes.h"

namespace ZOQ::findinfiles {

// One folder search, run on a thread of its own: walks the folder, reads the
// files that pass the filters (several at a time, the hits kept in the walk's
// order), and sends the hits in batches. Stops at kMaxHits hits or when
// canceled; emits `finished` exactly once.
class FindInFilesWorker : public QObject {
    Q_OBJECT
public:
    FindInFilesWorker(FindRequest request, std::shared_ptr<BatchFlow> flow, QObject* parent = nullptr);

    // Read from any thread, set from the GUI thread.
    void cancel() { canceled.store(true, std::memory_order_relaxed); }
    bool isCanceled() const { return canceled.load(std::memory_order_relaxed); }

    // Files read at the same time; 0 picks one per core, at most four.
    void setReaders(int readers) { readers_ = readers; }

    // The name filters of a filter list as typed ("*.*" for none).
    static QStringList nameFilters(QString const& filters);

public slots:
    void run();

signals:
    void hits(QList<ZOQ::findinfiles::FileHit> const& batch);
    void finished(int filesScanned, int matchesFound, bool canceled, bool truncated);

public:
    void awaitPanel();
    void flush(QList<FileHit>& batch);

    FindRequest request;
    std::shared_ptr<BatchFlow> flow;
    std::atomic<bool> canceled{false};

private:
    int readers_ = 0;
};

} // namespace ZOQ::findinfiles
