// What a user waits for when sorting, deduplicating, reversing and shuffling
// a generated 1,000,000-line, 100 MB file in the editor: each command runs
// through the shipped plug-in in a real window (offscreen), timed from the
// command to an idle window, beside LC_ALL=C sort, sort -u, tac, shuf and
// sort -n on the same file in the same run. Each run is a process of its own,
// so every peak starts afresh; the window's peak is taken above the window
// with the document open and shown as a multiple of the document. Then the
// comment toggle over a 100,000-line selection, both ways.
//   bench_editing_commands [--lines N] [--runs N] [--plugins DIR] [--only WHAT]
// --runs takes the best of N runs of each side (the machine may be shared);
// --plugins loads the plug-ins from another folder (an older build, say);
// --only runs one case alone: sort, remove-duplicates, reverse, shuffle,
// sort-integers or toggle. With BENCH_MARK set, each window run prints
// "MARK <seconds>" of CLOCK_MONOTONIC to stderr as the command starts, so that
// a `perf record -k CLOCK_MONOTONIC` can be cut to it with --time.
#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

#include "editor/IEditorView.h"
#include "mainwindow/MainWindow.h"
#include "mainwindow/MainWindowImpl.h"

#include "MeasuredRun.h"
#include "ProcessStatus.h"

namespace {

using Clock = std::chrono::steady_clock;

double processCpu()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

long statusKb(const char* key)
{
    return ZOQ::bench::statusKb("/proc/self/status", key);
}

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::string text;
    in.seekg(0, std::ios::end);
    text.resize(static_cast<std::size_t>(std::max<std::streamoff>(in.tellg(), 0)));
    in.seekg(0);
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    return text;
}

bool writeFile(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    return bool(out);
}

// Lines of about 100 bytes that start with an integer; one in ten repeats an
// earlier line, so that deduplication has work.
bool generate(const std::string& path, long count)
{
    static const char* const words[] = {"alpha", "beta",  "gamma",  "delta", "epsilon",     "zeta",  "eta",   "theta",
                                        "iota",  "kappa", "lambda", "mu",    "caf\xC3\xA9", "omega", "sigma", "tau"};
    std::mt19937 engine(20240601);
    std::vector<std::string> recent;
    std::string text;
    text.reserve(static_cast<std::size_t>(count) * 104);
    for (long i = 0; i < count; ++i) {
        std::string line;
        if (!recent.empty() && engine() % 10 == 0) {
            line = recent[engine() % recent.size()];
        } else {
            line = std::to_string(static_cast<long long>(engine() % 2000000) - 1000000);
            while (line.size() < 92)
                line += ' ' + std::string(words[engine() % 16]);
            if (recent.size() < 4096)
                recent.push_back(line);
            else
                recent[engine() % recent.size()] = line;
        }
        text += line;
        text += '\n';
    }
    return writeFile(path, text);
}

// From a command to an idle window: events are handled until the process has
// used no more than a sliver of CPU for a while; the time and the CPU are
// taken up to the last busy moment. Every thread of the process counts.
// Styling the rest of a document goes on in slices while the window answers:
// the longest single turn of the event loop is what input could wait for. A
// busy turn is followed at once by the next, as in the window's own loop (a
// pause after each would stretch the sliced styling); only a quiet one waits
// a little. The first turn paints the view: the result is shown after it.
struct Waited {
    double seconds = 0;
    double cpuSeconds = 0;
    double longestTurnSeconds = 0;
    double shownSeconds = 0;
};

Waited untilIdle(Clock::time_point start, double cpuStart)
{
    constexpr auto kQuiet = std::chrono::milliseconds(300);
    constexpr double kBusy = 0.002; // seconds of CPU in one round
    Clock::time_point lastBusy = Clock::now();
    double lastBusyCpu = processCpu();
    double before = lastBusyCpu;
    double longest = 0;
    double shown = -1;
    for (;;) {
        const Clock::time_point turn = Clock::now();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        longest = std::max(longest, std::chrono::duration<double>(Clock::now() - turn).count());
        if (shown < 0)
            shown = std::chrono::duration<double>(Clock::now() - start).count();
        const double now = processCpu();
        const bool busy = now - before > kBusy;
        if (busy) {
            lastBusy = Clock::now();
            lastBusyCpu = now;
        }
        before = now;
        if (Clock::now() - lastBusy > kQuiet)
            break;
        if (!busy) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            before = processCpu();
        }
    }
    return {std::chrono::duration<double>(lastBusy - start).count(), lastBusyCpu - cpuStart, longest, shown};
}

// One command through the plug-ins in a window, in this process: prints
// "seconds cpuSeconds peakMb documentMb extra" for the parent to read.
int windowChild(const std::string& command, const std::string& file, const std::string& saveTo)
{
    int argc = 1;
    char name[] = "bench_editing_commands";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName("Quorvane");
    QCoreApplication::setApplicationName("Tarnwick");
    // A question would stop the run: it is turned down, and the run fails.
    bool asked = false;
    QTimer dismisser;
    QObject::connect(&dismisser, &QTimer::timeout, [&asked] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            asked = true;
            dialog->reject();
        }
    });
    dismisser.start(200);
    ZOQ::MainWindow window;
    window.setMessageSink([](const char*, const QString&, const QString&) {});
    window.show();
    QCoreApplication::processEvents();
    ZOQ::plugin_host::IPluginHost* host = window.privateState()->pluginHost.get();
    if (!host || !host->commandInfo(command)) {
        std::fprintf(stderr, "the window has no command %s; build Pellucor and Quillaby first\n", command.c_str());
        return 1;
    }
    if (window.openFileAsDocument(QString::fromStdString(file)) == 0)
        return 1;
    untilIdle(Clock::now(), processCpu());
    ZOQ::IEditorView* view = window.currentEditor();
    const bool comment = command.rfind("comment.", 0) == 0;
    if (comment)
        view->selectAll();
    else
        view->setSelection({0, 0});
    const double documentMb = double(QFileInfo(QString::fromStdString(file)).size()) / double(1 << 20);
    // Memory the allocator keeps for later goes back first, so that the peak
    // is taken above what the window really holds.
    malloc_trim(0);
    const long before = statusKb("VmRSS:");
    std::ofstream("/proc/self/clear_refs") << "5";
    const double cpuStart = processCpu();
    const Clock::time_point start = Clock::now();
    if (std::getenv("BENCH_MARK")) {
        timespec mono{};
        clock_gettime(CLOCK_MONOTONIC, &mono);
        std::fprintf(stderr, "MARK %ld.%09ld\n", static_cast<long>(mono.tv_sec), mono.tv_nsec);
    }
    host->invokeCommand(command);
    const Waited returned{std::chrono::duration<double>(Clock::now() - start).count(), processCpu() - cpuStart};
    const Waited waited = untilIdle(start, cpuStart);
    const double peakMb = double(statusKb("VmHWM:") - before) / 1024.0;
    std::string extra = "-";
    if (comment) {
        // The command is one undo step, and the second toggle takes it back.
        const std::string commented = view->text();
        view->undo();
        extra = view->text() == readFile(file) && commented != view->text() ? "one-undo-step" : "UNDO-DIFFERS";
    } else if (!saveTo.empty()) {
        extra = writeFile(saveTo, view->text()) ? "saved" : "not-saved";
    }
    std::printf("%.4f %.4f %.4f %.4f %.1f %.2f %s %lld %.4f %.4f\n", waited.seconds, waited.cpuSeconds,
                returned.seconds, returned.cpuSeconds, peakMb, documentMb, extra.c_str(),
                static_cast<long long>(view->lineCount()), waited.longestTurnSeconds, waited.shownSeconds);
    view->setModified(false);
    window.closeAllDocumentsForQuit();
    return asked ? 1 : 0;
}

// The tools are started from this process, and the kernel counts its peak
// as theirs until they start: the large inputs are made in a child and files
// are compared a piece at a time, so that this process stays small.
bool inChild(const std::function<bool()>& work)
{
    std::fflush(stdout);
    const pid_t child = fork();
    if (child == 0)
        _exit(work() ? 0 : 1);
    int status = 0;
    return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool sameFiles(const std::string& a, const std::string& b)
{
    std::ifstream one(a, std::ios::binary);
    std::ifstream two(b, std::ios::binary);
    std::vector<char> x(1 << 16);
    std::vector<char> y(1 << 16);
    while (one && two) {
        one.read(x.data(), static_cast<std::streamsize>(x.size()));
        two.read(y.data(), static_cast<std::streamsize>(y.size()));
        if (one.gcount() != two.gcount() || !std::equal(x.begin(), x.begin() + one.gcount(), y.begin()))
            return false;
    }
    return !one && !two;
}

struct Figures {
    bool ok = false;
    double seconds = 0; // to an idle window
    double cpuSeconds = 0;
    double commandSeconds = 0; // until the command returned
    double commandCpuSeconds = 0;
    double peakMb = 0;
    double documentMb = 0;
    std::string extra;
    long long lines = 0;
    double longestTurnSeconds = 0; // after the command returned
    double shownSeconds = 0;       // until the first turn after it had painted
};

Figures inWindow(const char* self, const std::string& command, const std::string& file, const std::string& saveTo)
{
    const std::string out = file + ".figures";
    const bench::Measured run = bench::runMeasured({self, "--window", command, file, saveTo.empty() ? "-" : saveTo},
                                                   out);
    Figures f;
    char extra[64] = {};
    f.ok = run.ok
           && std::sscanf(readFile(out).c_str(), "%lf %lf %lf %lf %lf %lf %63s %lld %lf %lf", &f.seconds, &f.cpuSeconds,
                          &f.commandSeconds, &f.commandCpuSeconds, &f.peakMb, &f.documentMb, extra, &f.lines,
                          &f.longestTurnSeconds, &f.shownSeconds)
                  == 10;
    f.extra = extra;
    std::remove(out.c_str());
    return f;
}

// The tool from a fork of this process rather than a spawn: a spawned child
// shares this process's memory until it starts, and the kernel would count
// this process's peak as the tool's.
bench::Measured tool(const std::vector<std::string>& command, const std::string& output)
{
    std::fflush(stdout);
    const auto start = Clock::now();
    const pid_t child = fork();
    if (child == 0) {
        if (!std::freopen(output.c_str(), "w", stdout))
            _exit(126);
        setenv("LC_ALL", "C", 1);
        std::vector<char*> argv;
        for (const std::string& part : command)
            argv.push_back(const_cast<char*>(part.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    bench::Measured m;
    int status = 0;
    rusage usage{};
    if (child < 0 || wait4(child, &status, 0, &usage) != child)
        return m;
    m.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    m.cpuSeconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
                   + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    m.peakMegabytes = double(usage.ru_maxrss) / 1024.0;
    m.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    m.ok = m.exitCode == 0;
    return m;
}

template <typename T>
T best(int runs, const std::function<T()>& once, const std::function<double(T const&)>& cpu)
{
    T kept = once();
    for (int i = 1; i < runs; ++i) {
        T next = once();
        if (cpu(next) < cpu(kept))
            kept = next;
    }
    return kept;
}

} // namespace

int main(int argc, char** argv)
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    if (argc == 5 && std::strcmp(argv[1], "--window") == 0)
        return windowChild(argv[2], argv[3], std::strcmp(argv[4], "-") == 0 ? std::string() : argv[4]);
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::printf("usage: %s [--lines N] [--runs N] [--plugins DIR] [--only WHAT]\n"
                    "  --lines   lines of the generated document (1000000)\n"
                    "  --runs    best of N runs of each side, by CPU (1)\n"
                    "  --plugins the folder to load the plug-ins from (this build's)\n"
                    "  --only    one case: sort, remove-duplicates, reverse, shuffle, sort-integers, toggle\n",
                    argv[0]);
        return 0;
    }
    long count = 1000000;
    int runs = 1;
    std::string plugins = ZOQ_BINARY_DIR "/Plugins";
    std::string only;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--lines") == 0)
            count = std::atol(argv[i + 1]);
        else if (std::strcmp(argv[i], "--runs") == 0)
            runs = std::max(1, std::atoi(argv[i + 1]));
        else if (std::strcmp(argv[i], "--plugins") == 0)
            plugins = argv[i + 1];
        else if (std::strcmp(argv[i], "--only") == 0)
            only = argv[i + 1];
    }
    // A case's name on the command line: its words joined by hyphens.
    const auto wanted = [&only](std::string what) {
        std::replace(what.begin(), what.end(), ' ', '-');
        return only.empty() || only == what;
    };
    QTemporaryDir dir;
    const std::string base = dir.path().toStdString();
    const std::string input = base + "/lines.txt";
    const std::string cpp = base + "/code.cpp";
    if (!inChild([&] { return generate(input, count); })) {
        std::printf("could not write %s\n", input.c_str());
        return 1;
    }
    const std::string commented = base + "/commented.cpp";
    {
        std::string code;
        std::string commentedCode;
        for (int i = 0; i < 100000; ++i) {
            const std::string line = "int value" + std::to_string(i) + " = compute(" + std::to_string(i) + ");\n";
            code += "    " + line;
            commentedCode += "    // " + line;
        }
        writeFile(cpp, code);
        writeFile(commented, commentedCode);
    }
    // The window runs in a home of its own, with the plug-ins asked for.
    const std::string home = base + "/home";
    QDir().mkpath(QString::fromStdString(home));
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
    setenv("XDG_DATA_HOME", (home + "/data").c_str(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("ZOQ_PLUGIN_DIR", plugins.c_str(), 1);
    setenv("ZOQ_RESOURCE_DIR", ZOQ_SOURCE_DIR "/resources", 1);
    const double documentMb = double(QFileInfo(QString::fromStdString(input)).size()) / double(1 << 20);
    std::printf("%ld lines, %.0f MB; %ld processors here; best of %d run(s); plug-ins from %s\n", count, documentMb,
                sysconf(_SC_NPROCESSORS_ONLN), runs, plugins.c_str());
    std::printf(
        "Each command through its plug-in in the window, to idle, beside the tool on the same file.\n"
        "The tools run with LC_ALL=C. Ratios are ours over the tool's; CPU counts every thread (sort uses\n"
        "several); \"the command\" is the CPU until the command returned, the rest is the window catching up.\n");

    struct Case {
        const char* what;
        const char* name; // the tool's
        const char* command;
        std::vector<std::string> peer;
        bool sameBytes; // whether the tool's output must be ours byte for byte
    };
    const Case cases[] = {
        {"sort", "sort", "lines.sortLexAsc", {"sort", input}, true},
        {"remove duplicates", "sort -u", "lines.removeDuplicates", {"sort", "-u", input}, false},
        {"reverse", "tac", "lines.reverse", {"tac", input}, true},
        {"shuffle", "shuf", "lines.randomize", {"shuf", input}, false},
        {"sort as integers", "sort -n", "lines.sortIntAsc", {"sort", "-n", input}, true},
    };
    const std::string ours = base + "/ours.txt";
    const std::string theirs = base + "/theirs.txt";
    int failures = 0;
    for (const Case& c : cases) {
        if (!wanted(c.what == std::string("sort as integers") ? "sort integers" : c.what))
            continue;
        const bench::Measured peer = best<bench::Measured>(
            runs, [&] { return tool(c.peer, theirs); }, [](bench::Measured const& m) { return m.cpuSeconds; });
        const Figures mine = best<Figures>(
            runs, [&] { return inWindow(argv[0], c.command, input, ours); },
            [](Figures const& f) { return f.cpuSeconds; });
        if (!mine.ok || !peer.ok) {
            std::printf("  %-18s failed (window %s, %s %s)\n", c.what, mine.ok ? "ok" : "failed", c.peer[0].c_str(),
                        peer.ok ? "ok" : "failed");
            ++failures;
            continue;
        }
        const char* agreement = !c.sameBytes ? "" : (sameFiles(ours, theirs) ? " same bytes" : " OUTPUT DIFFERS");
        std::printf("  %-18s window %5.2f s, CPU %5.2f s (the command %4.2f s), peak %4.0f MB = %.2fx the "
                    "document | %-9s %5.2f s, CPU %5.2f s, peak %4.0f MB | ratio %.2f, CPU %.2f%s\n",
                    c.what, mine.seconds, mine.cpuSeconds, mine.commandCpuSeconds, mine.peakMb,
                    mine.peakMb / mine.documentMb, c.name, peer.seconds, peer.cpuSeconds, peer.peakMegabytes,
                    mine.seconds / peer.seconds, mine.cpuSeconds / std::max(peer.cpuSeconds, 1e-3), agreement);
    }
    for (const auto& [pass, file] : {std::pair{"comment", cpp}, std::pair{"uncomment", commented}}) {
        if (!wanted("toggle"))
            break;
        const Figures toggle = best<Figures>(
            runs, [&] { return inWindow(argv[0], "comment.toggle", file, ""); },
            [](Figures const& f) { return f.cpuSeconds; });
        if (!toggle.ok) {
            std::printf("  toggle comment failed\n");
            ++failures;
            continue;
        }
        std::printf("  toggle comment, %-9s %lld lines: shown after %.2f s; idle after %.2f s, CPU %.2f s; the command "
                    "%.2f s, CPU %.2f s (the aim: under 0.5 s); then at most %.3f s in one turn of the event loop; "
                    "peak %.0f MB; %s\n",
                    pass, toggle.lines, toggle.shownSeconds, toggle.seconds, toggle.cpuSeconds, toggle.commandSeconds,
                    toggle.commandCpuSeconds, toggle.longestTurnSeconds, toggle.peakMb, toggle.extra.c_str());
    }
    return failures == 0 ? 0 : 1;
}
