/*
 * Drives FileWatchController through a Fixture with a host that records calls as strings such as
 * "reload 1", a logger, a watched file path, and access to the system watcher and the controller's
 * timers. Each test makes real changes to the file, waits on a spy of fileChanged through settle,
 * and checks which host calls came out. init builds a fresh Fixture before every test and cleanup
 * destroys it, so no watch or call carries over.
 */
#include <QtTest>

#include "FileWatchTestSupport.h"

using namespace ZOQ;
using namespace watchtest;

class TestFileWatchController : public QObject {
    Q_OBJECT

private slots:
    void init() { f = std::make_unique<Fixture>(); }
    void cleanup() { f.reset(); }

    void outsideChangeIsReported_data();
    void outsideChangeIsReported();
    void burstIsReportedOnce();
    void replacedFileStaysWatched();
    void unchangedFingerprintIsIgnored();
    void deletionMarksMissingOnce();
    void documentsAndPaths();
    void movedDocumentWatchesNewPath();
    void destroyedControllerCallsNoHost();

private:
    std::unique_ptr<Fixture> f;
};

// Which call one change gives: a clean document reloads only when autoReloadClean is set, and a
// modified one is asked about even when it is set.
void TestFileWatchController::outsideChangeIsReported_data()
{
    QTest::addColumn<bool>("modified");
    QTest::addColumn<bool>("autoReload");
    QTest::addColumn<QString>("call");
    QTest::newRow("clean, auto-reload") << false << true << "reload 1";
    QTest::newRow("clean, ask") << false << false << "prompt 1";
    QTest::newRow("modified") << true << true << "prompt 1";
}

void TestFileWatchController::outsideChangeIsReported()
{
    QFETCH(bool, modified);
    QFETCH(bool, autoReload);
    QFETCH(QString, call);
    // The host reports document 1 as modified or not; the controller reads this when the change
    // arrives.
    f->host.modified[1] = modified;
    f->controller->autoReloadClean = autoReload;
    f->controller->watch(1, f->path);
    QSignalSpy spy(f->systemWatcher(), &QFileSystemWatcher::fileChanged);
    writeFile(f->path, "changed by another program\n");
    QVERIFY(f->settle(spy));
    QCOMPARE(f->host.calls, QStringList{call});
    QCOMPARE(f->logger.lines.contains("2 File changed on disk; auto-reloading."), call.startsWith("reload"));
}

// Four changes, one of them a replace, all before settle, must give a single reload. A later
// append is a new burst and gives a second reload.
void TestFileWatchController::burstIsReportedOnce()
{
    f->controller->watch(1, f->path);
    QSignalSpy spy(f->systemWatcher(), &QFileSystemWatcher::fileChanged);
    writeFile(f->path, "one\n");
    appendFile(f->path, "two\n");
    replaceFile(f->path, "three, replaced\n");
    appendFile(f->path, "four\n");
    QVERIFY(f->settle(spy));
    QCOMPARE(f->host.calls, QStringList{"reload 1"});

    appendFile(f->path, "five\n");
    QVERIFY(f->settle(spy));
    QCOMPARE(f->host.calls, (QStringList{"reload 1", "reload 1"}));
}

void TestFileWatchController::replacedFileStaysWatched()
{
    f->controller->watch(1, f->path);
    QSignalSpy spy(f->systemWatcher(), &QFileSystemWatcher::fileChanged);
    for (int i = 1; i <= 3; ++i) {
        // Each version has a different length, so every round changes the size part of the
        // fingerprint.
        replaceFile(f->path, QByteArray("version ") + QByteArray::number(i) + QByteArray(i, 'x'));
        QVERIFY(f->settle(spy));
        QCOMPARE(f->host.calls.size(), i);
        QVERIFY(f->systemWatcher()->files().contains(f->path));
    }
}

void TestFileWatchController::unchangedFingerprintIsIgnored()
{
    const QDateTime when = QFileInfo(f->path).lastModified();
    f->controller->watch(1, f->path);
    QSignalSpy spy(f->systemWatcher(), &QFileSystemWatcher::fileChanged);
    // Same size, and the time put back: nothing tells the change apart.
    writeFile(f->path, "FIRST\n");
    setMtime(f->path, when);
    QVERIFY(f->settle(spy));
    QCOMPARE(f->host.calls, QStringList{});
    // An ignored change still leaves the path watched.
    QVERIFY(f->systemWatcher()->files().contains(f->path));
}

// Deleting the file gives one "missing 1" call, a log line, and the path dropped from the system
// watcher.
void TestFileWatchController::deletionMarksMissingOnce()
{
    f->controller->watch(1, f->path);
    QSignalSpy spy(f->systemWatcher(), &QFileSystemWatcher::fileChanged);
    QVERIFY(QFile::remove(f->path));
    QVERIFY(f->settle(spy));
    QCOMPARE(f->host.calls, QStringList{"missing 1"});
    QVERIFY(f->logger.lines.contains("3 Watched file was deleted or moved."));
    QVERIFY(!f->systemWatcher()->files().contains(f->path));

    // Re-created, it stays unwatched until it is watched anew (as after a save).
    writeFile(f->path, "back\n");
    QVERIFY(!f->systemWatcher()->files().contains(f->path));
    // Watching again restores the path, so the next append is reported as a reload.
    f->controller->watch(1, f->path);
    appendFile(f->path, "more\n");
    QVERIFY(f->settle(spy));
    QCOMPARE(f->host.calls, (QStringList{"missing 1", "reload 1"}));
}

void TestFileWatchController::documentsAndPaths()
{
    // Document 0 is not watched, monitoring on it has no effect, and documentForPath returns 0 for
    // a path nobody owns.
    f->controller->watch(0, f->path);
    f->controller->setMonitoring(0, true);
    QCOMPARE(f->controller->documentForPath(f->path), std::uint64_t(0));
    QVERIFY(!f->controller->isMonitoring(0));
    QVERIFY(f->systemWatcher()->files().isEmpty());

    f->controller->watch(1, f->path);
    f->controller->watch(2, f->path); // the later document owns the path
    QCOMPARE(f->controller->documentForPath(f->path), std::uint64_t(2));
    // Unwatching document 1 must leave the path watched, because document 2 still owns it.
    f->controller->unwatch(1);
    QVERIFY(f->systemWatcher()->files().contains(f->path));
    QSignalSpy spy(f->systemWatcher(), &QFileSystemWatcher::fileChanged);
    appendFile(f->path, "x");
    QVERIFY(f->settle(spy));
    QCOMPARE(f->host.calls, QStringList{"reload 2"});

    f->controller->watch(2, QString()); // forgets the path
    QCOMPARE(f->controller->documentForPath(f->path), std::uint64_t(0));
    QVERIFY(f->systemWatcher()->files().isEmpty());

    // A path spelled with ./ and sub/.. must map to the same entry as f->path.
    f->controller->watch(3, f->dir.filePath("./sub/../doc.txt"));
    QCOMPARE(f->controller->documentForPath(f->path), std::uint64_t(3));
    f->controller->unwatch(3);
    QCOMPARE(f->controller->documentForPath(f->path), std::uint64_t(0));
    QVERIFY(f->systemWatcher()->files().isEmpty());
}

void TestFileWatchController::movedDocumentWatchesNewPath()
{
    const QString renamed = f->dir.filePath("renamed.txt");
    writeFile(renamed, "r");
    // The host gives the renamed path for document 1; watching it again moves the system watch off
    // the old path.
    f->host.paths[1] = renamed;
    f->controller->watch(1, f->path);
    f->controller->watch(1, renamed);
    QCOMPARE(f->systemWatcher()->files(), QStringList{renamed});
    QSignalSpy spy(f->systemWatcher(), &QFileSystemWatcher::fileChanged);
    appendFile(renamed, "x");
    QVERIFY(f->settle(spy));
    QCOMPARE(f->host.calls, QStringList{"reload 1"});
}

// The change reaches the watcher and the debounce timer is running when the controller is
// destroyed. Waiting twice kDebounceMs afterwards must bring no host call.
void TestFileWatchController::destroyedControllerCallsNoHost()
{
    f->controller->watch(1, f->path);
    QSignalSpy spy(f->systemWatcher(), &QFileSystemWatcher::fileChanged);
    appendFile(f->path, "x");
    QTRY_VERIFY(spy.count() > 0);
    QVERIFY(f->timer("debounce")->isActive());
    f->controller.reset();
    QTest::qWait(2 * FileWatchController::kDebounceMs);
    QCOMPARE(f->host.calls, QStringList{});
}

QTEST_GUILESS_MAIN(TestFileWatchController)
#include "tst_filewatchcontroller.moc"
