// Theme import over a large tree: the walk of a synthetic extensions folder
// of 20000 entries holding a few hundred theme files, beside
// find DIR -name '*.json' -o -name '*.xml' on the same tree; the conversion
// of every file found, and the peak memory of the run.
#include <algorithm>
#include <cstdio>
#include <vector>

#include <sys/resource.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "plugins/Calvenrook/engine/ThemeDiscovery.h"

namespace {

using namespace ZOQ::themeimport;

// The tree grows to this many files and folders in total.
constexpr int kEntries = 20000;
// Number of extension packages; each holds one theme file.
constexpr int kPackages = 400;
// Each timing runs this many times, and the median is reported.
constexpr int kRuns = 7;

void write(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // Exits on any failed or short write, so the benchmark never runs on a partial tree.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        std::exit(1);
    }
}

QByteArray vsCodeTheme(int n)
{
    // A JSON theme with a leading // comment line, so the reader must accept comments.
    QByteArray text = "// generated theme\n{\n\t\"name\": \"Theme " + QByteArray::number(n)
                      + "\",\n\t\"type\": \"dark\",\n\t\"colors\": {\n";
    static const char* const keys[] = {"editor.background",
                                       "editor.foreground",
                                       "editor.selectionBackground",
                                       "editor.lineHighlightBackground",
                                       "editorError.foreground",
                                       "editorWarning.foreground",
                                       "diffEditor.insertedTextBackground"};
    // Sixty colour entries cycle through the seven keys. From i = 7 on, a ".x<i>" suffix keeps
    // each key unique. The value is six hex digits plus the "cc" alpha, so n = 0 and i = 0 give
    // "#101010cc".
    for (int i = 0; i < 60; ++i)
        text += "\t\t\"" + QByteArray(keys[i % std::size(keys)]) + (i < 7 ? "" : ".x" + QByteArray::number(i))
                + "\": \"#" + QByteArray::number(0x101010 + n * 7 + i, 16).right(6) + "cc\",\n";
    text += "\t},\n\t\"tokenColors\": [\n";
    static const char* const scopes[] = {"comment",          "keyword.control",      "string.quoted.double",
                                         "constant.numeric", "entity.name.function", "variable.parameter",
                                         "storage.type",     "entity.name.tag",      "support.class",
                                         "meta.preprocessor"};
    // 150 token rules cycle through the ten scopes, each with an index suffix; rule 0 gets
    // foreground "#405060".
    for (int i = 0; i < 150; ++i)
        text += "\t\t{ \"name\": \"rule " + QByteArray::number(i) + "\", \"scope\": [\"source.x "
                + QByteArray(scopes[i % std::size(scopes)]) + "." + QByteArray::number(i)
                + "\", \"text.y\"], \"settings\": { \"foreground\": \"#" + QByteArray::number(0x405060 + i, 16)
                + "\", \"fontStyle\": \"italic\" } },\n";
    return text + "\t]\n}\n";
}

QByteArray nppTheme(int n)
{
    QByteArray text = "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<!--\nCopyright (c) 2020 Maker "
                      + QByteArray::number(n) + "\nLicense: MIT\n-->\n<NotepadPlus>\n<LexerStyles>\n";
    static const char* const lexers[] = {"cpp", "php", "html", "lua", "python", "java", "sql", "xml"};
    // The XML theme has eight lexers with 25 styles each, plus one global widget style.
    for (const char* lexer : lexers) {
        text += "<LexerType name=\"" + QByteArray(lexer) + "\" desc=\"\" ext=\"\">\n";
        for (int i = 0; i < 25; ++i)
            text += "  <WordsStyle name=\"STYLE " + QByteArray::number(i) + "\" styleID=\"" + QByteArray::number(i)
                    + "\" fgColor=\"A0B0C0\" bgColor=\"1E1E1E\" fontStyle=\"1\" />\n";
        text += "</LexerType>\n";
    }
    return text
           + "</LexerStyles>\n<GlobalStyles>\n<WidgetStyle name=\"Default Style\" fgColor=\"DCDCDC\" "
             "bgColor=\"1E1E1E\" />\n</GlobalStyles>\n</NotepadPlus>\n";
}

// 400 extension packages with a manifest, a readme, sources and one or two
// theme files each, until the tree holds kEntries entries.
int buildTree(const QString& root)
{
    int entries = 0;
    int themes = 0;
    for (int p = 0; p < kPackages; ++p) {
        const QString package = root + QStringLiteral("/pub.theme-%1-1.0.%2").arg(p).arg(p % 7);
        QDir().mkpath(package + "/themes");
        QDir().mkpath(package + "/out/src");
        // Counts the four folders just made: the package folder, themes, out and src.
        entries += 4;
        write(package + "/package.json", R"({"name": "x", "contributes": {"themes": []}})");
        write(package + "/README.md", "# theme\n");
        entries += 2;
        // Every third package (p = 2, 5, …, 398, so 133 of 400) gets an XML theme; the other 267
        // get a JSON theme.
        if (p % 3 == 2) {
            write(package + QStringLiteral("/themes/Theme%1.xml").arg(p), nppTheme(p));
        } else {
            write(package + QStringLiteral("/themes/theme%1-color-theme.json").arg(p), vsCodeTheme(p));
        }
        // Each package adds seven entries: four folders, two files and one theme, so 400 packages
        // add 2800.
        ++entries;
        ++themes;
    }
    for (int i = 0; entries < kEntries; ++i, ++entries)
        write(root
                  + QStringLiteral("/pub.theme-%1-1.0.%2/out/src/module%3.js")
                        .arg(i % kPackages)
                        .arg((i % kPackages) % 7)
                        .arg(i),
              "export {};\n");
    return themes;
}

// CPU time, user and system, of this process or of its finished children:
// steadier than wall time on a busy machine.
double cpuMs(int who)
{
    rusage usage{};
    // RUSAGE_CHILDREN counts only children that have ended and been waited for, so a reading is
    // meaningful only after waitForFinished.
    getrusage(who, &usage);
    const auto ms = [](const timeval& t) { return static_cast<double>(t.tv_sec) * 1e3 + t.tv_usec / 1e3; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    // The vector is sorted as a copy. With seven runs, index 3 is the fourth smallest, the exact
    // median.
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString root = dir.filePath("extensions");
    const int themes = buildTree(root);
    // Empty when find is not on PATH; the peer timing is then skipped.
    const QString find = QStandardPaths::findExecutable("find");
    std::printf("tree: %d entries, %d theme files, under %s\n", kEntries, themes, qPrintable(root));

    // The registry is built once, outside all timings.
    const ThemeConverterRegistry registry = makeDefaultRegistry();
    std::vector<double> walks;
    std::vector<double> finds;
    std::vector<double> walkCpu;
    std::vector<double> findCpu;
    std::vector<ScannedFile> files;
    for (int run = 0; run < kRuns; ++run) {
        QElapsedTimer timer;
        timer.start();
        const double cpuBefore = cpuMs(RUSAGE_SELF);
        // Each run replaces `files`, so the conversion below works on the last run's results.
        files = scanThemeDirectory(root, registry);
        walks.push_back(timer.nsecsElapsed() / 1e6);
        walkCpu.push_back(cpuMs(RUSAGE_SELF) - cpuBefore);

        if (!find.isEmpty()) {
            QProcess process;
            // find's listing goes to the null device, so it is neither kept nor read back.
            process.setStandardOutputFile(QProcess::nullDevice());
            const double childrenBefore = cpuMs(RUSAGE_CHILDREN);
            timer.restart();
            process.start(find, {root, "-name", "*.json", "-o", "-name", "*.xml"});
            process.waitForFinished(-1);
            finds.push_back(timer.nsecsElapsed() / 1e6);
            findCpu.push_back(cpuMs(RUSAGE_CHILDREN) - childrenBefore);
        }
    }
    const double walk = median(walks);
    std::printf("walk and read (scanThemeDirectory): %.1f ms median of %d (%.1f ms CPU), %zu files accepted\n", walk,
                kRuns, median(walkCpu), files.size());
    if (!finds.empty()) {
        const double peer = median(finds);
        std::printf("find DIR -name '*.json' -o -name '*.xml': %.1f ms median of %d (%.1f ms CPU)\n", peer, kRuns,
                    median(findCpu));
        std::printf("ratio walk / find: %.2f (CPU %.2f)\n", walk / peer, median(walkCpu) / median(findCpu));
    } else {
        std::printf("find is not installed; no peer figure\n");
    }

    QElapsedTimer timer;
    timer.start();
    int usable = 0;
    // Each file is converted with a resolver built from its own path, and `usable` counts those
    // whose result reports usable.
    for (const ScannedFile& file : files)
        usable += file.converter->convert(file.bytes, file.fileName, fileIncludeResolver(file.path)).usable() ? 1 : 0;
    const double convert = timer.nsecsElapsed() / 1e6;
    std::printf("convert: %.1f ms for %zu files (%d usable), %.3f ms per file\n", convert, files.size(), usable,
                files.empty() ? 0.0 : convert / static_cast<double>(files.size()));

    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // On Linux ru_maxrss is in kilobytes, so dividing by 1024 gives MiB.
    std::printf("peak memory: %.1f MiB\n", static_cast<double>(usage.ru_maxrss) / 1024.0);
    // Exits 0 only if the usable count equals the number of theme files written, which requires
    // the walk to accept every theme.
    return usable == themes ? 0 : 1;
}
