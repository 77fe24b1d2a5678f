/*
 * Runs one folder search: a depth-first walk lists the files that pass the name filters, a pool of
 * reader threads scans them, and run() collects each file's hits in walk order and sends them in
 * batches. run() keeps a window of jobs queued ahead of the one it waits for, so readers stay busy
 * while hits still come out in walk order. An atomic count of hits taken so far is shared with the
 * readers, which use it to cap each file's scan. The panel's BatchFlow counters hold the worker
 * back when too many batches are unread. Readers are joined only after finished is emitted.
 */
#include "plugins/Ferrobank/engine/FindInFilesWorker.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QRegularExpression>
#include <QElapsedTimer>

#include "plugins/Ferrobank/engine/FileScanner.h"
#include "plugins/Ferrobank/engine/LineMatcher.h"

namespace ZOQ::findinfiles {

namespace {

// A batch is sent once it holds this many hits or, checked only as a hit arrives, once this many
// milliseconds have passed since the last send.
constexpr int kBatchSize = 200;
constexpr qint64 kBatchAgeMs = 50;
// awaitPanel waits while more than this many sent batches are untaken: with sent 5 and taken 2 it
// waits until taken reaches 3.
constexpr std::int64_t kBatchesInFlight = 2;
// Both the reader wait and awaitPanel recheck cancel at this interval.
constexpr auto kPollInterval = std::chrono::milliseconds(10);
// Files read ahead of the first unfinished one before the walk wakes for it.
constexpr std::size_t kWaitAhead = 8;

// A file handed to the readers, and what they found in it.
struct Job {
    std::string localPath; // as the system names it
    QString path;          // as the hits show it
    std::vector<FileHit> hits;
    bool listed = true; // false when the file turned out unreadable
    // Written by a reader and read by the walk only under the pool's mutex; hits are final once it
    // is set.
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
        // Each reader gets its own BufferScanner built on a fresh matcher, so a compiled regular
        // expression is never shared between threads.
        for (int i = 0; i < readers; ++i)
            threads_.emplace_back([this, scanner = BufferScanner(matcher.fresh())]() mutable { work(scanner); });
    }
    // stop_ makes readers skip what is left in the queue and cuts short the file being read, since
    // scanFile polls it; readers still drain the queue, marking each job done, and exit once it is
    // empty.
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

    void push(std::vector<std::shared_ptr<Job>>& jobs)
    {
        if (jobs.empty())
            return;
        bool sleeping = false;
        {
            std::lock_guard lock(mutex_);
            for (std::shared_ptr<Job>& job : jobs)
                queue_.push_back(std::move(job));
            // idle_ counts readers blocked in work(); busy readers return to the queue by
            // themselves after each file, so only idle ones need a notify.
            sleeping = idle_ > 0;
        }
        jobs.clear();
        if (sleeping)
            wake_.notify_all();
    }

    // Waits until `front` is read, or the search is canceled. Not to wake
    // for every file, the wait lasts until `later` (a job queued after it)
    // is read too, or a poll interval has passed.
    bool wait(Job const& front, Job const& later)
    {
        std::unique_lock lock(mutex_);
        while (!front.done) {
            if (cancel_.load(std::memory_order_relaxed)) {
                // Setting stop_ here makes readers drop the queued files and cut short the ones in
                // progress.
                stop_.store(true, std::memory_order_relaxed);
                return false;
            }
            // Readers see these pointers only while this wait is in progress; they tell work()
            // which completions should wake it.
            awaitedFront_ = &front;
            awaitedLater_ = &later;
            // Wakes early only when both jobs are done; otherwise the timeout returns to the loop,
            // which ends as soon as front alone is done, so with front done and later still being
            // read the wait returns within one poll interval.
            doneSignal_.wait_for(lock, kPollInterval, [&] { return front.done && later.done; });
            awaitedFront_ = nullptr;
            awaitedLater_ = nullptr;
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
                ++idle_;
                wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
                --idle_;
                // The queue can be empty after the wait only when stopping_ is set, which ends
                // this reader.
                if (queue_.empty())
                    return;
                job = std::move(queue_.front());
                queue_.pop_front();
            }
            std::vector<FileHit> hits;
            // After a stop or cancel the job is still marked done, with no hits and listed left
            // true, so a waiting walk never hangs on it.
            if (!stop_.load(std::memory_order_relaxed) && !cancel_.load(std::memory_order_relaxed)) {
                // The cap is the number of hits still wanted, at least 1: with 19990 consumed it
                // is 10. consumed lags the walk, so a file may still return more than the walk
                // will take.
                const int limit = std::max(1, kMaxHits - consumed_.load(std::memory_order_relaxed));
                // Only a permission failure unlists the file; a file skipped as binary stays
                // listed and is counted among the scanned files.
                job->listed = !scanFile(job->localPath, job->path, scanner, stop_, limit, hits).denied;
            }
            bool awaited = false;
            {
                std::lock_guard lock(mutex_);
                job->hits = std::move(hits);
                job->done = true;
                // awaitedLater_ is non-null whenever awaitedFront_ is, since wait() sets both
                // together; the notify goes out only when this completion finishes the awaited
                // pair.
                awaited = (awaitedFront_ == job.get() && awaitedLater_->done)
                          || (awaitedLater_ == job.get() && awaitedFront_->done);
            }
            if (awaited)
                doneSignal_.notify_one();
        }
    }

    // References to the worker's cancel flag and to run()'s hit count; both must outlive the pool.
    std::atomic<bool> const& cancel_;
    std::atomic<int> const& consumed_;
    std::atomic<bool> stop_{false}; // canceled, or the search has all it wants
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable doneSignal_;
    std::deque<std::shared_ptr<Job>> queue_;
    Job const* awaitedFront_ = nullptr; // set while the walk waits
    Job const* awaitedLater_ = nullptr;
    int idle_ = 0; // readers waiting for work
    // Set once, under the mutex, by the destructor.
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

// The folder walk: files only, readable ones that pass the filters (a
// wildcard on the whole name, letter case ignored); hidden entries are
// skipped, special files and broken links are not listed, a link to a file
// is listed, a link to a folder is not entered. Depth first, each folder
// entered where its entry comes, entries in the order the file system gives.
class FolderWalk {
public:
    FolderWalk(QString const& root, QStringList const& filters, bool recurse)
        : recurse_(recurse)
    {
        for (QString const& filter : filters)
            filters_.append(QRegularExpression(QRegularExpression::wildcardToRegularExpression(
                                                   filter, QRegularExpression::UnanchoredWildcardConversion),
                                               QRegularExpression::CaseInsensitiveOption));
        // The unanchored conversion is wrapped in \A(?:…)\z so a filter must match the whole name:
        // "*.h" accepts "a.h" but not "a.hpp".
        for (QRegularExpression& filter : filters_) {
            filter.setPattern(QStringLiteral("\\A(?:") + filter.pattern() + QStringLiteral(")\\z"));
            filter.optimize();
        }
        QString top = root;
        // Trailing slashes are dropped so joined paths get single slashes, while a lone "/" is
        // kept: "/src//" becomes "/src".
        while (top.size() > 1 && top.endsWith(QLatin1Char('/')))
            top.chop(1);
        // If the root cannot be opened the stack stays empty and next() lists nothing.
        push(top.toStdString());
    }
    // Closes the folders still open when the walk is dropped before its end.
    ~FolderWalk()
    {
        for (Level& level : stack_)
            closedir(level.dir);
    }
    FolderWalk(FolderWalk const&) = delete;
    FolderWalk& operator=(FolderWalk const&) = delete;

    bool next(std::string& localPath, QString& path)
    {
        while (!stack_.empty()) {
            // top refers into stack_; push() below may move the stack, so top is not used after
            // it.
            Level& top = stack_.back();
            dirent* entry = readdir(top.dir);
            if (!entry) {
                closedir(top.dir);
                stack_.pop_back();
                continue;
            }
            const char* name = entry->d_name;
            if (name[0] == '.')
                continue; // ".", ".." and hidden entries
            // Under the root "/" the name is joined without a second slash.
            std::string full = top.path == "/" ? "/" + std::string(name) : top.path + "/" + name;
            bool isDir = entry->d_type == DT_DIR;
            bool isFile = entry->d_type == DT_REG;
            const bool isLink = entry->d_type == DT_LNK;
            // stat follows links, so a link takes the kind of its target; entries of unknown kind
            // are classified the same way.
            if (isLink || entry->d_type == DT_UNKNOWN) {
                struct stat info {};
                if (stat(full.c_str(), &info) != 0)
                    continue; // a broken link
                isDir = S_ISDIR(info.st_mode);
                isFile = S_ISREG(info.st_mode);
                // For an entry of unknown kind isLink is false, so lstat decides whether it is
                // itself a link; a link to a folder is dropped here rather than entered.
                if (entry->d_type == DT_UNKNOWN && isDir) {
                    struct stat own {};
                    if (lstat(full.c_str(), &own) != 0 || S_ISLNK(own.st_mode))
                        continue;
                }
            }
            if (isDir) {
                // Pushing makes the next readdir come from the subfolder, so its files are listed
                // before the rest of this folder.
                if (recurse_ && !isLink)
                    push(std::move(full));
                continue;
            }
            if (!isFile)
                continue;
            const QString fileName = QString::fromUtf8(name);
            bool matches = false;
            for (QRegularExpression const& filter : filters_) {
                if (filter.match(fileName).hasMatch()) {
                    matches = true;
                    break;
                }
            }
            if (!matches)
                continue;
            // Whether it is readable shows when it is opened.
            path = QString::fromStdString(full);
            localPath = std::move(full);
            return true;
        }
        return false;
    }

private:
    struct Level {
        DIR* dir;
        std::string path;
    };
    void push(std::string path)
    {
        if (DIR* dir = opendir(path.c_str()))
            stack_.push_back({dir, std::move(path)});
    }

    bool recurse_;
    QList<QRegularExpression> filters_;
    std::vector<Level> stack_;
};

} // namespace

// Registers the hit types under their qualified names so hits can pass through queued signal
// connections between threads.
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

// Splits on semicolons and commas, trims each piece and drops empty ones: " *.cpp; ,*.h" gives
// "*.cpp" and "*.h".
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
    // An empty folder or a query the matcher rejects ends the search at once with nothing found.
    if (request.directory.isEmpty()) {
        emit finished(0, 0, false, false);
        return;
    }
    const std::optional<LineMatcher> matcher = LineMatcher::create(request.query, request.options);
    if (!matcher) {
        emit finished(0, 0, false, false);
        return;
    }
    FolderWalk walk(request.directory, nameFilters(request.filters), request.recurse);

    // hardware_concurrency may report 0, which the clamp turns into one reader.
    int readers = readers_;
    if (readers <= 0)
        readers = int(std::clamp(std::thread::hardware_concurrency(), 1u, 4u));
    // Up to 32 queued files per reader; the queue is refilled when it falls under half of that.
    const std::size_t window = std::size_t(readers) * 32;
    std::atomic<int> consumed{0};
    // pool is declared after consumed and reset before it, since readers read consumed through a
    // reference.
    auto pool = std::make_unique<ReaderPool>(readers, *matcher, canceled, consumed);
    std::deque<std::shared_ptr<Job>> pending;

    QElapsedTimer timer;
    timer.start();
    int matches = 0;
    int files = 0;
    bool truncated = false;
    QList<FileHit> batch;
    bool walkEnded = false;
    std::vector<std::shared_ptr<Job>> fresh;

    while (!truncated) {
        if (isCanceled())
            break;
        // Refill the readers' queue in runs, not one file at a time.
        if (!walkEnded && pending.size() < window / 2) {
            while (!walkEnded && pending.size() < window) {
                auto job = std::make_shared<Job>();
                if (!walk.next(job->localPath, job->path)) {
                    walkEnded = true;
                    break;
                }
                pending.push_back(job);
                fresh.push_back(std::move(job));
            }
            pool->push(fresh);
        }
        if (pending.empty())
            break;
        std::shared_ptr<Job> job = std::move(pending.front());
        pending.pop_front();
        // The later job is the eighth still pending, the last one when fewer remain, or job itself
        // when none do: with 3 pending after the pop, index min(3, 8) - 1 = 2 is awaited too.
        if (!pool->wait(*job, pending.empty() ? *job : *pending[std::min(pending.size(), kWaitAhead) - 1]))
            break;
        // A permission-denied file adds neither hits nor a count.
        if (!job->listed)
            continue;
        for (FileHit& hit : job->hits) {
            batch.append(std::move(hit));
            // Up to the 19999th hit the batch may be flushed; the 20000th hit (matches 19999)
            // marks the result truncated and ends both loops, staying in the batch for the final
            // flush.
            if (matches <= kMaxHits - 2) {
                if (batch.size() >= kBatchSize || timer.elapsed() >= kBatchAgeMs) {
                    flush(batch);
                    timer.restart();
                }
            } else {
                truncated = true;
            }
            ++matches;
            // Published so readers shrink the limit of the files they start next.
            consumed.store(matches, std::memory_order_relaxed);
            if (truncated)
                break;
        }
        // Counted after the hits, including the file whose hits ended the search.
        ++files;
    }
    flush(batch);
    emit finished(files, matches, isCanceled(), truncated);
    // Readers still busy with later files stop at their next block.
    pool.reset();
}

// Without a flow object there is no holding back.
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

// After a cancel the batch is cleared without being sent, and sent counts only batches actually
// emitted.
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
