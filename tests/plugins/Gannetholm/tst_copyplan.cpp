// Planning and carrying out copies between the two sides, on real folders.
#include <QtTest>

#include <QDirIterator>
#include <QTemporaryDir>

#include <algorithm>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "FolderFixture.h"
#include "fileio/FilePermissions.h"
#include "plugins/Gannetholm/engine/CopyPlan.h"
#include "plugins/Gannetholm/engine/EqualityCheck.h"
#include "plugins/Gannetholm/engine/TreePairing.h"

using namespace ZOQ::foldercompare;

namespace {

std::string u8(QString const& path)
{
    return path.toStdString();
}

// Returns the marker "<unreadable>" when the file can't be opened, so a missing target fails a
// content check with a readable value instead of an empty array.
QByteArray contentOf(QString const& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// Makes each path relative to root and sorts the list, so comparisons don't depend on the order
// the plan lists folders.
QStringList sorted(std::vector<std::string> const& paths, QString const& root)
{
    QStringList out;
    for (std::string const& p : paths)
        out << fixture::relativeTo(root, QString::fromStdString(p)).c_str();
    out.sort();
    return out;
}

// Lowers the largest file this process may write, for one scope.
class FileSizeLimit {
public:
    // The current RLIMIT_FSIZE is saved and SIGXFSZ is ignored first, so a write past the lowered
    // soft limit (only rlim_cur changes) fails with an error instead of the signal ending the test
    // process.
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &saved);
        previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit lowered = saved;
        lowered.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &lowered);
    }
    // Restores the saved limit and the previous handler, so the limit lasts only as long as the
    // object's scope.
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previousHandler);
    }

private:
    rlimit saved{};
    void (*previousHandler)(int) = nullptr;
};

} // namespace

class TestCopyPlan : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    // Set by init to fresh, empty folders for each test function and data row.
    QString left;
    QString right;
    QtFileSystem disk;
    QtFileSystemWriter writer;

    QString l(QString const& rel) const { return left + QLatin1Char('/') + rel; }
    QString r(QString const& rel) const { return right + QLatin1Char('/') + rel; }

    // Pairs both sides with the given path case, then resolves equality, so files that differ
    // carry PairStatus::Different.
    PairNode tree(PathCase pathCase = PathCase::Sensitive) const
    {
        PairNode root = TreePairing(disk, {pathCase, 512}).pair(u8(left), u8(right), {});
        EqualityCheck(disk, {}).resolve(root, u8(left), u8(right));
        return root;
    }
    // Walks down through children whose relativePath plus '/' prefixes the wanted path (rfind at
    // position 0 is a starts-with test). When nothing matches it returns a static default node
    // instead of failing.
    static PairNode const& at(PairNode const& node, std::string const& relativePath)
    {
        for (PairNode const& c : node.children) {
            if (c.relativePath == relativePath)
                return c;
            if (relativePath.rfind(c.relativePath + '/', 0) == 0)
                return at(c, relativePath);
        }
        static const PairNode none;
        return none;
    }
    // Builds a new tree on every call, so the plan reflects the disk as it is at that moment.
    CopyPlan plan(std::string const& relativePath, Side from) const
    {
        return planCopy(at(tree(), relativePath), from, u8(left), u8(right), disk);
    }

private slots:
    // The read-only cases depend on chmod modes being honoured.
    void initTestCase() { QVERIFY(ZOQ::test::enforceFilePermissions()); }
    void init();

    void oneSidedFolderIsCreatedWithEverythingInIt();
    void existingTargetFolderPlansOnlyWhatIsMissing();
    void readOnlyTargetsAreSkippedOrReplaced();
    void runStopsAtTheFirstFailure_data();
    void runStopsAtTheFirstFailure();
    void emptyFolderPlansOneFolder();
    void linkCyclePlansEachFolderOnce();
    void failedOverwriteKeepsTheOldFile();
    void linkedTargetKeepsItsLink();
    void copyGoesToTheOtherSidesOwnName();
};

// makeSides names the folders after the test function and data row, so no test sees another's
// files.
void TestCopyPlan::init()
{
    QVERIFY(fixture::makeSides(dir, left, right));
}

void TestCopyPlan::oneSidedFolderIsCreatedWithEverythingInIt()
{
    plugintest::write(l("new/a.txt"), "alpha");
    plugintest::write(l("new/sub/b.txt"), "beta!");
    QVERIFY(fixture::makeDir(l("new/sub/empty")));
    // Only the left side has "new", so everything under it is planned: three folders, with "new"
    // itself first, and 2 files totalling 10 bytes ("alpha" 5 + "beta!" 5).
    const CopyPlan p = plan("new", Side::Left);
    QCOMPARE(sorted(p.directoriesToCreate, right), (QStringList{"new", "new/sub", "new/sub/empty"}));
    QCOMPARE(QString::fromStdString(p.directoriesToCreate.front()), r("new"));
    QCOMPARE(p.files.size(), std::size_t(2));
    QCOMPARE(p.totalBytes, 10);
    QCOMPARE(p.overwriteCount(), 0);
    QCOMPARE(p.readOnlyCount(), 0);
    const CopyOutcome outcome = executeCopy(p, false, writer);
    QCOMPARE(outcome.copied, 2);
    QVERIFY(outcome.errors.empty());
    QVERIFY(fixture::cmpEqual(l("new/a.txt"), r("new/a.txt")));
    QVERIFY(fixture::cmpEqual(l("new/sub/b.txt"), r("new/sub/b.txt")));
    // The empty folder is created even though it holds no files.
    QVERIFY(QFileInfo(r("new/sub/empty")).isDir());
    // A fresh comparison after the copy finds both trees identical.
    QCOMPARE(tree().status, PairStatus::Identical);
}

void TestCopyPlan::existingTargetFolderPlansOnlyWhatIsMissing()
{
    plugintest::write(l("docs/a.txt"), "new a");
    plugintest::write(l("docs/b.txt"), "new b");
    plugintest::write(l("docs/more/c.txt"), "new c");
    plugintest::write(r("docs/a.txt"), "old a");
    plugintest::write(r("docs/b.txt"), "old b");
    QCOMPARE(::chmod(u8(r("docs/b.txt")).c_str(), 0444), 0);
    // "docs" already exists on the right, so only "docs/more" is created; two of the three files
    // overwrite existing targets, and one of those (mode 0444) is read-only.
    const CopyPlan p = plan("docs", Side::Left);
    QCOMPARE(sorted(p.directoriesToCreate, right), QStringList{"docs/more"});
    QCOMPARE(p.files.size(), std::size_t(3));
    QCOMPARE(p.overwriteCount(), 2);
    QCOMPARE(p.readOnlyCount(), 1);
}

void TestCopyPlan::readOnlyTargetsAreSkippedOrReplaced()
{
    plugintest::write(l("docs/a.txt"), "new a");
    plugintest::write(l("docs/b.txt"), "new b");
    plugintest::write(r("docs/a.txt"), "old a");
    plugintest::write(r("docs/b.txt"), "old b");
    QCOMPARE(::chmod(u8(r("docs/b.txt")).c_str(), 0444), 0);
    const CopyPlan p = plan("docs", Side::Left);

    // With false, the read-only target is skipped and counted, not reported as an error.
    const CopyOutcome kept = executeCopy(p, false, writer);
    QCOMPARE(kept.copied, 1);
    QCOMPARE(kept.skippedReadOnly, 1);
    QVERIFY(kept.errors.empty());
    QCOMPARE(contentOf(r("docs/a.txt")), QByteArray("new a"));
    QCOMPARE(contentOf(r("docs/b.txt")), QByteArray("old b"));

    // With true, the read-only target is replaced as well, so both files are copied.
    const CopyOutcome replaced = executeCopy(p, true, writer);
    QCOMPARE(replaced.copied, 2);
    QCOMPARE(replaced.skippedReadOnly, 0);
    QVERIFY(fixture::cmpEqual(l("docs/b.txt"), r("docs/b.txt")));
    // The new file is the source's copy, with the source's permissions.
    QVERIFY(QFileInfo(r("docs/b.txt")).isWritable());
}

// Each row gives the failure made after planning, the expected error code, the side and file it
// names, and how many files were copied before it.
void TestCopyPlan::runStopsAtTheFirstFailure_data()
{
    QTest::addColumn<QString>("failure");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("errorPath");
    QTest::addColumn<int>("copied");
    QTest::newRow("target made read-only after planning")
        << "readonly" << int(CopyErrorCode::TargetReadOnly) << "right:docs/b.txt" << 1;
    QTest::newRow("source removed after planning")
        << "removed" << int(CopyErrorCode::SourceUnreadable) << "left:docs/b.txt" << 1;
    QTest::newRow("target folder not writable")
        << "lockedfolder" << int(CopyErrorCode::CopyFailed) << "right:docs/a.txt" << 0;
    QTest::newRow("target became a folder") << "folder" << int(CopyErrorCode::CopyFailed) << "right:docs/b.txt" << 1;
}

void TestCopyPlan::runStopsAtTheFirstFailure()
{
    QFETCH(QString, failure);
    QFETCH(int, code);
    QFETCH(QString, errorPath);
    QFETCH(int, copied);
    for (QString const name : {"a.txt", "b.txt", "c.txt"}) {
        plugintest::write(l("docs/") + name, "new " + name.toUtf8());
        plugintest::write(r("docs/") + name, "old " + name.toUtf8());
    }
    CopyPlan p = plan("docs", Side::Left);
    // Sorting by source fixes the order a, b, c, so the number copied before the failure is known.
    std::sort(p.files.begin(), p.files.end(), [](CopyItem const& a, CopyItem const& b) { return a.source < b.source; });
    if (failure == "readonly")
        QCOMPARE(::chmod(u8(r("docs/b.txt")).c_str(), 0444), 0);
    if (failure == "removed")
        QVERIFY(QFile::remove(l("docs/b.txt")));
    // A target folder with mode 0555 makes the very first file, a.txt, fail, so nothing is copied.
    if (failure == "lockedfolder")
        QCOMPARE(::chmod(u8(r("docs")).c_str(), 0555), 0);
    if (failure == "folder") {
        QVERIFY(QFile::remove(r("docs/b.txt")));
        plugintest::write(r("docs/b.txt/kept.txt"), "kept");
    }
    const CopyOutcome outcome = executeCopy(p, false, writer);
    ::chmod(u8(r("docs")).c_str(), 0755);
    QCOMPARE(outcome.copied, copied);
    QCOMPARE(outcome.errors.size(), std::size_t(1));
    QCOMPARE(int(outcome.errors.front().second), code);
    // "left:" is 5 characters and "right:" is 6; for example, "right:docs/b.txt" becomes
    // r("docs/b.txt").
    const QString expected = errorPath.startsWith("left:") ? l(errorPath.mid(5)) : r(errorPath.mid(6));
    QCOMPARE(QString::fromStdString(outcome.errors.front().first), expected);
    // Nothing after the failure was touched.
    QCOMPARE(contentOf(r("docs/c.txt")), QByteArray("old c.txt"));
    if (failure == "folder")
        QCOMPARE(contentOf(r("docs/b.txt/kept.txt")), QByteArray("kept"));

    // A single file into a folder that the other side lacks: no folder is planned for it.
    plugintest::write(l("solo/x.txt"), "x");
    // A hand-built file node present only on the left, inside "solo", a folder the right side
    // lacks.
    PairNode lone;
    lone.kind = NodeKind::File;
    lone.presence = Side::Left;
    lone.relativePath = "solo/x.txt";
    const CopyPlan single = planCopy(lone, Side::Left, u8(left), u8(right), disk);
    // Planning a single file adds no parent folders, so the copy fails with CopyFailed.
    QVERIFY(single.directoriesToCreate.empty());
    const CopyOutcome missingFolder = executeCopy(single, false, writer);
    QCOMPARE(missingFolder.errors.front().second, CopyErrorCode::CopyFailed);
}

void TestCopyPlan::emptyFolderPlansOneFolder()
{
    QVERIFY(fixture::makeDir(r("empty")));
    // A right-only empty folder plans one folder and no files, yet the plan is not empty;
    // executing it creates the folder and reports 0 copied.
    const CopyPlan p = plan("empty", Side::Right);
    QCOMPARE(sorted(p.directoriesToCreate, left), QStringList{"empty"});
    QVERIFY(p.files.empty());
    QVERIFY(!p.empty());
    QCOMPARE(executeCopy(p, false, writer).copied, 0);
    QVERIFY(QFileInfo(l("empty")).isDir());
}

void TestCopyPlan::linkCyclePlansEachFolderOnce()
{
    plugintest::write(l("tree/a.txt"), "a");
    plugintest::write(l("tree/sub/b.txt"), "b");
    // "back" points at "..", that is at "tree" itself; planning follows it without looping and
    // lists each folder and file once.
    QCOMPARE(::symlink("..", u8(l("tree/sub/back")).c_str()), 0);
    const CopyPlan p = plan("tree", Side::Left);
    QCOMPARE(sorted(p.directoriesToCreate, right), (QStringList{"tree", "tree/sub"}));
    QCOMPARE(p.files.size(), std::size_t(2));
}

void TestCopyPlan::failedOverwriteKeepsTheOldFile()
{
    plugintest::write(l("big.bin"), QByteArray(512 * 1024, 'n'));
    plugintest::write(r("big.bin"), "the old content");
    const CopyPlan p = plan("big.bin", Side::Left);
    QCOMPARE(p.overwriteCount(), 1);
    // Declared outside the inner block, so the file size limit is lifted when the block closes,
    // before the checks run.
    CopyOutcome outcome;
    {
        // The disk "fills up" half-way through the copy.
        FileSizeLimit limit(64 * 1024);
        outcome = executeCopy(p, false, writer);
    }
    QCOMPARE(outcome.errors.size(), std::size_t(1));
    QCOMPARE(outcome.errors.front().second, CopyErrorCode::CopyFailed);
    QCOMPARE(contentOf(r("big.bin")), QByteArray("the old content"));
    // The old content survives, and listing hidden entries too shows nothing left beside big.bin.
    QCOMPARE(QDir(right).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{"big.bin"});

    // Once the limit is gone, the same plan copies the file.
    QCOMPARE(executeCopy(p, false, writer).copied, 1);
    QVERIFY(fixture::cmpEqual(l("big.bin"), r("big.bin")));
}

void TestCopyPlan::linkedTargetKeepsItsLink()
{
    plugintest::write(l("cfg.txt"), "new");
    plugintest::write(dir.filePath("elsewhere.txt"), "old");
    // The right-side target is a link to a file outside both folders.
    QCOMPARE(::symlink(u8(dir.filePath("elsewhere.txt")).c_str(), u8(r("cfg.txt")).c_str()), 0);
    // The copy writes through the link: the link stays, and the file it points to gets the new
    // content.
    QCOMPARE(executeCopy(plan("cfg.txt", Side::Left), false, writer).copied, 1);
    QVERIFY(QFileInfo(r("cfg.txt")).isSymLink());
    QCOMPARE(contentOf(dir.filePath("elsewhere.txt")), QByteArray("new"));
}

void TestCopyPlan::copyGoesToTheOtherSidesOwnName()
{
    plugintest::write(l("Docs/readme.txt"), "new");
    plugintest::write(r("docs/readme.txt"), "old");
    // Case-insensitive pairing joins "Docs" and "docs" into one child.
    const PairNode root = tree(PathCase::Insensitive);
    QCOMPARE(root.children.size(), std::size_t(1));
    const CopyPlan p = planCopy(root.children.front(), Side::Left, u8(left), u8(right), disk);
    QCOMPARE(p.files.size(), std::size_t(1));
    // The target uses the right side's own spelling, and no "Docs" folder appears there.
    QCOMPARE(QString::fromStdString(p.files.front().target), r("docs/readme.txt"));
    QCOMPARE(p.overwriteCount(), 1);
    QCOMPARE(executeCopy(p, false, writer).copied, 1);
    QCOMPARE(contentOf(r("docs/readme.txt")), QByteArray("new"));
    QVERIFY(!QFileInfo::exists(r("Docs")));
}

QTEST_GUILESS_MAIN(TestCopyPlan)
#include "tst_copyplan.moc"
