// Markdown preview rendering beside cmark (Debian's package) on the same files.
//   bench_markdown [repetitions]
// Ordinary documents of 256 KB, 1 MB and 10 MB (prose, lists, tables, code)
// and pathological ones at two sizes, the second four times the first: time
// that grows linearly shows a growth near 4x, quadratic time one near 16x.
// cmark runs as a child process on a file; its start-up on an empty file is
// subtracted. Each figure is the best of the repetitions, wall and CPU time.

#include "plugins/Duskwillow/renderer/MarkdownRenderer.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

// Passed to posix_spawnp so cmark inherits this process's environment, including the PATH it is
// looked up in.
extern char** environ;

namespace {

using ZOQ::mdpreview::RenderOptions;

// Both fields start at 1e30 so the first keepBest replaces them; a Timing that was never updated
// keeps 1e30.
struct Timing {
    double wall = 1e30;
    double cpu = 1e30;
    // Each minimum is kept separately, so the best wall time and the best CPU time may come from
    // different repetitions.
    void keepBest(double w, double c)
    {
        wall = std::min(wall, w);
        cpu = std::min(cpu, c);
    }
};

// Counts only the calling thread's CPU time, so work on any other thread is not included.
double threadCpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

// The steady clock's epoch is arbitrary; only differences between two readings mean anything.
double nowSeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Collects the size of every rendered result so that each render's output is used; main's exit
// status depends on it.
std::size_t g_sink = 0;

// Best of `repetitions` renders of the same text, each timed in wall and thread CPU time.
Timing timeOurs(const std::string& text, int repetitions)
{
    Timing best;
    // The preview's options: anchors and code boxes on.
    const RenderOptions options{true, true};
    for (int k = 0; k < repetitions; ++k) {
        const double w0 = nowSeconds();
        const double c0 = threadCpuSeconds();
        const auto result = ZOQ::mdpreview::renderMarkdownDocument(text, options);
        best.keepBest(nowSeconds() - w0, threadCpuSeconds() - c0);
        g_sink += result.html.size();
    }
    return best;
}

// One run of cmark on a file, output to /dev/null; false when it could not run.
bool runCmarkOnce(const std::string& path, double& wall, double& cpu)
{
    // The file action reopens fd 1 in the child on /dev/null, so cmark's HTML is discarded while
    // its stderr stays attached.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    // argv needs non-const char*, hence the writable copy of the program name.
    std::string program = "cmark";
    std::vector<char*> argv{program.data(), const_cast<char*>(path.c_str()), nullptr};
    // The wall clock starts before the spawn, so process creation is included; CmarkPeer subtracts
    // it through the empty-file start-up figure.
    const double w0 = nowSeconds();
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, "cmark", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return false;
    int status = 0;
    rusage usage{};
    // wait4 reaps the child and fills its rusage; a wait error, a death by signal or a non-zero
    // exit all count as a failed run, and wall and cpu are left unchanged.
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return false;
    wall = nowSeconds() - w0;
    // The child's CPU is its user time plus its system time, converted from seconds and
    // microseconds.
    cpu = double(usage.ru_utime.tv_sec) + double(usage.ru_utime.tv_usec) / 1e6 + double(usage.ru_stime.tv_sec)
          + double(usage.ru_stime.tv_usec) / 1e6;
    return true;
}

// Truncates any earlier contents; false if the file could not be opened or the write failed.
bool writeFile(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(text.data(), std::streamsize(text.size()));
    return bool(out);
}

// The constructor measures cmark's start-up on an empty file; time() then subtracts that start-up
// from every run on a real document.
class CmarkPeer {
public:
    explicit CmarkPeer(std::string folder)
        : folder_(std::move(folder))
    {
        const std::string empty = folder_ + "/empty.md";
        writeFile(empty, {});
        double w = 0, c = 0;
        // This first run only decides whether cmark is available; it is not counted.
        available_ = runCmarkOnce(empty, w, c);
        // The best of 20 further runs becomes the start-up figure; when cmark is unavailable,
        // startup_ stays at 1e30.
        for (int k = 0; available_ && k < 20; ++k) {
            // The result is ignored: a failed run leaves w and c at the previous run's values,
            // which keepBest simply sees again.
            runCmarkOnce(empty, w, c);
            startup_.keepBest(w, c);
        }
    }

    bool available() const { return available_; }

    // Overwrites doc.md on each call. Returns an untouched Timing (1e30) when cmark is
    // unavailable, the file cannot be written, or any single run fails, discarding earlier
    // repetitions.
    Timing time(const std::string& text, int repetitions)
    {
        Timing best;
        const std::string path = folder_ + "/doc.md";
        if (!available_ || !writeFile(path, text))
            return best;
        for (int k = 0; k < repetitions; ++k) {
            double w = 0, c = 0;
            if (!runCmarkOnce(path, w, c))
                return Timing{};
            // Clamped to 1e-6 so that a run faster than the best start-up stays positive: for
            // example, 0.0031 s against a start-up of 0.0034 s gives 1e-6 rather than -0.0003.
            best.keepBest(std::max(w - startup_.wall, 1e-6), std::max(c - startup_.cpu, 1e-6));
        }
        return best;
    }

private:
    // Folder that holds both empty.md and doc.md.
    std::string folder_;
    bool available_ = false;
    // Best wall and CPU time of cmark on the empty file.
    Timing startup_;
};

// ------------------------------------------------------------- documents

// One section of an ordinary document; n makes each section's text differ.
std::string ordinarySection(std::size_t n)
{
    // The section number appears in the heading, URLs, table, code and the reference label, so
    // each section defines its own label ref0, ref1, and so on.
    const std::string k = std::to_string(n);
    std::string s;
    s += "## Section " + k + "\n\n";
    s += "The renderer turns *emphasis*, **strong text**, `inline code` and ~~old words~~ into HTML, links to "
         "[the manual](https://example.org/manual/"
         + k + " \"Manual\") and to [a reference][ref" + k
         + "], and "
           "leaves bare addresses such as https://example.com/path?q="
         + k
         + " clickable.\n"
           "A second line of the same paragraph has an ampersand & a less-than sign < and a_snake_case_name, "
           "then ends with two spaces for a hard break.  \n"
           "The third line closes the paragraph with an image ![logo](img/logo"
         + k + ".png).\n\n";
    s += "- first item with _underlined_ words\n- second item\n  continued on an indented line\n"
         "- [x] a finished task\n- [ ] an open task\n\n";
    s += "1. ordered one\n2. ordered two with `code`\n3. ordered three\n\n";
    s += "> A quotation that spans\n> two lines, with **strong** words.\n\n";
    s += "| Name | Count | Note |\n|:-----|------:|:----:|\n| alpha | " + k
         + " | *one* |\n| beta | 2 | `two` |\n"
           "| gamma | 3 | [three](#three) |\n\n";
    s += "```cpp\nint main(int argc, char** argv)\n{\n    return argc > 1 ? 0 : " + k + ";\n}\n```\n\n";
    s += "    indented code line one\n    indented code line two\n\n";
    // Defines the label used by the paragraph's [a reference][refN]; the thematic break closes the
    // section.
    s += "[ref" + k + "]: https://example.net/reference/" + k + " \"Reference\"\n\n---\n\n";
    return s;
}

// Front matter and a title, then whole sections until the size is reached. The text is then cut to
// exactly `bytes`, so the last section may end in the middle of a construct.
std::string ordinaryDocument(std::size_t bytes)
{
    std::string s = "---\ntitle: Benchmark\ntags: [markdown]\n---\n\n# Benchmark document\n\n";
    for (std::size_t n = 0; s.size() < bytes; ++n)
        s += ordinarySection(n);
    s.resize(bytes);
    return s;
}

// Appends whole pieces, so the result can exceed `bytes` by up to piece.size() - 1 bytes; the
// reserve covers that overshoot.
std::string repeatTo(const std::string& piece, std::size_t bytes)
{
    std::string s;
    s.reserve(bytes + piece.size());
    while (s.size() < bytes)
        s += piece;
    return s;
}

// Each line nests 32 quote levels ("> " repeated, 64 bytes) before 33 bytes of text and newline.
std::string deepQuotes(std::size_t bytes)
{
    std::string piece;
    for (int k = 0; k < 32; ++k)
        piece += "> ";
    return repeatTo(piece + "quoted text at the deepest level\n", bytes);
}

// Items indented 2 spaces per level from depth 0 to 31, then the pattern starts again at depth 0.
std::string deepLists(std::size_t bytes)
{
    std::string piece;
    for (int depth = 0; depth < 32; ++depth)
        piece += std::string(std::size_t(depth) * 2, ' ') + "- item at depth " + std::to_string(depth) + "\n";
    return repeatTo(piece, bytes);
}

std::string backtickRuns(std::size_t bytes)
{
    // Runs of every length in turn, none of them closed.
    std::string s;
    // Length L plus its x makes the total grow as about L*L/2: for 256 KiB the longest run is
    // about 723 backticks, and at four times the size about 1447.
    for (std::size_t len = 1; s.size() < bytes; ++len)
        s += std::string(len, '`') + "x";
    return s;
}

std::string backtickLengthsCycling(std::size_t bytes)
{
    // Lengths 1 to 300 over and over: each opener finds its closer far away.
    std::string s;
    // One cycle of lengths 1 to 300 with their x characters is 45450 bytes, so 256 KiB holds about
    // 5.8 cycles.
    for (std::size_t k = 0; s.size() < bytes; ++k)
        s += std::string(k % 300 + 1, '`') + "x";
    return s;
}

// Half the bytes go to the destination and half to four-byte "[a] " references: 32768 references
// at 256 KiB.
std::string referenceExpansion(std::size_t bytes)
{
    // One long destination, referenced as often as the rest of the text allows.
    const std::string head = "[a]: https://example.com/" + std::string(bytes / 2, 'x') + "\n\n";
    return head + repeatTo("[a] ", bytes / 2);
}

// smallBytes is the first size of a case; main also runs each case at four times that size.
struct Case {
    const char* name;
    std::function<std::string(std::size_t)> make;
    std::size_t smallBytes;
};

void printHeader()
{
    std::printf("%-36s %9s  %10s %9s  %10s %9s  %7s %7s\n", "document", "size", "ours MB/s", "wall s", "cmark MB/s",
                "wall s", "ratio", "cpu");
}

void printRow(const std::string& name, std::size_t bytes, const Timing& ours, const Timing& peer, bool peerRan)
{
    // Sizes and rates are in MiB: 1024 * 1024 bytes.
    const double mb = double(bytes) / (1024.0 * 1024.0);
    if (peerRan) {
        // A ratio above 1 means our renderer took longer than cmark.
        std::printf("%-36s %8.2fM  %10.1f %9.4f  %10.1f %9.4f  %6.2fx %6.2fx\n", name.c_str(), mb, mb / ours.wall,
                    ours.wall, mb / peer.wall, peer.wall, ours.wall / peer.wall, ours.cpu / peer.cpu);
    } else {
        std::printf("%-36s %8.2fM  %10.1f %9.4f  %10s %9s  %7s %7s\n", name.c_str(), mb, mb / ours.wall, ours.wall, "-",
                    "-", "-", "-");
    }
    // Flushed so that each row appears as soon as it is measured, even when stdout is not a
    // terminal.
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    // Defaults to 5; a non-numeric or non-positive argument gives 1.
    const int repetitions = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    // mkdtemp fills in the XXXXXX in place, so the array must be writable, and folder points into
    // it.
    char folderTemplate[] = "/tmp/bench-markdown-XXXXXX";
    const char* folder = mkdtemp(folderTemplate);
    if (folder == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    CmarkPeer cmark(folder);
    if (!cmark.available())
        std::printf("cmark was not found or failed; install Debian's cmark package for the peer figures\n");
    std::printf("ratio = our wall time / cmark's; cpu = the same for CPU time\n\n");

    printHeader();
    // 256 KiB, 1 MiB and 10 MiB.
    for (const std::size_t bytes : {std::size_t(256) << 10, std::size_t(1) << 20, std::size_t(10) << 20}) {
        const std::string text = ordinaryDocument(bytes);
        // Only the 10 MiB document is above 4 MiB; it gets half the repetitions, at least one (for
        // example, 5 becomes 2).
        const int reps = bytes > (std::size_t(4) << 20) ? std::max(1, repetitions / 2) : repetitions;
        printRow("ordinary", bytes, timeOurs(text, reps), cmark.time(text, reps), cmark.available());
    }

    std::printf("\npathological, each at two sizes (growth = time at 4x size / time at 1x)\n");
    printHeader();
    // Every case starts at 256 KiB except the run of [, which starts at 100000 bytes.
    const Case cases[] = {
        {"32-deep quotes", deepQuotes, std::size_t(256) << 10},
        {"32-deep lists", deepLists, std::size_t(256) << 10},
        {"100000 unmatched [", [](std::size_t n) { return std::string(n, '['); }, 100000},
        {"unmatched [ with words", [](std::size_t n) { return repeatTo("[word ", n); }, 256 << 10},
        {"[a]( without a closer", [](std::size_t n) { return repeatTo("[a](", n); }, 256 << 10},
        {"backtick runs of growing length", backtickRuns, 256 << 10},
        {"backtick runs of lengths 1-300", backtickLengthsCycling, 256 << 10},
        {"run of *", [](std::size_t n) { return std::string(n, '*'); }, 256 << 10},
        {"unmatched * openers", [](std::size_t n) { return repeatTo("*a ", n); }, 256 << 10},
        {"unmatched _ openers", [](std::size_t n) { return repeatTo("_a ", n); }, 256 << 10},
        {"unmatched ~~ openers", [](std::size_t n) { return repeatTo("~~a ", n); }, 256 << 10},
        {"run of _", [](std::size_t n) { return std::string(n, '_'); }, 256 << 10},
        {"run of ~", [](std::size_t n) { return std::string(n, '~'); }, 256 << 10},
        {"run of `", [](std::size_t n) { return std::string(n, '`'); }, 256 << 10},
        {"nested emphasis *_*_", [](std::size_t n) { return repeatTo("*a _b ", n); }, 256 << 10},
        {"angle brackets <a", [](std::size_t n) { return repeatTo("<a", n); }, 256 << 10},
        {"www._ bare url starts", [](std::size_t n) { return repeatTo("www._", n); }, 256 << 10},
        {"long reference destination", referenceExpansion, 256 << 10},
    };
    for (const Case& c : cases) {
        Timing small;
        for (const std::size_t bytes : {c.smallBytes, c.smallBytes * 4}) {
            const std::string text = c.make(bytes);
            const Timing ours = timeOurs(text, repetitions);
            const Timing peer = cmark.time(text, repetitions);
            // The printed size is the text's actual size, which for repeatTo cases can exceed the
            // requested bytes.
            printRow(c.name, text.size(), ours, peer, cmark.available());
            // The smaller size always comes first, so `small` is set before the growth line
            // divides by it.
            if (bytes == c.smallBytes)
                small = ours;
            else
                std::printf("%-36s growth %.1fx wall, %.1fx cpu\n", "", ours.wall / small.wall, ours.cpu / small.cpu);
        }
    }
    // Both files are removed first; rmdir only succeeds on an empty folder.
    std::remove((std::string(folder) + "/doc.md").c_str());
    std::remove((std::string(folder) + "/empty.md").c_str());
    rmdir(folder);
    // Exits with 1 if no render produced any output.
    return g_sink == 0 ? 1 : 0;
}
