// Palette filtering over a large workspace: the time of one keystroke's
// refilter (copy of the file entries, score, sort) for each prefix of a few
// queries, and the same ranking against fzf --filter when fzf is installed.
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <random>
#include <vector>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>

#include "commands/PaletteEntry.h"
#include "commands/PaletteMatching.h"

namespace {

// Builds count synthetic absolute paths from a fixed-seed generator, so every run and every query
// sees the same list. Each path is a folder, one to four directory parts, then a file name. The
// name joins two parts, the index i and an extension, and the index keeps every name distinct.
QStringList workspacePaths(int count)
{
    static const char* const folders[] = {"src",         "include", "tests",   "docs",      "tools",
                                          "third_party", "build",   "plugins", "resources", "scripts"};
    static const char* const parts[] = {"core",   "editor", "main",   "view",    "model",  "util",  "net",    "io",
                                        "parser", "lexer",  "window", "palette", "syntax", "theme", "config", "widget"};
    static const char* const extensions[] = {".cpp", ".h", ".py", ".md", ".json", ".txt", ".js", ".ts"};
    std::mt19937 random(20261215);
    QStringList paths;
    paths.reserve(count);
    for (int i = 0; i < count; ++i) {
        QString path = QStringLiteral("/home/user/workspace/");
        path += QLatin1String(folders[random() % std::size(folders)]);
        // random() % 4 yields 0 to 3, so depth is 1 to 4 directory levels.
        const int depth = 1 + static_cast<int>(random() % 4);
        for (int d = 0; d < depth; ++d)
            path += QLatin1Char('/') + QLatin1String(parts[random() % std::size(parts)]);
        path += QLatin1Char('/') + QLatin1String(parts[random() % std::size(parts)])
                + QLatin1String(parts[random() % std::size(parts)]) + QString::number(i)
                + QLatin1String(extensions[random() % std::size(extensions)]);
        paths << path;
    }
    return paths;
}

// CPU time of this thread: steady on a busy machine, where wall time is not.
double threadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    // Converts to milliseconds: 2 s and 500000 ns give 2000 + 0.5 = 2000.5 ms.
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// Results over all prefixes of one query. The worst CPU time may come from a different keystroke
// than the worst wall time.
struct Timing {
    double worstMs = 0;
    double totalMs = 0;
    double worstCpuMs = 0;
    std::size_t lastMatches = 0;
};

// Times one refilter per prefix of the query, so "main" runs four timed steps: "m", "ma", "mai",
// "main". Each step counts the copy, the scoring and the sort. The result keeps the worst time,
// the summed time and the count left after the full query.
Timing keystrokes(const std::vector<ZOQ::PaletteEntry>& entries, const QString& query)
{
    Timing timing;
    // The palette keeps its visible list between keystrokes and assigns the
    // full list to it again, which reuses its storage.
    std::vector<ZOQ::PaletteEntry> visible = entries;
    for (qsizetype n = 1; n <= query.size(); ++n) {
        QElapsedTimer clock;
        clock.start();
        const double cpuStart = threadCpuMs();
        // The copy sits inside the timed region because the palette repeats it on every keystroke.
        visible = entries;
        ZOQ::palette::filterAndSort(visible, query.left(n));
        const double ms = static_cast<double>(clock.nsecsElapsed()) / 1e6;
        timing.worstCpuMs = std::max(timing.worstCpuMs, threadCpuMs() - cpuStart);
        timing.worstMs = std::max(timing.worstMs, ms);
        timing.totalMs += ms;
        // Entries still in visible after filterAndSort for the current prefix, so after the loop
        // it holds the count for the full query.
        timing.lastMatches = visible.size();
    }
    return timing;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int count = 100000;
    const QStringList paths = workspacePaths(count);
    const QStringList queries{"main", "palcpp", "editorview", "xyzzy", "widgetconfig12"};

    // The two lists rank different text over the same paths: byName labels each entry with its
    // file name and shows the path as detail, and byPath labels it with the whole path.
    std::vector<ZOQ::PaletteEntry> byName;
    std::vector<ZOQ::PaletteEntry> byPath;
    byName.reserve(paths.size());
    byPath.reserve(paths.size());
    for (const QString& path : paths) {
        ZOQ::PaletteEntry entry;
        entry.label = QFileInfo(path).fileName();
        entry.detail = path;
        entry.filePath = path;
        // Pushed before the label is replaced, so byName keeps the file name and only byPath gets
        // the full path.
        byName.push_back(entry);
        entry.label = path;
        byPath.push_back(entry);
    }

    std::printf("%d workspace files; per keystroke = copy + score + sort, as the palette refilters\n", count);
    std::printf("%-16s %12s %12s %14s %10s\n", "query", "worst ms", "mean ms", "worst cpu ms", "matches");
    for (const QString& query : queries) {
        const Timing t = keystrokes(byName, query);
        std::printf("%-16s %12.2f %12.2f %14.2f %10zu\n", qPrintable(query), t.worstMs,
                    t.totalMs / static_cast<double>(query.size()), t.worstCpuMs, t.lastMatches);
    }

    // Empty when fzf is not on the search path, which skips writing the list and prints only our
    // columns.
    const QString fzf = QStandardPaths::findExecutable(QStringLiteral("fzf"));
    std::printf("\nRanking full paths (whole query at once)%s\n",
                fzf.isEmpty() ? "; fzf not installed" : " vs fzf --filter");
    // The list file lives in this temporary directory, which is removed when dir is destroyed at
    // the end of main.
    QTemporaryDir dir;
    const QString listFile = dir.filePath(QStringLiteral("paths.txt"));
    if (!fzf.isEmpty()) {
        QFile file(listFile);
        if (!file.open(QIODevice::WriteOnly))
            return 1;
        // One path per line, with no newline after the last path.
        file.write(paths.join(QLatin1Char('\n')).toUtf8());
    }
    std::printf("%-16s %12s %10s %12s %10s\n", "query", "ours ms", "matches", "fzf ms", "matches");
    for (const QString& query : queries) {
        QElapsedTimer clock;
        clock.start();
        // This copy is timed along with the single filter over the whole query, matching the
        // per-keystroke cost above.
        std::vector<ZOQ::PaletteEntry> visible = byPath;
        ZOQ::palette::filterAndSort(visible, query);
        const double ours = static_cast<double>(clock.nsecsElapsed()) / 1e6;
        if (fzf.isEmpty()) {
            std::printf("%-16s %12.2f %10zu\n", qPrintable(query), ours, visible.size());
            continue;
        }
        QProcess process;
        process.setStandardInputFile(listFile);
        clock.restart();
        process.start(fzf, {QStringLiteral("--filter"), query});
        // Waits at most 60 s for fzf to exit before reading its output.
        process.waitForFinished(60000);
        const double theirs = static_cast<double>(clock.nsecsElapsed()) / 1e6;
        // fzf prints one matching line per path, so the count of newlines is its match count.
        const qsizetype matches = process.readAllStandardOutput().count('\n');
        std::printf("%-16s %12.2f %10zu %12.2f %10lld\n", qPrintable(query), ours, visible.size(), theirs,
                    static_cast<long long>(matches));
    }
    std::printf("(fzf's time includes starting the process and reading the list.)\n");
    return 0;
}
