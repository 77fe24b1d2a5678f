/*
 * Checks that the file-watch controller stays silent about the program's own saves and still
 * reports other programs' changes. Each test announces a save with noteSelfSave, then writes the
 * file either in place or by replacing it, and sometimes calls watch again afterwards. The host
 * stub records each callback as a string such as "reload 1". The echo of the save must leave
 * host.calls empty, while the first outside change after it must produce exactly one reload. An
 * outside write that lands right after the save must be reported even when the file's size and
 * modification time match the saved ones.
 */
#include <QtTest>

#include "FileWatchTestSupport.h"

using namespace ZOQ;
using namespace watchtest;

class TestFileWatchSelfSave : public QObject {
    Q_OBJECT

private slots:
    // A fresh Fixture before every data row means no watch state or recorded calls carry over from
    // one row to the next.
    void init() { f = std::make_unique<Fixture>(); }
    void cleanup() { f.reset(); }

    void ownSaveIsIgnored_data();
    void ownSaveIsIgnored();
    void outsideChangeAfterOwnSaveIsReported_data();
    void outsideChangeAfterOwnSaveIsReported();

private:
    std::unique_ptr<Fixture> f;
};

void TestFileWatchSelfSave::ownSaveIsIgnored_data()
{
    // The four rows cover every combination of write style (in place or renamed over) and whether
    // watch is called again after the save.
    QTest::addColumn<bool>("atomic");
    QTest::addColumn<bool>("watchAfterWrite");
    QTest::newRow("in place, watched again") << false << true;
    QTest::newRow("renamed over, watched again") << true << true;
    QTest::newRow("renamed over, not watched again") << true << false;
    QTest::newRow("in place, not watched again") << false << false;
}

void TestFileWatchSelfSave::ownSaveIsIgnored()
{
    QFETCH(bool, atomic);
    QFETCH(bool, watchAfterWrite);
    f->controller->watch(1, f->path);
    QSignalSpy spy(f->systemWatcher(), &QFileSystemWatcher::fileChanged);
    // The save is announced before the write, so the change signals that the write causes can be
    // matched against it as echoes.
    f->controller->noteSelfSave(f->path);
    if (atomic)
        replaceFile(f->path, "saved by the program\n");
    else
        writeFile(f->path, "saved by the program\n");
    // Calling watch again for the same id and path after the save must not turn the echo into a
    // reported change.
    if (watchAfterWrite)
        f->controller->watch(1, f->path);
    QVERIFY(f->settle(spy));
    QCOMPARE(f->host.calls, QStringList{});
    // After a rename-over the path must still be in the system watcher's list, or the next outside
    // change would go unseen.
    QVERIFY(f->systemWatcher()->files().contains(f->path));

    // The next outside change is reported as usual.
    appendFile(f->path, "outside\n");
    QVERIFY(f->settle(spy));
    // Exactly one reload shows that the save announcement was used up by the echo and did not
    // swallow this later change as well.
    QCOMPARE(f->host.calls, QStringList{"reload 1"});
}

void TestFileWatchSelfSave::outsideChangeAfterOwnSaveIsReported_data()
{
    QTest::addColumn<bool>("sameSizeAndTime");
    QTest::newRow("different content") << false;
    QTest::newRow("same size and time, other bytes") << true;
}

// Another program writes the file just after the program saved it, within the
// window in which the save's own echoes are expected.
void TestFileWatchSelfSave::outsideChangeAfterOwnSaveIsReported()
{
    QFETCH(bool, sameSizeAndTime);
    f->host.modified[1] = false;
    f->controller->watch(1, f->path);
    QSignalSpy spy(f->systemWatcher(), &QFileSystemWatcher::fileChanged);
    f->controller->noteSelfSave(f->path);
    replaceFile(f->path, "AAAA saved by the program\n");
    f->controller->watch(1, f->path);
    // The modification time of the program's save is kept so the same-size row can put it back
    // after overwriting the file.
    const QDateTime savedAt = QFileInfo(f->path).lastModified();
    if (sameSizeAndTime) {
        // The program's save left 25 bytes; the 28-byte formatter write and then the 25-byte write
        // leave the same size, and setMtime restores the time, so only the bytes differ from the
        // save.
        writeFile(f->path, "BBBB written by a formatter\n");
        writeFile(f->path, "BBBB saved by the program\n");
        setMtime(f->path, savedAt);
    } else {
        appendFile(f->path, "appended by another program\n");
    }
    QVERIFY(f->settle(spy));
    QCOMPARE(f->host.calls, QStringList{"reload 1"});
    // The log line shows the change was recognised as coming right after the save, not dropped as
    // one of its echoes.
    QVERIFY(f->logger.lines.join('\n').contains("changed again right after it was saved"));
}

QTEST_GUILESS_MAIN(TestFileWatchSelfSave)
#include "tst_filewatchselfsave.moc"
