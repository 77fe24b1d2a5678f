// Sorts, deduplicates, reverses and shuffles a generated 1,000,000-line,
// 100 MB file with the lines engine, beside LC_ALL=C sort, sort -u, tac, shuf
// and sort -n on the same file, each in a child process of its own (so every
// peak starts afresh), and prints the times, the ratios and the peaks. Then it
// runs the same commands through the shipped plug-ins in a real window, and a
// comment toggle over 100,000 lines.
//   bench_editing_commands [lines, default 1000000]
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QTimer>
#include <QTemporaryDir>

#include "mainwindow/MainWindow.h"
#include "mainwindow/MainWindowImpl.h"
#include "editor/IEditorView.h"
#include "plugins/Pellucor/engine/LineSort.h"
#include "plugins/Pellucor/engine/Lines.h"

#include "ProcessStatus.h"

namespace {

using zoq::lines::Line;

struct Run {
    bool ok = false;
    double seconds = 0;
    double peakMb = 0;
};

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Waits for the child and takes its own peak from the kernel.
Run waitFor(pid_t child, std::chrono::steady_clock::time_point start)
{
    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) != child)
        return {};
    return {WIFEXITED(status) && WEXITSTATUS(status) == 0, secondsSince(start), double(usage.ru_maxrss) / 1024.0};
}

Run inChild(const std::function<int()>& work)
{
    std::fflush(stdout);
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0)
        _exit(work());
    return child < 0 ? Run{} : waitFor(child, start);
}

Run peer(const std::vector<std::string>& command, const std::string& output)
{
    return inChild([&] {
        std::FILE* out = std::freopen(output.c_str(), "w", stdout);
        if (!out)
            return 1;
        setenv("LC_ALL", "C", 1);
        std::vector<char*> argv;
        for (const std::string& part : command)
            argv.push_back(const_cast<char*>(part.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        return 127;
    });
}

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::string text;
    in.seekg(0, std::ios::end);
    text.resize(static_cast<std::size_t>(in.tellg()));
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

// What a user of the editor waits for, minus the view: the text in, the
// lines reworked, the text out. The input goes once the lines hold it.
Run ours(const std::string& input, const std::string& output, const std::function<void(std::vector<Line>&)>& work)
{
    return inChild([&] {
        std::string text = readFile(input);
        std::vector<Line> lines = zoq::lines::splitLines(text);
        std::string().swap(text);
        work(lines);
        std::string result = zoq::lines::joinLines(lines);
        std::vector<Line>().swap(lines);
        return writeFile(output, result) ? 0 : 1;
    });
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

bool sameFiles(const std::string& a, const std::string& b)
{
    return readFile(a) == readFile(b);
}

void report(const char* what, const Run& mine, const char* peerName, const Run& theirs, double documentMb,
            const char* agreement)
{
    if (!mine.ok || !theirs.ok) {
        std::printf("  %-22s failed (ours %s, %s %s)\n", what, mine.ok ? "ok" : "failed", peerName,
                    theirs.ok ? "ok" : "failed");
        return;
    }
    std::printf("  %-22s ours %5.2f s, peak %4.0f MB (%.2fx the file) | %-18s %5.2f s, peak %4.0f MB | ratio %.2f%s\n",
                what, mine.seconds, mine.peakMb, mine.peakMb / documentMb, peerName, theirs.seconds, theirs.peakMb,
                mine.seconds / theirs.seconds, agreement);
}

long statusKb(const char* key)
{
    return ZOQ::bench::statusKb("/proc/self/status", key);
}

void resetPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

// The same commands through the shipped plug-ins in a real window.
int editorChild(const std::string& file, const std::string& cppFile)
{
    int argc = 1;
    char name[] = "bench_editing_commands";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName("Quorvane");
    QCoreApplication::setApplicationName("Tarnwick");
    // A message box would stop the run; close it and say so.
    QTimer dismisser;
    QObject::connect(&dismisser, &QTimer::timeout, [] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            std::printf("  (closed a dialog: %s: %s)\n", qPrintable(dialog->windowTitle()),
                        qPrintable(dialog->findChild<QLabel*>() ? dialog->findChild<QLabel*>()->text() : QString()));
            dialog->reject();
        }
    });
    dismisser.start(200);
    ZOQ::MainWindow window;
    window.setMessageSink([](const char*, const QString&, const QString&) {});
    window.show();
    QCoreApplication::processEvents();
    ZOQ::plugin_host::IPluginHost* host = window.privateState()->pluginHost.get();
    if (!host || !host->commandInfo("lines.sortLexAsc") || !host->commandInfo("comment.toggle")) {
        std::printf("  the window has no lines or comment plug-in; build Pellucor and Quillaby first\n");
        return 1;
    }
    const double documentMb = double(QFileInfo(QString::fromStdString(file)).size()) / double(1 << 20);
    if (window.openFileAsDocument(QString::fromStdString(file)) == 0)
        return 1;
    QCoreApplication::processEvents();
    ZOQ::IEditorView* view = window.currentEditor();
    for (const char* command :
         {"lines.sortLexAsc", "lines.removeDuplicates", "lines.reverse", "lines.randomize", "lines.sortIntAsc"}) {
        view->clearUndoHistory();
        view->setSelection({0, 0});
        const long before = statusKb("VmRSS:");
        resetPeak();
        const auto start = std::chrono::steady_clock::now();
        host->invokeCommand(command);
        QCoreApplication::processEvents();
        const double seconds = secondsSince(start);
        const double peak = double(statusKb("VmHWM:") - before) / 1024.0;
        std::printf("  %-22s %5.2f s in the editor, peak %4.0f MB over the open document (%.2fx)\n", command, seconds,
                    peak, peak / documentMb);
    }
    if (window.openFileAsDocument(QString::fromStdString(cppFile)) == 0)
        return 1;
    QCoreApplication::processEvents();
    view = window.currentEditor();
    for (const char* pass : {"comment", "uncomment"}) {
        view->selectAll();
        const auto start = std::chrono::steady_clock::now();
        host->invokeCommand("comment.toggle");
        QCoreApplication::processEvents();
        std::printf("  toggle comment, %-9s %5.2f s over %lld lines (the aim: under 0.5 s)\n", pass,
                    secondsSince(start), static_cast<long long>(view->lineCount()));
    }
    window.closeAllDocumentsForQuit();
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // Lines appear as they are measured, also through a pipe.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    if (argc == 4 && std::strcmp(argv[1], "--editor") == 0)
        return editorChild(argv[2], argv[3]);
    const long count = argc > 1 ? std::atol(argv[1]) : 1000000;
    QTemporaryDir dir;
    const std::string base = dir.path().toStdString();
    const std::string input = base + "/lines.txt";
    if (!generate(input, count)) {
        std::printf("could not write %s\n", input.c_str());
        return 1;
    }
    const double documentMb = double(readFile(input).size()) / double(1 << 20);
    std::printf("%ld lines, %.0f MB; %ld processors here\n", count, documentMb, sysconf(_SC_NPROCESSORS_ONLN));
    const std::string mine = base + "/ours.txt";
    const std::string theirs = base + "/theirs.txt";

    Run a = ours(input, mine, [](auto& l) { zoq::lines::sortLines(l, zoq::lines::SortKey::Lex, false); });
    Run b = peer({"sort", input}, theirs);
    report("sort", a, "LC_ALL=C sort", b, documentMb, sameFiles(mine, theirs) ? " (same bytes)" : " (OUTPUT DIFFERS)");

    a = ours(input, mine, [](auto& l) { zoq::lines::removeDuplicateLines(l); });
    b = peer({"sort", "-u", input}, theirs);
    report("remove duplicates", a, "LC_ALL=C sort -u", b, documentMb, "");

    a = ours(input, mine, [](auto& l) { zoq::lines::reverseLineOrder(l); });
    b = peer({"tac", input}, theirs);
    report("reverse", a, "tac", b, documentMb, sameFiles(mine, theirs) ? " (same bytes)" : " (OUTPUT DIFFERS)");

    a = ours(input, mine, [](auto& l) {
        std::mt19937 engine(7);
        zoq::lines::randomizeLineOrder(l, engine);
    });
    b = peer({"shuf", input}, theirs);
    report("shuffle", a, "shuf", b, documentMb, "");

    a = ours(input, mine, [](auto& l) { zoq::lines::sortLines(l, zoq::lines::SortKey::Int, false); });
    b = peer({"sort", "-n", input}, theirs);
    report("sort as integers", a, "LC_ALL=C sort -n", b, documentMb,
           sameFiles(mine, theirs) ? " (same bytes)" : " (OUTPUT DIFFERS)");

    // A C++ file of 100,000 lines for the comment toggle.
    const std::string cpp = base + "/code.cpp";
    {
        std::string code;
        for (int i = 0; i < 100000; ++i)
            code += "    int value" + std::to_string(i) + " = compute(" + std::to_string(i) + ");\n";
        writeFile(cpp, code);
    }
    std::printf("Through the plug-ins in a window:\n");
    const std::string home = base + "/home";
    QDir().mkpath(QString::fromStdString(home));
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
    setenv("XDG_DATA_HOME", (home + "/data").c_str(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("ZOQ_PLUGIN_DIR", ZOQ_BINARY_DIR "/Plugins", 1);
    setenv("ZOQ_RESOURCE_DIR", ZOQ_SOURCE_DIR "/resources", 1);
    const Run editor = inChild([&] {
        execl("/proc/self/exe", argv[0], "--editor", input.c_str(), cpp.c_str(), static_cast<char*>(nullptr));
        return 127;
    });
    return editor.ok ? 0 : 1;
}
