// The workspace index on trees of 10 000, 100 000 and 500 000 files, beside
// `find ROOT -type f | wc -l` and `rg --files ROOT` in the same run, and the
// latency of a save with a 500 000-entry index.
//   bench_workspace_index [folder to keep the generated trees in]
// Each walk is a process of its own (ours re-runs this program), so that wall
// time and peak memory are measured the same way for all three.

#include "MeasuredRun.h"
#include "plugins/Nettlewyn/index/WorkspaceIndex.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

using bench::Measured;
using bench::runMeasured;
using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

long firstNumber(fs::path const& output)
{
    std::ifstream in(output);
    long value = -1;
    in >> value;
    return value;
}

long lineCount(fs::path const& output)
{
    std::ifstream in(output);
    long lines = 0;
    std::string line;
    while (std::getline(in, line))
        ++lines;
    return lines;
}

// A source tree's shape: folders two levels deep, 50 files each. The marker
// of a finished tree sits beside it, where no walk counts it.
void makeTree(fs::path const& root, long files)
{
    const fs::path done = root.string() + ".complete";
    if (fs::exists(done))
        return;
    fs::remove_all(root);
    long made = 0;
    for (long outer = 0; made < files; ++outer) {
        for (long inner = 0; inner < 100 && made < files; ++inner) {
            const fs::path dir = root / ("pkg" + std::to_string(outer)) / ("mod" + std::to_string(inner));
            fs::create_directories(dir);
            for (int f = 0; f < 50 && made < files; ++f, ++made) {
                const std::string path = (dir / ("file" + std::to_string(f) + ".cpp")).string();
                const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
                if (fd >= 0)
                    ::close(fd);
            }
        }
    }
    std::ofstream(done) << files;
}

// The child: one walk as the plug-in's scan thread does it.
int walk(char const* root)
{
    const ZOQ::workspace::FileIndex index = ZOQ::workspace::scanWorkspaceFiles(
        QString::fromLocal8Bit(root), ZOQ::workspace::defaultSkipDirs(), ZOQ::workspace::kMaximumFileLimit, {});
    std::printf("%zu\n", index.size());
    return 0;
}

struct Spread {
    double median = 0, fastest = 0, slowest = 0;
};

Spread spreadOf(std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    return {times[times.size() / 2], times.front(), times.back()};
}

// The child: a full index, then 21 saves of each kind as the save handler
// does them: an indexed file again (nothing changes), and a new file (an
// append in place and the copy the event carries). Beside them a copy of the
// index before every append, as an earlier handler did.
int saves(char const* root)
{
    namespace ws = ZOQ::workspace;
    const QString base = QString::fromLocal8Bit(root);
    const int limit = ws::kMaximumFileLimit + 100;
    ws::FileIndex index = ws::scanWorkspaceFiles(base, ws::defaultSkipDirs(), ws::kMaximumFileLimit, {});
    const QString indexed = QString::fromStdString(index[index.size() / 2].path);
    std::vector<double> again, added, copied;
    for (int i = 0; i < 21; ++i) {
        auto start = Clock::now();
        if (ws::addFileToIndex(index, indexed, base, ws::fileSystemIgnoresCase(), limit))
            return 1;
        again.push_back(secondsSince(start) * 1000.0);

        start = Clock::now();
        if (!ws::addFileToIndex(index, base + QStringLiteral("/new%1.txt").arg(i), base, ws::fileSystemIgnoresCase(),
                                limit))
            return 1;
        const ws::FileIndex published = index;
        added.push_back(secondsSince(start) * 1000.0);

        start = Clock::now();
        ws::FileIndex copy = index;
        if (!ws::addFileToIndex(copy, base + QStringLiteral("/old%1.txt").arg(i), base, ws::fileSystemIgnoresCase(),
                                limit))
            return 1;
        const ws::FileIndex publishedCopy = copy;
        copied.push_back(secondsSince(start) * 1000.0);
    }
    for (Spread const& s : {spreadOf(again), spreadOf(added), spreadOf(copied)})
        std::printf("%.3f %.3f %.3f\n", s.median, s.fastest, s.slowest);
    return 0;
}

void compare(fs::path const& self, fs::path const& root, long files, fs::path const& folder)
{
    const fs::path out = folder / "out.txt";
    // One unmeasured listing warms the directory cache for all three.
    runMeasured({"find", root.string(), "-type", "f"}, out);
    const Measured ours = runMeasured({self.string(), "--walk", root.string()}, out);
    const long ourCount = firstNumber(out);
    const Measured find = runMeasured({"sh", "-c", "find \"$0\" -type f | wc -l", root.string()}, out);
    const long findCount = firstNumber(out);
    const Measured rg = runMeasured({"rg", "--files", root.string()}, out);
    const long rgCount = lineCount(out);

    std::printf("\n%ld files\n", files);
    std::printf("  %-22s %8s %9s %9s %9s\n", "", "files", "wall", "cpu", "peak");
    auto row = [](char const* who, long count, Measured const& m) {
        std::printf("  %-22s %8ld %8.3fs %8.3fs %6.1f MB%s\n", who, count, m.seconds, m.cpuSeconds, m.peakMegabytes,
                    m.ok ? "" : "  FAILED");
    };
    row("ours (walk)", ourCount, ours);
    row("find -type f | wc -l", findCount, find);
    row("rg --files", rgCount, rg);
    std::printf("  ratio ours/find: %.2fx wall, %.2fx cpu; ours/rg: %.2fx wall, %.2fx cpu\n",
                ours.seconds / find.seconds, ours.cpuSeconds / find.cpuSeconds, ours.seconds / rg.seconds,
                ours.cpuSeconds / rg.cpuSeconds);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--walk") == 0)
        return walk(argv[2]);
    if (argc == 3 && std::strcmp(argv[1], "--saves") == 0)
        return saves(argv[2]);

    // A folder given is kept, so that later runs reuse its trees; the default
    // one is removed at the end.
    const bool keep = argc > 1;
    const fs::path folder = keep ? fs::path(argv[1]) : fs::temp_directory_path() / "zoq-bench-workspace";
    fs::create_directories(folder);
    const fs::path self = fs::canonical("/proc/self/exe");
    for (long files : {10000L, 100000L, 500000L}) {
        const fs::path root = folder / ("tree-" + std::to_string(files));
        makeTree(root, files);
        compare(self, root, files, folder);
    }

    const fs::path out = folder / "saves.txt";
    const Measured m = runMeasured({self.string(), "--saves", (folder / "tree-500000").string()}, out);
    std::ifstream in(out);
    std::printf("\nsaves with a 500000-entry index, 21 each (median, fastest, slowest)%s\n", m.ok ? "" : "  FAILED");
    for (char const* kind :
         {"an indexed file again", "a new file, with the event's copy", "a new file, copied first (earlier)"}) {
        Spread s;
        in >> s.median >> s.fastest >> s.slowest;
        std::printf("  %-36s %8.2f ms %8.2f ms %8.2f ms\n", kind, s.median, s.fastest, s.slowest);
    }
    if (!keep)
        fs::remove_all(folder);
    return 0;
}
