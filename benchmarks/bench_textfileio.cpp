// Reading and decoding (by the reader the window opens files with), and
// encoding and writing, of large text files, beside wc -l.
//   bench_textfileio [size in MB] [folder]
// Each case runs in a child process of its own so that its peak memory can
// be told apart; the parent prints MB/s and the peak resident size.

#include "fileio/AtomicWrite.h"
#include "fileio/EncodedRead.h"
#include "fileio/FileTextReader.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <cstring>
#include <string>

#include <sys/resource.h>

using ZOQ::encoding::EncodingId;
namespace encread = ZOQ::encread;

namespace {

// Linux keeps the parent's peak in ru_maxrss across fork and exec; the
// memory map's own high-water mark starts afresh with the program.
double peakMegabytes()
{
#if defined(__linux__)
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("VmHWM:"))
                return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
        }
    }
#endif
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
#if defined(__APPLE__)
    return double(usage.ru_maxrss) / (1024.0 * 1024.0);
#else
    return double(usage.ru_maxrss) / 1024.0;
#endif
}

// Lines of mixed text, mostly ASCII as source code and prose are.
std::string sampleText(std::size_t bytes, bool latinOnly)
{
    const std::string line =
        latinOnly
            ? "The quick brown fox jumps over the lazy dog; caf\xC3\xA9 cr\xC3\xA8me \xE2\x82\xAC"
              "42.\n"
            : "The quick brown fox jumps over the lazy dog; caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80.\n";
    std::string text;
    text.reserve(bytes + line.size());
    while (text.size() < bytes)
        text += line;
    return text;
}

bool writeRaw(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

void report(const char* what, double megabytes, qint64 nanoseconds, double fileMegabytes)
{
    const double seconds = double(nanoseconds) / 1e9;
    std::printf("%-34s %8.1f MB/s %8.3f s  peak %7.1f MB (%.2fx file)\n", what, megabytes / seconds, seconds,
                peakMegabytes(), peakMegabytes() / fileMegabytes);
}

// One case, in this process: the file is prepared by the parent.
int runCase(const char* name, const QString& path)
{
    const double fileMb = double(QFile(path).size()) / (1024.0 * 1024.0);
    QElapsedTimer timer;
    if (std::strncmp(name, "write:", 6) == 0) {
        // Encodes the file's text in the named encoding and writes it beside the file.
        const EncodingId target = ZOQ::encoding::fromString(name + 6);
        std::string text;
        if (!encread::readFileAsUtf8(path, text, nullptr))
            return 1;
        const double textMb = double(text.size()) / (1024.0 * 1024.0);
        timer.start();
        encread::ConversionReport conversion;
        const QByteArray bytes = encread::encodeFromUtf8(target, text, &conversion);
        const qint64 encoded = timer.nsecsElapsed();
        const auto result = ZOQ::filewrite::writeAtomically(path + QStringLiteral(".out"), bytes,
                                                            QIODevice::WriteOnly | QIODevice::Truncate, {});
        const qint64 written = timer.nsecsElapsed();
        if (!result.ok || !conversion.complete)
            return 1;
        const std::string label = std::string("encode ") + (name + 6);
        report(label.c_str(), textMb, encoded, fileMb);
        report("  then write atomically", double(bytes.size()) / (1024.0 * 1024.0), written - encoded, fileMb);
        report("  both", textMb, written, fileMb);
        QFile::remove(path + QStringLiteral(".out"));
        return 0;
    }
    // The reader the window opens files with, its blocks gathered as the
    // window's document gathers them.
    std::string text;
    timer.start();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 1;
    encread::FileTextReader reader(file);
    if (!reader.start())
        return 1;
    text.reserve(reader.sizeHint());
    for (;;) {
        const std::optional<std::string_view> block = reader.next();
        if (!block)
            return 1;
        if (block->empty())
            break;
        text.append(*block);
    }
    const qint64 elapsed = timer.nsecsElapsed();
    const std::string label = std::string("read ") + name + " ("
                              + std::string(ZOQ::encoding::toString(reader.encoding())) + ")";
    report(label.c_str(), fileMb, elapsed, fileMb);
    return text.empty() ? 1 : 0;
}

double timeWcL(const QString& path)
{
    QElapsedTimer timer;
    timer.start();
    QProcess wc;
    wc.start(QStringLiteral("wc"), {QStringLiteral("-l"), path});
    wc.waitForFinished(-1);
    return double(timer.nsecsElapsed()) / 1e9;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc == 4 && std::strcmp(argv[1], "--case") == 0)
        return runCase(argv[2], QString::fromLocal8Bit(argv[3]));

    const std::size_t megabytes = argc > 1 ? std::size_t(std::atoi(argv[1])) : 200;
    QTemporaryDir dir(argc > 2 ? QString::fromLocal8Bit(argv[2]) + QStringLiteral("/bench-XXXXXX")
                               : QDir::tempPath() + QStringLiteral("/bench-XXXXXX"));
    if (!dir.isValid())
        return 1;
    const std::size_t size = megabytes << 20;

    struct Case {
        const char* name;
        EncodingId encoding;
        bool latinOnly;
        const char* writeAs[3];
    };
    const Case cases[] = {
        {"utf-8", EncodingId::Utf8, false, {"utf-8", "utf-16-le-bom", nullptr}},
        {"utf-16le", EncodingId::Utf16LeBom, false, {nullptr}},
        {"windows-1252", EncodingId::Ansi, true, {"ansi", nullptr}},
    };
    for (const Case& c : cases) {
        const QString path = dir.filePath(QString::fromLatin1(c.name));
        {
            // Sized so that the file, not the text, has the requested size.
            const std::size_t textBytes = c.encoding == EncodingId::Utf16LeBom ? size / 2 : size;
            const QByteArray bytes = encread::encodeFromUtf8(c.encoding, sampleText(textBytes, c.latinOnly));
            if (!writeRaw(path, bytes))
                return 1;
        }
        timeWcL(path); // warm the page cache
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--case"), QString::fromLatin1(c.name), path});
        child.waitForFinished(-1);
        if (std::strcmp(c.name, "utf-8") == 0) {
            const double wc = timeWcL(path);
            std::printf("%-34s %8.1f MB/s %8.3f s\n", "wc -l on the UTF-8 file", double(megabytes) / wc, wc);
        }
        if (child.exitCode() != 0)
            std::printf("  case %s failed\n", c.name);
        for (const char* target : c.writeAs) {
            if (!target)
                break;
            QProcess writer;
            writer.setProcessChannelMode(QProcess::ForwardedChannels);
            writer.start(QCoreApplication::applicationFilePath(),
                         {QStringLiteral("--case"), QStringLiteral("write:") + QString::fromLatin1(target), path});
            writer.waitForFinished(-1);
            if (writer.exitCode() != 0)
                std::printf("  writing as %s failed\n", target);
        }
        QFile::remove(path);
    }
    return 0;
}
