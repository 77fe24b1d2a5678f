/*
 * Tests the backup planner, which works on paths alone. computePlan takes a file path,
 * BackupSettings, the names already listed in the backup folder and a stamp, and returns whether
 * to back up, the target path and which old copies to delete. The helpers build settings and fake
 * listings under /b for /w/a.txt, so nothing is read from or written to disk. The cases cover the
 * per-file path tag, the inputs that give no backup, simple and verbose target names, retention
 * counts, listings shared by several files, and parseBackupName, which splits a copy's name into
 * stamp and counter.
 */
#include <QtTest>

#include "fileio/BackupPlan.h"

using namespace ZOQ::backup;
namespace fs = std::filesystem;

namespace {

// A fixed stamp passed to every plan, so expected target names can be spelled out; rows add -N
// counters to it.
const std::string kStamp = "2024-05-06_142530";

// Verbose settings that write to /b and by default keep the last ten; retention() overrides both
// defaults.
BackupSettings verbose(int keep = 10, BackupSettings::Retention retention = BackupSettings::Last)
{
    BackupSettings s;
    s.mode = BackupSettings::Verbose;
    s.dir = "/b";
    s.keepCount = keep;
    s.retention = retention;
    return s;
}

// Copies of /w/a.txt in /b, named by stamp and counter ("" or "-N").
std::vector<fs::path> copies(const QStringList& rests)
{
    // Each name is verbosePrefix of /w/a.txt, then the rest, then .bak, the way computePlan would
    // find them when listing /b.
    std::vector<fs::path> out;
    for (const QString& rest : rests)
        out.push_back(fs::path("/b") / (verbosePrefix("/w/a.txt") + rest.toStdString() + ".bak"));
    return out;
}

// Reduces paths to bare file names so toDelete can be compared as a list, keeping the plan's own
// order.
QStringList names(const std::vector<fs::path>& paths)
{
    QStringList out;
    for (const fs::path& p : paths)
        out << QString::fromStdString(p.filename().string());
    return out;
}

// The expected name of a verbose copy of any `file`, built the same way as copies() builds names
// for /w/a.txt.
QString tagged(const char* file, const std::string& rest)
{
    return QString::fromStdString(verbosePrefix(file) + rest + ".bak");
}

} // namespace

class TestBackupPlan : public QObject {
    Q_OBJECT

private slots:
    void pathTagIsStableAndPerFile();
    void noBackup_data();
    void noBackup();
    void simpleTargets_data();
    void simpleTargets();
    void verboseNames_data();
    void verboseNames();
    void retention_data();
    void retention();
    void sharedFolderKeepsFilesApart();
    void parsesNames_data();
    void parsesNames();
};

// The tag follows the normalized absolute path: dot segments give the same tag, a relative name is
// resolved against the current folder, and another folder gives another tag.
void TestBackupPlan::pathTagIsStableAndPerFile()
{
    // Stored copies carry this tag: it must never change between versions.
    QCOMPARE(QString::fromStdString(pathTag("/w/a.txt")), QStringLiteral("3d0416c4"));
    QCOMPARE(pathTag("/w/./x/../a.txt"), pathTag("/w/a.txt"));
    QVERIFY(pathTag("/x/a.txt") != pathTag("/w/a.txt"));
    QCOMPARE(pathTag("a.txt"), pathTag(fs::current_path() / "a.txt"));
    QCOMPARE(QString::fromStdString(verbosePrefix("/w/a.txt")),
             "a.txt." + QString::fromStdString(pathTag("/w/a.txt")) + ".");
    QCOMPARE(QString::fromStdString(backupSuffix()), QStringLiteral(".bak"));
}

void TestBackupPlan::noBackup_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("dir");
    // Each row must give no backup at all: backups off, a path ending in a slash and so having no
    // file name, an empty path, and verbose mode with no folder.
    QTest::newRow("off") << int(BackupSettings::Off) << "/w/a.txt"
                         << "/b";
    QTest::newRow("no file name") << int(BackupSettings::Simple) << "/w/"
                                  << "/b";
    QTest::newRow("empty path") << int(BackupSettings::Verbose) << ""
                                << "/b";
    QTest::newRow("verbose without folder") << int(BackupSettings::Verbose) << "/w/a.txt"
                                            << "";
}

void TestBackupPlan::noBackup()
{
    QFETCH(int, mode);
    QFETCH(QString, file);
    QFETCH(QString, dir);
    BackupSettings s = verbose();
    s.mode = static_cast<BackupSettings::Mode>(mode);
    s.dir = dir.toStdString();
    // With simpleUsesDir set and a folder given, the Simple row without a file name shows that the
    // folder cannot stand in for a missing name.
    s.simpleUsesDir = true;
    // A copy is already listed, so this also shows nothing is deleted when no backup is due.
    const BackupPlan plan = computePlan(file.toStdString(), s, copies({QString::fromStdString(kStamp)}), kStamp);
    QVERIFY(!plan.doBackup);
    QVERIFY(plan.target.empty());
    QVERIFY(plan.toDelete.empty());
}

void TestBackupPlan::simpleTargets_data()
{
    // A simple copy goes beside the file as name.bak unless simpleUsesDir is set and the folder is
    // non-empty; in the folder it carries the path tag.
    QTest::addColumn<bool>("usesDir");
    QTest::addColumn<QString>("dir");
    QTest::addColumn<QString>("target");
    QTest::newRow("beside the file") << false << "/b"
                                     << "/w/a.txt.bak";
    QTest::newRow("in the folder") << true << "/b"
                                   << "/b/a.txt." + QString::fromStdString(pathTag("/w/a.txt")) + ".bak";
    QTest::newRow("folder empty") << true << ""
                                  << "/w/a.txt.bak";
}

void TestBackupPlan::simpleTargets()
{
    QFETCH(bool, usesDir);
    QFETCH(QString, dir);
    QFETCH(QString, target);
    BackupSettings s;
    s.mode = BackupSettings::Simple;
    s.dir = dir.toStdString();
    s.simpleUsesDir = usesDir;
    // keepCount 0 together with a listing of verbose copies shows that simple mode applies no
    // retention.
    s.keepCount = 0;
    const BackupPlan plan = computePlan("/w/a.txt", s, copies({"x", "y"}), kStamp);
    QVERIFY(plan.doBackup);
    QCOMPARE(QString::fromStdString(plan.target.string()), target);
    QVERIFY(plan.toDelete.empty()); // simple copies are replaced, never deleted
}

void TestBackupPlan::verboseNames_data()
{
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<QString>("target");
    const QString s = QString::fromStdString(kStamp);
    // Only copies with the same stamp count. No such copy gives the bare stamp, a bare match gives
    // -1, and otherwise the target is one past the largest counter. With -9 and -10 listed the
    // result is -11, so counters compare as numbers, not as text.
    QTest::newRow("first") << QStringList{} << s;
    QTest::newRow("other stamps only") << QStringList{"2024-05-06_142529", "2024-05-06_142531-4"} << s;
    QTest::newRow("same stamp") << QStringList{s} << s + "-1";
    QTest::newRow("continues from largest") << QStringList{s + "-3"} << s + "-4";
    QTest::newRow("numeric, not lexical") << QStringList{s, s + "-9", s + "-10"} << s + "-11";
}

void TestBackupPlan::verboseNames()
{
    QFETCH(QStringList, existing);
    QFETCH(QString, target);
    const BackupPlan plan = computePlan("/w/a.txt", verbose(), copies(existing), kStamp);
    QVERIFY(plan.doBackup);
    QCOMPARE(QString::fromStdString(plan.target.parent_path().string()), QStringLiteral("/b"));
    QCOMPARE(QString::fromStdString(plan.target.filename().string()), tagged("/w/a.txt", target.toStdString()));
    QVERIFY(plan.toDelete.empty());
}

void TestBackupPlan::retention_data()
{
    QTest::addColumn<int>("keep");
    QTest::addColumn<bool>("all");
    QTest::addColumn<int>("existing");
    QTest::addColumn<int>("deleted"); // the oldest ones
    // Worked numbers: keeping 10 with 10 copies deletes 1, because the new copy makes 11; with 12
    // copies it deletes 3. A keep of 1, 0 or below deletes every existing copy, and All keeps them
    // all whatever keep says.
    QTest::newRow("below the limit") << 10 << false << 9 << 0;
    QTest::newRow("at the limit") << 10 << false << 10 << 1;
    QTest::newRow("above the limit") << 10 << false << 12 << 3;
    QTest::newRow("keep one") << 1 << false << 5 << 5;
    QTest::newRow("keep zero") << 0 << false << 5 << 5;
    QTest::newRow("keep negative") << -3 << false << 5 << 5;
    QTest::newRow("keep all") << 1 << true << 5 << 0;
    QTest::newRow("none to delete") << 0 << false << 0 << 0;
}

void TestBackupPlan::retention()
{
    QFETCH(int, keep);
    QFETCH(bool, all);
    QFETCH(int, existing);
    QFETCH(int, deleted);
    // Listed newest first, so the plan has to sort them.
    QStringList rests;
    for (int i = existing; i >= 1; --i)
        rests << QString("2024-01-%1_120000").arg(i, 2, 10, QLatin1Char('0'));
    const BackupPlan plan = computePlan("/w/a.txt", verbose(keep, all ? BackupSettings::All : BackupSettings::Last),
                                        copies(rests), kStamp);
    QVERIFY(plan.doBackup);
    QStringList expected;
    // The expected deletions are the lowest-numbered stamps in ascending order, so toDelete lists
    // the oldest copy first.
    for (int i = 1; i <= deleted; ++i)
        expected << tagged("/w/a.txt", QString("2024-01-%1_120000").arg(i, 2, 10, QLatin1Char('0')).toStdString());
    QCOMPARE(names(plan.toDelete), expected);
}

void TestBackupPlan::sharedFolderKeepsFilesApart()
{
    const QString s = QString::fromStdString(kStamp);
    // Own copies: one older stamp, plus the current stamp bare and with counters 10, 2 and 1,
    // listed out of order.
    std::vector<fs::path> listed = copies({"2024-01-01_000000", s, s + "-10", s + "-2", s + "-1"});
    // Copies of other files in the same folder: same name elsewhere, a longer
    // name, old untagged names, and junk that merely shares the prefix.
    for (const char* other : {"/x/a.txt", "/w/a.txt.old"})
        listed.push_back(fs::path("/b") / tagged(other, kStamp).toStdString());
    listed.push_back(fs::path("/b") / ("a.txt." + kStamp + ".bak"));
    listed.push_back(fs::path("/b") / ("a.txt.old." + kStamp + ".bak"));
    // This name has the exact prefix, but its rest contains a dot, which parseBackupName rejects,
    // so it is not counted.
    listed.push_back(fs::path("/b") / (verbosePrefix("/w/a.txt") + "deadbeef." + kStamp + ".bak"));

    // Keep 3 with five own copies plus the new one deletes three. The order is the older stamp,
    // then the bare stamp, then -1; the largest counter, 10, gives the target -11.
    const BackupPlan plan = computePlan("/w/a.txt", verbose(3), listed, kStamp);
    QCOMPARE(QString::fromStdString(plan.target.filename().string()), tagged("/w/a.txt", kStamp + "-11"));
    // five own copies, two kept: same stamps go in counter order, the one without a counter first
    QCOMPARE(names(plan.toDelete), (QStringList{tagged("/w/a.txt", "2024-01-01_000000"), tagged("/w/a.txt", kStamp),
                                                tagged("/w/a.txt", kStamp + "-1")}));

    // The same file name in another folder gets its own copy and counts only its own.
    const BackupPlan other = computePlan("/x/a.txt", verbose(1), listed, kStamp);
    // /x/a.txt sees only its one copy in the listing, so its counter is -1 and keep 1 deletes that
    // copy.
    QCOMPARE(QString::fromStdString(other.target.filename().string()), tagged("/x/a.txt", kStamp + "-1"));
    QCOMPARE(names(other.toDelete), QStringList{tagged("/x/a.txt", kStamp)});

    BackupSettings simple;
    simple.mode = BackupSettings::Simple;
    simple.dir = "/b";
    simple.simpleUsesDir = true;
    // Empty listings are enough here: in a shared folder, simple targets differ only by the path
    // tag.
    QVERIFY(computePlan("/w/a.txt", simple, {}, kStamp).target != computePlan("/x/a.txt", simple, {}, kStamp).target);
}

void TestBackupPlan::parsesNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("stamp");
    QTest::addColumn<qint64>("counter");
    const QString p = "a.txt.12345678.";
    // After a dash, 18 digits are read as a counter, but 19 digits, no digits or a letter make the
    // dash part of the stamp. The stamp must be non-empty and have no dot, and the name must start
    // with the prefix and end with .bak.
    QTest::newRow("plain") << p + "2024-05-06_142530.bak" << true << "2024-05-06_142530" << qint64(0);
    QTest::newRow("counter") << p + "2024-05-06_142530-3.bak" << true << "2024-05-06_142530" << qint64(3);
    QTest::newRow("18 digits") << p + "s-123456789012345678.bak" << true << "s" << qint64(123456789012345678);
    QTest::newRow("19 digits is stamp") << p + "s-1234567890123456789.bak" << true << "s-1234567890123456789"
                                        << qint64(0);
    QTest::newRow("dash only") << p + "s-.bak" << true << "s-" << qint64(0);
    QTest::newRow("dash letters") << p + "s-1a.bak" << true << "s-1a" << qint64(0);
    QTest::newRow("empty stamp") << p + ".bak" << false << "" << qint64(0);
    QTest::newRow("counter without stamp") << p + "-5.bak" << false << "" << qint64(0);
    QTest::newRow("dot in stamp") << p + "x.s.bak" << false << "" << qint64(0);
    QTest::newRow("other prefix") << "b.txt.12345678.s.bak" << false << "" << qint64(0);
    QTest::newRow("no suffix") << p + "s" << false << "" << qint64(0);
}

void TestBackupPlan::parsesNames()
{
    QFETCH(QString, name);
    QFETCH(bool, ok);
    QFETCH(QString, stamp);
    QFETCH(qint64, counter);
    // The prefix is passed in whole; the counter is checked only when the name parsed, and 0 means
    // the name had no counter.
    const auto parsed = parseBackupName(name.toStdString(), "a.txt.12345678.");
    QCOMPARE(parsed.has_value(), ok);
    if (parsed) {
        QCOMPARE(QString::fromStdString(parsed->stamp), stamp);
        QCOMPARE(qint64(parsed->counter), counter);
    }
}

// Runs the tests with a core application and no GUI.
QTEST_GUILESS_MAIN(TestBackupPlan)
#include "tst_backupplan.moc"
