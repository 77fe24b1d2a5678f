// Printing a 10 MB document to PDF: what a user waits for between Print and
// the finished file. Measured from outside as a child process (wall time,
// CPU time, peak resident size), beside GNU enscript piped into ghostscript's
// ps2pdf on the same file.
//   bench_print [megabytes]
// The document printer lays the text out through the editor view at the
// printer's high resolution with a header and a footer on every page; enscript
// sets plain monospaced text in PostScript and ps2pdf converts it.

#include <cstdio>
#include <filesystem>
#include <string>

#include <QApplication>
#include <QFile>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "MeasuredRun.h"
#include "editor/ScintillaEditorView.h"
#include "printing/DocumentPrinter.h"
#include "printing/PrintSettings.h"

namespace {

// The child: prints the file to a PDF with the default print settings and
// writes the page count on standard output.
int printWorker(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QFile file(QString::fromLocal8Bit(argv[2]));
    if (!file.open(QIODevice::ReadOnly))
        return 2;
    ZOQ::ScintillaEditorView view;
    view.setText(file.readAll().toStdString());
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromLocal8Bit(argv[3]));
    const ZOQ::print::Settings settings;
    ZOQ::print::applyTo(printer, settings);
    ZOQ::print::Job job;
    job.options = ZOQ::print::toViewOptions(settings);
    job.header = settings.header;
    job.footer = settings.footer;
    job.documentName = QStringLiteral("big.txt");
    const ZOQ::print::PrintResult result = ZOQ::print::DocumentPrinter::print(view, printer, job);
    std::printf("%d\n", result.pagesPrinted);
    return result.status == ZOQ::print::PrintStatus::Printed ? 0 : 1;
}

int pdfPageCount(const QString& pdf)
{
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {pdf});
    if (!info.waitForFinished(120000))
        return -1;
    for (const QByteArray& line : info.readAllStandardOutput().split('\n'))
        if (line.startsWith("Pages:"))
            return line.mid(6).trimmed().toInt();
    return -1;
}

void report(const char* who, const bench::Measured& m, int pages)
{
    std::printf("%-34s %s  pages %6d  wall %7.2f s  cpu %7.2f s  %8.1f pages/s (cpu)  peak %7.1f MB\n", who,
                m.ok ? "ok  " : "FAIL", pages, m.seconds, m.cpuSeconds, m.cpuSeconds > 0 ? pages / m.cpuSeconds : 0.0,
                m.peakMegabytes);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && std::string(argv[1]) == "--print")
        return printWorker(argc, argv);

    const int megabytes = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    const std::string text = dir.filePath("big.txt").toStdString();
    {
        QFile file(QString::fromStdString(text));
        if (!file.open(QIODevice::WriteOnly))
            return 1;
        const QByteArray line = "    value = compute(alpha, beta, gamma); // a typical line of source text\n";
        QByteArray chunk;
        for (int i = 0; i < 1000; ++i)
            chunk += QByteArray::number(i) + line;
        const qint64 target = qint64(megabytes) * 1024 * 1024;
        while (file.size() < target)
            file.write(chunk);
    }
    std::printf("Printing %d MB (%s) to PDF, A4 or Letter, 15 mm margins, header and footer.\n", megabytes,
                text.c_str());

    const std::string ours = dir.filePath("ours.pdf").toStdString();
    const std::filesystem::path out = dir.filePath("ours.out").toStdString();
    const bench::Measured m = bench::runMeasured({argv[0], "--print", text, ours}, out);
    QFile pagesFile(QString::fromStdString(out.string()));
    int pages = -1;
    if (pagesFile.open(QIODevice::ReadOnly))
        pages = pagesFile.readAll().trimmed().toInt();
    report("Tarnwick DocumentPrinter", m, pages);

    if (QStandardPaths::findExecutable("enscript").isEmpty() || QStandardPaths::findExecutable("ps2pdf").isEmpty()) {
        std::printf("peer: enscript and ps2pdf (Debian enscript, ghostscript) are not installed\n");
        return m.ok ? 0 : 1;
    }
    const std::string peerPdf = dir.filePath("peer.pdf").toStdString();
    const std::string pipeline = "enscript -q -B -p - '" + text + "' | ps2pdf - '" + peerPdf + "'";
    const bench::Measured peer = bench::runMeasured({"sh", "-c", pipeline}, dir.filePath("peer.out").toStdString());
    const int peerPages = pdfPageCount(QString::fromStdString(peerPdf));
    report("enscript | ps2pdf", peer, peerPages);
    if (m.ok && peer.ok && m.cpuSeconds > 0 && peer.cpuSeconds > 0 && pages > 0 && peerPages > 0)
        std::printf("ratio (our pages/s over the peer's, CPU time): %.2f\n",
                    (pages / m.cpuSeconds) / (peerPages / peer.cpuSeconds));
    return m.ok ? 0 : 1;
}
