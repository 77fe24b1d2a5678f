/*
 * Tests the watcher's decision functions with plain values and no files or timers.
 * classifyFileChange maps a FileWatchInputs to a FileChangeAction, fingerprintChanged compares two
 * FileFingerprint values, and isSelfSaveEcho checks a time against a window.
 */
#include <QtTest>

#include "fileio/FileWatchController.h"
#include "fileio/FileWatchDecisions.h"

using namespace ZOQ;

// Registers FileChangeAction so a QTest data column can hold it.
Q_DECLARE_METATYPE(ZOQ::FileChangeAction)

class TestFileWatchDecisions : public QObject {
    Q_OBJECT

private slots:
    void classifies_data();
    void classifies();
    void comparesFingerprints();
    void selfSaveWindow();
};

void TestFileWatchDecisions::classifies_data()
{
    QTest::addColumn<QString>("flags"); // t tracked, e exists, m modified, a autoReloadClean, f monitoring
    QTest::addColumn<qint64>("oldSize");
    QTest::addColumn<qint64>("newSize");
    QTest::addColumn<FileChangeAction>("action");
    // An untracked document gives None whatever the other flags are.
    QTest::newRow("untracked") << "emaf" << qint64(0) << qint64(9) << FileChangeAction::None;
    QTest::newRow("clean, auto") << "tea" << qint64(0) << qint64(0) << FileChangeAction::AutoReload;
    QTest::newRow("clean, ask") << "te" << qint64(0) << qint64(0) << FileChangeAction::PromptReload;
    QTest::newRow("modified always asks") << "tema" << qint64(0) << qint64(0) << FileChangeAction::PromptReload;
    QTest::newRow("gone") << "tma" << qint64(0) << qint64(0) << FileChangeAction::MarkMissing;
    // With monitoring on, a file that grew gives AppendTail, one that shrank gives ReloadTail, and
    // the same size gives None even when modified. A gone file also gives None.
    QTest::newRow("tail grew") << "tef" << qint64(5) << qint64(15) << FileChangeAction::AppendTail;
    QTest::newRow("tail shrank") << "tef" << qint64(15) << qint64(5) << FileChangeAction::ReloadTail;
    QTest::newRow("tail same") << "temf" << qint64(5) << qint64(5) << FileChangeAction::None;
    QTest::newRow("tail gone") << "tf" << qint64(5) << qint64(0) << FileChangeAction::None;
    // An old size of kMissingOffset followed by a 3-byte file gives ReloadTail.
    QTest::newRow("tail back") << "tef" << qint64(FileWatchController::kMissingOffset) << qint64(3)
                               << FileChangeAction::ReloadTail;
}

void TestFileWatchDecisions::classifies()
{
    QFETCH(QString, flags);
    QFETCH(qint64, oldSize);
    QFETCH(qint64, newSize);
    QFETCH(FileChangeAction, action);
    FileWatchInputs in;
    in.tracked = flags.contains('t');
    in.exists = flags.contains('e');
    in.modified = flags.contains('m');
    in.autoReloadClean = flags.contains('a');
    in.monitoring = flags.contains('f');
    in.oldSize = oldSize;
    in.newSize = newSize;
    QCOMPARE(classifyFileChange(in), action);
}

void TestFileWatchDecisions::comparesFingerprints()
{
    // A default fingerprint is missing. Two missing fingerprints compare equal whatever their size
    // and time fields hold.
    const FileFingerprint gone;
    const FileFingerprint a{true, 10, 1000};
    QVERIFY(!fingerprintChanged(gone, FileFingerprint{false, 5, 7})); // missing files are all alike
    QVERIFY(fingerprintChanged(gone, a));
    QVERIFY(fingerprintChanged(a, gone));
    QVERIFY(!fingerprintChanged(a, a));
    QVERIFY(fingerprintChanged(a, FileFingerprint{true, 11, 1000}));
    QVERIFY(fingerprintChanged(a, FileFingerprint{true, 10, 999}));
}

// With 1000 and 1500, the first argument is an echo from 1000 up to but not including 2500, so 999
// and 2500 fall outside. A second argument of -1 makes 10 no echo.
void TestFileWatchDecisions::selfSaveWindow()
{
    QVERIFY(isSelfSaveEcho(1000, 1000, 1500));
    QVERIFY(isSelfSaveEcho(2499, 1000, 1500));
    QVERIFY(!isSelfSaveEcho(2500, 1000, 1500));
    QVERIFY(!isSelfSaveEcho(999, 1000, 1500));
    QVERIFY(!isSelfSaveEcho(10, -1, 1500));
}

QTEST_GUILESS_MAIN(TestFileWatchDecisions)
#include "tst_filewatchdecisions.moc"
