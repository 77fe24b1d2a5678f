#include "editor/CompletionWordIndex.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <iterator>
#include <string_view>
#include <unordered_set>

#include "editor/IEditorView.h"
#include "editor/ScintillaEditorView.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ZOQ::completion {

namespace {

// Lines and bytes around the caret read for a long document that is being typed in.
constexpr std::int64_t kNearCaretLines = 200;
constexpr std::int64_t kNearCaretBytes = 64 * 1024;

std::int64_t lineEnd(const IEditorView& view, std::int64_t line)
{
    return line + 1 < view.lineCount() ? view.positionForLine(line + 1) : view.length();
}

} // namespace

namespace {

// Bit k is set when byte k of the block is a word byte (ASCII letter, digit
// or '_'); in `digits`, when it is a digit.
std::uint64_t wordMask(const char* data, std::size_t size, std::uint64_t& digits)
{
    const WordBytes& classes = wordBytes();
    std::uint64_t bits = 0;
    digits = 0;
    for (std::size_t k = 0; k < size; ++k) {
        const auto c = static_cast<unsigned char>(data[k]);
        bits |= std::uint64_t(classes.word[c]) << k;
        digits |= std::uint64_t(classes.word[c] && !classes.start[c]) << k;
    }
    return bits;
}

std::uint64_t wordMask64(const char* data, std::uint64_t& digits)
{
#if defined(__SSE2__)
    // Unsigned "x - low < count" as a signed compare with the top bit flipped.
    const __m128i flip = _mm_set1_epi8(char(0x80));
    const __m128i zero = _mm_set1_epi8('0'), ten = _mm_set1_epi8(char(10 ^ 0x80));
    const __m128i a = _mm_set1_epi8('a'), letters = _mm_set1_epi8(char(26 ^ 0x80));
    const __m128i caseBit = _mm_set1_epi8(0x20), underscore = _mm_set1_epi8('_');
    std::uint64_t bits = 0;
    digits = 0;
    for (int part = 0; part < 4; ++part) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 16 * part));
        const __m128i digit = _mm_cmplt_epi8(_mm_xor_si128(_mm_sub_epi8(v, zero), flip), ten);
        const __m128i letter = _mm_cmplt_epi8(_mm_xor_si128(_mm_sub_epi8(_mm_or_si128(v, caseBit), a), flip), letters);
        const __m128i word = _mm_or_si128(_mm_or_si128(digit, letter), _mm_cmpeq_epi8(v, underscore));
        bits |= std::uint64_t(std::uint32_t(_mm_movemask_epi8(word)) & 0xFFFFu) << (16 * part);
        digits |= std::uint64_t(std::uint32_t(_mm_movemask_epi8(digit)) & 0xFFFFu) << (16 * part);
    }
    return bits;
#else
    return wordMask(data, 64, digits);
#endif
}

// Calls run(start, end) for every maximal run of word bytes that does not
// start with a digit, in order. In each block of 64 bytes the runs' first
// bytes and the bytes just after them are bit masks, and the k-th start pairs
// with the k-th end: a run costs two bit scans, not a branch per byte. A run
// that starts with a digit is cleared from the mask beforehand by adding its
// first bit, whose carry runs through the run's bits and clears them.
template <typename Run>
void forEachWordRun(std::string_view text, Run&& run)
{
    const char* data = text.data();
    const std::size_t n = text.size();
    bool pending = false; // a run goes on from the block before
    std::size_t pendingStart = 0;
    std::uint64_t carry = 0;     // the last byte of the block before is in a kept run
    std::uint64_t dropCarry = 0; // a run that started with a digit goes on into this block
    for (std::size_t at = 0; at < n; at += 64) {
        const std::size_t block = std::min<std::size_t>(64, n - at);
        const std::uint64_t valid = block == 64 ? ~std::uint64_t(0) : (std::uint64_t(1) << block) - 1;
        std::uint64_t digits = 0;
        const std::uint64_t bits = block == 64 ? wordMask64(data + at, digits) : wordMask(data + at, block, digits);
        const std::uint64_t digitStarts = (bits & digits & ~((bits << 1) | carry | dropCarry)) | (bits & dropCarry);
        const std::uint64_t sum = bits + digitStarts;
        const std::uint64_t kept = sum & bits;
        dropCarry = sum < bits ? 1 : 0; // the carry left the block: the run goes on
        const std::uint64_t before = (kept << 1) | carry;
        std::uint64_t starts = kept & ~before;
        std::uint64_t ends = ~kept & before & valid;
        carry = kept >> 63;
        if (pending) {
            if (!ends)
                continue;
            run(pendingStart, at + std::size_t(std::countr_zero(ends)));
            ends &= ends - 1;
            pending = false;
        }
        while (starts) {
            const std::size_t start = at + std::size_t(std::countr_zero(starts));
            starts &= starts - 1;
            if (!ends) {
                pending = true;
                pendingStart = start;
                break;
            }
            run(start, at + std::size_t(std::countr_zero(ends)));
            ends &= ends - 1;
        }
    }
    if (pending)
        run(pendingStart, n);
}

constexpr std::uint64_t kMix = 0x9E3779B97F4A7C15ull;

inline std::uint64_t load8(const char* data)
{
    std::uint64_t x;
    std::memcpy(&x, data, 8);
    return x;
}

inline std::uint64_t finish(std::uint64_t h)
{
    h ^= h >> 29;
    h *= 0xBF58476D1CE4E5B9ull;
    return h ^ (h >> 32);
}

// A hash of the word's bytes; `text` is the whole text the word lies in, so
// that a short word may be read as the eight bytes around it. For words of up
// to eight bytes every step is invertible: two such words of one length have
// the same hash only when their bytes are the same.
[[gnu::always_inline]] inline std::uint64_t wordHash(std::string_view text, std::size_t start, std::size_t end)
{
    const char* data = text.data();
    const std::size_t size = end - start;
    if (size <= 8) {
        std::uint64_t x = 0;
        if (std::endian::native == std::endian::little && start + 8 <= text.size()) {
            x = load8(data + start);
            if (size < 8)
                x &= (std::uint64_t(1) << (8 * size)) - 1;
        } else {
            std::memcpy(&x, data + start, size);
        }
        // One multiply: the table is indexed by the top bits, which it mixes well.
        return (x ^ size) * kMix;
    }
    std::uint64_t h = size * kMix;
    std::size_t at = start;
    for (; at + 8 < end; at += 8)
        h = (std::rotl(h, 23) ^ load8(data + at)) * kMix;
    return finish((std::rotl(h, 23) ^ load8(data + end - 8)) * kMix);
}

} // namespace

// Inlined into the loop of of(): a call per word costs as much as the look-up.
[[gnu::always_inline]] inline void DistinctWords::add(const char* data, std::size_t size, std::uint64_t hash)
{
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = std::size_t(hash >> shift_);; i = (i + 1) & mask) {
        Slot& slot = slots_[i];
        if (slot.stamp != stamp_) {
            slot = {hash, data, size, stamp_};
            words_.emplace_back(data, size);
            if (words_.size() * 2 > slots_.size())
                grow();
            return;
        }
        if (slot.hash == hash && slot.size == size && (size <= 8 || std::memcmp(slot.data, data, size) == 0))
            return;
    }
}

const std::vector<std::string_view>& DistinctWords::of(std::string_view text)
{
    words_.clear();
    if (++stamp_ == 0) {
        for (Slot& slot : slots_)
            slot.stamp = 0;
        stamp_ = 1;
    }
    if (slots_.empty()) {
        slots_.resize(1024);
        shift_ = 64 - 10;
    }
    forEachWordRun(
        text, [&](std::size_t start, std::size_t end) __attribute__((always_inline)) {
            add(text.data() + start, end - start, wordHash(text, start, end));
        });
    return words_;
}

void DistinctWords::grow()
{
    std::vector<Slot> old(slots_.size() * 2);
    old.swap(slots_);
    --shift_;
    const std::size_t mask = slots_.size() - 1;
    for (const Slot& slot : old) {
        if (slot.stamp != stamp_)
            continue;
        std::size_t i = std::size_t(slot.hash >> shift_);
        while (slots_[i].stamp == stamp_)
            i = (i + 1) & mask;
        slots_[i] = slot;
    }
}

BufferDocument bufferDocumentFor(std::uint64_t id, const IEditorView& view)
{
    BufferDocument document;
    document.id = id;
    document.length = view.length();
    document.text = [&view] { return view.text(); };
    // Only the component's own view reads a range without a copy of the whole text.
    if (const auto* component = dynamic_cast<const ScintillaEditorView*>(&view)) {
        document.range = [component](std::int64_t from, std::int64_t to) { return component->textInRange(from, to); };
        document.copyRange = [component](std::int64_t from, std::int64_t to, std::string& into) {
            component->copyRangeInto(from, to, into);
        };
    }
    document.nearCaret = [&view]() -> std::string {
        const std::int64_t line = view.caretPosition().line;
        const std::int64_t last = std::min(view.lineCount() - 1, line + kNearCaretLines);
        std::int64_t first = std::max<std::int64_t>(0, line - kNearCaretLines);
        if (lineEnd(view, last) - view.positionForLine(first) > kNearCaretBytes) {
            // Long lines: the caret's own line only, and not even that when it alone is too long.
            if (lineEnd(view, line) - view.positionForLine(line) > kNearCaretBytes)
                return {};
            return view.textOfLines(line, line);
        }
        return view.textOfLines(first, last);
    };
    return document;
}

namespace {

std::string lowered(std::string_view word)
{
    const WordBytes& classes = wordBytes();
    std::string lower(word);
    for (char& c : lower)
        c = static_cast<char>(classes.lower[static_cast<unsigned char>(c)]);
    return lower;
}

// Offers the words of a sorted range of (lower-case, word) pairs that start with the prefix.
template <typename Words>
void offerFrom(const Words& words, PrefixCollector& collector)
{
    const std::string& prefix = collector.lowPrefix();
    auto it = std::lower_bound(words.begin(), words.end(), prefix,
                               [](const auto& word, const std::string& p) { return word.first < p; });
    for (; it != words.end() && it->first.compare(0, prefix.size(), prefix) == 0; ++it)
        collector.offer(it->second);
}

} // namespace

namespace {

int workersFor(const WordIndexLimits& limits)
{
    if (limits.workers > 0)
        return limits.workers;
    // Two split a 100 MiB document about as fast as four (0.06 s against 0.05 to
    // 0.07 s to the quiet) for less CPU (110 ms against 127 ms); one takes 0.13 s.
    return std::clamp(int(std::thread::hardware_concurrency() / 2), 1, 2);
}

} // namespace

BufferWordIndex::BufferWordIndex(std::int64_t liveBytes)
    : limits_{}
{
    limits_.liveBytes = liveBytes;
    workerCount_ = workersFor(limits_);
}

BufferWordIndex::BufferWordIndex(Limits limits)
    : limits_(limits)
    , workerCount_(workersFor(limits_))
{
}

BufferWordIndex::~BufferWordIndex()
{
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread& worker : workers_)
        worker.join();
}

void BufferWordIndex::build(Entry& entry, const std::string& text)
{
    std::unordered_set<std::string_view> seen;
    splitWords(text, [&seen](std::string_view word) { seen.insert(word); });
    entry.words.clear();
    entry.words.reserve(seen.size());
    for (const std::string_view word : seen)
        entry.words.emplace_back(lowered(word), std::string(word));
    std::sort(entry.words.begin(), entry.words.end());
}

void BufferWordIndex::startScan(std::uint64_t id, const BufferDocument& document)
{
    Scan& scan = scans_[id];
    scan.generation = ++generations_;
    scan.next = 0;
    scan.length = document.length;
    scan.revision = document.revision;
    scan.inFlight = 0;
    const std::lock_guard lock(mutex_);
    Entry& entry = entries_[id];
    entry.scanGeneration = scan.generation;
    entry.fresh.clear();
    entry.freshBytes = 0;
    entry.freshCap = std::min(limits_.wordCap, std::max<std::int64_t>(document.length / limits_.wordShare, 4096));
}

void BufferWordIndex::collect(const std::vector<BufferDocument>& documents, std::uint64_t typingIn,
                              PrefixCollector& collector)
{
    nearCaret_.clear();
    std::unordered_set<std::uint64_t> open;
    for (const BufferDocument& document : documents)
        open.insert(document.id);
    {
        const std::lock_guard lock(mutex_);
        for (auto it = entries_.begin(); it != entries_.end();) {
            if (open.count(it->first) == 0) {
                if (const auto scan = scans_.find(it->first); scan != scans_.end()) {
                    done_.erase(scan->second.generation);
                    scans_.erase(scan);
                }
                it = entries_.erase(it);
            } else {
                ++it;
            }
        }
    }

    for (const BufferDocument& document : documents) {
        Entry& entry = [&]() -> Entry& {
            const std::lock_guard lock(mutex_); // the worker looks entries up
            return entries_[document.id];
        }();
        const bool current = entry.length == document.length && entry.revision == document.revision;
        const bool typing = document.id == typingIn;
        const auto scan = scans_.find(document.id);
        if (document.length > limits_.wholeBytes && document.range) {
            // Long: read in the background. The document being typed in keeps
            // what it has (or its scan under way), completed by the words near the caret.
            const bool known = entry.length >= 0 || scan != scans_.end();
            if (!current && !(typing && known)
                && (scan == scans_.end() || scan->second.length != document.length
                    || scan->second.revision != document.revision))
                startScan(document.id, document);
            if (typing && (!current || scans_.count(document.id)) && document.nearCaret)
                nearCaret_.push_back(document.nearCaret());
        } else if (!current) {
            const bool reindex = !typing || document.length <= limits_.liveBytes || entry.length < 0;
            if (reindex) {
                if (const auto stale = scans_.find(document.id); stale != scans_.end()) {
                    const std::lock_guard lock(mutex_);
                    done_.erase(stale->second.generation);
                    entry.scanGeneration = 0;
                    scans_.erase(stale);
                }
                build(entry, document.text ? document.text() : std::string());
                {
                    const std::lock_guard lock(mutex_);
                    entry.found.clear();
                    entry.fresh.clear();
                }
                entry.length = document.length;
                entry.revision = document.revision;
            } else if (document.nearCaret) {
                nearCaret_.push_back(document.nearCaret());
            }
        }
        offerFrom(entry.words, collector);
        const std::lock_guard lock(mutex_);
        offerFrom(entry.found, collector);
        offerFrom(entry.fresh, collector);
    }
    for (const std::string& text : nearCaret_)
        splitWords(text, [&collector](std::string_view word) { collector.offer(word); });
}

bool BufferWordIndex::advance(const std::vector<BufferDocument>& documents)
{
    struct DropSpares {
        BufferWordIndex& index;
        ~DropSpares()
        {
            if (index.scans_.empty()) {
                const std::lock_guard lock(index.mutex_);
                index.spare_.clear();
                index.spare_.shrink_to_fit();
            }
        }
    } dropSpares{*this};
    // A scan of a document no longer open ends here.
    for (auto it = scans_.begin(); it != scans_.end();) {
        const bool open = std::any_of(documents.begin(), documents.end(),
                                      [&](const BufferDocument& document) { return document.id == it->first; });
        if (open) {
            ++it;
            continue;
        }
        const std::lock_guard lock(mutex_);
        done_.erase(it->second.generation);
        if (const auto entry = entries_.find(it->first); entry != entries_.end())
            entry->second.scanGeneration = 0;
        it = scans_.erase(it);
    }
    for (const BufferDocument& document : documents) {
        const auto found = scans_.find(document.id);
        if (found == scans_.end() || !document.range)
            continue;
        Scan& scan = found->second;
        const std::int64_t end = std::min(scan.length, document.length);
        std::unique_lock lock(mutex_);
        scan.inFlight -= std::exchange(done_[scan.generation], 0);
        Entry& entry = entries_[document.id];
        const bool full = entry.freshBytes >= entry.freshCap;
        if ((scan.next >= end || full) && scan.inFlight == 0) {
            // Done: the words of this scan replace those of the one before.
            entry.found = std::move(entry.fresh);
            entry.fresh.clear();
            entry.length = scan.length;
            entry.revision = scan.revision;
            entry.scanGeneration = 0;
            done_.erase(scan.generation);
            scans_.erase(found);
            continue;
        }
        lock.unlock();
        // A chunk at most waits for each worker: the copies, fresh memory at
        // first, stay few. And a call reads at most a chunk per worker, however
        // fast the workers take them, so that the window is never kept from its
        // events for longer than that: each chunk they finish brings the next call.
        const WordBytes& classes = wordBytes();
        for (int read = 0; scan.next < end && read < workerCount_; ++read) {
            {
                const std::lock_guard check(mutex_);
                if (entry.freshBytes >= entry.freshCap || jobs_.size() >= std::size_t(workerCount_))
                    break;
            }
            // A word cut at the end of the chunk is read whole with the next one;
            // a chunk that is all one word grows until the word ends.
            std::string text;
            {
                const std::lock_guard spare(mutex_);
                if (!spare_.empty()) {
                    text = std::move(spare_.back());
                    spare_.pop_back();
                }
            }
            std::size_t keep = 0;
            for (std::int64_t size = limits_.chunkBytes; keep == 0; size *= 2) {
                const std::int64_t to = std::min(end, scan.next + size);
                if (document.copyRange)
                    document.copyRange(scan.next, to, text);
                else
                    text = document.range(scan.next, to);
                keep = text.size();
                if (text.empty() || scan.next + std::int64_t(keep) >= end)
                    break;
                while (keep > 0 && classes.word[static_cast<unsigned char>(text[keep - 1])])
                    --keep;
            }
            if (text.empty()) {
                scan.next = end;
                break;
            }
            text.resize(keep);
            scan.next += std::int64_t(keep);
            ++scan.inFlight;
            {
                const std::lock_guard queue(mutex_);
                jobs_.push_back({document.id, scan.generation, std::move(text)});
                // A worker more while more jobs wait than workers do.
                if (workers_.size() < std::size_t(workerCount_) && jobs_.size() > idle_)
                    workers_.emplace_back([this] { work(); });
            }
            wake_.notify_one();
        }
    }
    return indexing();
}

void BufferWordIndex::work()
{
    DistinctWords distinct;
    std::vector<std::pair<std::string, std::string>> words;
    std::unique_lock lock(mutex_);
    for (;;) {
        ++idle_;
        wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
        --idle_;
        if (stopping_)
            return;
        Job job = std::move(jobs_.front());
        jobs_.pop_front();
        lock.unlock();
        words.clear();
        for (const std::string_view word : distinct.of(job.text))
            words.emplace_back(lowered(word), std::string(word));
        lock.lock();
        ++done_[job.generation];
        // The buffer is kept at its size for the next chunk.
        if (spare_.size() < 2 * std::size_t(workerCount_)
            && std::int64_t(job.text.capacity()) <= 2 * limits_.chunkBytes + 64)
            spare_.push_back(std::move(job.text));
        const auto entry = entries_.find(job.id);
        if (entry != entries_.end() && entry->second.scanGeneration == job.generation) {
            Entry& target = entry->second;
            for (auto& word : words) {
                if (target.freshBytes >= target.freshCap)
                    break;
                const std::int64_t bytes = std::int64_t(word.first.size() + word.second.size()) + 64;
                if (target.fresh.insert(std::move(word)).second)
                    target.freshBytes += bytes;
            }
        }
        if (onChunkDone_) {
            lock.unlock();
            onChunkDone_();
            lock.lock();
        }
    }
}

} // namespace ZOQ::completion
