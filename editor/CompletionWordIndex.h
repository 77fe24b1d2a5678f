#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "editor/CompletionProviders.h"

namespace ZOQ {
class IEditorView;
}

namespace ZOQ::completion {

// The distinct words of a text, as splitWords finds them, each once and in no
// particular order. Built for the index's background scans, where a chunk of a
// long document holds the same few words many times over: the bytes are
// classified a block at a time and each word is looked up by a hash of its
// bytes, so that a repeated word costs a probe rather than a string hash and a
// compare. Keeps its table between texts; the views point into the last text.
class DistinctWords {
public:
    const std::vector<std::string_view>& of(std::string_view text);

private:
    struct Slot {
        std::uint64_t hash = 0;
        const char* data = nullptr;
        std::size_t size = 0;
        std::uint32_t stamp = 0; // the slot is in use for the text of this stamp only
    };
    void add(const char* data, std::size_t size, std::uint64_t hash);
    void grow();

    std::vector<Slot> slots_;
    std::vector<std::string_view> words_;
    std::uint32_t stamp_ = 0;
    int shift_ = 64; // a hash's top bits index the slots
};

// A document as the index needs it, read through its view; the view must
// outlive the record (it is used during one request only).
BufferDocument bufferDocumentFor(std::uint64_t id, const IEditorView& view);

// The distinct words of every open document, kept between requests so that a
// keystroke costs a look-up instead of a pass over all open text. Each
// document's words are indexed again when its length or revision changes; the document
// being typed in is indexed again only while it is at most `liveBytes` long,
// and beyond that its stored words are completed by the words near the caret.
// A document longer than `wholeBytes` is never read whole at a request: it is
// read a chunk at a time by advance(), and worker threads split the chunks,
// so that typing never waits for it; until it is done, a request is answered
// from the words found so far and those near the caret. The words kept for one
// document are bounded by a share of its length and a cap.
struct WordIndexLimits {
    std::int64_t liveBytes = 256 * 1024;
    std::int64_t wholeBytes = 4 * 1024 * 1024;
    std::int64_t chunkBytes = 256 * 1024;    // small buffers, reused: fresh memory is slow to touch
    std::int64_t wordShare = 2;              // a long document's words take at most 1/wordShare of its length
    std::int64_t wordCap = 64 * 1024 * 1024; // and at most this many bytes
    int workers = 0;                         // threads that split chunks; 0: by the machine's cores
};

class BufferWordIndex {
public:
    using Limits = WordIndexLimits;
    static constexpr std::int64_t kDefaultLiveBytes = 256 * 1024;

    explicit BufferWordIndex(std::int64_t liveBytes = kDefaultLiveBytes);
    explicit BufferWordIndex(Limits limits);
    ~BufferWordIndex();
    BufferWordIndex(const BufferWordIndex&) = delete;
    BufferWordIndex& operator=(const BufferWordIndex&) = delete;

    // Offers every indexed word that starts with the collector's prefix. The
    // collector keeps views into the index: take its items before the next call.
    void collect(const std::vector<BufferDocument>& documents, std::uint64_t typingIn, PrefixCollector& collector);
    // Reads the next chunk of each long document being indexed and hands it to
    // the worker; call it on the thread that owns the documents. True while
    // work is left.
    bool advance(const std::vector<BufferDocument>& documents);
    bool indexing() const { return !scans_.empty(); }
    // Called on a worker thread each time a chunk has been split, so that the
    // owner can call advance() again at once rather than poll; set it before
    // the first request.
    void setOnChunkDone(std::function<void()> callback) { onChunkDone_ = std::move(callback); }
    std::size_t indexedDocuments() const { return entries_.size(); }

private:
    using WordSet = std::set<std::pair<std::string, std::string>>;
    struct Entry {
        std::int64_t length = -1;
        std::uint64_t revision = 0;
        // Distinct words keyed by their lower-case form, sorted by it, for prefix look-up.
        std::vector<std::pair<std::string, std::string>> words;
        // A long document's words, filled by the worker (under mutex_).
        WordSet found;
        WordSet fresh; // of a scan under way, until it replaces found
        std::int64_t freshBytes = 0;
        std::int64_t freshCap = 0;
        std::uint64_t scanGeneration = 0; // of the scan under way, 0 when none
    };
    // A long document being read a chunk at a time; kept by the owning thread only.
    struct Scan {
        std::uint64_t generation = 0;
        std::int64_t next = 0;
        std::int64_t length = 0;
        std::uint64_t revision = 0;
        int inFlight = 0;
    };
    struct Job {
        std::uint64_t id = 0;
        std::uint64_t generation = 0;
        std::string text;
    };
    static void build(Entry& entry, const std::string& text);
    void startScan(std::uint64_t id, const BufferDocument& document);
    void work();

    Limits limits_;
    std::unordered_map<std::uint64_t, Entry> entries_;
    std::unordered_map<std::uint64_t, Scan> scans_;
    std::vector<std::string> nearCaret_; // held while the collector refers to it
    std::uint64_t generations_ = 0;

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Job> jobs_;
    std::vector<std::string> spare_;              // chunk buffers the workers are done with
    std::unordered_map<std::uint64_t, int> done_; // chunks finished per scan generation, for advance()
    bool stopping_ = false;
    std::vector<std::thread> workers_;
    std::size_t idle_ = 0; // workers waiting for a job
    int workerCount_ = 1;
    std::function<void()> onChunkDone_;
};

} // namespace ZOQ::completion
