// Opens large UTF-8 files through the main window's Open path and saves one,
// printing the time until the text is shown and the peak memory; then, when
// SciTE, xvfb-run and /usr/bin/time are installed, lets SciTE (built on the
// same editing component) open the same files for comparison.
//   bench_open_save [sizes in MB, default "100 1024"]
// Each open runs in a child process of its own, so every peak starts afresh.
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include "mainwindow/MainWindow.h"
#include "editor/IEditorView.h"

namespace {

long peakRssKb()
{
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == "VmHWM:") {
            long kb = 0;
            status >> kb;
            return kb;
        }
        status.ignore(1 << 16, '\n');
    }
    return -1;
}

bool writeSample(const QString& path, qint64 megabytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QByteArray block;
    for (int line = 0; block.size() < (1 << 20); ++line)
        block += "line " + QByteArray::number(line) + " with some text, caf\xC3\xA9 and numbers 0123456789\n";
    block.truncate(1 << 20);
    block[block.size() - 1] = '\n';
    for (qint64 i = 0; i < megabytes; ++i) {
        if (file.write(block) != block.size())
            return false;
    }
    return true;
}

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The child: one window, one file. Memory is counted from the shown, empty window.
int openInChild(const QString& path)
{
    const double megabytes = double(QFileInfo(path).size()) / double(1 << 20);
    // A warning box would stop the run; close it and say so.
    QTimer dismisser;
    QObject::connect(&dismisser, &QTimer::timeout, [] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            std::printf("  (closed a dialog: %s)\n", qPrintable(dialog->windowTitle()));
            dialog->reject();
        }
    });
    dismisser.start(200);
    ZOQ::MainWindow window;
    window.show();
    QCoreApplication::processEvents();
    const long before = peakRssKb();
    const auto start = std::chrono::steady_clock::now();
    const std::uint64_t id = window.openFileAsDocument(path);
    QCoreApplication::processEvents(); // the text is on screen
    const double open = secondsSince(start);
    const long peak = peakRssKb();
    std::printf("  Tarnwick open: %.2f s to text shown, peak %.2fx the file over the empty window (%ld MB)\n", open,
                double(peak - before) / 1024.0 / megabytes, (peak - before) / 1024);
    if (id == 0 || megabytes > 200)
        return id == 0 ? 1 : 0;
    ZOQ::IEditorView* view = window.currentEditor();
    view->appendText("one more line\n");
    const long edited = peakRssKb();
    const auto saveStart = std::chrono::steady_clock::now();
    const ZOQ::SaveOutcome outcome = window.saveDocumentChecked(id);
    std::printf("  Tarnwick save: %.2f s (%s), peak %.2fx the file over the empty window (%.2fx after the edit)\n",
                secondsSince(saveStart), outcome.status == ZOQ::SaveOutcome::Status::Saved ? "saved" : "not saved",
                double(peakRssKb() - before) / 1024.0 / megabytes, double(edited - before) / 1024.0 / megabytes);
    window.closeAllDocumentsForQuit();
    return 0;
}

struct TimedRun {
    bool ok = false;
    double seconds = 0;
    double peakMb = 0;
};

// SciTE under a virtual X server, quitting from its Lua start-up script once
// it has shown the text. /usr/bin/time gives the wall time and the peak.
TimedRun runScite(const QString& file, const QString& script, const QString& home)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home);
    process.setProcessEnvironment(env);
    process.start(QStringLiteral("xvfb-run"),
                  {QStringLiteral("-a"), QStringLiteral("/usr/bin/time"), QStringLiteral("-f"),
                   QStringLiteral("ZOQTIME %e %M"), QStringLiteral("scite"),
                   QStringLiteral("-ext.lua.startup.script=") + script,
                   // Read the file before showing anything, as Tarnwick does.
                   QStringLiteral("-background.open.size=100000000000"), QStringLiteral("-save.session=0"), file});
    if (!process.waitForFinished(600000))
        return {};
    for (const QByteArray& line : process.readAllStandardError().split('\n')) {
        if (line.startsWith("ZOQTIME ")) {
            const QList<QByteArray> fields = line.split(' ');
            if (fields.size() >= 3)
                return {true, fields[1].toDouble(), fields[2].toDouble() / 1024.0};
        }
    }
    return {};
}

} // namespace

int main(int argc, char** argv)
{
    std::setvbuf(stdout, nullptr, _IONBF, 0); // progress shows even when a run is cut short
    if (argc == 3 && std::string(argv[1]) == "--child") {
        QApplication app(argc, argv);
        // Settings as the program keeps them, in the child's own home folder.
        QApplication::setOrganizationName(QStringLiteral("Quorvane"));
        QApplication::setApplicationName(QStringLiteral("TarnwickBench"));
        QSettings::setDefaultFormat(QSettings::IniFormat);
        return openInChild(QString::fromLocal8Bit(argv[2]));
    }

    QCoreApplication app(argc, argv);
    QList<qint64> sizes;
    for (int i = 1; i < argc; ++i)
        sizes << QString::fromLocal8Bit(argv[i]).toLongLong();
    if (sizes.isEmpty())
        sizes = {100, 1024};
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    const QString home = dir.filePath(QStringLiteral("home"));
    QDir().mkpath(home + QStringLiteral("/.config"));

    const bool scite = !QStandardPaths::findExecutable(QStringLiteral("scite")).isEmpty()
        && !QStandardPaths::findExecutable(QStringLiteral("xvfb-run")).isEmpty() && QFileInfo::exists("/usr/bin/time");
    const QString script = dir.filePath(QStringLiteral("quit.lua"));
    const QString empty = dir.filePath(QStringLiteral("empty.txt"));
    TimedRun sciteBase;
    if (scite) {
        QFile lua(script);
        QFile(empty).open(QIODevice::WriteOnly);
        if (lua.open(QIODevice::WriteOnly))
            lua.write("local done = false\n"
                      "function OnUpdateUI()\n"
                      "  if not done then done = true; scite.MenuCommand(IDM_QUIT) end\n"
                      "end\n");
        lua.close();
        sciteBase = runScite(empty, script, home);
    } else {
        std::printf("(SciTE, xvfb-run or /usr/bin/time is missing: no comparison; apt-get install scite xvfb time)\n");
    }

    for (const qint64 megabytes : sizes) {
        const QString path = dir.filePath(QStringLiteral("sample-%1mb.txt").arg(megabytes));
        if (!writeSample(path, megabytes)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
        std::printf("%lld MB:\n", static_cast<long long>(megabytes));
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home);
        if (!env.contains(QStringLiteral("QT_QPA_PLATFORM")))
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::ForwardedOutputChannel);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child"), path});
        child.waitForFinished(-1);
        if (scite && sciteBase.ok) {
            const TimedRun run = runScite(path, script, home);
            if (run.ok)
                std::printf("  SciTE open:    %.2f s to text shown (start-up taken off), peak %.2fx the file over "
                            "its empty window (%.0f MB)\n",
                            run.seconds - sciteBase.seconds, (run.peakMb - sciteBase.peakMb) / double(megabytes),
                            run.peakMb - sciteBase.peakMb);
            else
                std::printf("  SciTE did not finish\n");
        }
        QFile::remove(path);
    }
    return 0;
}
