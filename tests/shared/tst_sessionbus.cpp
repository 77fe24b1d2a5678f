// Where a session bus can be found at all: elsewhere the program neither asks
// the desktop portal nor lets the D-Bus library fork it to look for dbus-launch.
#include <QtTest>

#include <QFile>
#include <QTemporaryDir>

#include "shared/SessionBus.h"

using namespace ZOQ;

class TestSessionBus : public QObject {
    Q_OBJECT
private slots:
    void busIsLookedForOnlyWhereItCanBeFound_data()
    {
        QTest::addColumn<QByteArray>("address");
        QTest::addColumn<bool>("busSocket");
        QTest::addColumn<bool>("dbusLaunch");
        QTest::addColumn<bool>("findable");
        QTest::newRow("nothing") << QByteArray() << false << false << false;
        QTest::newRow("blank address") << QByteArray("  ") << false << false << false;
        QTest::newRow("address") << QByteArray("unix:path=/run/user/1000/bus") << false << false << true;
        QTest::newRow("socket in the runtime folder") << QByteArray() << true << false << true;
        QTest::newRow("dbus-launch") << QByteArray() << false << true << true;
    }
    void busIsLookedForOnlyWhereItCanBeFound()
    {
        QFETCH(QByteArray, address);
        QFETCH(bool, busSocket);
        QFETCH(bool, dbusLaunch);
        QFETCH(bool, findable);
        QTemporaryDir runtime;
        QVERIFY(runtime.isValid());
        if (busSocket) {
            QFile bus(runtime.filePath(QStringLiteral("bus")));
            QVERIFY(bus.open(QIODevice::WriteOnly));
        }
        QCOMPARE(sessionbus::mayBeFound(address, runtime.path(), dbusLaunch), findable);
        QCOMPARE(sessionbus::mayBeFound(address, QString(), dbusLaunch), findable && !busSocket);
    }

    // The address put in place of none names no socket that could exist.
    void theUnreachableAddressReachesNothing()
    {
        const QByteArray address = sessionbus::unreachableAddress();
        QVERIFY(address.startsWith("unix:path=/nonexistent/"));
        QVERIFY(!QFileInfo::exists(QString::fromLatin1(address.mid(int(qstrlen("unix:path="))))));
    }
};

QTEST_GUILESS_MAIN(TestSessionBus)
#include "tst_sessionbus.moc"
