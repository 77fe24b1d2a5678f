// Document statistics and the Markdown preview: what a user waits for.
//   bench_docstats [repetitions]
// 1. computeStats on 1 MB and 100 MB files, MB/s, beside GNU `wc -l -w -m -c`
//    on the same files (the word rules differ; compare speed and bytes).
// 2. The GUI time of one statistics update after a caret move in a 50 MB
//    document: the real window with the statistics plug-in loaded.
// 3. A keystroke to the re-rendered preview of 256 KB and 1 MB documents:
//    the renderer and the preview's QTextBrowser together, beside cmark
//    rendering the same file (its start-up on an empty file subtracted).
// Each figure is the best of the repetitions.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

#include <sys/resource.h>

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>

#include "mainwindow/MainWindow.h"
#include "mainwindow/MainWindowImpl.h"
#include "plugins/Duskwillow/panel/MarkdownPreviewPanel.h"
#include "plugins/Duskwillow/renderer/MarkdownRenderer.h"
#include "plugins/Rathvelle/engine/DocumentStats.h"

namespace {

// Seconds on the monotonic steady clock; only the difference between two calls has meaning, since
// the clock's epoch is unspecified.
double nowSeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// User plus system CPU time, in seconds, of the terminated and waited-for children of this
// process; runPeer reads it before and after a child to get that child's share.
double childCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    // Seconds and microseconds are summed apart and the microseconds divided by 1e6: e.g. 2 s and
    // 1 s with 400000 and 700000 µs give 3 + 1.1 = 4.1 s.
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
           + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Outcome of one external program run; ok stays false on a timeout, crash or nonzero exit, and
// wall and cpu then stay 0.
struct PeerRun {
    bool ok = false;
    double wall = 0;
    double cpu = 0;
    // Filled only when the caller asked runPeer to keep the output.
    QByteArray output;
};

// Runs a program to completion with LC_ALL=C.UTF-8, so wc reads characters as UTF-8, and times its
// wall and CPU time; it waits at most 600000 ms, ten minutes.
PeerRun runPeer(const QString& program, const QStringList& arguments, bool keepOutput)
{
    PeerRun run;
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("LC_ALL", "C.UTF-8");
    process.setProcessEnvironment(environment);
    // Output that is not needed goes to the null device, so it is never read into this process.
    if (!keepOutput)
        process.setStandardOutputFile(QProcess::nullDevice());
    const double cpu0 = childCpuSeconds();
    const double wall0 = nowSeconds();
    process.start(program, arguments);
    // Any failure returns the default PeerRun with ok false, and the callers then keep their 1e30
    // sentinel.
    if (!process.waitForFinished(600000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return run;
    run.wall = nowSeconds() - wall0;
    run.cpu = childCpuSeconds() - cpu0;
    // Read after the child has finished; QProcess buffered the output while waitForFinished ran.
    run.output = keepOutput ? process.readAllStandardOutput() : QByteArray();
    run.ok = true;
    return run;
}

// Prose with punctuation, a few non-ASCII words and CJK, LF and some CRLF.
QByteArray sampleText(qint64 bytes)
{
    // One 1 MiB block is built and then repeated, so a 100 MB text costs about a hundred appends
    // instead of millions of formatted lines.
    QByteArray block;
    for (int line = 0; block.size() < (1 << 20); ++line) {
        block += "Line " + QByteArray::number(line)
                 + " holds plain words, punctuation (like this), a caf\xC3\xA9, na\xC3\xAFve and "
                   "\xE4\xB8\xAD\xE6\x96\x87 text";
        block += line % 10 == 0 ? "\r\n" : "\n";
    }
    // The loop overshoots by part of a line; cutting to exactly 1 MiB can split a line, or a
    // multi-byte UTF-8 character, and that same cut recurs at every block boundary.
    block.truncate(1 << 20);
    QByteArray text;
    text.reserve(bytes);
    while (text.size() < bytes)
        text += block;
    // Trims the last copy so the size is exact: 1.5 MiB requested takes two block appends, then a
    // cut to 1.5 MiB.
    text.truncate(bytes);
    return text;
}

// A title, then one section mixing headings, emphasis, code, a link, a list with a task, a table,
// a fenced block and a quote, repeated to the size; the final cut can end mid-section.
QByteArray sampleMarkdown(qint64 bytes)
{
    QByteArray section = "## Section\n\nA paragraph with *emphasis*, **strong** words, `code` and a "
                         "[link](https://example.org/) that runs on for a while to make a line.\n\n"
                         "- first item\n- second item with `code`\n- [x] a finished task\n\n"
                         "| Name | Count |\n|------|------:|\n| alpha | 1 |\n| beta | 2 |\n\n"
                         "```\nint main() { return 0; }\n```\n\n> A quotation.\n\n";
    QByteArray text = "# Document\n\n";
    while (text.size() < bytes)
        text += section;
    text.truncate(bytes);
    return text;
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // True only when the file opened and every byte was written; QFile closes the file when it
    // goes out of scope.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// For 1 MB and 100 MB files, computeStats runs on the bytes in memory while wc reads the same file
// from disk; prints best seconds, MB/s, the wc-over-ours ratio and both byte counts.
void countingBesideWc(const QTemporaryDir& dir, int repetitions)
{
    std::printf("computeStats beside wc -l -w -m -c (LC_ALL=C.UTF-8)\n");
    std::printf("  %-8s %12s %10s %12s %10s %8s  %s\n", "size", "ours s", "ours MB/s", "wc s", "wc MB/s", "ratio",
                "bytes (ours / wc)");
    for (const qint64 megabytes : {1, 100}) {
        // megabytes << 20 turns 1 into 1048576 bytes and 100 into 104857600.
        const QByteArray text = sampleText(megabytes << 20);
        const QString path = dir.filePath(QStringLiteral("stats-%1.txt").arg(megabytes));
        if (!writeFile(path, text))
            return;
        // 1e30 marks "no run yet"; std::min replaces it with the first timing.
        double ours = 1e30;
        ZOQ::docstats::TextStats stats;
        for (int k = 0; k < repetitions; ++k) {
            const double start = nowSeconds();
            stats = ZOQ::docstats::computeStats(std::string_view(text.constData(), std::size_t(text.size())));
            ours = std::min(ours, nowSeconds() - start);
        }
        double peer = 1e30;
        QByteArray wcBytes = "?";
        for (int k = 0; k < repetitions; ++k) {
            const PeerRun run = runPeer("wc", {"-l", "-w", "-m", "-c", path}, true);
            if (!run.ok)
                break;
            peer = std::min(peer, run.wall);
            // simplified() collapses wc's padding, so the fields are lines, words, characters,
            // bytes and path; index 3 is the byte count, left as "?" if wc failed.
            const QList<QByteArray> fields = run.output.simplified().split(' ');
            if (fields.size() >= 4)
                wcBytes = fields[3];
        }
        // MB here means MiB: 104857600 bytes give mb = 100.
        const double mb = double(text.size()) / double(1 << 20);
        std::printf("  %5lld MB %12.4f %10.0f %12.4f %10.0f %7.1fx  %lld / %s\n", static_cast<long long>(megabytes),
                    ours, mb / ours, peer, mb / peer, peer / ours, static_cast<long long>(stats.bytes),
                    wcBytes.constData());
    }
}

// The statistics plug-in in the real window, on a 50 MB document.
void updateAfterCaretMove(const QTemporaryDir& dir, int repetitions)
{
    // The plug-in library is copied into a folder of its own, and ZOQ_PLUGIN_DIR is set to that
    // folder before the window is constructed.
    const QString plugins = dir.filePath("plugins");
    QDir().mkpath(plugins);
    QFile::copy(QStringLiteral(ZOQ_RATHVELLE_PLUGIN), plugins + "/" + QFileInfo(ZOQ_RATHVELLE_PLUGIN).fileName());
    qputenv("ZOQ_PLUGIN_DIR", plugins.toUtf8());
    const QString path = dir.filePath("fifty.txt");
    const QByteArray text = sampleText(50ll << 20);
    if (!writeFile(path, text))
        return;
    // Every 200 ms any modal dialog is rejected, so a dialog raised while the 50 MB file opens
    // cannot stall the run.
    QTimer dismisser;
    QObject::connect(&dismisser, &QTimer::timeout, [] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
            dialog->reject();
    });
    dismisser.start(200);

    ZOQ::StartupOptions options;
    options.files.append({path, -1, -1});
    ZOQ::MainWindow window(options);
    window.resize(1100, 700);
    window.show();
    // All four widgets are looked up by object name; if any is missing, this measurement is
    // skipped.
    auto* dock = window.findChild<QDockWidget*>("documentstats.panel");
    auto* refresh = dock ? dock->findChild<QPushButton*>("documentstats.refresh") : nullptr;
    auto* debounce = dock ? dock->findChild<QTimer*>("documentstats.debounce") : nullptr;
    auto* bytes = dock ? dock->findChild<QLabel*>("documentBytes") : nullptr;
    if (!refresh || !debounce || !bytes) {
        std::printf("statistics update: the plug-in did not load\n");
        return;
    }
    // Waits up to 600 × 50 ms = 30 s for the byte label to show the file size in the default
    // locale, set to US English in main (e.g. 52,428,800), taken as the first statistics pass
    // being done.
    const QString expected = QLocale().toString(qlonglong(text.size()));
    for (int k = 0; k < 600 && bytes->text() != expected; ++k)
        QTest::qWait(50);
    ZOQ::plugin::IEditorService& editor = *window.privateState()->editorService;
    const std::uint64_t doc = editor.activeDocument();
    double best = 1e30;
    for (int k = 0; k < repetitions; ++k) {
        // Each repetition moves the caret to another line, 1000 + k × 7919 (1000, 8919, 16838, …),
        // column 3.
        editor.setCaret(doc, {std::int64_t(1000 + k * 7919), 3});
        // Runs the event loop until the caret move has started the debounce timer, at most 100
        // passes.
        for (int wait = 0; wait < 100 && !debounce->isActive(); ++wait)
            QCoreApplication::processEvents();
        // The update the timer would run after its wait, timed on the GUI thread.
        debounce->stop();
        const double start = nowSeconds();
        // Only the click is timed; the debounce interval is left out and printed apart.
        refresh->click();
        best = std::min(best, nowSeconds() - start);
    }
    const int interval = debounce->interval();
    double peer = 1e30;
    for (int k = 0; k < repetitions; ++k) {
        // wc is timed with its output discarded, as a reference for reading and counting the same
        // 50 MB.
        const PeerRun run = runPeer("wc", {"-l", "-w", "-m", "-c", path}, false);
        if (run.ok)
            peer = std::min(peer, run.wall);
    }
    std::printf("\nOne statistics update after a caret move, 50 MB document (after its %d ms wait)\n", interval);
    std::printf("  ours %.1f ms on the GUI thread, wc on the same file %.1f ms, ratio %.2fx\n", best * 1e3, peer * 1e3,
                peer / best);
    window.close();
}

// For 256 KB and 1 MB Markdown, times one keystroke through rendering, showing at the middle
// source line and repainting, then the forced full layout, and times cmark on the same file.
void keystrokeToPreview(const QTemporaryDir& dir, int repetitions)
{
    std::printf("\nA keystroke to the re-rendered preview (after the 300 / 1500 ms wait), beside cmark\n");
    std::printf("  %-8s %10s %10s %10s %12s %10s %8s\n", "size", "render ms", "browser ms", "total ms", "full layout",
                "cmark ms", "ratio");
    const QString empty = dir.filePath("empty.md");
    writeFile(empty, {});
    double startup = 1e30;
    // cmark's start-up is the best of ten runs on an empty file; if cmark never succeeds it stays
    // 1e30, no cmark runs follow and the cmark column prints -1.
    for (int k = 0; k < 10; ++k) {
        const PeerRun run = runPeer("cmark", {empty}, false);
        if (run.ok)
            startup = std::min(startup, run.wall);
    }
    ZOQ::mdpreview::MarkdownPreviewPanel panel;
    panel.resize(600, 800);
    panel.show();
    auto* browser = panel.findChild<QTextBrowser*>("markdownpreview.browser");
    for (const qint64 kilobytes : {256, 1024}) {
        QByteArray text = sampleMarkdown(kilobytes << 10);
        const QString path = dir.filePath(QStringLiteral("preview-%1.md").arg(kilobytes));
        writeFile(path, text);
        double render = 1e30;
        double shown = 1e30;
        double total = 1e30;
        double full = 1e30;
        for (int k = 0; k < repetitions; ++k) {
            // Each repetition adds one more x, so the text grows a byte each time and no two
            // renders get the same input.
            text.insert(text.size() / 2, 'x'); // the keystroke, in the middle, where the caret is
            const double t0 = nowSeconds();
            ZOQ::mdpreview::RenderResult result = ZOQ::mdpreview::renderMarkdownDocument(
                std::string_view(text.constData(), std::size_t(text.size())),
                ZOQ::mdpreview::RenderOptions{true, true});
            const QString html = QString::fromUtf8(result.html.data(), qsizetype(result.html.size()));
            const double t1 = nowSeconds();
            // What the user waits for: the new preview drawn where the caret's line is.
            panel.setContent(html, dir.path());
            // Anchors are named zoq-src-<source line>; the middle entry stands in for the caret's
            // line, and an empty sourceLines gives middle 0, which the check skips.
            const std::size_t middle = result.sourceLines.size() / 2;
            if (middle < result.sourceLines.size())
                panel.scrollToAnchor(QStringLiteral("zoq-src-%1").arg(result.sourceLines[middle]));
            // repaint() paints at once instead of queueing a paint event, so t2 includes drawing.
            browser->viewport()->repaint();
            const double t2 = nowSeconds();
            // The rest is laid out while the window is idle; forced here to show its cost.
            browser->document()->documentLayout()->documentSize();
            const double t3 = nowSeconds();
            // Each figure keeps its own minimum, so total need not equal render plus shown of any
            // single run.
            render = std::min(render, t1 - t0);
            shown = std::min(shown, t2 - t1);
            total = std::min(total, t2 - t0);
            full = std::min(full, t3 - t0);
        }
        double peer = 1e30;
        if (startup < 1e29) {
            for (int k = 0; k < repetitions; ++k) {
                const PeerRun run = runPeer("cmark", {path}, false);
                if (run.ok)
                    peer = std::min(peer, std::max(run.wall - startup, 1e-6));
            }
        }
        std::printf("  %5lld KB %10.1f %10.1f %10.1f %12.1f %10.1f %7.2fx\n", static_cast<long long>(kilobytes),
                    render * 1e3, shown * 1e3, total * 1e3, full * 1e3, peer < 1e29 ? peer * 1e3 : -1.0,
                    peer < 1e29 ? peer / total : 0.0);
    }
    std::printf("  (total: rendered, shown and drawn at the caret's line; full layout: also the rest laid out,\n"
                "   which the window does while idle; ratio: cmark's time over total, cmark only renders)\n");
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName("Quorvane");
    QCoreApplication::setApplicationName("TarnwickBench");
    QSettings::setDefaultFormat(QSettings::IniFormat);
    // Optional first argument is the repetition count, default 5; atoi gives 0 for non-numeric
    // text, which max raises to 1.
    const int repetitions = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    QTemporaryDir dir;
    // User data goes to the temporary folder, set before any window is built, so the runs neither
    // read nor change a real profile.
    qputenv("ZOQ_USER_DATA_DIR", dir.filePath("userdata").toUtf8());
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    countingBesideWc(dir, repetitions);
    updateAfterCaretMove(dir, repetitions);
    keystrokeToPreview(dir, repetitions);
    return 0;
}
