// Opens large UTF-8 files through the main window's Open path and saves one,
// printing the time until the text is shown and the process's peak memory.
// Usage: bench_open_save [sizes in MB, default "100 1024"] (QT_QPA_PLATFORM=offscreen works).
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

#include "app/MainWindow.h"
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

} // namespace

int main(int argc, char** argv)
{
    std::setvbuf(stdout, nullptr, _IONBF, 0); // progress shows even when a run is cut short
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("TarnwickBench"));
    // A warning box (e.g. about the settings file) would stop the run; close it and say so.
    QTimer dismisser;
    QObject::connect(&dismisser, &QTimer::timeout, [] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            std::printf("  (closed a dialog: %s)\n", qPrintable(dialog->windowTitle()));
            dialog->reject();
        }
    });
    dismisser.start(200);
    QList<qint64> sizes;
    for (int i = 1; i < argc; ++i)
        sizes << QString::fromLocal8Bit(argv[i]).toLongLong();
    if (sizes.isEmpty())
        sizes = {100, 1024};
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    for (const qint64 megabytes : sizes) {
        const QString path = dir.filePath(QStringLiteral("sample-%1mb.txt").arg(megabytes));
        if (!writeSample(path, megabytes)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
        const long before = peakRssKb();
        std::printf("%lld MB: baseline peak %ld MB\n", static_cast<long long>(megabytes), before / 1024);
        {
            ZOQ::MainWindow window;
            window.show();
            QCoreApplication::processEvents();
            const auto start = std::chrono::steady_clock::now();
            const std::uint64_t id = window.openFileAsDocument(path);
            QCoreApplication::processEvents(); // the text is on screen
            const double open = secondsSince(start);
            const long peak = peakRssKb();
            std::printf("  open: %.2f s to text shown, peak %ld MB (%.2fx the file over the baseline)\n", open,
                        peak / 1024, double(peak - before) / 1024.0 / double(megabytes));
            if (id == 0 || megabytes > 100)
                continue;
            ZOQ::IEditorView* view = window.currentEditor();
            view->appendText("one more line\n");
            const auto saveStart = std::chrono::steady_clock::now();
            const ZOQ::SaveOutcome outcome = window.saveDocumentChecked(id);
            std::printf("  save: %.2f s (%s), peak %ld MB\n", secondsSince(saveStart),
                        outcome.status == ZOQ::SaveOutcome::Status::Saved ? "saved" : "not saved", peakRssKb() / 1024);
            window.closeAllDocumentsForQuit();
        }
        QFile::remove(path);
    }
    return 0;
}
