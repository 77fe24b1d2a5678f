// What a user waits for in find and replace, beside sed and grep in the same run:
//   bench_search [size in MB]
// Replace All and Mark All on a generated text with 100,000 matches (against
// `sed 's/…/…/g'` and `grep -o … | wc -l` on the same file), and one Find Next
// with a dot-all pattern on a document twice that size. Each case runs in a
// child process with a real main window and Scintilla view, so that its peak
// memory can be told apart; the parent prints times, ratios and peaks.

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <cstring>
#include <string>

#include "mainwindow/MainWindow.h"
#include "services/MainWindowEditorService.h"
#include "mainwindow/MainWindowImpl.h"
#include "shared/search/SearchController.h"

namespace {

constexpr int kMatches = 100'000;

// Returns the first number after `field` in /proc/self/status divided by 1024, so a line "VmHWM:
// 204800 kB" gives 200.0 MB; it returns 0 when the file cannot be opened or has no such line.
double residentMegabytes(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith(field))
                return line.mid(int(std::strlen(field))).trimmed().split(' ').value(0).toDouble() / 1024.0;
        }
    }
    return 0;
}

// Lines of prose; `kMatches` of them carry the word "needle", spread evenly.
QByteArray sampleText(qint64 bytes, int matches)
{
    // Every line of the document is one of these two lines. Only `marked` contains "needle", and
    // neither line contains "The end".
    const QByteArray plain = "The quick brown fox jumps over the lazy dog while the cat sleeps in the sun.\n";
    const QByteArray marked = "The quick brown fox finds a needle in the haystack while the cat sleeps.\n";
    // The line count is based on the length of the plain line, so the text comes out close to
    // `bytes` but not exactly that size.
    const qint64 lines = bytes / plain.size();
    const qint64 every = matches > 0 ? std::max<qint64>(1, lines / matches) : lines + 1;
    QByteArray text;
    // Reserves one spare line so that appending never reallocates the buffer.
    text.reserve(bytes + plain.size());
    int placed = 0;
    for (qint64 i = 0; i < lines; ++i) {
        // `placed` caps the number of marks at `matches`, even when the spacing would leave room
        // for more at the end.
        const bool mark = placed < matches && i % every == 0;
        text += mark ? marked : plain;
        placed += mark ? 1 : 0;
    }
    return text;
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // Returns false if the file cannot be opened or the write is short.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// One case in this process: opens the file in a real window and times the operation.
int runCase(const QString& name, const QString& path)
{
    // QApplication keeps a reference to argc and uses argv, so both must outlive `app`.
    int argc = 1;
    char program[] = "bench_search";
    char* argv[] = {program, nullptr};
    QApplication app(argc, argv);
    ZOQ::MainWindow window;
    window.setMessageSink([](const char*, const QString&, const QString&) {});
    window.openFileAsDocument(path);
    ZOQ::plugin::IEditorService& editor = *window.privateState()->editorService;
    const std::uint64_t doc = editor.activeDocument();
    const double fileMb = double(QFile(path).size()) / (1024.0 * 1024.0);
    // This baseline is taken after the file has been opened, so the last printed figure covers
    // only the timed operation and the controller.
    const double before = residentMegabytes("VmRSS:");
    ZOQ::search::SearchController controller(editor);
    ZOQ::plugin::SearchOptions options;
    options.matchCase = true;
    QElapsedTimer timer;
    std::int64_t result = 0;
    // "replace" and "mark" both search for the exact word "needle" with matchCase on. Any other
    // name runs the regex Find Next.
    if (name == QLatin1String("replace")) {
        controller.setQuery("needle");
        controller.setReplacement("pin");
        controller.setOptions(options);
        timer.start();
        result = controller.replaceAll();
    } else if (name == QLatin1String("mark")) {
        controller.setQuery("needle");
        controller.setOptions(options);
        timer.start();
        result = controller.markAll(true);
    } else {
        options.mode = ZOQ::plugin::SearchMode::Regex;
        // With dot-all, the `.` between "sun\." and "The end" matches the line break. Only the
        // last prose line, which main follows with "The end.", can match.
        options.regexMatchesNewline = true;
        controller.setQuery("sleeps in the sun\\..The end");
        controller.setOptions(options);
        // Puts the caret at offset 0 so that Find Next searches the whole document from its start.
        editor.setSelection(doc, {0, 0});
        timer.start();
        // The result is the match's start offset, not a count.
        result = controller.findNext().range.start;
    }
    // The clock stops before anything is printed.
    const qint64 ns = timer.nsecsElapsed();
    // The parent expects exactly five space-separated fields: nanoseconds, result, file MB, peak
    // resident MB, and the peak minus the resident size before the operation.
    std::printf("%lld %lld %.1f %.1f %.1f\n", static_cast<long long>(ns), static_cast<long long>(result), fileMb,
                residentMegabytes("VmHWM:"), residentMegabytes("VmHWM:") - before);
    return 0;
}

struct CaseResult {
    // A value of -1 stays when the child's output cannot be parsed.
    double seconds = -1;
    long long result = 0;
    double fileMb = 0;
    double peakMb = 0;
    double extraMb = 0;
};

CaseResult child(const QString& self, const QString& name, const QString& path, const QString& home)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Runs the child offscreen, with HOME, XDG folders and ZOQ_PLUGIN_DIR inside the temporary
    // folder. The plugin folder is created empty by main.
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("HOME", home);
    env.insert("XDG_CONFIG_HOME", home + "/config");
    env.insert("XDG_DATA_HOME", home + "/data");
    env.insert("ZOQ_PLUGIN_DIR", home + "/no-plugins");
    process.setProcessEnvironment(env);
    process.start(self, {"--case", name, path});
    // Waits without a timeout.
    process.waitForFinished(-1);
    CaseResult result;
    const QList<QByteArray> fields = process.readAllStandardOutput().trimmed().split(' ');
    // Any output other than five fields, such as a crash or extra text, leaves the defaults, so
    // seconds stays -1.
    if (fields.size() == 5) {
        result.seconds = fields[0].toDouble() / 1e9;
        result.result = fields[1].toLongLong();
        result.fileMb = fields[2].toDouble();
        result.peakMb = fields[3].toDouble();
        result.extraMb = fields[4].toDouble();
    }
    return result;
}

// The time covers the whole bash process, including its start-up. The exit status is not checked.
double peerSeconds(const QString& command)
{
    QElapsedTimer timer;
    timer.start();
    QProcess process;
    process.start("bash", {"-c", command});
    process.waitForFinished(-1);
    return double(timer.nsecsElapsed()) / 1e9;
}

void report(const char* what, CaseResult const& ours, const char* peer, double peerTime)
{
    // The ratio is ours divided by the peer's time, and the peak is also shown as a multiple of
    // the file size. Both print 0 when their divisor is zero.
    std::printf(
        "%-28s ours %8.3f s  %-22s %8.3f s  ratio %5.2fx  peak %6.0f MB (%.2fx doc), +%.0f MB in the operation\n", what,
        ours.seconds, peer, peerTime, peerTime > 0 ? ours.seconds / peerTime : 0.0, ours.peakMb,
        ours.fileMb > 0 ? ours.peakMb / ours.fileMb : 0.0, ours.extraMb);
}

} // namespace

int main(int argc, char** argv)
{
    // Child mode: "--case NAME PATH" runs one case in this process and prints its result line.
    if (argc == 4 && std::strcmp(argv[1], "--case") == 0)
        return runCase(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));

    // Size of the Replace/Mark text in MB, 50 by default. The Find Next text is twice this size.
    const qint64 megabytes = argc > 1 ? std::atoll(argv[1]) : 50;
    QTemporaryDir dir;
    const QString home = dir.filePath("home");
    QDir().mkpath(home + "/no-plugins");
    const QString text = dir.filePath("text.txt");
    const QString big = dir.filePath("big.txt");
    if (!writeFile(text, sampleText(megabytes * 1024 * 1024, kMatches))) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(text));
        return 1;
    }
    // Twice the size, one dot-all match across the last line break.
    QByteArray large = sampleText(2 * megabytes * 1024 * 1024, 0);
    // All lines of `large` are plain, so the only place where "sun." is followed by a line break
    // and "The end" is the document's end.
    large += "The end.\n";
    if (!writeFile(big, large))
        return 1;
    // The absolute path lets each child case be started by re-running this program.
    const QString self = QFileInfo(QString::fromLocal8Bit(argv[0])).absoluteFilePath();

    std::printf("%lld MB text with %d matches; %lld MB text for find next\n", static_cast<long long>(megabytes),
                kMatches, static_cast<long long>(2 * megabytes));
    const CaseResult replaced = child(self, "replace", text, home);
    // sed writes into the temporary folder, so its output costs the same disk work as a save
    // would.
    const double sed = peerSeconds("sed 's/needle/pin/g' '" + text + "' > '" + dir.filePath("sed.out") + "'");
    report("Replace All", replaced, "sed s/needle/pin/g", sed);
    std::printf("  replaced %lld\n", replaced.result);

    const CaseResult marked = child(self, "mark", text, home);
    // grep prints one line per match and wc counts them; the count itself is discarded.
    const double grep = peerSeconds("grep -o needle '" + text + "' | wc -l > /dev/null");
    report("Mark All", marked, "grep -o needle | wc -l", grep);
    std::printf("  marked %lld\n", marked.result);

    const CaseResult found = child(self, "find", big, home);
    std::printf("%-28s ours %8.3f s  (aim: under 0.100 s)  found at %lld, peak %.0f MB (%.2fx doc)\n",
                "Find Next, dot-all", found.seconds, found.result, found.peakMb,
                found.fileMb > 0 ? found.peakMb / found.fileMb : 0.0);
    return 0;
}
