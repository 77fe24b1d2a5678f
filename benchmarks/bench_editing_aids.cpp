// Per-keystroke cost of the editing aids on large inputs: smart-highlight
// scanning of a whole 4 MiB document, and document-word completion over 100 MB
// of real source text (the headers in /usr/include, else this repository).
//   bench_editing_aids [source folder]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <QCoreApplication>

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

// The text of a real source tree, repeated up to `bytes`; each document starts
// at another file, so the documents differ.
std::string sourceText(const std::vector<std::filesystem::path>& files, std::size_t first, std::size_t bytes)
{
    std::string text;
    text.reserve(bytes + (1 << 16));
    for (std::size_t i = first; text.size() < bytes && !files.empty(); ++i) {
        std::ifstream in(files[i % files.size()], std::ios::binary);
        text.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    text.resize(std::min(text.size(), bytes));
    return text;
}

std::vector<std::filesystem::path> sourceFiles(const std::filesystem::path& root)
{
    std::vector<std::filesystem::path> files;
    std::error_code error;
    for (auto it = std::filesystem::recursive_directory_iterator(root, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
        const std::string ext = it->path().extension().string();
        if (it->is_regular_file(error) && (ext == ".h" || ext == ".hpp" || ext == ".cpp" || ext == ".c" || ext.empty()))
            files.push_back(it->path());
    }
    std::sort(files.begin(), files.end());
    return files;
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

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    std::string doc = words(4u * 1024 * 1024);
    std::size_t found = 0;
    // A word that occurs once, at the end: the scan reads all 4 MiB, as it does
    // for a word with fewer occurrences than the highlight cap.
    doc += " omega";
    const double scan = millis([&] {
        found = ZOQ::smarthl::scanOccurrences(doc, "omega", {false, false, 2, 2000}).size();
    });
    const double every = millis([&] {
        found += ZOQ::smarthl::scanOccurrences(doc, "gamma", {false, false, 2, 0}).size();
    });
    const double step = millis([&] {
        ZOQ::smarthl::stepOccurrence(doc, "gamma", {false, false, 2, 2000}, 4 * 1024 * 1024 - 100, true);
    });
    std::printf("smart highlight, whole 4 MiB: a word found once %.1f ms, every one of a common word %.1f ms "
                "(%zu ranges in all), step from the end %.1f ms\n",
                scan, every, found, step);

    const std::filesystem::path root = argc > 1                                      ? argv[1]
                                       : std::filesystem::exists("/usr/include/c++") ? "/usr/include"
                                                                                     : ZOQ_SOURCE_DIR;
    const std::vector<std::filesystem::path> files = sourceFiles(root);
    if (files.empty()) {
        std::printf("no source files under %s\n", root.c_str());
        return 1;
    }
    std::vector<std::string> open;
    for (std::size_t i = 0; i < 10; ++i)
        open.push_back(sourceText(files, i * files.size() / 10, 10u * 1000 * 1000));
    std::printf("completion vocabulary: the words of %zu files under %s\n", files.size(), root.c_str());
    ZOQ::completion::BufferWordProvider provider([&] { return open; });
    std::size_t items = 0;
    const double complete = millis([&] { items = provider.complete({1, "fo", 0, "", false}).size(); });
    std::printf("buffer words, 100 MB, split at each request: %.1f ms (%zu items)\n", complete, items);

    // The index the window uses: the first request reads no long document
    // whole, later keystrokes in one document read only the lines near the caret.
    auto documents = [&] {
        std::vector<ZOQ::completion::BufferDocument> list;
        for (std::size_t i = 0; i < open.size(); ++i) {
            ZOQ::completion::BufferDocument document;
            document.id = i + 1;
            document.length = static_cast<std::int64_t>(open[i].size());
            document.text = [&open, i] { return open[i]; };
            document.nearCaret = [&open, i] { return open[i].substr(open[i].size() - 4096); };
            document.range = [&open, i](std::int64_t from, std::int64_t to) {
                return open[i].substr(std::size_t(from), std::size_t(to - from));
            };
            list.push_back(std::move(document));
        }
        return list;
    };
    ZOQ::completion::BufferWordProvider indexed(documents);
    const double first = millis([&] { items = indexed.complete({1, "fo", 0, "", false}).size(); });
    std::printf("buffer words, 100 MB, index, first request: %.1f ms (%zu items)\n", first, items);
    // Long documents are read in the background; the event loop drives it.
    const double rest = millis([&] {
        while (indexed.indexing()) {
            QCoreApplication::processEvents();
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    items = indexed.complete({1, "fo", 0, "", false}).size();
    std::printf("buffer words, 100 MB, index, until complete: %.1f ms more (%zu items)\n", rest, items);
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
