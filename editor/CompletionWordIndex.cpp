#include "editor/CompletionWordIndex.h"

#include <algorithm>
#include <string_view>
#include <unordered_set>

#include "editor/IEditorView.h"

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

void BufferWordIndex::build(Entry& entry, const std::string& text)
{
    std::unordered_set<std::string_view> seen;
    splitWords(text, [&seen](std::string_view word) { seen.insert(word); });
    const WordBytes& classes = wordBytes();
    entry.words.clear();
    entry.words.reserve(seen.size());
    for (const std::string_view word : seen) {
        std::string lower(word);
        for (char& c : lower)
            c = static_cast<char>(classes.lower[static_cast<unsigned char>(c)]);
        entry.words.emplace_back(std::move(lower), std::string(word));
    }
    std::sort(entry.words.begin(), entry.words.end());
}

void BufferWordIndex::collect(const std::vector<BufferDocument>& documents, std::uint64_t typingIn,
                              PrefixCollector& collector)
{
    nearCaret_.clear();
    std::unordered_set<std::uint64_t> open;
    for (const BufferDocument& document : documents)
        open.insert(document.id);
    for (auto it = entries_.begin(); it != entries_.end();) {
        if (open.count(it->first) == 0)
            it = entries_.erase(it);
        else
            ++it;
    }

    const std::string& prefix = collector.lowPrefix();
    for (const BufferDocument& document : documents) {
        Entry& entry = entries_[document.id];
        if (entry.length != document.length || entry.revision != document.revision) {
            const bool reindex = document.id != typingIn || document.length <= liveBytes_ || entry.length < 0;
            if (reindex) {
                build(entry, document.text ? document.text() : std::string());
                entry.length = document.length;
                entry.revision = document.revision;
            } else if (document.nearCaret) {
                nearCaret_.push_back(document.nearCaret());
            }
        }
        auto it = std::lower_bound(entry.words.begin(), entry.words.end(), prefix,
                                   [](const auto& word, const std::string& p) { return word.first < p; });
        for (; it != entry.words.end() && it->first.compare(0, prefix.size(), prefix) == 0; ++it)
            collector.offer(it->second);
    }
    for (const std::string& text : nearCaret_)
        splitWords(text, [&collector](std::string_view word) { collector.offer(word); });
}

} // namespace ZOQ::completion
