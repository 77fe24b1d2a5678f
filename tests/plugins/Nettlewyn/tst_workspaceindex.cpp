// The workspace's walk, watch list and index functions, on real trees in
// temporary folders and on scripted listings where a real tree cannot show
// the rule (the walk order, a cancel at a given folder).
#include <QtTest>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "plugins/Nettlewyn/index/EntryOrder.h"
#include "plugins/Nettlewyn/index/WorkspaceIndex.h"

using namespace ZOQ::workspace;

namespace {

// Creates the parent folders and an empty file; the whole run aborts if the file cannot be
// written.
void touch(QString const& path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(path));
}

// Collects the root-relative display paths in index order, for comparison.
QStringList displayPaths(FileIndex const& index)
{
    QStringList paths;
    for (FileEntry const& entry : index)
        paths << QString::fromStdString(entry.displayPath);
    return paths;
}

QStringList qlist(std::vector<QString> const& v)
{
    return QStringList(v.begin(), v.end());
}

// A scripted tree: folder path -> listing, paths built as folder + "/" + name.
struct ScriptedTree {
    // Maps a folder path to its entries; each entry holds the full path, the name and whether it
    // is a folder.
    std::map<QString, std::vector<DirectoryEntry>> listings;
    QStringList listed; // folders in the order the walk listed them

    // A folder also gets its own listing, possibly empty, so the map has an entry for every folder
    // added.
    void add(QString const& folder, QString const& name, bool isDir)
    {
        listings[folder].push_back({folder + QLatin1Char('/') + name, name, isDir});
        if (isDir)
            listings[folder + QLatin1Char('/') + name];
    }
    // The lister captures this tree by pointer, so it must not outlive the tree. It records each
    // folder it is asked for and returns a copy of that folder's listing, or nothing for an
    // unknown folder.
    DirectoryLister lister()
    {
        return [this](QString const& folder) {
            listed << folder;
            auto it = listings.find(folder);
            return it == listings.end() ? std::vector<DirectoryEntry>() : it->second;
        };
    }
};

} // namespace

class TestWorkspaceIndex : public QObject {
    Q_OBJECT

private slots:
    // Lines split on LF with CR dropped and names trimmed; blank lines give nothing, commas are
    // not separators, and a repeated name counts once.
    void parseIgnoreDirs_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("crlf, blank line, padded name")
            << QStringLiteral("node_modules\r\n\n  build  ") << QStringList{"build", "node_modules"};
        QTest::newRow("empty") << QString() << QStringList{};
        QTest::newRow("a comma is part of the name") << QStringLiteral("a,b\nc") << QStringList{"a,b", "c"};
        QTest::newRow("repeats collapse") << QStringLiteral("x\nx\n x") << QStringList{"x"};
    }
    void parseIgnoreDirs()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, names);
        const SkipSet set = ZOQ::workspace::parseIgnoreDirs(text);
        // Sorted, so the comparison does not depend on the set's iteration order.
        QStringList parsed(set.begin(), set.end());
        parsed.sort();
        QCOMPARE(parsed, names);
    }

    // The 17 defaults are written one per line in case-sensitive order. Names starting with a dot
    // come first, "Build" precedes "__pycache__" because 'B' sorts before '_', and lower-case
    // names end the list. Parsing the text gives back the same set, and an empty set gives empty
    // text.
    void formatOfTheDefaultsIsSortedCaseSensitively()
    {
        QCOMPARE(defaultSkipDirs().size(), 17);
        const QStringList lines = formatIgnoreDirs(defaultSkipDirs()).split(QLatin1Char('\n'));
        QCOMPARE(lines.mid(0, 8),
                 (QStringList{".cache", ".git", ".hg", ".idea", ".svn", ".vs", ".vscode", ".zoq-compile-commands"}));
        QCOMPARE(lines.indexOf("Build") < lines.indexOf("__pycache__"), true);
        QCOMPARE(lines.mid(lines.size() - 4), (QStringList{"node_modules", "obj", "out", "target"}));
        QCOMPARE(formatIgnoreDirs({}), QString());
        QCOMPARE(ZOQ::workspace::parseIgnoreDirs(formatIgnoreDirs(defaultSkipDirs())), defaultSkipDirs());
    }

    // Values are held between 1000 and 500000; 2^40, too large for an int, still clamps to 500000.
    void clampIndexedFileLimit_data()
    {
        QTest::addColumn<qint64>("value");
        QTest::addColumn<int>("clamped");
        QTest::newRow("negative") << qint64(-5) << 1000;
        QTest::newRow("999") << qint64(999) << 1000;
        QTest::newRow("1000") << qint64(1000) << 1000;
        QTest::newRow("500000") << qint64(500000) << 500000;
        QTest::newRow("500001") << qint64(500001) << 500000;
        QTest::newRow("beyond 32 bits") << (qint64(1) << 40) << 500000;
    }
    void clampIndexedFileLimit()
    {
        QFETCH(qint64, value);
        QFETCH(int, clamped);
        QCOMPARE(ZOQ::workspace::clampIndexedFileLimit(value), clamped);
    }

    // Hidden entries, node_modules at the root and below pkg, and both symbolic links are left
    // out. node_modules_old is kept because a skip name must match a whole name, and A.txt comes
    // before a.txt on the case tie.
    void aRealTreeIsWalkedInNameOrderWithoutSkippedHiddenOrLinkedEntries()
    {
        QTemporaryDir dir;
        const QString root = dir.path();
        for (char const* f : {"b.txt", "A.txt", "a.txt", "src/main.cpp", "build", "pkg/node_modules/x.js",
                              "node_modules_old/y.js", ".hidden/z", ".dotfile", "node_modules/w.js"})
            touch(root + QLatin1Char('/') + QLatin1String(f));
        QVERIFY(QFile::link(root + "/src", root + "/linkdir"));
        QVERIFY(QFile::link(root + "/a.txt", root + "/link.txt"));
        QCOMPARE(displayPaths(scanWorkspaceFiles(root)),
                 (QStringList{"A.txt", "a.txt", "b.txt", "build", "node_modules_old/y.js", "src/main.cpp"}));
        // The path is absolute; the display path is relative to the root.
        const FileIndex index = scanWorkspaceFiles(root);
        QCOMPARE(QString::fromStdString(index.front().path), root + "/A.txt");
    }

    // A missing root, an empty root and an empty lister each give an empty index.
    void missingOrEmptyRootGivesNothing()
    {
        QTemporaryDir dir;
        QVERIFY(scanWorkspaceFiles(dir.filePath("gone")).empty());
        QVERIFY(scanWorkspaceFiles(QString()).empty());
        QVERIFY(scanWorkspaceFiles(dir.path(), {}, 1000, DirectoryLister(), {}).empty());
    }

    void theLimitStopsTheWalk()
    {
        QTemporaryDir dir;
        // Names are zero-padded to four digits, f0000 to f1499, so name order equals number order.
        for (int i = 0; i < 1500; ++i)
            touch(dir.filePath(QStringLiteral("f%1").arg(i, 4, 10, QLatin1Char('0'))));
        touch(dir.filePath("sub/later.txt"));
        // The walk stops at 1000 entries, after f0999, so sub/later.txt is never reached.
        const FileIndex index = scanWorkspaceFiles(dir.path(), {}, 1000, {});
        QCOMPARE(index.size(), std::size_t(1000));
        QCOMPARE(QString::fromStdString(index.back().displayPath), QStringLiteral("f0999"));
    }

    // Without a skip set, even build is entered.
    void anEmptySkipSetSkipsNothing()
    {
        QTemporaryDir dir;
        touch(dir.filePath("build/out.o"));
        QCOMPARE(displayPaths(scanWorkspaceFiles(dir.path(), {}, 1000, {})), QStringList{"build/out.o"});
    }

    // t holds /r, which holds the folders a and b, each with one file, and after them the file
    // c.txt.
    void cancelIsAskedOnEntryAndAfterEachFolder()
    {
        ScriptedTree t;
        t.add("/r", "a", true);
        t.add("/r/a", "one", false);
        t.add("/r", "b", true);
        t.add("/r/b", "two", false);
        t.add("/r", "c.txt", false);
        int asked = 0;
        // Cancelled once the first folder is done: nothing after it is walked.
        const FileIndex index = scanWorkspaceFiles("/r", {}, 1000, t.lister(), [&] { return ++asked > 2; });
        // The predicate turns true on its third call. By then only /r and /r/a have been listed,
        // so /r/b is never listed and c.txt is never added.
        QCOMPARE(displayPaths(index), QStringList{"a/one"});
        QCOMPARE(t.listed, (QStringList{"/r", "/r/a"}));

        // The copy gets its own lister bound to u, so u.listed records this walk; a cancel that is
        // true from the start lists nothing.
        ScriptedTree u = t;
        u.listed.clear();
        QVERIFY(scanWorkspaceFiles("/r", {}, 1000, u.lister(), [] { return true; }).empty());
        QVERIFY(u.listed.isEmpty());
    }

    void aDeepTreeDoesNotExhaustTheStack()
    {
        // Folder "/k" holds folder "/k+1"; the last one holds a file.
        constexpr int depth = 100000;
        // The lister reads the number after the slash: folder /k holds /k+1 until depth is
        // reached, then the file /leaf. A walk that recursed once per level would need 100000
        // nested calls to reach that one file.
        const DirectoryLister lister = [](QString const& folder) {
            const int k = folder.mid(1).toInt();
            if (k < depth)
                return std::vector<DirectoryEntry>{{QStringLiteral("/%1").arg(k + 1), QStringLiteral("d"), true}};
            return std::vector<DirectoryEntry>{{QStringLiteral("/leaf"), QStringLiteral("leaf"), false}};
        };
        const FileIndex index = scanWorkspaceFiles("/0", {}, 1000, lister, {});
        QCOMPARE(index.size(), std::size_t(1));
        QCOMPARE(index.front().path, std::string("/leaf"));
    }

    // Makes 200 first-level folders, d000 to d199, each with a deeper folder, plus node_modules
    // and a file.
    void watchableDirectoriesTakeTheFirstLevelUpToTheMaximum()
    {
        QTemporaryDir dir;
        for (int i = 0; i < 200; ++i)
            QDir().mkpath(dir.filePath(QStringLiteral("d%1/deeper").arg(i, 3, 10, QLatin1Char('0'))));
        QDir().mkpath(dir.filePath("node_modules"));
        touch(dir.filePath("file.txt"));
        const std::vector<QString> watched = watchableDirectories(dir.path(), defaultSkipDirs(), 128,
                                                                  systemDirectoryLister());
        // With at most 128 entries, the root comes first, then 127 first-level folders in name
        // order, d000 to d126; no deeper folder appears.
        QCOMPARE(watched.size(), std::size_t(128));
        QCOMPARE(watched.front(), dir.path());
        QCOMPARE(watched[1], dir.filePath("d000"));
        QCOMPARE(watched.back(), dir.filePath("d126"));
        // An empty root or a maximum of 0 gives nothing; a maximum of 1 holds only the root.
        QVERIFY(watchableDirectories(QString(), {}, 128, systemDirectoryLister()).empty());
        QVERIFY(watchableDirectories(dir.path(), {}, 0, systemDirectoryLister()).empty());
        QCOMPARE(watchableDirectories(dir.path(), {}, 1, systemDirectoryLister()), std::vector<QString>{dir.path()});
    }

    // toAdd is wanted minus current, and toRemove is current minus wanted. Paths compare with
    // case, order on either side does not matter, and a repeated path counts once.
    void watchDelta_data()
    {
        QTest::addColumn<QStringList>("current");
        QTest::addColumn<QStringList>("wanted");
        QTest::addColumn<QStringList>("toAdd");
        QTest::addColumn<QStringList>("toRemove");
        QTest::newRow("swap one") << QStringList{"A", "B"} << QStringList{"B", "C"} << QStringList{"C"}
                                  << QStringList{"A"};
        QTest::newRow("equal") << QStringList{"A", "B"} << QStringList{"B", "A"} << QStringList{} << QStringList{};
        QTest::newRow("repeats once") << QStringList{"X", "X"} << QStringList{"Y", "Y"} << QStringList{"Y"}
                                      << QStringList{"X"};
        QTest::newRow("case matters") << QStringList{"/a"} << QStringList{"/A"} << QStringList{"/A"}
                                      << QStringList{"/a"};
    }
    void watchDelta()
    {
        QFETCH(QStringList, current);
        QFETCH(QStringList, wanted);
        QFETCH(QStringList, toAdd);
        QFETCH(QStringList, toRemove);
        const WatchDelta delta = ZOQ::workspace::watchDelta(std::vector<QString>(current.begin(), current.end()),
                                                            std::vector<QString>(wanted.begin(), wanted.end()));
        QCOMPARE(qlist(delta.toAdd), toAdd);
        QCOMPARE(qlist(delta.toRemove), toRemove);
    }

    // Entries are compared in order, on both path and display path. Swapping two, dropping one or
    // changing the case of a display path makes the indexes differ.
    void sameFileIndexComparesPositionByPosition()
    {
        const FileIndex a{{"/r/a", "a"}, {"/r/b", "b"}};
        QVERIFY(sameFileIndex(a, a));
        QVERIFY(sameFileIndex({}, {}));
        QVERIFY(!sameFileIndex(a, FileIndex{{"/r/b", "b"}, {"/r/a", "a"}}));
        QVERIFY(!sameFileIndex(a, FileIndex{{"/r/a", "a"}}));
        QVERIFY(!sameFileIndex(a, FileIndex{{"/r/a", "A"}, {"/r/b", "b"}}));
    }

    // A root covers a path only on whole segments, so /a/bc is not under /a/b. A trailing slash on
    // the root and . and .. in the path are resolved before comparing; an empty path or an empty
    // root is never within.
    void pathIsWithinRoot_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("root");
        QTest::addColumn<bool>("caseInsensitive");
        QTest::addColumn<bool>("within");
        QTest::newRow("sibling with a longer name") << "/a/bc"
                                                    << "/a/b" << false << false;
        QTest::newRow("the root itself") << "/a/b"
                                         << "/a/b" << false << true;
        QTest::newRow("below") << "/a/b/x"
                               << "/a/b/" << false << true;
        QTest::newRow("other case, case-sensitive") << "/A/B/x"
                                                    << "/a/b" << false << false;
        QTest::newRow("other case, case-blind") << "/A/B/x"
                                                << "/a/b" << true << true;
        QTest::newRow("root / holds only itself") << "/x"
                                                  << "/" << false << false;
        QTest::newRow("root / is itself") << "/"
                                          << "/" << false << true;
        QTest::newRow("dot segments") << "/a/b/../b/./x"
                                      << "/a/b" << false << true;
        QTest::newRow("dot-dot out of the root") << "/a/b/../c"
                                                 << "/a/b" << false << false;
        QTest::newRow("empty path") << ""
                                    << "/a" << false << false;
        QTest::newRow("empty root") << "/a"
                                    << "" << false << false;
    }
    void pathIsWithinRoot()
    {
        QFETCH(QString, path);
        QFETCH(QString, root);
        QFETCH(bool, caseInsensitive);
        QFETCH(bool, within);
        QCOMPARE(ZOQ::workspace::pathIsWithinRoot(path, root, caseInsensitive), within);
    }

    // The path loses its double slash and dot, the root's trailing slash is ignored, and the
    // display path is relative. A repeat, a path outside the root and an add to a full index
    // (limit 1) are refused, leaving one entry.
    void addFileToIndexCleansAndRefusesRepeatsOutsidersAndOverflow()
    {
        FileIndex index;
        QVERIFY(addFileToIndex(index, "/w/src//./main.cpp", "/w/", false, 1000));
        QCOMPARE(index.back().path, std::string("/w/src/main.cpp"));
        QCOMPARE(index.back().displayPath, std::string("src/main.cpp"));
        QVERIFY(!addFileToIndex(index, "/w/src/main.cpp", "/w", false, 1000));
        QVERIFY(!addFileToIndex(index, "/other/x", "/w", false, 1000));
        // A sibling folder differing only in case is not inside on a
        // case-sensitive file system.
        QVERIFY(!addFileToIndex(index, "/W/x", "/w", fileSystemIgnoresCase(), 1000));
        QVERIFY(!addFileToIndex(index, "/w/full.txt", "/w", false, 1));
        QCOMPARE(index.size(), std::size_t(1));
    }

    // Each row's first entry must sort strictly before its second: numbers compare by value, so
    // img9 precedes img10; letters compare case-blind, with upper case first on a tie; and a
    // folder precedes a file whatever their names.
    void entryOrder_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<bool>("aDir");
        QTest::addColumn<QString>("b");
        QTest::addColumn<bool>("bDir");
        QTest::newRow("numbers by value") << "img9.png" << false << "img10.png" << false;
        QTest::newRow("file2 before file10") << "file2" << false << "file10" << false;
        QTest::newRow("case-blind") << "apple" << false << "Banana" << false;
        QTest::newRow("upper case first on a tie") << "Readme" << false << "readme" << false;
        QTest::newRow("folder before file") << "zeta" << true << "alpha" << false;
    }
    void entryOrder()
    {
        QFETCH(QString, a);
        QFETCH(bool, aDir);
        QFETCH(QString, b);
        QFETCH(bool, bDir);
        // Checked both ways, so a tie fails too.
        const EntryOrder order;
        QVERIFY(order.less(a, aDir, b, bDir));
        QVERIFY(!order.less(b, bDir, a, aDir));
    }
};

QTEST_GUILESS_MAIN(TestWorkspaceIndex)
#include "tst_workspaceindex.moc"
