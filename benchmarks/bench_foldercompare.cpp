// Folder comparison as a user waits for it, beside GNU diff -rq (and cmp for
// the large pairs) on the same data in the same run:
//   bench_foldercompare [folder for the generated data]
// Every run is a process of its own (ours re-runs this program), so wall time,
// CPU time and peak memory are measured the same way for all.

#include "MeasuredRun.h"
#include "plugins/Gannetholm/engine/EqualityCheck.h"
#include "plugins/Gannetholm/engine/FileSystem.h"
#include "plugins/Gannetholm/engine/GlobFilter.h"
#include "plugins/Gannetholm/engine/ReportWalkers.h"
#include "plugins/Gannetholm/engine/TreePairing.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;
using namespace ZOQ::foldercompare;
using bench::Measured;
using bench::runMeasured;

namespace {

// Returns the whole file as one string, or an empty string when it cannot be opened; it picks up
// the child's one-line summary from the shared output file.
std::string readAll(fs::path const& path)
{
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Counts lines, including a last one without a newline; diff -rq reports each difference on a line
// of its own, so for its output this is the number of differences it found.
long countLines(fs::path const& path)
{
    std::ifstream in(path);
    long lines = 0;
    std::string line;
    while (std::getline(in, line))
        ++lines;
    return lines;
}

// The child: one comparison of two folders, its summary on standard output.
int runCase(char const* left, char const* right, bool ignoreWhitespace)
{
    // Pairing builds the tree first, resolve then works on the root it returned, and summarize
    // only counts what resolve decided, so the three steps must run in this order.
    const QtFileSystem disk;
    PairNode root = TreePairing(disk, {PathCase::Sensitive, 512}).pair(left, right, GlobFilter());
    EqualityOptions options;
    options.ignoreWhitespace = ignoreWhitespace;
    options.maxDiffCost = 5000;
    EqualityCheck(disk, options).resolve(root, left, right);
    const ReportSummary s = summarize(root);
    // compareTrees and main read this single line back from the output file and print it as the
    // result.
    std::printf("%d different, %d left-only, %d right-only, %d identical\n", s.different, s.leftOnly, s.rightOnly,
                s.identical);
    return 0;
}

void writeFile(fs::path const& path, std::string const& bytes)
{
    // Opened in binary mode so the bytes land exactly as given.
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

std::string textFile(std::mt19937& random)
{
    static const char* const words[] = {"value", "count", "index", "buffer", "result", "offset", "length", "item"};
    std::string text;
    // Between 3 and 14 lines, each of the form "word = number;" with a number below 100000, so
    // every file starts with the first letter of one of the words.
    const int lines = 3 + int(random() % 12);
    for (int i = 0; i < lines; ++i) {
        text += std::string(words[random() % 8]) + " = " + std::to_string(random() % 100000) + ";\n";
    }
    return text;
}

// Two trees of 100 000 files in 100 folders: the right one a copy of the left
// with 100 files changed (50 with the same size), 50 gone and 50 new ones.
int makeTrees(fs::path const& base)
{
    // A fixed seed gives the same tree contents in every run, so the two tools always compare the
    // same data.
    std::mt19937 random(44);
    for (int folder = 0; folder < 100; ++folder) {
        const std::string name = "part" + std::to_string(folder);
        fs::create_directories(base / "left" / name);
        fs::create_directories(base / "right" / name);
        for (int i = 0; i < 1000; ++i) {
            const std::string file = "file" + std::to_string(i) + ".txt";
            std::string text = textFile(random);
            // n numbers the files 0 to 99999, and each residue below is hit 50 times: n % 2000 ==
            // 7 exists only on the right, 3 and 5 are changed, 11 exists only on the left. For
            // example n = 2003 (folder 2, file 3) gets its first letter swapped, giving 100
            // different, 50 left-only and 50 right-only files.
            const int n = folder * 1000 + i;
            if (n % 2000 != 7)
                writeFile(base / "left" / name / file, text);
            if (n % 2000 == 3)
                text[0] = text[0] == 'v' ? 'w' : 'v'; // same size
            else if (n % 2000 == 5)
                text += "added = 1;\n";
            if (n % 2000 != 11)
                writeFile(base / "right" / name / file, text);
        }
    }
    return 0;
}

// A 1 GB file, an identical copy and one that differs in its last byte.
int makeLarge(fs::path const& base)
{
    fs::create_directories(base / "big-left");
    fs::create_directories(base / "big-same");
    fs::create_directories(base / "big-end");
    std::mt19937_64 random(1);
    // 131072 words of 8 bytes make 1 MiB, and the 1024 blocks make 1 GiB per file.
    std::vector<std::uint64_t> block(1 << 17); // 1 MiB
    std::FILE* files[] = {std::fopen((base / "big-left/data.bin").c_str(), "wb"),
                          std::fopen((base / "big-same/data.bin").c_str(), "wb"),
                          std::fopen((base / "big-end/data.bin").c_str(), "wb")};
    for (int mb = 0; mb < 1024; ++mb) {
        for (auto& word : block)
            word = random();
        for (int f = 0; f < 3; ++f) {
            // The same random block goes to all three files; the last byte is flipped only after
            // the first two have written the final block, so only the third file differs.
            if (f == 2 && mb == 1023)
                reinterpret_cast<unsigned char*>(block.data())[block.size() * 8 - 1] ^= 0xFF;
            std::fwrite(block.data(), 8, block.size(), files[f]);
        }
    }
    for (std::FILE* f : files)
        std::fclose(f);
    return 0;
}

void warm(fs::path const& base)
{
    // Reads every generated file once and discards the output, so no tool timed later is the first
    // to read the data from disk.
    runMeasured({"cat", (base / "big-left/data.bin").string(), (base / "big-same/data.bin").string(),
                 (base / "big-end/data.bin").string()},
                "/dev/null");
    runMeasured({"diff", "-rq", (base / "left").string(), (base / "right").string()}, "/dev/null");
}

void row(char const* who, Measured const& m, std::string const& result)
{
    std::printf("  %-16s %8.3fs wall %8.3fs cpu %8.1f MB   %s\n", who, m.seconds, m.cpuSeconds, m.peakMegabytes,
                result.c_str());
}

void ratio(Measured const& ours, Measured const& peer, char const* name)
{
    // The ratios are ours divided by the peer, so a value above 1 means our comparison took longer
    // or used more memory.
    std::printf("  ratio ours/%s: %.2fx wall, %.2fx cpu, %.2fx peak memory\n", name, ours.seconds / peer.seconds,
                ours.cpuSeconds / peer.cpuSeconds, ours.peakMegabytes / peer.peakMegabytes);
}

// Best of three runs: the machine is shared, and the best run is the one
// least disturbed by others.
Measured best(std::vector<std::string> const& command, fs::path const& output)
{
    // Three runs in all. Wall, CPU and memory are all taken from the fastest run, not the best of
    // each measure.
    Measured result = runMeasured(command, output);
    for (int i = 0; i < 2; ++i) {
        const Measured m = runMeasured(command, output);
        if (m.seconds < result.seconds)
            result = m;
    }
    return result;
}

void compareTrees(char const* title, fs::path const& self, fs::path const& left, fs::path const& right,
                  fs::path const& base, bool ignoreWhitespace)
{
    const fs::path out = base / "out.txt";
    std::printf("\n%s\n", title);
    // The child form recognised first in main: "--case left right", with "-w" only as the fourth
    // argument.
    std::vector<std::string> ours = {self.string(), "--case", left.string(), right.string()};
    if (ignoreWhitespace)
        ours.push_back("-w");
    const Measured our = best(ours, out);
    std::string summary = readAll(out);
    // The trailing newline is dropped so the summary fits on the row.
    if (!summary.empty() && summary.back() == '\n')
        summary.pop_back();
    std::vector<std::string> diff = {"diff", "-rq"};
    if (ignoreWhitespace)
        diff.push_back("-w");
    diff.push_back(left.string());
    diff.push_back(right.string());
    // diff writes into the same file, replacing the summary that was already read from it.
    const Measured gnu = best(diff, out);
    const long lines = countLines(out);
    row("ours", our, summary);
    row(ignoreWhitespace ? "diff -rq -w" : "diff -rq", gnu, std::to_string(lines) + " lines reported");
    ratio(our, gnu, "diff");
}

} // namespace

int main(int argc, char** argv)
{
    // Child modes are handled before anything else, so a child never creates or removes the data
    // folder.
    if (argc >= 4 && std::strcmp(argv[1], "--case") == 0)
        return runCase(argv[2], argv[3], argc > 4 && std::strcmp(argv[4], "-w") == 0);
    if (argc == 3 && std::strcmp(argv[1], "--make-trees") == 0)
        return makeTrees(argv[2]);
    if (argc == 3 && std::strcmp(argv[1], "--make-large") == 0)
        return makeLarge(argv[2]);

    // The program finds itself through /proc, so this part only runs on Linux.
    const fs::path self = fs::canonical("/proc/self/exe");
    // The process id keeps the data of runs going on at the same time apart.
    const fs::path base = fs::path(argc > 1 ? argv[1] : fs::temp_directory_path().string())
                          / ("bench-foldercompare-" + std::to_string(getpid()));
    fs::create_directories(base);
    std::printf("writing the data into %s ...\n", base.c_str());
    // Data is made in child processes too; both write their output to the same file, and it is
    // never read.
    runMeasured({self.string(), "--make-trees", base.string()}, base / "make.out");
    runMeasured({self.string(), "--make-large", base.string()}, base / "make.out");
    warm(base);

    compareTrees("two trees of 100 000 files, 200 differences", self, base / "left", base / "right", base, false);
    compareTrees("the same trees, ignoring whitespace", self, base / "left", base / "right", base, true);
    for (char const* which : {"big-same", "big-end"}) {
        const fs::path other = base / which;
        std::printf("\n1 GiB pair, %s\n",
                    std::strcmp(which, "big-same") == 0 ? "identical" : "differing in its last byte");
        const fs::path out = base / "out.txt";
        // Each big folder holds a single data.bin, so this compares one large file pair through
        // the folder path.
        const Measured our = best({self.string(), "--case", (base / "big-left").string(), other.string()}, out);
        std::string summary = readAll(out);
        if (!summary.empty() && summary.back() == '\n')
            summary.pop_back();
        const Measured gnu = best({"diff", "-rq", (base / "big-left").string(), other.string()}, out);
        const Measured cmp = best({"cmp", (base / "big-left/data.bin").string(), (other / "data.bin").string()}, out);
        row("ours", our, summary);
        // diff and cmp are judged only by their exit code, where 0 means no difference was found.
        row("diff -rq", gnu, gnu.exitCode == 0 ? "no difference" : "differ");
        row("cmp", cmp, cmp.exitCode == 0 ? "no difference" : "differ");
        ratio(our, gnu, "diff");
        ratio(our, cmp, "cmp");
    }
    // Removes all generated data, about 3 GiB plus the trees.
    fs::remove_all(base);
    return 0;
}
