// Finding theme files: the walk over real folders with its bounds, the
// installed editors' folders and the include resolver.
#include <QtTest>

#include <sys/stat.h>
#include <sys/types.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "ThemeTestSupport.h"
#include "plugins/Calvenrook/engine/BoundedFileRead.h"
#include "plugins/Calvenrook/engine/ThemeDiscovery.h"

using namespace ZOQ::themeimport;
using themetest::write;

namespace {

// The vscode converter of the default registry accepts this content, as
// listsTheFilesAConverterAccepts checks.
const QByteArray kVsCodeTheme =
    "{\"tokenColors\": [{\"scope\": \"comment\", \"settings\": {\"foreground\": \"#00ff00\"}}]}";
// The npp converter accepts this content.
const QByteArray kNppTheme = "<NotepadPlus><GlobalStyles></GlobalStyles></NotepadPlus>";

QStringList displayPaths(const std::vector<ScannedFile>& files)
{
    QStringList paths;
    for (const ScannedFile& file : files)
        paths << file.displayPath;
    return paths;
}

// A theme file padded with blanks to exactly the given size.
QByteArray themeOfSize(qint64 size)
{
    // The size must be at least kVsCodeTheme's length. Trailing blanks are JSON whitespace, so the
    // padded file is still a valid theme.
    QByteArray bytes = kVsCodeTheme;
    bytes.append(QByteArray(size - bytes.size(), ' '));
    return bytes;
}

} // namespace

class TestThemeDiscovery : public QObject {
    Q_OBJECT

    const ThemeConverterRegistry registry = makeDefaultRegistry();

private slots:
    void nothingToSearchFindsNothing()
    {
        QTemporaryDir dir;
        write(dir.filePath("a.json"), kVsCodeTheme);
        // An empty registry accepts nothing, so even a real theme file is not listed.
        QVERIFY(scanThemeDirectory(dir.path(), ThemeConverterRegistry()).empty());
        QVERIFY(scanThemeRoots({}, registry).empty());
        // An empty path and a missing folder are both skipped without error.
        QVERIFY(scanThemeRoots({{"empty", ""}, {"missing", dir.filePath("missing")}}, registry).empty());
        QVERIFY(scanThemeDirectory(dir.filePath("a.json"), registry).empty()); // a file is no folder
    }

    void listsTheFilesAConverterAccepts()
    {
        QTemporaryDir dir;
        write(dir.filePath("Theme.JSON"), kVsCodeTheme);
        write(dir.filePath("dark.xml"), kNppTheme);
        // theme.txt is not listed although its content is a theme.
        write(dir.filePath("theme.txt"), kVsCodeTheme);
        // package.json is left out despite its theme content.
        write(dir.filePath("package.json"), kVsCodeTheme);
        write(dir.filePath("plain.json"), "{\"name\": \"not a theme\"}");
        // Hidden files are skipped.
        write(dir.filePath(".hidden.json"), kVsCodeTheme);
        const std::vector<ScannedFile> files = scanThemeDirectory(dir.path(), registry);
        // The .JSON extension matches without regard to case, and dark.xml sorts before Theme.JSON
        // when case is ignored.
        QCOMPARE(displayPaths(files), (QStringList{"dark.xml", "Theme.JSON"}));
        QCOMPARE(files[0].converter->formatId(), std::string("npp"));
        QCOMPARE(files[1].converter->formatId(), std::string("vscode"));
        QCOMPARE(files[1].fileName, QStringLiteral("Theme.JSON"));
        QCOMPARE(files[1].bytes, kVsCodeTheme);
        // path is the canonical absolute path, while displayPath is relative to the scanned
        // folder.
        QCOMPARE(files[1].path, QFileInfo(dir.filePath("Theme.JSON")).canonicalFilePath());
    }

    void sortsByDisplayPathWithoutRegardToCase()
    {
        QTemporaryDir dir;
        for (const char* name : {"c.xml", "b.json", "A.json"})
            write(dir.filePath(name), QByteArray(name).endsWith("xml") ? kNppTheme : kVsCodeTheme);
        write(dir.filePath("sub/a.json"), kVsCodeTheme);
        // Sorting uses the whole display path, ignoring case, so sub/a.json comes after c.xml.
        QCOMPARE(displayPaths(scanThemeDirectory(dir.path(), registry)),
                 (QStringList{"A.json", "b.json", "c.xml", "sub/a.json"}));
    }

    void readsFilesUpToFourMebibytes()
    {
        QTemporaryDir dir;
        // exact.json is exactly kThemeFileLimit bytes and is read. One byte more and the file is
        // skipped, both by the scan and by the include resolver.
        write(dir.filePath("exact.json"), themeOfSize(kThemeFileLimit));
        write(dir.filePath("larger.json"), themeOfSize(kThemeFileLimit + 1));
        const std::vector<ScannedFile> files = scanThemeDirectory(dir.path(), registry);
        QCOMPARE(displayPaths(files), QStringList{"exact.json"});
        QCOMPARE(files[0].bytes.size(), kThemeFileLimit);
        // The resolver is built from a theme path, t.json, that need not exist; names resolve
        // against its folder.
        QVERIFY(fileIncludeResolver(dir.filePath("t.json"))("exact.json"));
        QVERIFY(!fileIncludeResolver(dir.filePath("t.json"))("larger.json"));
    }

    void searchesEightLevelsDeep()
    {
        QTemporaryDir dir;
        QString folder = dir.path();
        // Nine nested folders, d1 to d9, each hold one theme. Only levels 1 to 8 are found, so
        // level9.json is past the depth bound.
        for (int level = 1; level <= 9; ++level) {
            folder += QStringLiteral("/d%1").arg(level);
            write(folder + QStringLiteral("/level%1.json").arg(level), kVsCodeTheme);
        }
        const QStringList found = displayPaths(scanThemeDirectory(dir.path(), registry));
        QCOMPARE(found.size(), 8);
        QVERIFY(found.contains("d1/d2/d3/d4/d5/d6/d7/d8/level8.json"));
    }

    void skipsToolFoldersAndLinkedFolders()
    {
        QTemporaryDir dir;
        write(dir.filePath("node_modules/pkg/theme.json"), kVsCodeTheme);
        write(dir.filePath(".git/theme.json"), kVsCodeTheme);
        // Skipping tool folders is case-sensitive: Node_Modules is scanned while node_modules is
        // not.
        write(dir.filePath("Node_Modules/kept.json"), kVsCodeTheme);
        write(dir.filePath("real/target.json"), kVsCodeTheme);
        // A folder that links back to its parent, and a link to a theme file.
        QVERIFY(QFile::link(dir.filePath("real"), dir.filePath("real/loop")));
        QVERIFY(QFile::link(dir.filePath("real/target.json"), dir.filePath("a-link.json")));
        // A dangling link is skipped.
        QVERIFY(QFile::link(dir.filePath("gone.json"), dir.filePath("dangling.json")));
        const std::vector<ScannedFile> files = scanThemeDirectory(dir.path(), registry);
        QCOMPARE(displayPaths(files), (QStringList{"a-link.json", "Node_Modules/kept.json"}));
        // The link is taken first, under its target's canonical path, so the
        // target itself is not listed again.
        QCOMPARE(files[0].path, QFileInfo(dir.filePath("real/target.json")).canonicalFilePath());
    }

    void takesAFileFromItsFirstRoot()
    {
        QTemporaryDir dir;
        write(dir.filePath("one/pub.theme-1.0/themes/x.json"), kVsCodeTheme);
        write(dir.filePath("two/pub.theme-1.0/themes/x.json"), kVsCodeTheme);
        // The third root repeats the first and adds nothing, and each display path begins with its
        // root's label. The result is sorted, so Other comes first.
        const std::vector<ScannedFile> files = scanThemeRoots({{"VS Code extensions", dir.filePath("one")},
                                                               {"Other", dir.filePath("two")},
                                                               {"Again", dir.filePath("one")}},
                                                              registry);
        QCOMPARE(displayPaths(files),
                 (QStringList{"Other/pub.theme-1.0/themes/x.json", "VS Code extensions/pub.theme-1.0/themes/x.json"}));
        // Scanning one folder directly gives display paths without a label.
        QCOMPARE(displayPaths(scanThemeDirectory(dir.filePath("one"), registry)),
                 QStringList{"pub.theme-1.0/themes/x.json"});
    }

    void stopsAfterTwentyThousandEntries()
    {
        QTemporaryDir dir;
        // Files no converter accepts still cost their entry.
        QDir().mkpath(dir.filePath("first"));
        // Budget minus one empty files, plus zz-last.json, use the whole entry budget.
        // zzz-beyond.json and the second root are never reached, which requires the walk to visit
        // names in order.
        for (int i = 0; i < kScanEntryBudget - 1; ++i) {
            // Zero-padded five-digit names, such as n00042.json, sort before zz-last.json.
            QFile file(dir.filePath(QStringLiteral("first/n%1.json").arg(i, 5, 10, QLatin1Char('0'))));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        write(dir.filePath("first/zz-last.json"), kVsCodeTheme);
        write(dir.filePath("first/zzz-beyond.json"), kVsCodeTheme);
        write(dir.filePath("second/later-root.json"), kVsCodeTheme);
        QCOMPARE(displayPaths(scanThemeRoots({{"", dir.filePath("first")}, {"", dir.filePath("second")}}, registry)),
                 QStringList{"zz-last.json"});
    }

    void neverWaitsOnSpecialFiles()
    {
        QTemporaryDir dir;
        const QString fifo = dir.filePath("pipe.json");
        // Opening a FIFO for reading blocks until a writer appears, so discovery must check the
        // file type before opening it.
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        // /dev/zero never ends, so an unchecked read of it would never finish.
        QVERIFY(QFile::link("/dev/zero", dir.filePath("zero.json")));
        write(dir.filePath("theme.json"), kVsCodeTheme);
        QCOMPARE(displayPaths(scanThemeDirectory(dir.path(), registry)), QStringList{"theme.json"});
        const IncludeResolver resolve = fileIncludeResolver(dir.filePath("theme.json"));
        QVERIFY(!resolve("pipe.json"));
        QVERIFY(!resolve("zero.json"));
        // An absolute path to a device is refused as well.
        QVERIFY(!resolve("/dev/zero"));
        // "." names a folder, not a regular file.
        QVERIFY(!resolve("."));
        // readRegularFile refuses the FIFO on its own, not only during discovery.
        QVERIFY(!readRegularFile(fifo, kThemeFileLimit));
    }

    void resolvesIncludesBesideTheTheme()
    {
        QTemporaryDir dir;
        write(dir.filePath("t/themes/base.json"), "base");
        write(dir.filePath("t/common/base.json"), "common");
        // Names resolve from t/themes, the folder of the theme path, which need not exist itself.
        const IncludeResolver resolve = fileIncludeResolver(dir.filePath("t/themes/dark.json"));
        QCOMPARE(resolve("base.json"), std::optional<QByteArray>("base"));
        // A relative name may climb out of that folder.
        QCOMPARE(resolve("../common/base.json"), std::optional<QByteArray>("common"));
        // An absolute name is used as it stands.
        QCOMPARE(resolve(dir.filePath("t/common/base.json")), std::optional<QByteArray>("common"));
        QVERIFY(!resolve("missing.json"));
        // A copy resolves the same way.
        const IncludeResolver copy = resolve;
        QCOMPARE(copy("base.json"), std::optional<QByteArray>("base"));
    }

    void findsTheInstalledEditorsFolders()
    {
        QTemporaryDir home;
        QDir().mkpath(home.filePath(".vscode/extensions"));
        // This environment lookup finds nothing, so only folders under home are considered.
        const auto none = [](const char*) { return QString(); };
        std::vector<ScanRoot> roots = installedThemeRoots(none, home.path());
        // Only existing folders are returned, and .vscode-insiders does not exist yet.
        QCOMPARE(roots.size(), std::size_t(1));
        QCOMPARE(roots[0].label, QStringLiteral("VS Code extensions"));
        QCOMPARE(roots[0].path, QDir(home.path()).filePath(".vscode/extensions"));

        QDir().mkpath(home.filePath(".vscode-insiders/extensions"));
        QDir().mkpath(home.filePath("appdata/Notepad++"));
        QDir().mkpath(home.filePath("programs/Notepad++/themes"));
        // Only APPDATA and ProgramFiles(x86) give values, pointing into the temporary home.
        const auto environment = [&home](const char* name) {
            if (qstrcmp(name, "APPDATA") == 0)
                return home.filePath("appdata");
            if (qstrcmp(name, "ProgramFiles(x86)") == 0)
                return home.filePath("programs");
            return QString();
        };
        roots = installedThemeRoots(environment, home.path());
        QStringList labels;
        for (const ScanRoot& root : roots)
            labels << root.label;
        // Roots come in a fixed order: the two Notepad++ folders, taken from the environment, then
        // the two VS Code folders under home.
        QCOMPARE(labels, (QStringList{"Notepad++ profile", "Notepad++ (32-bit)", "VS Code extensions",
                                      "VS Code Insiders extensions"}));
        // With no home and an empty environment there are no roots.
        QVERIFY(installedThemeRoots(none, QString()).empty());
    }
};

// Runs without a GUI application; the moc include supplies the Q_OBJECT code for this .cpp class.
QTEST_GUILESS_MAIN(TestThemeDiscovery)
#include "tst_discovery.moc"
