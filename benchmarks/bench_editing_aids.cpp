// Per-keystroke cost of the editing aids on large inputs: smart-highlight
// scanning of a 4 MiB document and document-word completion over 100 MB of text.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "editor/CompletionProviders.h"
#include "editor/CompletionWordIndex.h"
#include "editor/SmartHighlight.h"

namespace {
template <typename F>
double millis(F&& f)
{
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

std::string words(std::size_t bytes)
{
    static const char* vocabulary[] = {"alpha", "beta", "gamma", "delta", "foo_bar", "format", "x1", "return"};
    std::string text;
    text.reserve(bytes + 16);
    for (std::size_t i = 0; text.size() < bytes; ++i) {
        text += vocabulary[(i * 7) % 8];
        text += (i % 13 == 0) ? "\n" : " ";
    }
    return text;
}
} // namespace

int main()
{
    const std::string doc = words(4u * 1024 * 1024);
    std::size_t found = 0;
    const double scan = millis([&] {
        found = ZOQ::smarthl::scanOccurrences(doc, "gamma", {false, false, 2, 2000}).size();
    });
    const double step = millis([&] {
        ZOQ::smarthl::stepOccurrence(doc, "gamma", {false, false, 2, 2000}, 4 * 1024 * 1024 - 100, true);
    });
    std::printf("smart highlight, 4 MiB: scan %.1f ms (%zu ranges), step from the end %.1f ms\n", scan, found, step);

    std::vector<std::string> open;
    for (int i = 0; i < 10; ++i)
        open.push_back(words(10u * 1000 * 1000));
    ZOQ::completion::BufferWordProvider provider([&] { return open; });
    std::size_t items = 0;
    const double complete = millis([&] { items = provider.complete({1, "fo", 0, "", false}).size(); });
    std::printf("buffer words, 100 MB, split at each request: %.1f ms (%zu items)\n", complete, items);

    // The index the window uses: the first request reads everything, later
    // keystrokes in one document read only the lines near the caret.
    auto documents = [&] {
        std::vector<ZOQ::completion::BufferDocument> list;
        for (std::size_t i = 0; i < open.size(); ++i) {
            ZOQ::completion::BufferDocument document;
            document.id = i + 1;
            document.length = static_cast<std::int64_t>(open[i].size());
            document.text = [&open, i] { return open[i]; };
            document.nearCaret = [&open, i] { return open[i].substr(open[i].size() - 4096); };
            list.push_back(std::move(document));
        }
        return list;
    };
    ZOQ::completion::BufferWordProvider indexed(documents);
    const double first = millis([&] { items = indexed.complete({1, "fo", 0, "", false}).size(); });
    std::printf("buffer words, 100 MB, index, first request: %.1f ms (%zu items)\n", first, items);
    double worst = 0;
    for (int key = 0; key < 20; ++key) {
        open[0] += key % 2 ? "formula " : "x ";
        worst = std::max(worst, millis([&] { items = indexed.complete({1, "fo", 0, "", false}).size(); }));
    }
    std::printf("buffer words, 100 MB, index, typing in a 10 MB document: worst %.1f ms per keystroke (%zu items)\n",
                worst, items);
    // A document short enough to be indexed again at every keystroke, beside the 100 MB.
    open.push_back(words(1000u * 1000));
    worst = 0;
    for (int key = 0; key < 20; ++key) {
        open.back() += key % 2 ? "formula " : "x ";
        worst = std::max(worst, millis([&] { items = indexed.complete({open.size(), "fo", 0, "", false}).size(); }));
    }
    std::printf("buffer words, 100 MB, index, typing in a 1 MB document: worst %.1f ms per keystroke (%zu items)\n",
                worst, items);
    return 0;
}
