// The window-level comparison with SciTE (built on the same editing
// component): both programs are started, interleaved, on the same files under
// an X display this benchmark starts itself, and are measured from outside in
// the same way, as a user waits for them:
//  - time to an idle window: from the start of the process to its last burst of
//    CPU work before it stays quiet (every thread counted), with its window shown;
//  - peak memory (VmHWM), also above the program's own empty window;
//  - the longest the window took to answer a _NET_WM_PING (both toolkits answer
//    it from their event loop), which shows a frozen window;
//  - then, in the 1 GiB file, real key presses (XTest): the first completion,
//    a keystroke on the last line and Ctrl+End; in 100 MiB, a save after an edit;
//    in the 20 MiB line, a key typed into it. For a keystroke on the last line
//    of 1 GiB, also what it costs: once the window is quiet, 20 keys 250 ms
//    apart and the CPU until 6.25 s after the last (deferred work included),
//    less the idle CPU of the blink periods in that tail, per key, the lower
//    of two such measures; for the key
//    in the 20 MiB line, the CPU of the second after it less a second of the
//    focused window left alone. Also the idle CPU of the focused window (the
//    caret blinking) in the empty window and in 1 GiB.
//   bench_open_save [--quick] [--runs N] [--program PATH] [--only NAME] [--display N]
// --quick leaves out the 1 GiB file; --only runs the files whose names hold
// NAME; --display takes that display number only (else the first free from 91). The inputs are written to a temporary
// folder and removed at the end.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

// Xlib last: its macros (Status, Bool, ...) clash with Qt's names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include "ProcessStatus.h"

namespace {

using Clock = std::chrono::steady_clock;

double secondsBetween(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double>(to - from).count();
}

Clock::duration inSeconds(double seconds)
{
    return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

// ---- inputs ----------------------------------------------------------------

bool writeRepeated(const QString& path, const QByteArray& block, qint64 bytes, const QByteArray& head = {})
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(head) != head.size())
        return false;
    qint64 left = bytes - head.size();
    while (left > 0) {
        const qint64 n = std::min<qint64>(left, block.size());
        if (file.write(block.constData(), n) != n)
            return false;
        left -= n;
    }
    return true;
}

QByteArray plainBlock(const char* cafe)
{
    QByteArray block;
    for (int line = 0; block.size() < (1 << 20); ++line)
        block += "line " + QByteArray::number(line) + " with some text, caf" + cafe + " and numbers 0123456789\n";
    return block;
}

// A 100 MiB C++ file made of this repository's own sources, so the lexer sees real code.
QByteArray cppBlock()
{
    QByteArray block;
    QDirIterator it(QStringLiteral(ZOQ_SOURCE_DIR "/editor"), {QStringLiteral("*.cpp"), QStringLiteral("*.h")},
                    QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext() && block.size() < (8 << 20)) {
        QFile file(it.next());
        if (file.open(QIODevice::ReadOnly))
            block += file.readAll();
    }
    return block;
}

struct Input {
    std::string name;
    QString path;
    qint64 bytes = 0;
};

// ---- the X display ---------------------------------------------------------

struct Display_ {
    Display* x = nullptr;
    pid_t server = 0;
    std::string name;
    Atom protocols = 0, ping = 0, pid = 0;
};

// A window may go between listing it and asking for its properties; that is no error here.
int ignoreXError(Display*, XErrorEvent*)
{
    return 0;
}

Display_ startDisplay(int only)
{
    XSetErrorHandler(ignoreXError);
    Display_ d;
    for (int n = only > 0 ? only : 91; n < (only > 0 ? only + 1 : 200); ++n) {
        if (QFileInfo::exists(QStringLiteral("/tmp/.X%1-lock").arg(n))
            || QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n)))
            continue;
        d.name = ":" + std::to_string(n);
        d.server = fork();
        if (d.server == 0) {
            prctl(PR_SET_PDEATHSIG, SIGKILL); // gone with the benchmark, however it ends
            const int null = open("/dev/null", O_RDWR);
            dup2(null, 1);
            dup2(null, 2);
            execlp("Xvfb", "Xvfb", d.name.c_str(), "-screen", "0", "1600x1000x24", "-nolisten", "tcp", "-noreset",
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        for (int i = 0; i < 200 && !d.x; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
            int status = 0;
            if (waitpid(d.server, &status, WNOHANG) == d.server)
                break;
            d.x = XOpenDisplay(d.name.c_str());
        }
        if (d.x)
            break;
    }
    if (d.x) {
        d.protocols = XInternAtom(d.x, "WM_PROTOCOLS", False);
        d.ping = XInternAtom(d.x, "_NET_WM_PING", False);
        d.pid = XInternAtom(d.x, "_NET_WM_PID", False);
        // GTK answers a ping with SubstructureNotify, Qt with StructureNotify.
        XSelectInput(d.x, DefaultRootWindow(d.x), SubstructureNotifyMask | StructureNotifyMask);
    }
    return d;
}

long windowPid(Display_& d, Window w)
{
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    long pid = -1;
    if (XGetWindowProperty(d.x, w, d.pid, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after, &data) == Success
        && data && count == 1 && format == 32)
        pid = static_cast<long>(*reinterpret_cast<unsigned long*>(data));
    if (data)
        XFree(data);
    return pid;
}

// The process's shown top-level window that answers pings (a window manager's
// frame is not there to stand between: no window manager runs).
Window shownWindowOf(Display_& d, pid_t pid)
{
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    Window found = 0;
    if (!XQueryTree(d.x, DefaultRootWindow(d.x), &root, &parent, &children, &count))
        return 0;
    for (unsigned int i = 0; i < count && !found; ++i) {
        XWindowAttributes attributes;
        if (windowPid(d, children[i]) == pid && XGetWindowAttributes(d.x, children[i], &attributes)
            && attributes.map_state == IsViewable && !attributes.override_redirect && attributes.width > 200)
            found = children[i];
    }
    if (children)
        XFree(children);
    return found;
}

// ---- a watched process -----------------------------------------------------

// CPU time of the process's threads. The kernel keeps no figure for a thread
// that has ended (SciTE saves a large file in a thread of its own), so the last
// figure seen of each thread is kept in `seen` and still counted once it is gone.
std::uint64_t cpuNanoseconds(pid_t pid, std::map<long, std::uint64_t>& seen)
{
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    DIR* dir = opendir(tasks.c_str());
    if (!dir)
        return 0;
    while (dirent* entry = readdir(dir)) {
        if (entry->d_name[0] == '.')
            continue;
        std::ifstream stat(tasks + "/" + entry->d_name + "/schedstat");
        std::uint64_t running = 0;
        if (stat >> running) {
            std::uint64_t& last = seen[std::atol(entry->d_name)];
            last = std::max(last, running);
        }
    }
    closedir(dir);
    std::uint64_t total = 0;
    for (const auto& [tid, running] : seen)
        total += running;
    return total;
}

long statusKb(pid_t pid, const char* key)
{
    return ZOQ::bench::statusKb("/proc/" + std::to_string(pid) + "/status", key);
}

struct Watch {
    double seconds = 0;     // to the last burst of work before the quiet
    double cpuSeconds = 0;  // CPU used in that time, all threads
    double longestPing = 0; // the longest wait for the window to answer
    bool popup = false;     // a pop-up window was shown meanwhile
    double popupSeconds = 0;
    double keyCpuSeconds = 0; // with an idle rate: the keys' CPU less the idle window's
    bool ok = false;
};

class Program {
public:
    Program(Display_& display, std::string label)
        : d_(display)
        , label_(std::move(label))
    {
    }
    ~Program() { stop(); }
    const std::string& label() const { return label_; }

    bool start(const std::vector<std::string>& argv, const QString& home)
    {
        home_ = home;
        QDir().mkpath(home);
        started_ = Clock::now();
        pid_ = fork();
        if (pid_ == 0) {
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            const QByteArray h = home.toLocal8Bit();
            setenv("HOME", h.constData(), 1);
            setenv("DISPLAY", d_.name.c_str(), 1);
            for (const char* v : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME",
                                  "QT_QPA_PLATFORM", "WAYLAND_DISPLAY", "QT_WIDGETS_RHI"})
                unsetenv(v);
            // A runtime folder of its own: no other running instance takes the file over.
            const std::string runtime = h.toStdString() + "/runtime";
            mkdir(runtime.c_str(), 0700);
            setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
            const int null = open("/dev/null", O_RDWR);
            dup2(null, 0);
            dup2(null, 1);
            dup2(null, 2);
            std::vector<char*> args;
            for (const std::string& a : argv)
                args.push_back(const_cast<char*>(a.c_str()));
            args.push_back(nullptr);
            execvp(args[0], args.data());
            _exit(127);
        }
        return pid_ > 0;
    }

    // Waits until the window is shown and the process has been quiet for a
    // while; times from `from` (the start when not given).
    Watch waitIdle(std::optional<Clock::time_point> from = std::nullopt, double limit = 120)
    {
        const Clock::time_point begin = from.value_or(started_);
        const std::uint64_t cpuBegin = from ? cpuAtFrom_ : 0;
        constexpr auto kSample = std::chrono::milliseconds(5);
        constexpr double kQuiet = 0.4;              // seconds without a burst
        constexpr std::uint64_t kBurst = 1'500'000; // ns of CPU in one sample
        Watch watch;
        Clock::time_point lastBusy = begin;
        std::uint64_t lastBusyCpu = cpuBegin, previous = cpuNanoseconds(pid_, threadCpu_);
        Clock::time_point pingSent{};
        bool pingOut = false;
        bool answered = false; // the window has answered a ping
        int samples = 0;
        for (;;) {
            std::this_thread::sleep_for(kSample);
            const Clock::time_point now = Clock::now();
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = 0;
                return watch;
            }
            const std::uint64_t cpu = cpuNanoseconds(pid_, threadCpu_);
            if (cpu - previous > kBurst) {
                lastBusy = now;
                lastBusyCpu = cpu;
            }
            previous = cpu;
            if (!window_)
                window_ = shownWindowOf(d_, pid_);
            while (XPending(d_.x)) {
                XEvent event;
                XNextEvent(d_.x, &event);
                if (event.type == ClientMessage && static_cast<Atom>(event.xclient.data.l[0]) == d_.ping
                    && static_cast<Window>(event.xclient.data.l[2]) == window_ && pingOut) {
                    pingOut = false;
                    answered = true;
                    watch.longestPing = std::max(watch.longestPing, secondsBetween(pingSent, now));
                } else if (event.type == MapNotify && event.xmap.override_redirect && window_ && !watch.popup) {
                    watch.popup = true;
                    watch.popupSeconds = secondsBetween(begin, now);
                }
            }
            if (window_ && answered && secondsBetween(lastBusy, now) > kQuiet) {
                watch.ok = true;
                watch.seconds = secondsBetween(begin, lastBusy);
                watch.cpuSeconds = double(lastBusyCpu - cpuBegin) / 1e9;
                return watch;
            }
            if (window_ && !pingOut) {
                XEvent ping{};
                ping.xclient.type = ClientMessage;
                ping.xclient.window = window_;
                ping.xclient.message_type = d_.protocols;
                ping.xclient.format = 32;
                ping.xclient.data.l[0] = static_cast<long>(d_.ping);
                ping.xclient.data.l[1] = CurrentTime;
                ping.xclient.data.l[2] = static_cast<long>(window_);
                XSendEvent(d_.x, window_, False, NoEventMask, &ping);
                XFlush(d_.x);
                pingSent = now;
                pingOut = true;
            }
            if (pingOut)
                watch.longestPing = std::max(watch.longestPing, secondsBetween(pingSent, now));
            if (debug_ && ++samples % 20 == 0)
                std::printf("    [%.2f s] window %lx, ping %s, quiet %.2f s, cpu %.3f s\n", secondsBetween(begin, now),
                            window_, pingOut ? "waiting" : "answered", secondsBetween(lastBusy, now),
                            double(cpu - cpuBegin) / 1e9);
            if (secondsBetween(begin, now) > limit)
                return watch;
        }
    }

    void focus()
    {
        XSetInputFocus(d_.x, window_, RevertToParent, CurrentTime);
        XSync(d_.x, False);
    }

    // CPU per second of the focused window left alone (the caret blinks).
    double idleCpuPerSecond(double seconds = 2.0)
    {
        focus();
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        const std::uint64_t before = cpuNanoseconds(pid_, threadCpu_);
        const Clock::time_point from = Clock::now();
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
        const double elapsed = secondsBetween(from, Clock::now());
        return double(cpuNanoseconds(pid_, threadCpu_) - before) / 1e9 / elapsed;
    }

    // Presses keys (XTest) into the window, then waits for the quiet. With
    // `idleRate` (from idleCpuPerSecond), `keyCpuSeconds` is what the keys
    // cost: all CPU over at least `window` seconds from the press, deferred
    // work included, less what the window uses left alone in that time.
    Watch press(const std::vector<std::pair<unsigned int, bool>>& keys, double idleRate = -1, double window = 1.0)
    {
        focus();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        cpuAtFrom_ = cpuNanoseconds(pid_, threadCpu_);
        const Clock::time_point from = Clock::now();
        for (const auto& [keysym, control] : keys) {
            const KeyCode code = XKeysymToKeycode(d_.x, keysym);
            const KeyCode ctrl = XKeysymToKeycode(d_.x, XK_Control_L);
            if (control)
                XTestFakeKeyEvent(d_.x, ctrl, True, CurrentTime);
            XTestFakeKeyEvent(d_.x, code, True, CurrentTime);
            XTestFakeKeyEvent(d_.x, code, False, CurrentTime);
            if (control)
                XTestFakeKeyEvent(d_.x, ctrl, False, CurrentTime);
        }
        XFlush(d_.x);
        Watch watch = waitIdle(from, 300);
        if (idleRate >= 0 && pid_ > 0) {
            const double left = window - secondsBetween(from, Clock::now());
            if (left > 0)
                std::this_thread::sleep_for(std::chrono::duration<double>(left));
            const double elapsed = secondsBetween(from, Clock::now());
            watch.keyCpuSeconds = double(cpuNanoseconds(pid_, threadCpu_) - cpuAtFrom_) / 1e9 - idleRate * elapsed;
        }
        return watch;
    }

    // Both programs blink the caret every 500 ms (Scintilla's default period),
    // and a key that moves the caret shows it and starts that period again.
    static constexpr double kBlinkPeriod = 0.5;

    // CPU of the focused window left alone, in windows of two blink periods
    // (each holds two blinks whatever their phase), until three in a row agree:
    // work left over from the open or from earlier keys has ended. Gives the CPU
    // of one blink period (the blink and whatever else runs while idle), or a
    // negative figure when the window did not settle within `limit` seconds.
    double settledBlinkPeriodCpu(double limit = 40)
    {
        focus();
        std::vector<double> windows;
        const Clock::time_point begin = Clock::now();
        std::uint64_t before = cpuNanoseconds(pid_, threadCpu_);
        Clock::time_point from = Clock::now();
        while (secondsBetween(begin, Clock::now()) < limit) {
            std::this_thread::sleep_until(from + inSeconds(2 * kBlinkPeriod));
            const std::uint64_t cpu = cpuNanoseconds(pid_, threadCpu_);
            const Clock::time_point now = Clock::now();
            // Scaled to exactly two periods: a late wake-up does not add a blink.
            windows.push_back(double(cpu - before) / 1e9 * (2 * kBlinkPeriod) / secondsBetween(from, now));
            before = cpu;
            from = now;
            const std::size_t n = windows.size();
            if (n >= 3) {
                const double low = std::min({windows[n - 1], windows[n - 2], windows[n - 3]});
                const double high = std::max({windows[n - 1], windows[n - 2], windows[n - 3]});
                if (high - low <= std::max(0.0006, 0.15 * low)) {
                    if (debug_)
                        std::printf("    settled after %.1f s: %.2f %.2f %.2f ms\n", secondsBetween(begin, now),
                                    windows[n - 3] * 1e3, windows[n - 2] * 1e3, windows[n - 1] * 1e3);
                    return (windows[n - 1] + windows[n - 2] + windows[n - 3]) / 6;
                }
            }
        }
        return -1;
    }

    // What one key costs, every thread and the deferred work included: once
    // the window is quiet, `count` keys are pressed `spacing` apart (less than
    // a blink period, so no blink comes between them) and the CPU is counted
    // until `tail` after the last one, which takes in work a key leaves for
    // later (timers, repaints); less the idle CPU of the blink periods in that
    // tail (`tail` ends mid-period, so no blink lies on its edge), per key. The
    // idle time between the keys is charged to them. Done `repeats` times, the
    // lowest figure kept: other work on the machine only ever adds to a
    // program's CPU time. Negative when the window did not settle.
    struct KeyCost {
        double perKey = -1;      // CPU seconds
        double blinkPeriod = -1; // CPU seconds of one idle blink period, the first time
    };
    KeyCost keyCost(unsigned int keysym, int count, int repeats = 2)
    {
        KeyCost cost;
        for (int i = 0; i < repeats; ++i) {
            const KeyCost once = keyCostOnce(keysym, count);
            if (once.perKey < 0)
                return i == 0 ? once : cost;
            if (i == 0)
                cost = once;
            cost.perKey = std::min(cost.perKey, once.perKey);
        }
        return cost;
    }
    KeyCost keyCostOnce(unsigned int keysym, int count, double spacing = 0.25, double tail = 6.25)
    {
        KeyCost cost;
        cost.blinkPeriod = settledBlinkPeriodCpu();
        if (cost.blinkPeriod < 0 || pid_ <= 0)
            return cost;
        const KeyCode code = XKeysymToKeycode(d_.x, keysym);
        const std::uint64_t before = cpuNanoseconds(pid_, threadCpu_);
        const Clock::time_point from = Clock::now();
        for (int i = 0; i < count; ++i) {
            std::this_thread::sleep_until(from + inSeconds(i * spacing));
            XTestFakeKeyEvent(d_.x, code, True, CurrentTime);
            XTestFakeKeyEvent(d_.x, code, False, CurrentTime);
            XFlush(d_.x);
        }
        const Clock::time_point last = Clock::now();
        std::this_thread::sleep_until(last + inSeconds(tail));
        const double blinks = std::floor(tail / kBlinkPeriod);
        const double cpu = double(cpuNanoseconds(pid_, threadCpu_) - before) / 1e9;
        cost.perKey = (cpu - blinks * cost.blinkPeriod) / count;
        if (debug_)
            std::printf("    %d keys: %.2f ms in all, %.0f blink periods of %.2f ms\n", count, cpu * 1e3, blinks,
                        cost.blinkPeriod * 1e3);
        return cost;
    }

    long peakKb() const { return statusKb(pid_, "VmHWM:"); }

    void stop()
    {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        pid_ = 0;
        window_ = 0;
        if (!home_.isEmpty())
            QDir(home_).removeRecursively();
        home_.clear();
    }

private:
    Display_& d_;
    std::string label_;
    QString home_;
    pid_t pid_ = 0;
    Window window_ = 0;
    Clock::time_point started_{};
    std::uint64_t cpuAtFrom_ = 0;
    std::map<long, std::uint64_t> threadCpu_; // last CPU figure of every thread seen
    bool debug_ = qEnvironmentVariableIsSet("ZOQ_BENCH_DEBUG");
};

// ---- the runs --------------------------------------------------------------

struct Figures {
    std::vector<double> seconds, peakMb, ping, cpu, popup, keyCpu;
    void add(const Watch& w, double peak)
    {
        keyCpu.push_back(w.keyCpuSeconds);
        seconds.push_back(w.seconds);
        peakMb.push_back(peak);
        ping.push_back(w.longestPing);
        cpu.push_back(w.cpuSeconds);
        popup.push_back(w.popup ? w.popupSeconds : -1);
    }
};

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double lowest(const std::vector<double>& values)
{
    return values.empty() ? 0 : *std::min_element(values.begin(), values.end());
}

double highest(const std::vector<double>& values)
{
    return values.empty() ? 0 : *std::max_element(values.begin(), values.end());
}

struct Peer {
    std::string label;
    std::function<std::vector<std::string>(const QString& file)> command;
    std::function<void(const QString& home, const QString& file)> prepare; // settings in the fresh home
};

void row(const char* work, const Figures& ours, const Figures& theirs, double oursBase, double theirsBase,
         bool memory = true)
{
    const double a = median(ours.seconds), b = median(theirs.seconds);
    std::printf("%-34s %7.3f s (%5.2f-%5.2f)  %7.3f s  %5.2fx", work, a, lowest(ours.seconds), highest(ours.seconds), b,
                b > 0 ? a / b : 0.0);
    if (memory) {
        const double ma = median(ours.peakMb) - oursBase, mb = median(theirs.peakMb) - theirsBase;
        std::printf("  | +%6.0f MB  +%6.0f MB  %5.2fx", ma, mb, mb > 0 ? ma / mb : 0.0);
    }
    std::printf("  | ping %4.0f / %4.0f ms\n", highest(ours.ping) * 1000, highest(theirs.ping) * 1000);
}

} // namespace

int main(int argc, char** argv)
{
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    QCoreApplication app(argc, argv);
    bool quick = false;
    std::string only; // run only the files whose names hold this
    int runs = 3;
    int displayNumber = 0; // 0: the first free one
    QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/../tarnwick");
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--quick")
            quick = true;
        else if (a == "--runs" && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
        else if (a == "--program" && i + 1 < argc)
            program = QString::fromLocal8Bit(argv[++i]);
        else if (a == "--only" && i + 1 < argc)
            only = argv[++i];
        else if (a == "--display" && i + 1 < argc) {
            const char* number = argv[++i];
            displayNumber = std::atoi(number[0] == ':' ? number + 1 : number);
        }
    }
    program = QFileInfo(program).canonicalFilePath();
    if (program.isEmpty() || QStandardPaths::findExecutable(QStringLiteral("scite")).isEmpty()
        || QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty()) {
        std::printf("needs the built tarnwick, scite and Xvfb (apt-get install scite xvfb)\n");
        return 1;
    }
    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/bench_open_save-XXXXXX"));
    if (!dir.isValid())
        return 1;
    Display_ display = startDisplay(displayNumber);
    if (!display.x) {
        std::printf("could not start Xvfb\n");
        return 1;
    }
    std::printf("display %s, %d interleaved runs, program %s\n", display.name.c_str(), runs, qPrintable(program));

    std::vector<Input> inputs;
    auto make = [&](const std::string& name, const QByteArray& block, qint64 bytes, const QByteArray& head = {}) {
        if (!only.empty() && name.find(only) == std::string::npos)
            return;
        const QString path = dir.filePath(QString::fromStdString(name));
        if (!writeRepeated(path, block, bytes, head)) {
            std::printf("cannot write %s\n", qPrintable(path));
            std::exit(1);
        }
        inputs.push_back({name, path, bytes});
    };
    const qint64 MiB = 1 << 20;
    const QByteArray utf8 = plainBlock("\xC3\xA9");
    make("utf8-100M.txt", utf8, 100 * MiB);
    if (!quick)
        make("utf8-1G.txt", utf8, 1024 * MiB);
    make("latin1-100M.txt", plainBlock("\xE9"), 100 * MiB);
    {
        const QString text = QString::fromUtf8(utf8);
        const QByteArray utf16(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
        make("utf16-100M.txt", utf16, 100 * MiB, QByteArray("\xFF\xFE", 2));
    }
    {
        QByteArray line = plainBlock("\xC3\xA9");
        line.replace('\n', ' ');
        QByteArray head;
        make("line-20M.txt", line, 20 * MiB - 1, head);
        if (!inputs.empty() && inputs.back().name == "line-20M.txt") {
            QFile file(inputs.back().path);
            if (file.open(QIODevice::Append))
                file.write("\n");
        }
    }
    make("code-100M.cpp", cppBlock(), 100 * MiB);

    const std::vector<Peer> peers = {
        {"Tarnwick",
         [&](const QString& file) {
             std::vector<std::string> a{program.toStdString()};
             if (!file.isEmpty())
                 a.push_back(file.toStdString());
             return a;
         },
         // Tarnwick colours files above 16 MiB only when told, as SciTE does
         // above 10 MB: both are told for the C++ file, so that both lex it.
         [](const QString& home, const QString& file) {
             if (!file.endsWith(QStringLiteral(".cpp")))
                 return;
             QDir().mkpath(home + QStringLiteral("/.config/Quorvane"));
             QFile ini(home + QStringLiteral("/.config/Quorvane/Tarnwick.ini"));
             if (ini.open(QIODevice::WriteOnly))
                 ini.write("[syntax]\nmaxFileSizeKB=0\n");
         }},
        {"SciTE",
         [](const QString& file) {
             std::vector<std::string> a{"scite", "-file.size.no.styles=4000000000", "-file.size.large=4000000000",
                                        "-save.session=0", "-autocompleteword.automatic=1"};
             if (!file.isEmpty())
                 a.push_back(file.toStdString());
             return a;
         },
         {}},
    };
    auto home = [&](int peer) { return dir.filePath(QStringLiteral("home-%1").arg(peer)); };

    // One start, measured: idle window, peak; the program is left running for `after`.
    auto openOnce = [&](int peer, const QString& file, Figures& figures,
                        const std::function<void(Program&)>& after = {}) {
        Program p(display, peers[peer].label);
        if (peers[peer].prepare)
            peers[peer].prepare(home(peer), file);
        if (!p.start(peers[peer].command(file), home(peer)))
            return;
        const Watch w = p.waitIdle();
        if (!w.ok) {
            std::printf("  %s did not reach an idle window\n", p.label().c_str());
            return;
        }
        figures.add(w, double(p.peakKb()) / 1024.0);
        if (after)
            after(p);
    };

    std::vector<std::string> works = {"start with no file"};
    for (const Input& input : inputs)
        works.push_back("open " + input.name);
    std::vector<std::vector<Figures>> figures(works.size(), std::vector<Figures>(2));
    // Interactive figures: [work][peer].
    const std::vector<std::string> keyWorks = {"Ctrl+End in 1 GiB", "one key on the last line of 1 GiB",
                                               "first completion (2 letters) in 1 GiB",
                                               "first letter of a word in 100 MiB", "save 100 MiB after one edit",
                                               "one key in the 20 MiB line"};
    std::vector<std::vector<Figures>> keys(keyWorks.size(), std::vector<Figures>(2));
    std::vector<std::vector<double>> completionPeakAbove(2);
    // A key's CPU on the last line of 1 GiB (kCostKeys spaces, deferred work
    // in, blinks out), and the idle CPU per second of the focused window, in
    // 1 GiB and in the empty window: the blinking caret's cost.
    constexpr int kCostKeys = 20;
    std::vector<std::vector<double>> keyCost(2), idleLarge(2), idleEmpty(2);

    // A first start of each, not counted, fills the system's caches (fonts, libraries).
    for (int peer = 0; peer < 2; ++peer) {
        Figures unused;
        openOnce(peer, QString(), unused);
    }
    for (int run = 0; run < runs; ++run) {
        std::printf("run %d of %d\n", run + 1, runs);
        for (std::size_t w = 0; w < works.size(); ++w) {
            for (int k = 0; k < 2; ++k) {
                const int peer = (run + int(w) + k) % 2; // alternate who goes first
                const QString file = w == 0 ? QString() : inputs[w - 1].path;
                const std::string& name = w == 0 ? std::string() : inputs[w - 1].name;
                std::function<void(Program&)> after;
                if (w == 0) {
                    after = [&, peer](Program& p) {
                        const double period = p.settledBlinkPeriodCpu();
                        if (period >= 0)
                            idleEmpty[peer].push_back(period / Program::kBlinkPeriod);
                    };
                } else if (name == "utf8-1G.txt") {
                    after = [&, peer](Program& p) {
                        const long openPeak = p.peakKb();
                        Watch end = p.press({{XK_End, true}});
                        keys[0][peer].add(end, 0);
                        keys[1][peer].add(p.press({{XK_space, false}}), 0);
                        const Program::KeyCost cost = p.keyCost(XK_space, kCostKeys);
                        if (cost.perKey < 0)
                            std::printf("  %s did not settle for the key cost\n", p.label().c_str());
                        else
                            keyCost[peer].push_back(cost.perKey);
                        if (cost.blinkPeriod >= 0)
                            idleLarge[peer].push_back(cost.blinkPeriod / Program::kBlinkPeriod);
                        p.press({{XK_Return, false}});
                        Watch completion = p.press({{XK_l, false}, {XK_i, false}});
                        keys[2][peer].add(completion, 0);
                        std::printf("  %-9s first completion in 1 GiB: %.3f s (CPU %.0f ms), longest ping %.0f ms\n",
                                    peers[peer].label.c_str(), completion.seconds, completion.cpuSeconds * 1000,
                                    completion.longestPing * 1000);
                        completionPeakAbove[peer].push_back(double(p.peakKb() - openPeak) / 1024.0);
                    };
                } else if (name == "line-20M.txt") {
                    // The caret is at the start of the long line: each key
                    // changes it, and the line is laid out again.
                    after = [&, peer](Program& p) {
                        const double idle = p.idleCpuPerSecond();
                        for (int i = 0; i < 3; ++i)
                            keys[5][peer].add(p.press({{XK_x, false}}, idle), 0);
                    };
                } else if (name == "utf8-100M.txt") {
                    after = [&, peer](Program& p) {
                        p.press({{XK_End, true}});
                        const Watch letter = p.press({{XK_l, false}});
                        keys[3][peer].add(letter, 0);
                        std::printf("  %-9s first letter in 100 MiB: %.3f s (CPU %.1f ms), longest ping %.0f ms\n",
                                    peers[peer].label.c_str(), letter.seconds, letter.cpuSeconds * 1000,
                                    letter.longestPing * 1000);
                        p.press({{XK_Escape, false}});
                        keys[4][peer].add(p.press({{XK_s, true}}), 0);
                    };
                }
                openOnce(peer, file, figures[w][peer], after);
                const Figures& f = figures[w][peer];
                if (!f.seconds.empty())
                    std::printf("  %-9s %-26s %6.3f s (CPU %6.3f s), peak %6.0f MB, longest ping %5.0f ms\n",
                                peers[peer].label.c_str(), w == 0 ? "(no file)" : name.c_str(), f.seconds.back(),
                                f.cpu.back(), f.peakMb.back(), f.ping.back() * 1000);
            }
        }
    }

    const double base0 = median(figures[0][0].peakMb), base1 = median(figures[0][1].peakMb);
    std::printf("\nmedian of %d runs (range of ours); memory is the peak above the program's own empty window;\n"
                "ping is the longest the window took to answer (from its first showing)\n",
                runs);
    std::printf("%-34s %-24s %-9s %-6s  | %-9s %-9s %-5s\n", "work", "Tarnwick", "SciTE", "ratio", "Tarnwick", "SciTE",
                "ratio");
    for (std::size_t w = 0; w < works.size(); ++w) {
        // The start's memory is the whole peak; an open's is above the start's.
        row(works[w].c_str(), figures[w][0], figures[w][1], w == 0 ? 0 : base0, w == 0 ? 0 : base1);
        // On a shared machine the CPU the work took says more than its time.
        const double a = median(figures[w][0].cpu), b = median(figures[w][1].cpu);
        std::printf("%-34s CPU %7.3f s  %7.3f s  %5.2fx\n", "", a, b, b > 0 ? a / b : 0.0);
    }
    std::printf("\nin the open file, time from the key press to the quiet; CPU of all threads\n");
    for (std::size_t k = 0; k < keyWorks.size(); ++k) {
        row(keyWorks[k].c_str(), keys[k][0], keys[k][1], 0, 0, false);
        std::printf("%-34s CPU %7.1f ms  %7.1f ms\n", "", median(keys[k][0].cpu) * 1000, median(keys[k][1].cpu) * 1000);
        if (k == 1 && !keyCost[0].empty()) {
            const double a = median(keyCost[0]) * 1000, b = median(keyCost[1]) * 1000;
            std::printf("%-34s CPU a key costs (%d keys, later work in, blinks out): %6.2f ms (%.2f-%.2f)  %6.2f ms "
                        "(%.2f-%.2f)  %5.2fx\n",
                        "", kCostKeys, a, lowest(keyCost[0]) * 1000, highest(keyCost[0]) * 1000, b,
                        lowest(keyCost[1]) * 1000, highest(keyCost[1]) * 1000, b > 0 ? a / b : 0.0);
        }
        if (k == 5)
            std::printf("%-34s CPU a key costs over 1 s, less idle: %6.2f ms (%.2f-%.2f)  %6.2f ms  %5.2fx\n", "",
                        median(keys[k][0].keyCpu) * 1000, lowest(keys[k][0].keyCpu) * 1000,
                        highest(keys[k][0].keyCpu) * 1000, median(keys[k][1].keyCpu) * 1000,
                        median(keys[k][1].keyCpu) > 0 ? median(keys[k][0].keyCpu) / median(keys[k][1].keyCpu) : 0.0);
    }
    auto idleRow = [&](const char* what, const std::vector<std::vector<double>>& rates) {
        const double a = median(rates[0]) * 1000, b = median(rates[1]) * 1000;
        std::printf("idle CPU, focused window, caret blinking, %-12s %6.2f ms/s (%.2f-%.2f)  %6.2f ms/s  %5.2fx\n",
                    what, a, lowest(rates[0]) * 1000, highest(rates[0]) * 1000, b, b > 0 ? a / b : 0.0);
    };
    if (!idleEmpty[0].empty())
        idleRow("no file:", idleEmpty);
    if (!idleLarge[0].empty())
        idleRow("1 GiB:", idleLarge);
    std::printf(
        "first completion: pop-up shown after %.3f s / %.3f s; peak above the open figure +%.0f MB / +%.0f MB\n",
        median(keys[2][0].popup), median(keys[2][1].popup), median(completionPeakAbove[0]),
        median(completionPeakAbove[1]));

    XCloseDisplay(display.x);
    kill(display.server, SIGTERM);
    waitpid(display.server, nullptr, 0);
    for (const Input& input : inputs)
        QFile::remove(input.path);
    return 0;
}
