// Find in files against the command-line searchers people compare it with:
// the worker over a generated tree (1 GB by default: many source-like files
// and a few large ones) and over a real tree, with a literal, a
// case-insensitive and a regular-expression query, beside `rg -n` and
// `grep -rn` with the same filters, warm cache, in the same run.
//
//   bench_findinfiles [--size-mb N] [--real DIR] [--tree DIR] [--keep] [--no-peers] [--part all|rows|search]
//
// The generated tree goes under /tmp and is deleted at the end (kept with
// --keep; --tree searches one kept before instead of generating). It also
// times 25000 matching lines arriving in the results panel (--part rows:
// only that, --part search: all but that). --no-peers runs only the worker,
// for profiling.
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <QApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>
#include <QTreeWidget>

#include "MeasuredRun.h"
#include "plugins/Ferrobank/engine/FindInFilesWorker.h"
#include "plugins/Ferrobank/ui/FindInFilesResultsPanel.h"

namespace fs = std::filesystem;
using ZOQ::findinfiles::FileHit;
using ZOQ::findinfiles::FindInFilesWorker;
using ZOQ::findinfiles::FindRequest;

namespace {

// Sums user and system time from getrusage(RUSAGE_SELF), which covers every thread of this
// process, so the worker's own threads (if any) are counted along with the caller's.
double cpuNow()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
           + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// A query as the tables in main spell it, by aggregate initialisation: a name for the report, the
// text, then two flags. For example {"regex", "...", false, true} is a case-sensitive regular
// expression. The flags choose both the worker's options and the peers' switches.
struct Query {
    const char* name;
    std::string text;
    bool caseInsensitive = false;
    bool regex = false;
};

// hits stays -1 when a peer run failed. For the worker it is negated when the search was
// truncated.
struct Result {
    double seconds = 0;
    double cpu = 0;
    long hits = -1;
};

// Runs the worker to completion on this thread by calling run() directly; the null second argument
// leaves it without a flow object, unlike rowsArriving.
Result runWorker(fs::path const& root, Query const& query, std::string const& filters)
{
    FindRequest request;
    request.query = QString::fromStdString(query.text);
    request.directory = QString::fromStdString(root.string());
    request.filters = QString::fromStdString(filters);
    request.options.matchCase = !query.caseInsensitive;
    request.options.mode = query.regex ? ZOQ::plugin::SearchMode::Regex : ZOQ::plugin::SearchMode::Normal;
    FindInFilesWorker worker(request, nullptr);
    Result result;
    long hits = 0;
    // Connected without a context object, so the lambda is called directly inside run() and the
    // count is complete when run() returns.
    QObject::connect(&worker, &FindInFilesWorker::hits, [&](QList<FileHit> const& batch) { hits += batch.size(); });
    bool truncated = false;
    QObject::connect(&worker, &FindInFilesWorker::finished,
                     [&](int, int, bool, bool wasTruncated) { truncated = wasTruncated; });
    const double cpu = cpuNow();
    const auto start = std::chrono::steady_clock::now();
    worker.run();
    result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    result.cpu = cpuNow() - cpu;
    // A truncated search is reported as a negative count, e.g. -20000, as the header line
    // explains. Such a count can never equal a peer's, so the row is flagged "(hit counts
    // differ)".
    result.hits = truncated ? -hits : hits;
    return result;
}

// rg -n and grep -rn print one line per matching line, so the output's line count is the hit
// count. getline also counts a last line that has no newline.
long countLines(fs::path const& file)
{
    std::ifstream in(file, std::ios::binary);
    long lines = 0;
    std::string line;
    while (std::getline(in, line))
        ++lines;
    return lines;
}

Result runPeer(std::vector<std::string> command, fs::path const& output)
{
    // A failed run gives -1 hits, so it shows up as a count mismatch rather than as zero.
    const bench::Measured m = bench::runMeasured(command, output, 1);
    Result result;
    result.seconds = m.seconds;
    result.cpu = m.cpuSeconds;
    result.hits = m.ok ? countLines(output) : -1;
    return result;
}

// Best of a few runs, after one that warms the cache.
template <typename F>
Result best(F run, int repeats = 2)
{
    // The first run is thrown away so that every kept run finds the files in the page cache. With
    // repeats = 2 there are three runs, and the fastest by wall time is kept.
    run();
    Result best = run();
    for (int i = 1; i < repeats; ++i) {
        const Result next = run();
        if (next.seconds < best.seconds)
            best = next;
    }
    return best;
}

// None of these words contains "needle", so in the generated tree only the planted tokens can
// match.
const char* kWords[] = {"int",    "return", "const",  "static", "struct", "value",   "index", "buffer", "size_t",
                        "if",     "else",   "while",  "for",    "void",   "char",    "data",  "result", "count",
                        "offset", "length", "string", "vector", "auto",   "nullptr", "true",  "false",  "error"};

// Writes lines until the text reaches bytes, so the file overshoots by at most one line. Each line
// has 0, 4 or 8 spaces of indent and 2 to 9 words, with " = " after every third word. About one
// line in 4000 gets a token, and planted counts it. The token is needle_token or NEEDLE_Token plus
// _x and a digit. So the case-sensitive literal should find about half the planted lines and the
// case-insensitive one all of them. The regex needle_[a-z]+_x[0-7] should find about 0.5 × 0.8 =
// 0.4 of them.
void writeSourceLike(fs::path const& path, std::size_t bytes, std::mt19937& random, long& planted)
{
    std::ofstream out(path, std::ios::binary);
    std::string text;
    text.reserve(bytes + 200);
    std::uniform_int_distribution<int> word(0, int(std::size(kWords)) - 1);
    std::uniform_int_distribution<int> width(2, 9);
    std::uniform_int_distribution<int> plant(0, 3999);
    while (text.size() < bytes) {
        text.append(std::size_t(4 * (random() % 3)), ' ');
        const int n = width(random);
        for (int i = 0; i < n; ++i) {
            text += kWords[word(random)];
            text += i % 3 == 2 ? " = " : " ";
        }
        if (plant(random) == 0) {
            text += (random() % 2) ? "needle_token" : "NEEDLE_Token";
            text += "_x" + std::to_string(random() % 10);
            ++planted;
        }
        text += ";\n";
    }
    out << text;
}

fs::path generateTree(std::size_t megabytes, long& planted)
{
    char pattern[] = "/tmp/tarnwick-bench-fif-XXXXXX";
    const fs::path root = mkdtemp(pattern);
    std::mt19937 random(20261215);
    const std::size_t total = megabytes * 1024 * 1024;
    const std::size_t large = total / 10; // a few large files take a tenth
    for (int i = 0; i < 3; ++i)
        writeSourceLike(root / ("big" + std::to_string(i) + ".log.txt"), large / 3, random, planted);
    // The big files are counted as their planned size, not the slightly larger size actually
    // written.
    std::size_t written = large;
    int file = 0;
    while (written < total) {
        const fs::path dir = root / ("mod" + std::to_string(file / 200)) / ("sub" + std::to_string(file % 7));
        fs::create_directories(dir);
        const std::size_t size = 8 * 1024 + random() % (48 * 1024);
        writeSourceLike(dir / ("file" + std::to_string(file) + (file % 2 ? ".cpp" : ".h")), size, random, planted);
        written += size;
        ++file;
    }
    std::printf("generated %zu MB in %d files under %s (%ld planted lines)\n", megabytes, file + 3, root.c_str(),
                planted);
    return root;
}

// For each query, takes the worker's best run, then builds rg and grep command lines with the same
// case, literal or regex choice and file globs. The results are printed on one row.
void compare(fs::path const& root, std::vector<Query> const& queries, std::string const& filters,
             std::vector<std::string> const& globs, bool peers)
{
    const fs::path out = fs::temp_directory_path() / "tarnwick-bench-fif-out.txt";
    for (Query const& query : queries) {
        const Result ours = best([&] { return runWorker(root, query, filters); });
        // --no-ignore and --no-config keep rg from skipping files or taking options from outside
        // the command line, so it searches what grep and the worker search.
        std::vector<std::string> rg = {"rg", "-n", "--no-ignore", "--no-config"};
        std::vector<std::string> grep = {"grep", "-rn"};
        if (query.caseInsensitive) {
            rg.push_back("-i");
            grep.push_back("-i");
        }
        if (!query.regex) {
            rg.push_back("-F");
            grep.push_back("-F");
        } else {
            grep.push_back("-E");
        }
        for (std::string const& glob : globs) {
            // --iglob matches globs without regard to case, as --include does not.
            rg.push_back("--iglob");
            rg.push_back(glob);
            grep.push_back("--include=" + glob);
        }
        rg.insert(rg.end(), {"-e", query.text, root.string()});
        grep.insert(grep.end(), {"-e", query.text, root.string()});
        // Without peers, each peer gets 1 second, 1 CPU second and our own hit count. The ratios
        // then show our raw times and the counts agree.
        const Result ripgrep = peers ? best([&] { return runPeer(rg, out); }) : Result{1, 1, ours.hits};
        const Result gnu = peers ? best([&] { return runPeer(grep, out); }) : Result{1, 1, ours.hits};
        std::printf("%-18s ours %7.3f s (cpu %7.3f) %7ld hits | rg -n %7.3f s (cpu %7.3f) %7ld hits | "
                    "grep -rn %7.3f s (cpu %7.3f) %7ld hits | ours/rg %.2fx (cpu %.2fx) ours/grep %.2fx%s\n",
                    query.name, ours.seconds, ours.cpu, ours.hits, ripgrep.seconds, ripgrep.cpu, ripgrep.hits,
                    gnu.seconds, gnu.cpu, gnu.hits, ours.seconds / ripgrep.seconds, ours.cpu / ripgrep.cpu,
                    ours.seconds / gnu.seconds,
                    ours.hits == ripgrep.hits && ours.hits == gnu.hits ? "" : "  (hit counts differ)");
    }
    fs::remove(out);
}

// 25000 matching lines arriving in the results panel from the worker thread,
// as the plug-in wires them; the longest gap between ticks of a 5 ms timer
// is how long the window could not answer.
void rowsArriving()
{
    // Ten files of 2500 lines, each line containing "match_", make the 25000 matching lines.
    char pattern[] = "/tmp/tarnwick-bench-fif-rows-XXXXXX";
    const fs::path root = mkdtemp(pattern);
    for (int f = 0; f < 10; ++f) {
        std::ofstream out(root / ("f" + std::to_string(f) + ".txt"));
        for (int i = 0; i < 2500; ++i)
            out << "    value = match_" << i << " + offset; // a line of source\n";
    }
    ZOQ::findinfiles::FindInFilesResultsPanel panel;
    panel.resize(900, 300);
    panel.show();
    // Let the window be shown and painted first: what counts is the rows.
    QElapsedTimer shown;
    shown.start();
    // Events are handled for 300 ms so that showing and painting the panel do not land in the
    // measured gaps.
    while (shown.elapsed() < 300)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    FindRequest request;
    request.query = QStringLiteral("match_");
    request.directory = QString::fromStdString(root.string());
    // The panel and the worker hold the same BatchFlow, as the plug-in wires them.
    auto flow = std::make_shared<ZOQ::findinfiles::BatchFlow>();
    panel.flow = flow;
    panel.beginSearch(request.query, request.directory);
    auto* thread = new QThread;
    auto* worker = new FindInFilesWorker(request, flow);
    worker->moveToThread(thread);
    // The worker's thread affinity is moved first, so run() executes on the new thread once it
    // starts.
    QObject::connect(thread, &QThread::started, worker, &FindInFilesWorker::run);
    // Batches cross to the GUI thread by queued connection, where queueHits handles them between
    // ticks.
    QObject::connect(worker, &FindInFilesWorker::hits, &panel, &ZOQ::findinfiles::FindInFilesResultsPanel::queueHits,
                     Qt::QueuedConnection);
    bool done = false;
    // The lambda has the panel as its context, so it runs on the GUI thread and done is only
    // written there.
    QObject::connect(worker, &FindInFilesWorker::finished, &panel, [&](int files, int matches, bool c, bool t) {
        panel.endSearch(files, matches, c, t);
        done = true;
    });
    // The direct connection ends the thread's event loop from the worker thread right after run()
    // emits finished.
    QObject::connect(worker, &FindInFilesWorker::finished, thread, &QThread::quit, Qt::DirectConnection);
    QElapsedTimer gap;
    QElapsedTimer total;
    qint64 longest = 0;
    QTimer tick;
    tick.setInterval(5);
    qint64 longestAt = 0;
    // The GUI thread's own processor time between two ticks: on a loaded
    // machine a gap may be time the thread waited to be run at all.
    const auto threadCpuMs = [] {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
    };
    double lastCpu = threadCpuMs();
    double busiest = 0;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        // The time since the previous tick, against an interval of 5 ms: anything longer is time
        // the GUI thread spent elsewhere or waiting to run.
        const qint64 g = gap.restart();
        const double cpu = threadCpuMs();
        busiest = std::max(busiest, cpu - lastCpu);
        lastCpu = cpu;
        if (g > longest) {
            longest = g;
            longestAt = total.elapsed();
        }
    });
    total.start();
    gap.start();
    tick.start();
    thread->start();
    // Each call waits up to 20 ms for events, until the finished handler on this thread sets done.
    while (!done)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    tick.stop();
    // The thread must have ended before the worker and the thread are deleted.
    thread->wait();
    delete worker;
    delete thread;
    int rows = 0;
    // Rows are the children of the top-level items; compare the sum with the 25000 lines written.
    for (int i = 0; i < panel.treeWidget()->topLevelItemCount(); ++i)
        rows += panel.treeWidget()->topLevelItem(i)->childCount();
    std::printf("\n== 25000 matching lines into the results panel\n%d rows in %.3f s; longest time the window did not "
                "answer: %lld ms (aim: 50 ms), ending %lld ms in; most GUI-thread CPU between two ticks: %.1f ms; %s\n",
                rows, double(total.elapsed()) / 1000.0, longest, longestAt, busiest,
                panel.statusText().toUtf8().constData());
    std::error_code ignored;
    fs::remove_all(root, ignored);
}

} // namespace

int main(int argc, char** argv)
{
    // With no X11 or Wayland display the offscreen platform is used, since QApplication needs one.
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::size_t megabytes = 1024;
    std::string real = "/usr/include";
    std::string given;
    std::string part = "all";
    bool keep = false;
    bool peers = true;
    // An unknown option, or one missing its value, prints the usage and exits with 2. --size-mb is
    // raised to at least 1.
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        const bool hasValue = i + 1 < argc;
        if (option == "--keep")
            keep = true;
        else if (option == "--no-peers")
            peers = false;
        else if (option == "--size-mb" && hasValue)
            megabytes = std::max<std::size_t>(1, std::stoul(argv[++i]));
        else if (option == "--real" && hasValue)
            real = argv[++i];
        else if (option == "--tree" && hasValue)
            given = argv[++i];
        else if (option == "--part" && hasValue)
            part = argv[++i];
        else {
            std::fprintf(
                stderr,
                "usage: %s [--size-mb N] [--real DIR] [--tree DIR] [--keep] [--no-peers] [--part all|rows|search]\n",
                argv[0]);
            return 2;
        }
    }
    std::printf("Machine is shared and loaded: prefer the CPU figures. Best of 2 warm runs each. (-N hits: "
                "the worker stopped at its 20000 limit)\n");

    // "rows" runs only the panel case and "search" only the searches. "all", or any other value,
    // runs both.
    if (part != "search")
        rowsArriving();
    if (part == "rows")
        return 0;

    long planted = 0;
    // With --tree, planted stays 0 and is not printed, since nothing is generated.
    const fs::path tree = given.empty() ? generateTree(megabytes, planted) : fs::path(given);
    std::printf("\n== generated tree, filter *.cpp;*.h;*.txt\n");
    compare(tree,
            {{"literal", "needle_token"},
             {"case-insensitive", "needle_token", true},
             {"regex", "needle_[a-z]+_x[0-7]", false, true}},
            "*.cpp;*.h;*.txt", {"*.cpp", "*.h", "*.txt"}, peers);
    std::error_code ignored;
    // Only a generated tree is removed, and not with --keep; a tree given with --tree is never
    // removed.
    if (keep && given.empty())
        std::printf("kept the generated tree %s\n", tree.c_str());
    else if (given.empty())
        fs::remove_all(tree, ignored);

    // The real tree (by default /usr/include) is searched only if it exists as a directory.
    if (fs::is_directory(real)) {
        std::printf("\n== %s, filter *.h\n", real.c_str());
        compare(real,
                {{"literal", "__attribute_deprecated__"},
                 {"case-insensitive", "ENOTRECOVERABLE", true},
                 {"regex", "_mm512_mask_[a-z]+_epi8", false, true}},
                "*.h", {"*.h"}, peers);
    }
    return 0;
}
