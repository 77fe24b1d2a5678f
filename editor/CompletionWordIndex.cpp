#include "editor/CompletionWordIndex.h"

#include <algorithm>
#include <iterator>
#include <string_view>
#include <unordered_set>

#include "editor/IEditorView.h"
#include "editor/ScintillaEditorView.h"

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

BufferDocument bufferDocumentFor(std::uint64_t id, const IEditorView& view)
{
    BufferDocument document;
    document.id = id;
    document.length = view.length();
    document.text = [&view] { return view.text(); };
    // Only the component's own view reads a range without a copy of the whole text.
    if (const auto* component = dynamic_cast<const ScintillaEditorView*>(&view))
        document.range = [component](std::int64_t from, std::int64_t to) { return component->textInRange(from, to); };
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

BufferWordIndex::BufferWordIndex(std::int64_t liveBytes)
    : limits_{}
{
    limits_.liveBytes = liveBytes;
}

BufferWordIndex::BufferWordIndex(Limits limits)
    : limits_(limits)
{
}

BufferWordIndex::~BufferWordIndex()
{
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (worker_.joinable())
        worker_.join();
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
        // Two chunks at most wait for the worker: the copies stay small.
        if (full || scan.next >= end || jobs_.size() >= 2)
            continue;
        lock.unlock();
        // A word cut at the end of the chunk is read whole with the next one;
        // a chunk that is all one word grows until the word ends.
        const WordBytes& classes = wordBytes();
        std::string text;
        std::size_t keep = 0;
        for (std::int64_t size = limits_.chunkBytes; keep == 0; size *= 2) {
            text = document.range(scan.next, std::min(end, scan.next + size));
            keep = text.size();
            if (text.empty() || scan.next + std::int64_t(keep) >= end)
                break;
            while (keep > 0 && classes.word[static_cast<unsigned char>(text[keep - 1])])
                --keep;
        }
        if (text.empty()) {
            scan.next = end;
            continue;
        }
        text.resize(keep);
        scan.next += std::int64_t(keep);
        ++scan.inFlight;
        lock.lock();
        jobs_.push_back({document.id, scan.generation, std::move(text)});
        if (!worker_.joinable())
            worker_ = std::thread([this] { work(); });
        lock.unlock();
        wake_.notify_one();
    }
    return indexing();
}

void BufferWordIndex::work()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
        if (stopping_)
            return;
        Job job = std::move(jobs_.front());
        jobs_.pop_front();
        lock.unlock();
        std::unordered_set<std::string_view> seen;
        splitWords(job.text, [&seen](std::string_view word) { seen.insert(word); });
        std::vector<std::pair<std::string, std::string>> words;
        words.reserve(seen.size());
        for (const std::string_view word : seen)
            words.emplace_back(lowered(word), std::string(word));
        lock.lock();
        ++done_[job.generation];
        const auto entry = entries_.find(job.id);
        if (entry == entries_.end() || entry->second.scanGeneration != job.generation)
            continue;
        Entry& target = entry->second;
        for (auto& word : words) {
            if (target.freshBytes >= target.freshCap)
                break;
            const std::int64_t bytes = std::int64_t(word.first.size() + word.second.size()) + 64;
            if (target.fresh.insert(std::move(word)).second)
                target.freshBytes += bytes;
        }
    }
}

} // namespace ZOQ::completion
