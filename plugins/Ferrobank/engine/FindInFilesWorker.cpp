#include "plugins/Ferrobank/engine/FindInFilesWorker.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include <QDirIterator>
#include <QRegularExpression>
#include <QElapsedTimer>

#include "plugins/Ferrobank/engine/FileScanner.h"
#include "plugins/Ferrobank/engine/LineMatcher.h"

namespace ZOQ::findinfiles {

namespace {

constexpr int kBatchSize = 200;
constexpr qint64 kBatchAgeMs = 50;
constexpr std::int64_t kBatchesInFlight = 2;
constexpr auto kPollInterval = std::chrono::milliseconds(10);

// A file handed to the readers, and what they found in it.
struct Job {
    QString path;
    std::vector<FileHit> hits;
    bool done = false;
};

// Readers take jobs in walk order from a shared queue; the walk consumes the
// finished jobs in the same order.
class ReaderPool {
public:
    ReaderPool(int readers, LineMatcher const& matcher, std::atomic<bool> const& cancel,
               std::atomic<int> const& consumed)
        : cancel_(cancel)
        , consumed_(consumed)
    {
        for (int i = 0; i < readers; ++i)
            threads_.emplace_back([this, scanner = BufferScanner(matcher.fresh())]() mutable { work(scanner); });
    }
    ~ReaderPool()
    {
        stop_.store(true, std::memory_order_relaxed);
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        for (std::thread& thread : threads_)
            thread.join();
    }

    void push(std::shared_ptr<Job> job)
    {
        {
            std::lock_guard lock(mutex_);
            queue_.push_back(std::move(job));
        }
        wake_.notify_one();
    }

    // Waits until the job is read, or the search is canceled.
    bool wait(Job const& job)
    {
        std::unique_lock lock(mutex_);
        while (!job.done) {
            if (cancel_.load(std::memory_order_relaxed)) {
                stop_.store(true, std::memory_order_relaxed);
                return false;
            }
            doneSignal_.wait_for(lock, kPollInterval);
        }
        return true;
    }

private:
    void work(BufferScanner& scanner)
    {
        while (true) {
            std::shared_ptr<Job> job;
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
                if (queue_.empty())
                    return;
                job = std::move(queue_.front());
                queue_.pop_front();
            }
            std::vector<FileHit> hits;
            if (!stop_.load(std::memory_order_relaxed) && !cancel_.load(std::memory_order_relaxed)) {
                const int limit = std::max(1, kMaxHits - consumed_.load(std::memory_order_relaxed));
                scanFile(job->path, scanner, stop_, limit, hits);
            }
            {
                std::lock_guard lock(mutex_);
                job->hits = std::move(hits);
                job->done = true;
            }
            doneSignal_.notify_all();
        }
    }

    std::atomic<bool> const& cancel_;
    std::atomic<int> const& consumed_;
    std::atomic<bool> stop_{false}; // canceled, or the search has all it wants
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable doneSignal_;
    std::deque<std::shared_ptr<Job>> queue_;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

} // namespace

void registerHitMetaType()
{
    qRegisterMetaType<FileHit>("ZOQ::findinfiles::FileHit");
    qRegisterMetaType<QList<FileHit>>("QList<ZOQ::findinfiles::FileHit>");
}

FindInFilesWorker::FindInFilesWorker(FindRequest request_, std::shared_ptr<BatchFlow> flow_, QObject* parent)
    : QObject(parent)
    , request(std::move(request_))
    , flow(std::move(flow_))
{
    canceled.store(false, std::memory_order_relaxed);
    registerHitMetaType();
}

QStringList FindInFilesWorker::nameFilters(QString const& filters)
{
    QStringList result;
    for (QString const& piece : filters.split(QRegularExpression(QStringLiteral("[;,]")), Qt::SkipEmptyParts)) {
        const QString trimmed = piece.trimmed();
        if (!trimmed.isEmpty())
            result << trimmed;
    }
    if (result.isEmpty())
        result << QStringLiteral("*.*");
    return result;
}

void FindInFilesWorker::run()
{
    if (request.directory.isEmpty()) {
        emit finished(0, 0, false, false);
        return;
    }
    const std::optional<LineMatcher> matcher = LineMatcher::create(request.query, request.options);
    if (!matcher) {
        emit finished(0, 0, false, false);
        return;
    }
    QDirIterator it(request.directory, nameFilters(request.filters), QDir::Files | QDir::Readable,
                    request.recurse ? QDirIterator::Subdirectories : QDirIterator::NoIteratorFlags);

    int readers = readers_;
    if (readers <= 0)
        readers = int(std::clamp(std::thread::hardware_concurrency(), 1u, 4u));
    const std::size_t window = std::size_t(readers) * 8;
    std::atomic<int> consumed{0};
    auto pool = std::make_unique<ReaderPool>(readers, *matcher, canceled, consumed);
    std::deque<std::shared_ptr<Job>> pending;

    QElapsedTimer timer;
    timer.start();
    int matches = 0;
    int files = 0;
    bool truncated = false;
    QList<FileHit> batch;
    bool walkEnded = false;

    while (!truncated) {
        if (isCanceled())
            break;
        while (!walkEnded && pending.size() < window) {
            if (!it.hasNext()) {
                walkEnded = true;
                break;
            }
            auto job = std::make_shared<Job>();
            job->path = it.next();
            pending.push_back(job);
            pool->push(std::move(job));
        }
        if (pending.empty())
            break;
        std::shared_ptr<Job> job = std::move(pending.front());
        pending.pop_front();
        if (!pool->wait(*job))
            break;
        for (FileHit& hit : job->hits) {
            batch.append(std::move(hit));
            if (matches <= kMaxHits - 2) {
                if (batch.size() >= kBatchSize || timer.elapsed() >= kBatchAgeMs) {
                    flush(batch);
                    timer.restart();
                }
            } else {
                truncated = true;
            }
            ++matches;
            consumed.store(matches, std::memory_order_relaxed);
            if (truncated)
                break;
        }
        ++files;
    }
    flush(batch);
    emit finished(files, matches, isCanceled(), truncated);
    // Readers still busy with later files stop at their next block.
    pool.reset();
}

void FindInFilesWorker::awaitPanel()
{
    if (!flow || isCanceled())
        return;
    while (flow->sent.load(std::memory_order_acquire) - flow->taken.load(std::memory_order_acquire)
           > kBatchesInFlight) {
        if (isCanceled())
            return;
        std::this_thread::sleep_for(kPollInterval);
    }
}

void FindInFilesWorker::flush(QList<FileHit>& batch)
{
    if (batch.isEmpty())
        return;
    awaitPanel();
    if (!isCanceled()) {
        emit hits(batch);
        if (flow)
            flow->sent.fetch_add(1, std::memory_order_release);
    }
    batch.clear();
}

} // namespace ZOQ::findinfiles
