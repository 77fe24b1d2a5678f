#pragma once

#include <atomic>
#include <cctype>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "plugin/ICompletionRegistry.h"

namespace ZOQ::completion {

struct CompletionOptions {
    bool enabled = true;
    std::int32_t minPrefix = 2;
    bool ignoreCase = true;
    bool chooseSingle = false;
    std::int32_t maxVisibleRows = 9;
    std::int32_t maxItems = 200; // below 1: no limit
    bool useKeywords = true;
    bool useBufferWords = true;
};

// The word texts of a language's keyword groups in group order, or nothing
// when no language has that id. The owner answers it from the syntax catalogue.
using KeywordLookup = std::function<std::optional<std::vector<std::string>>(std::string_view languageId)>;

// Identifier words of a text in order, repetitions included; runs that start
// with a digit are skipped whole.
// Word and word-start bytes by the C library's classification, looked up from tables built once.
struct WordBytes {
    bool word[256];
    bool start[256];
    unsigned char lower[256];
};
const WordBytes& wordBytes();

template <typename Word>
void splitWords(std::string_view text, Word&& word)
{
    const WordBytes& classes = wordBytes();
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (!classes.word[c]) {
            ++i;
            continue;
        }
        const std::size_t start = i;
        while (i < n && classes.word[static_cast<unsigned char>(text[i])])
            ++i;
        if (classes.start[c])
            word(text.substr(start, i - start));
    }
}

// Distinct words longer than prefix that start with it (ignoring case), in
// byte order, as items of the given kind. The offered words must outlive it.
class PrefixCollector {
public:
    explicit PrefixCollector(std::string_view prefix);
    void offer(std::string_view word)
    {
        // Most words fail on length or first byte; only the rest take the full comparison.
        if (word.size() > lowPrefix_.size()
            && (lowPrefix_.empty()
                || wordBytes().lower[static_cast<unsigned char>(word[0])] == static_cast<unsigned char>(lowPrefix_[0])))
            offerChecked(word);
    }
    std::vector<plugin::CompletionItem> items(int kind) const;
    const std::string& lowPrefix() const { return lowPrefix_; }

private:
    void offerChecked(std::string_view word);
    std::string lowPrefix_;
    std::unordered_set<std::string_view> words_;
};

// One open document as the document-word index sees it. The index reads the
// text only when the length or the revision differs from what it indexed last.
struct BufferDocument {
    std::uint64_t id = 0;
    std::int64_t length = 0;
    // Counts the edits, so that one keeping the length (overtype, a same-length
    // replace) is noticed too; stays 0 where the owner does not count.
    std::uint64_t revision = 0;
    std::function<std::string()> text;
    // The lines around the caret, read for the document being typed in when it
    // is too long to index again at every keystroke; may be empty.
    std::function<std::string()> nearCaret;
    // The bytes from one offset up to another, for reading a long document a
    // chunk at a time; where not given, the document is read whole.
    std::function<std::string(std::int64_t from, std::int64_t to)> range;
    // The same into a buffer that is reused from chunk to chunk; used instead of range where given.
    std::function<void(std::int64_t from, std::int64_t to, std::string& into)> copyRange;
};
using BufferDocuments = std::function<std::vector<BufferDocument>()>;

class BufferWordIndex;
} // namespace ZOQ::completion

class QTimer;

namespace ZOQ::completion {

class KeywordProvider : public plugin::ICompletionProvider {
public:
    explicit KeywordProvider(KeywordLookup lookup);
    std::vector<plugin::CompletionItem> complete(plugin::CompletionRequest const& request) override;

private:
    KeywordLookup lookup_;
};

class BufferWordProvider : public plugin::ICompletionProvider {
public:
    // Splits every text at each request.
    explicit BufferWordProvider(std::function<std::vector<std::string>()> texts);
    // Keeps an index of the documents' words between requests (BufferWordIndex);
    // long documents are indexed from the event loop, a chunk per pass.
    explicit BufferWordProvider(BufferDocuments documents);
    ~BufferWordProvider() override;
    std::vector<plugin::CompletionItem> complete(plugin::CompletionRequest const& request) override;
    // Whether long documents are still being indexed.
    bool indexing() const;

private:
    std::function<std::vector<std::string>()> texts_;
    BufferDocuments documents_;
    std::unique_ptr<BufferWordIndex> index_;
    std::unique_ptr<QTimer> pump_;
    std::atomic<bool> pumpPosted_{false}; // a wake-up waits in the event loop
    void pump();
    void postPump();
};

} // namespace ZOQ::completion
