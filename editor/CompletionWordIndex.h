#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "editor/CompletionProviders.h"

namespace ZOQ {
class IEditorView;
}

namespace ZOQ::completion {

// A document as the index needs it, read through its view; the view must
// outlive the record (it is used during one request only).
BufferDocument bufferDocumentFor(std::uint64_t id, const IEditorView& view);

// The distinct words of every open document, kept between requests so that a
// keystroke costs a look-up instead of a pass over all open text. Each
// document's words are indexed again when its length or revision changes; the document
// being typed in is indexed again only while it is at most `liveBytes` long,
// and beyond that its stored words are completed by the words near the caret.
class BufferWordIndex {
public:
    static constexpr std::int64_t kDefaultLiveBytes = 256 * 1024;

    explicit BufferWordIndex(std::int64_t liveBytes = kDefaultLiveBytes) : liveBytes_(liveBytes) {}

    // Offers every indexed word that starts with the collector's prefix. The
    // collector keeps views into the index: take its items before the next call.
    void collect(const std::vector<BufferDocument>& documents, std::uint64_t typingIn, PrefixCollector& collector);
    std::size_t indexedDocuments() const { return entries_.size(); }

private:
    struct Entry {
        std::int64_t length = -1;
        std::uint64_t revision = 0;
        // Distinct words keyed by their lower-case form, sorted by it, for prefix look-up.
        std::vector<std::pair<std::string, std::string>> words;
    };
    static void build(Entry& entry, const std::string& text);

    std::int64_t liveBytes_;
    std::unordered_map<std::uint64_t, Entry> entries_;
    std::vector<std::string> nearCaret_; // held while the collector refers to it
};

} // namespace ZOQ::completion
