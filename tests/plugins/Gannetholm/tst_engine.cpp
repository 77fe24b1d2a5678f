// The comparison engine on real fixture trees, judged by GNU diff -rq and cmp.
#include <QtTest>

#include <QTemporaryDir>

#include <functional>
#include <memory>

#include <sys/stat.h>
#include <unistd.h>

#include "FolderFixture.h"
#include "plugins/Gannetholm/engine/EqualityCheck.h"
#include "plugins/Gannetholm/engine/FileSystem.h"
#include "plugins/Gannetholm/engine/GlobFilter.h"
#include "plugins/Gannetholm/engine/ReportWalkers.h"
#include "plugins/Gannetholm/engine/TreePairing.h"

using namespace ZOQ::foldercompare;

// Registers PairStatus and PathCase with the meta-type system so they can serve as QTest data
// columns and be read back with QFETCH.
Q_DECLARE_METATYPE(ZOQ::foldercompare::PairStatus)
Q_DECLARE_METATYPE(ZOQ::foldercompare::PathCase)

namespace {

// QString::toStdString yields UTF-8, so non-ASCII names reach the engine as the same bytes the
// disk holds.
std::string u8(QString const& path)
{
    return path.toStdString();
}

// Runs the whole engine on one QtFileSystem. Pairing builds the node tree first, and only then
// does resolve fill in content statuses. Reversing the order would leave resolve with no tree to
// work on.
PairNode compareTrees(QString const& left, QString const& right, EqualityOptions options = {},
                      PairingOptions pairing = {}, GlobFilter const& filter = {})
{
    const QtFileSystem disk;
    PairNode root = TreePairing(disk, pairing).pair(u8(left), u8(right), filter);
    EqualityCheck(disk, options).resolve(root, u8(left), u8(right));
    return root;
}

// Searches only the direct children, comparing exact names, and returns nullptr when none matches.
// Several tests dereference the result unchecked, so they rely on the name being present.
PairNode const* child(PairNode const& node, std::string const& name)
{
    for (PairNode const& c : node.children) {
        if (c.name == name)
            return &c;
    }
    return nullptr;
}

// Keeps the children's stored order, so a comparison against a literal list also checks the order
// pairing produced.
QStringList names(PairNode const& node)
{
    QStringList out;
    for (PairNode const& c : node.children)
        out << QString::fromStdString(c.name);
    return out;
}

// The disk, except that whole reads fail as they would without memory.
class NoWholeReads final : public IFileSystem {
public:
    std::vector<DirEntry> listDirectory(std::string const& path) const override { return disk.listDirectory(path); }
    FileStat stat(std::string const& path) const override { return disk.stat(path); }
    FileStat statEntry(std::string const& path) const override { return disk.statEntry(path); }
    std::string canonical(std::string const& path) const override { return disk.canonical(path); }
    // Every whole read fails, whatever the path or limit, while openFile still reaches the real
    // disk. This leaves the streamed, byte-by-byte path as the only way to read contents.
    std::optional<std::string> readFile(std::string const&, std::int64_t) const override { return std::nullopt; }
    std::unique_ptr<IFileReader> openFile(std::string const& path) const override { return disk.openFile(path); }

private:
    QtFileSystem disk;
};

} // namespace

class TestEngine : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    // The two side roots are filled in by init for each test; every fixture path is built from
    // them through l and r.
    QString left;
    QString right;

    // rel may contain subfolders, for example l("sub/deeper/changed.txt") puts the file three
    // levels under the left root.
    QString l(QString const& rel) const { return left + QLatin1Char('/') + rel; }
    QString r(QString const& rel) const { return right + QLatin1Char('/') + rel; }

private slots:
    // QTest calls init before every test function and before every data row, so each case gets its
    // sides from fixture::makeSides.
    void init();

    void globPatternsMatch_data();
    void globPatternsMatch();
    void filterAcceptsEntries_data();
    void filterAcceptsEntries();

    void treesAgreeWithGnuDiff_data();
    void treesAgreeWithGnuDiff();
    void namesPairAsTheDiskHoldsThem_data();
    void namesPairAsTheDiskHoldsThem();
    void foldersRollUpFromFilesOnly();
    void symbolicLinkCycleEnds();
    void descentStopsAtMaxDepth();
    void filterShapesTheTree();

    void contentsCompareUnderTheOptions_data();
    void contentsCompareUnderTheOptions();
    void chunkedComparisonAgreesWithCmp_data();
    void chunkedComparisonAgreesWithCmp();
    void largePairsAreComparedByBytes();
    void failedWholeReadFallsBackToBytes();
    void specialFilesAreNeverRead();
    void cancelledWalkStopsAtOnce();

    void walkersListFilesInTreeOrder();
};

void TestEngine::init()
{
    QVERIFY(fixture::makeSides(dir, left, right));
}

// The rows pin down the matcher's rules. Matching is case-sensitive, and '?' stands for exactly
// one byte. Stars backtrack until the tail fits. A trailing '/' admits only directories, yet still
// matches the folder "build" inside "src/build". A pattern with a slash is matched against the
// relative path, where '*' also crosses '/'.
void TestEngine::globPatternsMatch_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("relativePath");
    QTest::addColumn<bool>("isDirectory");
    QTest::addColumn<bool>("matches");
    QTest::newRow("suffix") << "*.txt"
                            << "docs/a.txt" << false << true;
    QTest::newRow("other suffix") << "*.txt"
                                  << "docs/a.md" << false << false;
    QTest::newRow("question is one byte") << "?.c"
                                          << "a.c" << false << true;
    QTest::newRow("question is not two") << "?.c"
                                         << "ab.c" << false << false;
    QTest::newRow("case counts") << "*.TXT"
                                 << "a.txt" << false << false;
    QTest::newRow("stars backtrack") << "a*b*c"
                                     << "aXbYbZc" << false << true;
    QTest::newRow("stars need the tail") << "a*b*c"
                                         << "aXbY" << false << false;
    QTest::newRow("folder pattern on a folder") << "build/"
                                                << "src/build" << true << true;
    QTest::newRow("folder pattern on a file") << "build/"
                                              << "src/build" << false << false;
    QTest::newRow("path pattern, star over slash") << "src/*.c"
                                                   << "src/deep/x.c" << false << true;
    QTest::newRow("path pattern needs the path") << "src/*.c"
                                                 << "lib/x.c" << false << false;
    // A star is tested before the literal compare, so a '*' in a name never
    // swallows the pattern's star.
    QTest::newRow("star facing a star in the name") << "*.txt"
                                                    << "*a.txt" << false << true;
    // Each of the two stars may take any run of bytes, so together they can absorb the single '*'
    // in the name.
    QTest::newRow("literal star in both") << "**"
                                          << "*" << false << true;
}

void TestEngine::globPatternsMatch()
{
    QFETCH(QString, pattern);
    QFETCH(QString, relativePath);
    QFETCH(bool, isDirectory);
    QFETCH(bool, matches);
    const std::string path = u8(relativePath);
    // The name is everything after the last '/', or the whole path when there is none; for example
    // "docs/a.txt" gives "a.txt". Both the path and the name are handed to the matcher.
    const std::string name = path.substr(path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1);
    QCOMPARE(GlobFilter::matches(GlobFilter::compile(u8(pattern)), path, name, isDirectory), matches);
}

// Includes act only on files: folders pass so that descent can reach matching files below them. An
// exclude beats an include. A folder-only include never admits a file, so "docs" as a file is
// rejected. Empty patterns in either list have no effect, so "a.md" passes.
void TestEngine::filterAcceptsEntries_data()
{
    QTest::addColumn<QStringList>("includes");
    QTest::addColumn<QStringList>("excludes");
    QTest::addColumn<QString>("relativePath");
    QTest::addColumn<bool>("isDirectory");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("empty filter") << QStringList() << QStringList() << "a/b" << false << true;
    QTest::newRow("excluded folder") << QStringList() << QStringList{"build/"} << "x/build" << true << false;
    QTest::newRow("file named like an excluded folder")
        << QStringList() << QStringList{"build/"} << "x/build" << false << true;
    QTest::newRow("include keeps matching files")
        << QStringList{"*.txt"} << QStringList() << "a/b.txt" << false << true;
    QTest::newRow("include drops other files") << QStringList{"*.txt"} << QStringList() << "a/b.md" << false << false;
    QTest::newRow("include still descends folders") << QStringList{"*.txt"} << QStringList() << "a" << true << true;
    QTest::newRow("exclude wins over include")
        << QStringList{"*.txt"} << QStringList{"secret*"} << "secret.txt" << false << false;
    QTest::newRow("folder-only include is ignored")
        << QStringList{"docs/"} << QStringList() << "docs" << false << false;
    QTest::newRow("empty patterns are ignored") << QStringList{""} << QStringList{""} << "a.md" << false << true;
}

void TestEngine::filterAcceptsEntries()
{
    QFETCH(QStringList, includes);
    QFETCH(QStringList, excludes);
    QFETCH(QString, relativePath);
    QFETCH(bool, isDirectory);
    QFETCH(bool, accepted);
    // The filter is built from the row's lists and then asked once, with the same path and name
    // split as in globPatternsMatch.
    GlobFilter filter;
    for (QString const& p : includes)
        filter.addInclude(u8(p));
    for (QString const& p : excludes)
        filter.addExclude(u8(p));
    const std::string path = u8(relativePath);
    const std::string name = path.substr(path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1);
    QCOMPARE(filter.accepts(path, name, isDirectory), accepted);
}

// Each row pairs engine options with GNU diff flags that judge the fixture in the same way.
// Ignoring case also makes CRLF equal to LF, so that row adds --strip-trailing-cr. The -w flag
// already discards the '\r', so the whitespace rows need no extra flag.
void TestEngine::treesAgreeWithGnuDiff_data()
{
    QTest::addColumn<bool>("ignoreWhitespace");
    QTest::addColumn<bool>("ignoreCase");
    QTest::addColumn<bool>("ignoreEol");
    QTest::addColumn<QStringList>("diffOptions");
    QTest::newRow("exact") << false << false << false << QStringList();
    QTest::newRow("ignore whitespace") << true << false << false << QStringList{"-w"};
    QTest::newRow("ignore case") << false << true << false << QStringList{"-i", "--strip-trailing-cr"};
    QTest::newRow("ignore line endings") << false << false << true << QStringList{"--strip-trailing-cr"};
    QTest::newRow("all three") << true << true << true << QStringList{"-w", "-i"};
}

void TestEngine::treesAgreeWithGnuDiff()
{
    QFETCH(bool, ignoreWhitespace);
    QFETCH(bool, ignoreCase);
    QFETCH(bool, ignoreEol);
    QFETCH(QStringList, diffOptions);
    struct Pair {
        const char* path;
        QByteArray left;
        QByteArray right;
    };
    // At 300000 bytes, "big-end.dat" differs only in its final byte, so the comparison has to
    // reach the very end.
    const QByteArray big(300000, 'x');
    // The pairs cover line-ending, space, tab and case changes, each of which some options erase.
    // The binary files hold a NUL byte, so they are judged by bytes, and "binary-crlf.bin" stays
    // different under every option.
    const Pair pairs[] = {
        {"same.txt", "one\ntwo\n", "one\ntwo\n"},
        {"empty", "", ""},
        {"changed.txt", "alpha\n", "alphb\n"},
        {"longer.txt", "alpha\n", "alpha beta\n"},
        {"crlf.txt", "one\r\ntwo\r\n", "one\ntwo\n"},
        {"space.txt", "a b\n", "ab\n"},
        {"tab.txt", "a\tb\n", "a b\n"},
        {"case.txt", "Hello World\n", "hello world\n"},
        {"binary.bin", QByteArray("ab\0cd\n", 6), QByteArray("ab\0ce\n", 6)},
        {"binary-crlf.bin", QByteArray("x\0\r\n", 4), QByteArray("x\0\n", 3)},
        {"binary-same.bin", QByteArray("\0\1\2", 3), QByteArray("\0\1\2", 3)},
        {"big-same.dat", big, big},
        {"big-end.dat", big + "a", big + "b"},
        {"sub/inner.txt", "x\n", "x\n"},
        {"sub/deeper/changed.txt", "x\n", "y\n"},
    };
    for (Pair const& pair : pairs) {
        plugintest::write(l(pair.path), pair.left);
        plugintest::write(r(pair.path), pair.right);
    }
    // One-sided files, a left-only folder with nested content, and a right-only file inside the
    // paired "sub" each produce an "only in" statement.
    plugintest::write(l("left-only.txt"), "l\n");
    plugintest::write(r("right-only.txt"), "r\n");
    plugintest::write(l("left-folder/a.txt"), "a\n");
    plugintest::write(l("left-folder/b/c.txt"), "c\n");
    plugintest::write(r("sub/right-only-deep.txt"), "r\n");
    // "kind" is a file on the left and a folder on the right, so the pair mixes kinds under one
    // name.
    plugintest::write(l("kind"), "a file\n");
    plugintest::write(r("kind/inside.txt"), "a folder\n");
    // Empty folders present on both sides give no statement from either tool.
    QVERIFY(fixture::makeDir(l("both-empty")));
    QVERIFY(fixture::makeDir(r("both-empty")));
    // Named pipes exist on both sides. Reading one would block, so the engine must settle them
    // without opening them and still agree with diff.
    QCOMPARE(::mkfifo(u8(l("pipe")).c_str(), 0600), 0);
    QCOMPARE(::mkfifo(u8(r("pipe")).c_str(), 0600), 0);

    const PairNode root = compareTrees(left, right, {ignoreWhitespace, ignoreCase, ignoreEol, 5000});
    const fixture::DiffRun gnu = fixture::gnuDiff(left, right, diffOptions);
    // Every line diff printed must have been turned into a statement. Otherwise an unmatched line
    // would escape the comparison below.
    QVERIFY2(gnu.unparsed.isEmpty(), qPrintable(gnu.unparsed.join(QLatin1Char('\n'))));
    // GNU diff exits with 1 when differences are found; 0 would mean equal trees and 2 trouble.
    QCOMPARE(gnu.exitCode, 1);
    const fixture::Statements ours = fixture::statementsOf(root);
    // On failure, both statement sets are printed so the disagreement can be read directly.
    QVERIFY2(ours == gnu.statements, qPrintable(QStringLiteral("ours: ") + fixture::describe(ours)
                                                + QStringLiteral("\ndiff: ") + fixture::describe(gnu.statements)));
    // crlf.txt differs only in its line endings. Any one of the three options makes it equal, so
    // it appears exactly once only in the "exact" row.
    QVERIFY(fixture::statementsOf(root).count("differ:crlf.txt")
            == (ignoreWhitespace || ignoreCase || ignoreEol ? 0u : 1u));
    // The one-sided entries alone make the root Different, whatever the options.
    QCOMPARE(root.status, PairStatus::Different);
}

// Sensitive order puts "A.txt" before "a.txt" because 'A' (65) sorts below 'a' (97). Under
// Insensitive, the node name shown is the left side's spelling. An exact match on the right is
// paired first, and the leftover spelling stays a separate right-only node.
void TestEngine::namesPairAsTheDiskHoldsThem_data()
{
    QTest::addColumn<PathCase>("pathCase");
    QTest::addColumn<QStringList>("leftFiles");
    QTest::addColumn<QStringList>("rightFiles");
    // name:presence:status of each top-level node, in order
    QTest::addColumn<QStringList>("nodes");
    QTest::newRow("sensitive keeps both spellings, upper first")
        << PathCase::Sensitive << QStringList{"A.txt"} << QStringList{"a.txt"}
        << QStringList{"A.txt:left:left-only", "a.txt:right:right-only"};
    QTest::newRow("insensitive pairs and reads each side's own name")
        << PathCase::Insensitive << QStringList{"Readme.md"} << QStringList{"README.md"}
        << QStringList{"Readme.md:both:identical"};
    QTest::newRow("insensitive never merges two entries of one side")
        << PathCase::Insensitive << QStringList{"A.txt"} << QStringList{"A.txt", "a.txt"}
        << QStringList{"A.txt:both:identical", "a.txt:right:right-only"};
    QTest::newRow("insensitive folder pair uses each side's folder name")
        << PathCase::Insensitive << QStringList{"Docs/x.txt"} << QStringList{"docs/x.txt"}
        << QStringList{"Docs:both:identical"};
}

void TestEngine::namesPairAsTheDiskHoldsThem()
{
    QFETCH(PathCase, pathCase);
    QFETCH(QStringList, leftFiles);
    QFETCH(QStringList, rightFiles);
    QFETCH(QStringList, nodes);
    for (QString const& f : leftFiles)
        plugintest::write(l(f), "same\n");
    for (QString const& f : rightFiles)
        plugintest::write(r(f), "same\n");
    // The second pairing value is the same field that, set to 2, stops descent at d2 in
    // descentStopsAtMaxDepth; here 512 leaves the tree unbounded.
    const PairNode root = compareTrees(left, right, {}, {pathCase, 512});
    // These tables are indexed by the enums' integer values, so their order must follow the
    // declaration order of Side and PairStatus.
    static const char* const presence[] = {"left", "right", "both"};
    static const char* const status[] = {"left-only", "right-only", "not-compared", "identical", "different"};
    QStringList seen;
    for (PairNode const& c : root.children)
        seen << QStringLiteral("%1:%2:%3")
                    .arg(QString::fromStdString(c.name), presence[int(c.presence)], status[int(c.status)]);
    QCOMPARE(seen, nodes);
    // Every paired file was found on both disks under its own spelling.
    std::function<void(PairNode const&)> check = [&](PairNode const& node) {
        // sidePath must give each side's own spelling. Under Insensitive pairing, the other side's
        // spelling would not exist on a case-sensitive disk, and the check would fail.
        if (node.kind == NodeKind::File && node.presence == Side::Both) {
            QVERIFY(QFileInfo::exists(l(QString::fromStdString(node.sidePath(Side::Left)))));
            QVERIFY(QFileInfo::exists(r(QString::fromStdString(node.sidePath(Side::Right)))));
        }
        for (PairNode const& c : node.children)
            check(c);
    };
    check(root);
}

// Outer holds an identical file and an empty left-only folder, yet it stays Identical, because
// folder status is rolled up from files alone. Holder's only file, deep.txt, sits two levels down,
// so the counts gather files at any depth. The root then records one identical and one right-only
// file.
void TestEngine::foldersRollUpFromFilesOnly()
{
    plugintest::write(l("outer/same.txt"), "x");
    plugintest::write(r("outer/same.txt"), "x");
    QVERIFY(fixture::makeDir(l("outer/only-left-empty")));
    QVERIFY(fixture::makeDir(r("holder")));
    QVERIFY(fixture::makeDir(l("holder")));
    plugintest::write(r("holder/new/deep.txt"), "n");
    const PairNode root = compareTrees(left, right);
    PairNode const* outer = child(root, "outer");
    QVERIFY(outer);
    QCOMPARE(child(*outer, "only-left-empty")->status, PairStatus::LeftOnly);
    QCOMPARE(outer->status, PairStatus::Identical);
    QCOMPARE(outer->counts, (ChildCounts{0, 0, 0, 1, 0}));
    PairNode const* holder = child(root, "holder");
    QCOMPARE(holder->status, PairStatus::Different);
    QCOMPARE(holder->counts.rightOnly, 1);
    QCOMPARE(child(*holder, "new")->status, PairStatus::RightOnly);
    QCOMPARE(root.counts, (ChildCounts{0, 0, 1, 1, 0}));
}

void TestEngine::symbolicLinkCycleEnds()
{
    plugintest::write(l("a/file.txt"), "x");
    plugintest::write(r("a/file.txt"), "x");
    // The link "a/up" points to "..", the side root itself, which is an ancestor of the link.
    QCOMPARE(::symlink("..", u8(l("a/up")).c_str()), 0);
    QCOMPARE(::symlink("..", u8(r("a/up")).c_str()), 0);
    const PairNode root = compareTrees(left, right);
    PairNode const* up = child(*child(root, "a"), "up");
    QVERIFY(up);
    // The link is reported as a directory, with no children and no effect on the root's status.
    QCOMPARE(up->kind, NodeKind::Directory);
    // The link leads back to an ancestor, which is not listed again.
    QVERIFY(up->children.empty());
    QCOMPARE(root.status, PairStatus::Identical);
}

void TestEngine::descentStopsAtMaxDepth()
{
    plugintest::write(l("d1/d2/d3/deep.txt"), "left");
    plugintest::write(r("d1/d2/d3/deep.txt"), "right");
    // With the bound set to 2, d1 and d2 are listed but d3 is not. The differing deep.txt is
    // therefore never seen, and d2 counts as Identical. The default pairing reaches the file and
    // makes the root Different.
    const PairNode shallow = compareTrees(left, right, {}, {PathCase::Sensitive, 2});
    PairNode const* d2 = child(*child(shallow, "d1"), "d2");
    QVERIFY(d2);
    QVERIFY(d2->children.empty());
    QCOMPARE(d2->status, PairStatus::Identical);
    QCOMPARE(compareTrees(left, right).status, PairStatus::Different);
}

void TestEngine::filterShapesTheTree()
{
    for (QString const& side : {left, right}) {
        plugintest::write(side + "/build/out.txt", "o");
        plugintest::write(side + "/src/build/x.txt", "o");
        plugintest::write(side + "/src/build.txt", "keep");
        plugintest::write(side + "/src/main.c", "c");
    }
    plugintest::write(l("docs/build"), "a file named build");
    plugintest::write(r("docs/build"), "a file named build");
    GlobFilter filter;
    filter.addExclude("build/");
    // Excluding "build/" drops the top-level and src build folders, but keeps the file docs/build
    // and src/build.txt.
    const PairNode root = compareTrees(left, right, {}, {}, filter);
    QCOMPARE(names(root), (QStringList{"docs", "src"}));
    QCOMPARE(names(*child(root, "src")), (QStringList{"build.txt", "main.c"}));
    QCOMPARE(names(*child(root, "docs")), QStringList{"build"});

    GlobFilter onlyText;
    onlyText.addInclude("*.txt");
    // Including "*.txt" drops main.c and the file docs/build. Every folder stays listed, even
    // docs, which ends up empty.
    const PairNode text = compareTrees(left, right, {}, {}, onlyText);
    QCOMPARE(names(text), (QStringList{"build", "docs", "src"}));
    QCOMPARE(names(*child(text, "src")), (QStringList{"build", "build.txt"}));
    QVERIFY(child(text, "docs")->children.empty());
}

void TestEngine::contentsCompareUnderTheOptions_data()
{
    QTest::addColumn<QByteArray>("left");
    QTest::addColumn<QByteArray>("right");
    // For example, 7 sets all three options and 5 would set whitespace and line endings.
    QTest::addColumn<int>("options"); // 1 whitespace, 2 case, 4 line endings
    QTest::addColumn<PairStatus>("status");
    const QByteArray crlf = "one\r\ntwo\r\n";
    const QByteArray lf = "one\ntwo\n";
    QTest::newRow("line endings, no option") << crlf << lf << 0 << PairStatus::Different;
    QTest::newRow("line endings, whitespace") << crlf << lf << 1 << PairStatus::Identical;
    QTest::newRow("line endings, case") << crlf << lf << 2 << PairStatus::Identical;
    QTest::newRow("line endings, line endings") << crlf << lf << 4 << PairStatus::Identical;
    QTest::newRow("old Mac endings") << QByteArray("one\rtwo\r") << lf << 4 << PairStatus::Identical;
    QTest::newRow("missing last break") << QByteArray("one\ntwo") << lf << 4 << PairStatus::Identical;
    QTest::newRow("space inside a line") << QByteArray("a b\n") << QByteArray("ab\n") << 1 << PairStatus::Identical;
    QTest::newRow("space, case only") << QByteArray("a b\n") << QByteArray("ab\n") << 2 << PairStatus::Different;
    QTest::newRow("letters in case") << QByteArray("ABC\n") << QByteArray("abc\n") << 2 << PairStatus::Identical;
    // Even with all options, an extra empty line is a real difference, and so is "" against "\n".
    QTest::newRow("empty lines count") << QByteArray("a\n\nb\n") << QByteArray("a\nb\n") << 7 << PairStatus::Different;
    QTest::newRow("empty against one empty line") << QByteArray() << QByteArray("\n") << 4 << PairStatus::Different;
    // A NUL at offset 50 makes the content binary, so it is compared by bytes and the CRLF still
    // differs under all options.
    QByteArray early(100, 'a');
    early[50] = '\0';
    QTest::newRow("zero byte early: bytes decide") << early + "\r\n" << early + "\n" << 7 << PairStatus::Different;
    // The NUL at 8500 lies past the first 8192 bytes, so the content is still treated as text and
    // the line-ending option applies.
    QByteArray late(9000, 'a');
    late[8500] = '\0';
    QTest::newRow("zero byte after 8192: still text") << late + "\r\n" << late + "\n" << 4 << PairStatus::Identical;
    QTest::newRow("equal bytes") << crlf << crlf << 0 << PairStatus::Identical;
}

void TestEngine::contentsCompareUnderTheOptions()
{
    QFETCH(QByteArray, left);
    QFETCH(QByteArray, right);
    QFETCH(int, options);
    QFETCH(PairStatus, status);
    const EqualityOptions equality{(options & 1) != 0, (options & 2) != 0, (options & 4) != 0, 5000};
    // The in-memory comparison and the whole-file path through the disk must give the same status.
    QCOMPARE(compareContents(left.toStdString(), right.toStdString(), equality), status);
    // From the disk, through the whole-file path.
    plugintest::write(l("f"), left);
    plugintest::write(r("f"), right);
    const QtFileSystem disk;
    QCOMPARE(EqualityCheck(disk, equality).compareFile(u8(l("f")), u8(r("f"))), status);
}

void TestEngine::chunkedComparisonAgreesWithCmp_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("differAt"); // -1: identical
    // The chunk is 262144 bytes, and the rows place the changed byte on both sides of the chunk
    // boundaries.
    const int chunk = 256 * 1024;
    QTest::newRow("empty") << 0 << -1;
    QTest::newRow("three chunks, identical") << 3 * chunk + 17 << -1;
    QTest::newRow("exactly two chunks, identical") << 2 * chunk << -1;
    QTest::newRow("first byte") << 3 * chunk << 0;
    QTest::newRow("end of the first chunk") << 3 * chunk << chunk - 1;
    QTest::newRow("start of the second chunk") << 3 * chunk << chunk;
    QTest::newRow("last byte") << 3 * chunk + 5 << 3 * chunk + 4;
}

void TestEngine::chunkedComparisonAgreesWithCmp()
{
    QFETCH(int, size);
    QFETCH(int, differAt);
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = char((qint64(i) * 7919) % 251);
    QByteArray other = bytes;
    // XOR with 0x20 always changes the byte, so a row with differAt ≥ 0 always yields a different
    // file.
    if (differAt >= 0)
        other[differAt] = char(other[differAt] ^ 0x20);
    plugintest::write(l("f"), bytes);
    plugintest::write(r("f"), other);
    const QtFileSystem disk;
    const PairStatus ours = EqualityCheck(disk, {}).compareFile(u8(l("f")), u8(r("f")));
    // The engine must agree with cmp, and also with the row's own expectation.
    QCOMPARE(ours == PairStatus::Identical, fixture::cmpEqual(l("f"), r("f")));
    QCOMPARE(ours == PairStatus::Identical, differAt < 0);
}

void TestEngine::largePairsAreComparedByBytes()
{
    // Above the bound of the line diff the ignore options no longer apply.
    plugintest::write(l("small"), "one\r\ntwo\r\n");
    plugintest::write(r("small"), "one\ntwo\n");
    plugintest::write(l("large"), QByteArray(100, 'x') + "\r\n");
    plugintest::write(r("large"), QByteArray(100, 'x') + "\n");
    plugintest::write(l("large-same"), QByteArray(100, 'y'));
    plugintest::write(r("large-same"), QByteArray(100, 'y'));
    EqualityOptions options{true, true, true, 5000};
    // With a 64-byte bound, "small" (10 bytes) goes through the line comparison, and its CRLF is
    // ignored. "large" (102 against 101 bytes) is compared by bytes and differs. "large-same" is
    // byte-equal, so it is Identical.
    options.maxLineDiffBytes = 64;
    const QtFileSystem disk;
    EqualityCheck check(disk, options);
    QCOMPARE(check.compareFile(u8(l("small")), u8(r("small"))), PairStatus::Identical);
    QCOMPARE(check.compareFile(u8(l("large")), u8(r("large"))), PairStatus::Different);
    QCOMPARE(check.compareFile(u8(l("large-same")), u8(r("large-same"))), PairStatus::Identical);
    // readFile refuses a file longer than its limit but returns one under it, and that refusal is
    // what sends large pairs to the byte path.
    QVERIFY(!disk.readFile(u8(l("large")), 64));
    QCOMPARE(disk.readFile(u8(l("small")), 64).value(), std::string("one\r\ntwo\r\n"));
}

void TestEngine::failedWholeReadFallsBackToBytes()
{
    plugintest::write(l("eol"), "one\r\n");
    plugintest::write(r("eol"), "one\n");
    plugintest::write(l("same"), "same\n");
    plugintest::write(r("same"), "same\n");
    const NoWholeReads starved;
    // Ignoring whitespace would make "one\r\n" equal "one\n". Since every whole read fails, the
    // comparison falls back to bytes, which differ, while byte-equal files are still found
    // Identical.
    EqualityCheck check(starved, {true, false, false, 5000});
    QCOMPARE(check.compareFile(u8(l("eol")), u8(r("eol"))), PairStatus::Different);
    QCOMPARE(check.compareFile(u8(l("same")), u8(r("same"))), PairStatus::Identical);
}

void TestEngine::specialFilesAreNeverRead()
{
    // A FIFO would block any reader until a writer came.
    QCOMPARE(::mkfifo(u8(l("pipe")).c_str(), 0600), 0);
    QCOMPARE(::mkfifo(u8(r("pipe")).c_str(), 0600), 0);
    const QtFileSystem disk;
    // The pipe cannot be opened or read, and stat does not report it as a file.
    QVERIFY(!disk.openFile(u8(l("pipe"))));
    QVERIFY(!disk.readFile(u8(l("pipe")), 1000));
    QVERIFY(!disk.stat(u8(l("pipe"))).isFile);
    // Special files are reported Different under any options, as is /dev/zero against itself,
    // since none of them is ever read.
    QCOMPARE(EqualityCheck(disk, {}).compareFile(u8(l("pipe")), u8(r("pipe"))), PairStatus::Different);
    QCOMPARE(EqualityCheck(disk, {true, true, true, 0}).compareFile(u8(l("pipe")), u8(r("pipe"))),
             PairStatus::Different);
    QCOMPARE(EqualityCheck(disk, {}).compareFile("/dev/zero", "/dev/zero"), PairStatus::Different);
}

void TestEngine::cancelledWalkStopsAtOnce()
{
    plugintest::write(l("a.txt"), "a");
    plugintest::write(r("a.txt"), "a");
    plugintest::write(l("sub/b.txt"), "b");
    CancelFlag flag;
    // The flag is cancelled before any work begins.
    flag.cancel();
    const QtFileSystem disk;
    // A cancelled pairing returns the root without listing any child.
    const PairNode root = TreePairing(disk, {}, &flag).pair(u8(left), u8(right), {});
    QVERIFY(root.children.empty());
    // Both a single comparison and a resolve over a tree built without the flag leave files
    // NotCompared.
    QCOMPARE(EqualityCheck(disk, {}, &flag).compareFile(u8(l("a.txt")), u8(r("a.txt"))), PairStatus::NotCompared);
    PairNode uncancelled = TreePairing(disk, {}).pair(u8(left), u8(right), {});
    EqualityCheck(disk, {}, &flag).resolve(uncancelled, u8(left), u8(right));
    QCOMPARE(child(uncancelled, "a.txt")->status, PairStatus::NotCompared);
}

void TestEngine::walkersListFilesInTreeOrder()
{
    plugintest::write(l("b/x.txt"), "1");
    plugintest::write(r("b/x.txt"), "2");
    plugintest::write(l("a.txt"), "same");
    plugintest::write(r("a.txt"), "same");
    plugintest::write(l("c.txt"), "l");
    plugintest::write(r("b/y.txt"), "r");
    const PairNode root = compareTrees(left, right);
    const ReportSummary summary = summarize(root);
    QCOMPARE(summary.different, 1);
    QCOMPARE(summary.leftOnly, 1);
    QCOMPARE(summary.rightOnly, 1);
    QCOMPARE(summary.identical, 1);
    QCOMPARE(summary.notCompared, 0);
    QStringList listed;
    // With false, only files that are not identical are listed, in tree order: the b folder's
    // files before c.txt, and a.txt omitted.
    for (ReportEntry const& entry : collectReportEntries(root, false))
        listed << QString::fromStdString(entry.relativePath);
    QCOMPARE(listed, (QStringList{"b/x.txt", "b/y.txt", "c.txt"}));
    // With true, identical files are listed too, which makes four entries with a.txt first.
    QCOMPARE(collectReportEntries(root, true).size(), std::size_t(4));
    QCOMPARE(collectReportEntries(root, true).front().relativePath, std::string("a.txt"));
}

// QCoreApplication is enough here, since no widget is created.
QTEST_GUILESS_MAIN(TestEngine)
#include "tst_engine.moc"
