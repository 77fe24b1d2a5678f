// The line diff on file pairs a user compares, beside GNU diff and
// diff --minimal on the same files in the same run.
//   bench_diff [folder for the generated files]
// Each run is a process of its own (ours re-runs this program), so that wall
// time and peak memory are measured the same way for all three.
// Then the compare tab as a user waits for it, beside GNU diff on the same
// files: the GUI thread's time for one compare at the synchronous limit, and
// the time from openCompareWindow to the shown result for two files of
// 100 000 lines (compared on the worker).

#include "MeasuredRun.h"
#include "compare/DiffCompareView.h"
#include "editor/EditorViewFactory.h"
#include "mainwindow/MainWindow.h"
#include "shared/diff/Diff.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QString>
#include <QTimer>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Binary mode so that each line ends in a single '\n', the last one included.
void writeLines(fs::path const& path, std::vector<std::string> const& lines)
{
    std::ofstream out(path, std::ios::binary);
    for (std::string const& line : lines)
        out << line << '\n';
}

// Source-like lines: mostly unique statements, with the braces, blank lines
// and returns that repeat in real code.
std::string sourceLine(std::mt19937& random, char const* flavour)
{
    static const char* const names[] = {"value", "count", "index", "buffer", "result", "offset", "length", "item"};
    // Three in ten lines are the repeating "}", blank and return lines; the rest carry two random
    // numbers and a full random value in a trailing comment, so they rarely repeat.
    switch (random() % 10) {
    case 0:
        return "}";
    case 1:
        return "";
    case 2:
        return "    return 0;";
    default: {
        std::string line = "    ";
        line += names[random() % 8];
        // The flavour is the called name, so a "changed" or "added" line never equals a "compute"
        // line of the original.
        line += '_' + std::to_string(random() % 100000) + " = " + flavour + "(";
        line += names[random() % 8];
        line += ", " + std::to_string(random() % 1000000) + "); // " + std::to_string(random());
        return line;
    }
    }
}

std::vector<std::string> sourceLines(std::size_t count, std::mt19937& random, char const* flavour = "compute")
{
    std::vector<std::string> lines;
    lines.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        lines.push_back(sourceLine(random, flavour));
    return lines;
}

// Single lines replaced, deleted or added at random places.
std::vector<std::string> scattered(std::vector<std::string> lines, std::size_t changes, std::mt19937& random)
{
    for (std::size_t i = 0; i < changes; ++i) {
        // The vector must not be empty. Deletions and insertions shift later lines, so 100 changes
        // can land near one another.
        const std::size_t at = random() % lines.size();
        switch (random() % 3) {
        case 0:
            lines[at] = sourceLine(random, "changed");
            break;
        case 1:
            lines.erase(lines.begin() + std::ptrdiff_t(at));
            break;
        default:
            lines.insert(lines.begin() + std::ptrdiff_t(at), sourceLine(random, "added"));
        }
    }
    return lines;
}

// Each block of 5 to 44 lines is cut out and put back at a random place among the remaining lines;
// the vector needs more lines than the block for the modulo.
std::vector<std::string> movedBlocks(std::vector<std::string> lines, std::size_t blocks, std::mt19937& random)
{
    for (std::size_t i = 0; i < blocks; ++i) {
        const std::size_t length = 5 + random() % 40;
        const std::size_t from = random() % (lines.size() - length);
        const std::vector<std::string> block(lines.begin() + std::ptrdiff_t(from),
                                             lines.begin() + std::ptrdiff_t(from + length));
        lines.erase(lines.begin() + std::ptrdiff_t(from), lines.begin() + std::ptrdiff_t(from + length));
        const std::size_t to = random() % lines.size();
        lines.insert(lines.begin() + std::ptrdiff_t(to), block.begin(), block.end());
    }
    return lines;
}

// Stops once the line bytes plus their newlines reach `bytes`, so the result can run over by one
// line. With `unique`, the short common lines get a comment with the flavour and their index, so
// "left" and "right" texts share no line.
std::vector<std::string> upToBytes(std::size_t bytes, std::mt19937& random, char const* flavour, bool unique)
{
    std::vector<std::string> lines;
    std::size_t size = 0;
    while (size < bytes) {
        lines.push_back(sourceLine(random, flavour));
        if (unique && lines.back().size() < 20)
            lines.back() += std::string(" // ") + flavour + std::to_string(lines.size());
        size += lines.back().size() + 1;
    }
    return lines;
}

// Lines of some 20 bytes, three in five of them the braces, blank lines and keywords that any
// two pieces of code share: very different texts whose search runs into the
// bound instead of ending early.
std::vector<std::string> shortLines(std::size_t bytes, std::mt19937& random, char const* flavour)
{
    static const char* const common[] = {"}", "", "{", "break;", "return 0;", "else"};
    std::vector<std::string> lines;
    std::size_t size = 0;
    while (size < bytes) {
        // Three in five lines come from the six common ones.
        if (random() % 5 < 3)
            lines.push_back(common[random() % 6]);
        else
            lines.push_back("    " + std::string(flavour) + "_value_" + std::to_string(random() % 100000) + " = "
                            + std::to_string(random() % 1000000) + "; // step " + std::to_string(random() % 1000));
        size += lines.back().size() + 1;
    }
    return lines;
}

using bench::Measured;

// GNU diff's normal output: hunks are the command lines, changed lines start
// with "<" or ">".
void countGnuOutput(fs::path const& output, long& hunks, long& changed)
{
    std::ifstream in(output);
    std::string line;
    hunks = 0;
    changed = 0;
    while (std::getline(in, line)) {
        if (line.empty())
            continue;
        if (line[0] == '<' || line[0] == '>')
            ++changed;
        else if (line[0] != '-' && line[0] != '\\')
            ++hunks;
    }
}

// The child: read both files, diff them, print what it found.
int runCase(char const* oldPath, char const* newPath, char const* bound)
{
    // std::clock measures the process's CPU time, not wall time.
    const std::clock_t start = std::clock();
    // Read as a program would: into buffers of their own, not zero-filled first.
    auto slurp = [](char const* path, std::unique_ptr<char[]>& buffer) {
        // The view covers only the bytes read, so a file that fails to open reads as empty.
        const std::size_t size = fs::file_size(path);
        buffer.reset(new char[size + 1]);
        std::FILE* file = std::fopen(path, "rb");
        const std::size_t got = file ? std::fread(buffer.get(), 1, size, file) : 0;
        if (file)
            std::fclose(file);
        return std::string_view(buffer.get(), got);
    };
    std::unique_ptr<char[]> oldBuffer;
    std::unique_ptr<char[]> newBuffer;
    const std::string_view oldText = slurp(oldPath, oldBuffer);
    const std::string_view newText = slurp(newPath, newBuffer);
    const std::clock_t diffStart = std::clock();
    // The bound comes from the argument through atoll, so a non-number gives 0.
    const std::vector<ZOQ::diff::Hunk> hunks = ZOQ::diff::diff(oldText, newText, {false, false, std::atoll(bound)});
    const double read = double(diffStart - start) / CLOCKS_PER_SEC;
    const double diffSeconds = double(std::clock() - diffStart) / CLOCKS_PER_SEC;

    long changed = 0;
    long moved = 0;
    for (ZOQ::diff::Hunk const& h : hunks) {
        // Counts lines on both sides, so a one-line replacement counts 2, as GNU diff's "<" and
        // ">" lines do.
        changed += long(h.oldCount + h.newCount);
        moved += h.moveId != 0 ? 1 : 0;
    }
    // The order runPair reads back: hunks, changed lines, moved hunks, read and diff CPU seconds.
    std::printf("%zu %ld %ld %.6f %.6f\n", hunks.size(), changed, moved, read, diffSeconds);
    return 0;
}

void runPair(char const* name, fs::path const& self, fs::path const& oldPath, fs::path const& newPath, long long bound,
             fs::path const& folder)
{
    const fs::path ours = folder / "ours.out";
    const fs::path gnu = folder / "gnu.out";
    // Warm the page cache so that no run pays for the first read; in small
    // pieces, as the parent's own peak would count for its children.
    for (fs::path const& path : {oldPath, newPath}) {
        std::FILE* file = std::fopen(path.c_str(), "rb");
        char chunk[1 << 16];
        while (file && std::fread(chunk, 1, sizeof chunk, file) == sizeof chunk) {}
        if (file)
            std::fclose(file);
    }

    // GNU diff exits with 1 when the files differ and 2 on trouble, so 1 still counts as ok.
    const Measured our = bench::runMeasured(
        {self.string(), "--case", oldPath.string(), newPath.string(), std::to_string(bound)}, ours, 1);
    std::size_t hunks = 0;
    long changed = 0;
    long moved = 0;
    double read = 0;
    double diffSeconds = 0;
    {
        std::ifstream in(ours);
        in >> hunks >> changed >> moved >> read >> diffSeconds;
    }
    // gnu.out is reused: the --minimal run truncates it after the plain counts have been read.
    const Measured plain = bench::runMeasured({"diff", oldPath.string(), newPath.string()}, gnu, 1);
    long plainHunks = 0;
    long plainChanged = 0;
    countGnuOutput(gnu, plainHunks, plainChanged);
    const Measured minimal = bench::runMeasured({"diff", "--minimal", oldPath.string(), newPath.string()}, gnu, 1);
    long minimalHunks = 0;
    long minimalChanged = 0;
    countGnuOutput(gnu, minimalHunks, minimalChanged);

    // The temporary string behind c_str lives until the end of the printf call.
    std::printf("\n%s (%.1f MB + %.1f MB)%s\n", name, double(fs::file_size(oldPath)) / 1e6,
                double(fs::file_size(newPath)) / 1e6, bound > 0 ? (", bound " + std::to_string(bound)).c_str() : "");
    std::printf("  %-15s %6s %8s %6s %9s %9s %9s\n", "", "hunks", "changed", "moved", "wall", "cpu", "peak");
    auto row = [](char const* who, long h, long c, char const* m, Measured const& r) {
        std::printf("  %-15s %6ld %8ld %6s %8.3fs %8.3fs %6.1f MB%s\n", who, h, c, m, r.seconds, r.cpuSeconds,
                    r.peakMegabytes, r.ok ? "" : "  FAILED");
    };
    const std::string movedText = std::to_string(moved);
    row("ours", long(hunks), changed, movedText.c_str(), our);
    row("diff", plainHunks, plainChanged, "-", plain);
    row("diff --minimal", minimalHunks, minimalChanged, "-", minimal);
    std::printf("  ours: %.3fs cpu reading, %.3fs cpu diffing\n", read, diffSeconds);
    std::printf("  ratio ours/diff: %.2fx cpu, %.2fx wall; ours/diff --minimal: %.2fx cpu, %.2fx wall\n",
                our.cpuSeconds / plain.cpuSeconds, our.seconds / plain.seconds, our.cpuSeconds / minimal.cpuSeconds,
                our.seconds / minimal.seconds);
}

struct PairSpec {
    char const* name;
    long long bound;
};

// A pair's index selects its case in makePair's switch; the last entry falls to the default case.
const PairSpec pairs[] = {
    {"100 000 lines, 0.1 % scattered changes", 50000},
    {"1 000 000 lines, 0.1 % scattered changes", 50000},
    {"100 000 lines, 200 moved blocks", 50000},
    {"two unrelated 1 MB texts sharing braces and blank lines", 50000},
    {"two 1 MB texts without a common line", 50000},
    {"two very different 1 MB texts of 50 000 lines", 50000},
};

// Writes old.txt and new.txt of pair `which` into the folder. Runs in a child
// so that the parent stays small: Linux hands a parent's peak on to the
// ru_maxrss of the programs it starts.
int makePair(int which, fs::path const& folder)
{
    // A fixed seed per pair, so every run writes the same files, and each pair gets different
    // ones.
    std::mt19937 random(2024 + unsigned(which));
    std::vector<std::string> oldLines;
    std::vector<std::string> newLines;
    switch (which) {
    case 0:
        oldLines = sourceLines(100000, random);
        newLines = scattered(oldLines, 100, random);
        break;
    case 1:
        oldLines = sourceLines(1000000, random);
        newLines = scattered(oldLines, 1000, random);
        break;
    case 2:
        oldLines = sourceLines(100000, random);
        newLines = movedBlocks(oldLines, 200, random);
        break;
    case 3:
        // Unrelated code still shares its braces, blank lines and returns.
        oldLines = upToBytes(1000000, random, "left", false);
        newLines = upToBytes(1000000, random, "right", false);
        break;
    case 4:
        oldLines = upToBytes(1000000, random, "left", true);
        newLines = upToBytes(1000000, random, "right", true);
        break;
    default:
        oldLines = shortLines(1000000, random, "left");
        newLines = shortLines(1000000, random, "right");
    }
    writeLines(folder / "old.txt", oldLines);
    writeLines(folder / "new.txt", newLines);
    return 0;
}

// The calling thread's CPU time, in seconds.
double threadCpuSeconds()
{
    timespec now{};
    // Thread CPU time leaves out worker threads, so the figure is what the GUI thread alone spent.
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

std::string readWhole(char const* path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The child of the compare-tab rows: a Qt application of its own, offscreen,
// with its settings and plug-ins kept out of the user's.
int runCompareCase(char const* mode, char const* oldPath, char const* newPath, char const* home)
{
    // An existing QT_QPA_PLATFORM is kept (overwrite 0); the other variables always point into the
    // benchmark's own home folder.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("HOME", home, 1);
    setenv("XDG_CONFIG_HOME", (std::string(home) + "/config").c_str(), 1);
    setenv("XDG_DATA_HOME", (std::string(home) + "/data").c_str(), 1);
    setenv("ZOQ_PLUGIN_DIR", (std::string(home) + "/no-plugins").c_str(), 1);
    int argc = 1;
    char name[] = "bench_diff";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    if (std::strcmp(mode, "--gui-compare") == 0) {
        std::string oldText = readWhole(oldPath);
        std::string newText = readWhole(newPath);
        const double cpuStart = threadCpuSeconds();
        QElapsedTimer wall;
        wall.start();
        // Constructing the view runs the compare, so the timing covers any work it does on this
        // thread; the last printed value is 1 when the compare is still running on the worker.
        ZOQ::DiffCompareView view(ZOQ::createEditorView(), ZOQ::createEditorView(), QStringLiteral("old"),
                                  QStringLiteral("new"), std::move(oldText), std::move(newText), false, false, {}, {},
                                  nullptr);
        const double cpu = threadCpuSeconds() - cpuStart;
        std::printf("%zu %.6f %.6f %d\n", view.hunks().size(), cpu, double(wall.nsecsElapsed()) / 1e9,
                    view.isComputing() ? 1 : 0);
        return 0;
    }
    ZOQ::MainWindow window;
    window.show();
    // Lets the window's show finish before timing starts.
    QCoreApplication::processEvents();
    const double cpuStart = threadCpuSeconds();
    QElapsedTimer wall;
    wall.start();
    std::string oldText;
    std::string newText;
    // Codes 3 and 4 make runMeasured report the run as failed, since okUpTo is 0 for these
    // children.
    if (!window.readFileUtf8(QString::fromLocal8Bit(oldPath), oldText)
        || !window.readFileUtf8(QString::fromLocal8Bit(newPath), newText))
        return 3;
    window.openCompareWindow(QString::fromLocal8Bit(oldPath), QString::fromLocal8Bit(newPath), std::move(oldText),
                             std::move(newText), QString::fromLocal8Bit(newPath), {}, {}, false, false);
    ZOQ::DiffCompareView* view = window.currentCompareView();
    if (!view)
        return 4;
    // The longest stretch the GUI thread was busy while the worker ran.
    double longestStall = 0;
    if (view->isComputing()) {
        QEventLoop loop;
        QObject::connect(view, &ZOQ::DiffCompareView::diffApplied, &loop, &QEventLoop::quit);
        QElapsedTimer tick;
        tick.start();
        QTimer heartbeat;
        // Ticks every 10 ms: the longest gap between ticks is the longest the GUI thread was kept
        // from its event loop. Without a running compare it stays 0.
        QObject::connect(&heartbeat, &QTimer::timeout, [&] {
            longestStall = std::max(longestStall, double(tick.nsecsElapsed()) / 1e9);
            tick.restart();
        });
        heartbeat.start(10);
        loop.exec();
    }
    // Handles pending events after diffApplied so that showing the result is counted in the wall
    // time.
    QCoreApplication::processEvents();
    const double seconds = double(wall.nsecsElapsed()) / 1e9;
    std::printf("%zu %.6f %.6f %.6f\n", view->hunks().size(), threadCpuSeconds() - cpuStart, seconds, longestStall);
    return 0;
}

void runComparePair(char const* name, char const* mode, fs::path const& self, fs::path const& oldPath,
                    fs::path const& newPath, fs::path const& folder)
{
    const fs::path ours = folder / "ours.out";
    const fs::path gnu = folder / "gnu.out";
    fs::create_directories(folder / "home");
    // The child returns 0 on success, so any other status is a failure.
    const Measured our = bench::runMeasured(
        {self.string(), mode, oldPath.string(), newPath.string(), (folder / "home").string()}, ours, 0);
    std::size_t hunks = 0;
    double cpu = 0;
    double wall = 0;
    double extra = 0;
    {
        std::ifstream in(ours);
        in >> hunks >> cpu >> wall >> extra;
    }
    const Measured plain = bench::runMeasured({"diff", oldPath.string(), newPath.string()}, gnu, 1);
    long plainHunks = 0;
    long plainChanged = 0;
    countGnuOutput(gnu, plainHunks, plainChanged);
    std::printf("\n%s (%.2f MB + %.2f MB)%s\n", name, double(fs::file_size(oldPath)) / 1e6,
                double(fs::file_size(newPath)) / 1e6, our.ok ? "" : "  FAILED");
    if (std::strcmp(mode, "--gui-compare") == 0) {
        std::printf("  compare view: %zu hunks, GUI thread %.3fs cpu, %.3fs wall%s\n", hunks, cpu, wall,
                    extra != 0 ? " (on the worker: above the limit)" : "");
    } else {
        std::printf("  openCompareWindow to the shown result: %zu hunks, %.3fs wall, GUI thread %.3fs cpu, "
                    "longest GUI stall %.3fs\n",
                    hunks, wall, cpu, extra);
    }
    std::printf("  diff: %ld hunks, %.3fs wall, %.3fs cpu\n", plainHunks, plain.seconds, plain.cpuSeconds);
    std::printf("  ratio ours/diff: %.2fx (ours' GUI-thread cpu against diff's cpu), %.2fx wall\n",
                cpu / plain.cpuSeconds, wall / plain.seconds);
}

// At the synchronous limit: two very different texts of 524 288 bytes each,
// cut at a line end.
int makeLimitPair(fs::path const& folder)
{
    // 600 000 bytes are made and cut back to the last newline before half the limit. For a limit
    // of 1 048 576, half is 524 288, and rfind searches up to index 524 287, so each file has at
    // most 524 288 bytes and ends in '\n'.
    std::mt19937 random(77);
    for (auto [file, flavour] : {std::pair{"old.txt", "left"}, std::pair{"new.txt", "right"}}) {
        std::string text;
        for (std::string const& line : shortLines(600000, random, flavour))
            text += line + "\n";
        const std::size_t half = std::size_t(ZOQ::DiffCompareView::kSynchronousLimit / 2);
        text.resize(text.rfind('\n', half - 1) + 1);
        std::ofstream(folder / file, std::ios::binary) << text;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // Child modes are chosen by the first argument and an exact argument count; anything else is
    // the parent run, whose optional first argument is the folder.
    if (argc == 5 && std::strcmp(argv[1], "--case") == 0)
        return runCase(argv[2], argv[3], argv[4]);
    if (argc == 4 && std::strcmp(argv[1], "--make") == 0)
        return makePair(std::atoi(argv[2]), argv[3]);
    if (argc == 3 && std::strcmp(argv[1], "--make-limit") == 0)
        return makeLimitPair(argv[2]);
    if (argc == 5 && (std::strcmp(argv[1], "--gui-compare") == 0 || std::strcmp(argv[1], "--open-compare") == 0))
        return runCompareCase(argv[1], argv[2], argv[3], argv[4]);

    // The Linux path to this executable, so the children run the same binary.
    const fs::path self = fs::canonical("/proc/self/exe");
    const fs::path base = argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path();
    // The process id in the name keeps runs that overlap from sharing files.
    const fs::path folder = base / ("bench-diff-" + std::to_string(getpid()));
    fs::create_directories(folder);
    for (int i = 0; i < int(std::size(pairs)); ++i) {
        // Each pair's files are made in a child; a failure skips that pair.
        if (!bench::runMeasured({self.string(), "--make", std::to_string(i), folder.string()}, folder / "make.out", 1)
                 .ok) {
            std::printf("could not write the files of %s\n", pairs[i].name);
            continue;
        }
        runPair(pairs[i].name, self, folder / "old.txt", folder / "new.txt", pairs[i].bound, folder);
    }

    std::printf("\nThe compare tab\n");
    if (bench::runMeasured({self.string(), "--make-limit", folder.string()}, folder / "make.out", 1).ok)
        runComparePair("one compare at the 1 MiB limit, two very different texts", "--gui-compare", self,
                       folder / "old.txt", folder / "new.txt", folder);
    // Rewrites old.txt and new.txt with pair 0 for the second compare row.
    if (bench::runMeasured({self.string(), "--make", "0", folder.string()}, folder / "make.out", 1).ok)
        runComparePair("two files of 100 000 lines, 0.1 % scattered changes", "--open-compare", self,
                       folder / "old.txt", folder / "new.txt", folder);
    // Removes the generated files and all outputs.
    fs::remove_all(folder);
    return 0;
}
