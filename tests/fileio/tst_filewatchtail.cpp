/*
 * Exercises tail monitoring, where growth is reported as "append <id> <offset>" and the offset is
 * the file's size before the growth. Truncation is reported as "reloadTail", a same-size rewrite
 * as nothing, and, once monitoring is off, any change as an ordinary "reload". A large append is
 * handed to the host in blocks of host.tailBlock bytes over later turns of the event loop. A
 * followed file that disappears is polled for through "rearmTimer" until it returns. Turning
 * watching off suppresses reports, and turning it back on reports each changed file once, later
 * and not inside the caller.
 */
#include <QtTest>

#include "FileWatchTestSupport.h"

using namespace ZOQ;
using namespace watchtest;

class TestFileWatchTail : public QObject {
    Q_OBJECT

private slots:
    void init() { f = std::make_unique<Fixture>(); }
    void cleanup() { f.reset(); }

    void tailFollowsAppendsAndTruncation();
    void largeAppendComesInBlocks();
    void tailFindsRecreatedFile();
    void disabledWatchingCatchesUpOnce();

private:
    std::unique_ptr<Fixture> f;
};

void TestFileWatchTail::tailFollowsAppendsAndTruncation()
{
    f->host.rewatchOnReload = f->controller.get();
    f->controller->watch(1, f->path); // 6 bytes
    f->controller->setMonitoring(1, true);
    QVERIFY(f->controller->isMonitoring(1));
    QSignalSpy spy(f->systemWatcher(), &QFileSystemWatcher::fileChanged);

    appendFile(f->path, "0123456789");
    QVERIFY(f->settle(spy));
    // The offset 6 is the old size: the 10 new bytes start there, leaving the file at 16 bytes.
    QCOMPARE(f->host.calls, QStringList{"append 1 6"});

    appendFile(f->path, "abc");
    QVERIFY(f->settle(spy));
    // After three more bytes the report starts at the previous size, 16, and the file holds 19.
    QCOMPARE(f->host.calls.last(), QString("append 1 16"));

    // Two bytes is less than the 19 seen before, so this counts as truncation and the tail is
    // reloaded.
    writeFile(f->path, "xy"); // truncated
    QVERIFY(f->settle(spy));
    QCOMPARE(f->host.calls.last(), QString("reloadTail 1"));

    writeFile(f->path, "zw"); // same size
    QVERIFY(f->settle(spy));
    // The size stays at 2, so no call is added and the count stays at three (two appends and one
    // reloadTail).
    QCOMPARE(f->host.calls.size(), 3);

    appendFile(f->path, "!");
    QVERIFY(f->settle(spy));
    // The truncated file's size, 2, is now the base, so the one-byte append starts at 2.
    QCOMPARE(f->host.calls.last(), QString("append 1 2"));

    f->controller->setMonitoring(1, false);
    QVERIFY(!f->controller->isMonitoring(1));
    appendFile(f->path, "back to normal");
    QVERIFY(f->settle(spy));
    // With monitoring off, the same kind of growth is reported as a plain reload.
    QCOMPARE(f->host.calls.last(), QString("reload 1"));
}

// An append larger than the host takes at once is asked for block by block,
// each on a later turn of the event loop, until the document reaches the end.
void TestFileWatchTail::largeAppendComesInBlocks()
{
    // With 4-byte blocks, the 10 new bytes from offset 6 arrive as 6..10, 10..14 and 14..16, which
    // gives the three expected calls.
    f->host.tailBlock = 4;
    f->controller->watch(1, f->path); // 6 bytes
    f->controller->setMonitoring(1, true);
    QSignalSpy spy(f->systemWatcher(), &QFileSystemWatcher::fileChanged);

    appendFile(f->path, "0123456789"); // 16 bytes
    QVERIFY(f->settle(spy));
    // The blocks come on later turns of the event loop, so the calls are polled for instead of
    // checked at once.
    QTRY_COMPARE_WITH_TIMEOUT(f->host.calls, (QStringList{"append 1 6", "append 1 10", "append 1 14"}), 15000);

    // Caught up: the next append starts where the blocks ended.
    appendFile(f->path, "ab");
    QVERIFY(f->settle(spy));
    // Two bytes fit in one block, so the file's growth from 16 to 18 adds exactly one call, making
    // four.
    QTRY_COMPARE_WITH_TIMEOUT(f->host.calls.last(), QString("append 1 16"), 15000);
    QCOMPARE(f->host.calls.size(), 4);
}

void TestFileWatchTail::tailFindsRecreatedFile()
{
    f->controller->watch(1, f->path);
    f->controller->setMonitoring(1, true);
    // The fixture finds the controller's timer by its object name; it stays idle while the file
    // exists.
    const auto* rearm = f->timer("rearmTimer");
    QVERIFY(!rearm->isActive());
    QSignalSpy spy(f->systemWatcher(), &QFileSystemWatcher::fileChanged);

    QVERIFY(QFile::remove(f->path));
    QVERIFY(f->settle(spy));
    QCOMPARE(f->host.calls, QStringList{}); // a followed file that vanishes is waited for
    // The running timer shows the controller is polling for the path to come back instead of
    // reporting the removal.
    QVERIFY(rearm->isActive());

    writeFile(f->path, "a new log\n");
    // A recreated file is reloaded from the tail rather than appended to, and the timer stops once
    // the file is found.
    QTRY_COMPARE_WITH_TIMEOUT(f->host.calls, QStringList{"reloadTail 1"}, 10000);
    QVERIFY(!rearm->isActive());
    QVERIFY(f->systemWatcher()->files().contains(f->path));

    appendFile(f->path, "line 2\n");
    QVERIFY(f->settle(spy));
    // "a new log\n" is 10 bytes, so the next append starts at 10.
    QCOMPARE(f->host.calls.last(), QString("append 1 10"));
}

void TestFileWatchTail::disabledWatchingCatchesUpOnce()
{
    const QString other = f->dir.filePath("other.txt");
    const QString same = f->dir.filePath("same.txt");
    writeFile(other, "x");
    writeFile(same, "y");
    f->host.paths[2] = other;
    f->controller->watch(1, f->path);
    f->controller->watch(2, other);
    f->controller->watch(3, same);

    f->controller->setEnabled(false);
    QSignalSpy spy(f->systemWatcher(), &QFileSystemWatcher::fileChanged);
    // same.txt is left untouched, so only two files changed while watching was off.
    replaceFile(f->path, "changed while off\n");
    appendFile(other, "also changed");
    QVERIFY(f->settle(spy));
    QCOMPARE(f->host.calls, QStringList{});

    f->controller->setEnabled(true);
    // Re-enabling must not call the host from inside setEnabled; the reloads come later on the
    // event loop, hence QTRY_COMPARE below.
    QCOMPARE(f->host.calls, QStringList{}); // not inside the caller
    QTRY_COMPARE(f->host.calls.size(), 2);
    // The two reloads are compared as a set because their order is not checked.
    QCOMPARE(QSet<QString>(f->host.calls.begin(), f->host.calls.end()), (QSet<QString>{"reload 1", "reload 2"}));
    for (const QString& p : {f->path, other})
        QVERIFY(f->logger.lines.contains("2 fileWatch: re-enabled; '" + p + "' changed while watching was off."));
    QVERIFY(f->systemWatcher()->files().contains(f->path));

    // Caught up once: the next real change is reported once.
    appendFile(f->path, "!");
    QVERIFY(f->settle(spy));
    // A single extra call, making three, shows the catch-up left no pending change behind that
    // would report this append twice.
    QCOMPARE(f->host.calls.size(), 3);
}

QTEST_GUILESS_MAIN(TestFileWatchTail)
#include "tst_filewatchtail.moc"
