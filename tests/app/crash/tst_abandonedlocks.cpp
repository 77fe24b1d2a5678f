#include <QtTest>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLockFile>
#include <QTemporaryDir>

#include "crash/AbandonedLocks.h"

using namespace std::chrono_literals;

namespace {

void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

class TestAbandonedLocks : public QObject {
    Q_OBJECT

private slots:
    // Only empty locks go: one a live process holds names it, and other files stay.
    void removesOnlyEmptyLocks()
    {
        QTemporaryDir dir;
        const QString root = dir.path();
        writeFile(root + "/Tarnwick.ini.lock", {});
        writeFile(root + "/plugins/Pellucor.ini.lock", {});
        writeFile(root + "/Tarnwick.ini", "[app]\nx=1\n");
        writeFile(root + "/empty.txt", {});
        QLockFile held(root + "/held.ini.lock");
        QVERIFY(held.tryLock());

        QCOMPARE(ZOQ::crash::clearAbandonedSettingsLocks(root, 0ms), 2);
        QVERIFY(!QFile::exists(root + "/Tarnwick.ini.lock"));
        QVERIFY(!QFile::exists(root + "/plugins/Pellucor.ini.lock"));
        QVERIFY(QFile::exists(root + "/held.ini.lock"));
        QVERIFY(QFile::exists(root + "/Tarnwick.ini"));
        QVERIFY(QFile::exists(root + "/empty.txt"));
        // The held lock still works for its owner.
        held.unlock();
        QVERIFY(!QFile::exists(root + "/held.ini.lock"));
    }

    // A folder without empty locks costs no wait; a missing folder is no error.
    void nothingToDoIsImmediate()
    {
        QTemporaryDir dir;
        QElapsedTimer timer;
        timer.start();
        QCOMPARE(ZOQ::crash::clearAbandonedSettingsLocks(dir.path(), 5000ms), 0);
        QCOMPARE(ZOQ::crash::clearAbandonedSettingsLocks(dir.path() + "/absent", 5000ms), 0);
        QVERIFY(timer.elapsed() < 1000);
    }

    // A lock its writer fills during the wait is the writer's, and stays.
    void lockFilledDuringTheWaitStays()
    {
        QTemporaryDir dir;
        const QString path = dir.path() + "/Tarnwick.ini.lock";
        writeFile(path, {});
        QThread* filler = QThread::create([path] {
            QThread::msleep(50);
            writeFile(path, "4242\nTarnwick\nhost\n");
        });
        filler->start();
        QCOMPARE(ZOQ::crash::clearAbandonedSettingsLocks(dir.path(), 400ms), 0);
        filler->wait();
        delete filler;
        QVERIFY(QFile::exists(path));
    }
};

QTEST_GUILESS_MAIN(TestAbandonedLocks)
#include "tst_abandonedlocks.moc"
