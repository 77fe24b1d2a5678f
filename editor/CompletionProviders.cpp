/*
 * Implements the word helpers and the two completion sources. A byte table built once classifies
 * word bytes and lowers ASCII case. PrefixCollector keeps the distinct words that extend a prefix,
 * ignoring case, and returns them sorted. KeywordProvider splits the language's keyword groups at
 * each request. BufferWordProvider either splits caller-supplied texts each time or asks a
 * BufferWordIndex, whose background chunks are driven from the GUI event loop by a timer and
 * queued wake-ups.
 */
#include "editor/CompletionProviders.h"

#include "editor/CompletionWordIndex.h"

#include "shared/AsciiCase.h"

#include <algorithm>

#include <QTimer>

namespace ZOQ::completion {

const WordBytes& wordBytes()
{
    // A function-local static is initialised once even when index worker threads reach it first.
    static const WordBytes classes = [] {
        WordBytes b{};
        for (int i = 0; i < 256; ++i) {
            // ASCII classes and case, whatever the locale: the text is UTF-8.
            const bool letter = (i >= 'a' && i <= 'z') || (i >= 'A' && i <= 'Z');
            b.word[i] = i == '_' || letter || (i >= '0' && i <= '9');
            b.start[i] = i == '_' || letter;
            b.lower[i] = static_cast<unsigned char>(asciiLower(static_cast<char>(i)));
        }
        return b;
    }();
    return classes;
}

PrefixCollector::PrefixCollector(std::string_view prefix)
    : lowPrefix_(asciiLower(prefix))
{
}

void PrefixCollector::offerChecked(std::string_view word)
{
    const std::size_t n = lowPrefix_.size();
    // A word no longer than the prefix is dropped: the list offers only words that extend what was
    // typed.
    if (word.size() <= n)
        return;
    for (std::size_t i = 0; i < n; ++i) {
        if (asciiLower(word[i]) != lowPrefix_[i])
            return;
    }
    words_.insert(word);
}

std::vector<plugin::CompletionItem> PrefixCollector::items(int kind) const
{
    // The set is unordered, and sorting the views compares raw bytes, so "Zeta" comes before
    // "alpha".
    std::vector<std::string_view> sorted(words_.begin(), words_.end());
    std::sort(sorted.begin(), sorted.end());
    std::vector<plugin::CompletionItem> out;
    out.reserve(sorted.size());
    for (auto w : sorted)
        out.push_back({std::string(w), {}, kind});
    return out;
}

KeywordProvider::KeywordProvider(KeywordLookup lookup)
    : lookup_(std::move(lookup))
{
}

std::vector<plugin::CompletionItem> KeywordProvider::complete(plugin::CompletionRequest const& request)
{
    if (request.languageId.empty() || !lookup_)
        return {};
    const auto groups = lookup_(request.languageId);
    if (!groups)
        return {};
    PrefixCollector collector(request.prefix);
    for (const auto& group : *groups)
        splitWords(group, [&](std::string_view w) { collector.offer(w); });
    return collector.items(1);
}

BufferWordProvider::BufferWordProvider(std::function<std::vector<std::string>()> texts)
    : texts_(std::move(texts))
{
}

BufferWordProvider::BufferWordProvider(BufferDocuments documents)
    : documents_(std::move(documents))
    , index_(std::make_unique<BufferWordIndex>())
    , pump_(std::make_unique<QTimer>())
{
    // Each chunk a worker finishes brings the next ones at once, through the
    // event loop; the timer only keeps the scan going should a wake-up be missed.
    pump_->setInterval(50);
    // The timer fires on the GUI thread, while the index calls the chunk callback from a worker
    // thread, so that callback only posts a wake-up.
    QObject::connect(pump_.get(), &QTimer::timeout, [this] { pump(); });
    index_->setOnChunkDone([this] { postPump(); });
}

BufferWordProvider::~BufferWordProvider()
{
    // The workers go first: none may post to the timer once it is gone.
    index_.reset();
}

void BufferWordProvider::postPump()
{
    // The exchange keeps at most one wake-up waiting in the event loop, however many chunks
    // finish. pump clears the flag before advancing, so a chunk finished during advance posts
    // another.
    if (!pumpPosted_.exchange(true))
        QMetaObject::invokeMethod(
            pump_.get(), [this] { pump(); }, Qt::QueuedConnection);
}

void BufferWordProvider::pump()
{
    pumpPosted_.store(false);
    // advance reports whether any scan remains; the timer stops once none does.
    if (!index_->advance(documents_()))
        pump_->stop();
}

bool BufferWordProvider::indexing() const
{
    return index_ && index_->indexing();
}

std::vector<plugin::CompletionItem> BufferWordProvider::complete(plugin::CompletionRequest const& request)
{
    // An empty prefix yields nothing here, while keywords are still all offered for it.
    if (request.prefix.empty() || (!texts_ && !documents_))
        return {};
    PrefixCollector collector(request.prefix);
    if (documents_) {
        const std::vector<BufferDocument> documents = documents_();
        index_->collect(documents, request.doc, collector);
        std::vector<plugin::CompletionItem> items = collector.items(2);
        // The scan is started only when one is pending and the timer is idle, so repeated requests
        // do not restart it.
        if (index_->indexing() && !pump_->isActive()) {
            // The first chunks go to the workers once the list is shown.
            postPump();
            pump_->start();
        }
        return items;
    }
    // Kept in a local until items() has copied the words, since the collector holds views into
    // these strings.
    const auto texts = texts_();
    for (const auto& text : texts)
        splitWords(text, [&](std::string_view w) { collector.offer(w); });
    return collector.items(2);
}

} // namespace ZOQ::completion
