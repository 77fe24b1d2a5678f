/*
 * Tests how the resource folder is chosen. ZOQ_RESOURCE_DIR comes first, cleaned of ".." and a
 * trailing slash. Otherwise a layout is worked out from the executable's folder. Temporary folders
 * stand in for an install prefix so each layout can be built and checked.
 */
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include "shared/ExecutablePath.h"
#include "shared/ResourceDir.h"

using namespace ZOQ;

class TestResourceDir : public QObject {
    Q_OBJECT

private slots:
    // Runs after each test function, so a variable set by one test cannot steer the next.
    void cleanup() { qunsetenv("ZOQ_RESOURCE_DIR"); }

    void environmentWinsAndIsCleaned()
    {
        qputenv("ZOQ_RESOURCE_DIR", "/opt/zoq/extra/../share/");
        QCOMPARE(resourceDir(), QStringLiteral("/opt/zoq/share"));
        // An empty variable is not taken as the folder; resourceDir falls back to a non-empty
        // path.
        qputenv("ZOQ_RESOURCE_DIR", "");
        QVERIFY(resourceDir() != QString());
    }

    void packagedLayout()
    {
        // With the flag, the base is share/tarnwick beside bin; without it, the given folder
        // itself.
        QCOMPARE(resourceBaseFrom("/usr/bin", true), QStringLiteral("/usr/share/tarnwick"));
        QCOMPARE(resourceBaseFrom("/usr/bin", false), QStringLiteral("/usr/bin"));
    }

    void besideTheExecutable_data()
    {
        QTest::addColumn<QStringList>("folders"); // created under the temporary prefix
        QTest::addColumn<QString>("expected");
        // Where both exist, share/tarnwick wins over bin/resources; with neither, it is still the
        // answer.
        QTest::newRow("installed") << QStringList{"bin", "share/tarnwick", "bin/resources"} << "share/tarnwick";
        QTest::newRow("build tree") << QStringList{"bin", "bin/resources"} << "bin/resources";
        QTest::newRow("neither") << QStringList{"bin"} << "share/tarnwick";
    }
    void besideTheExecutable()
    {
        QFETCH(QStringList, folders);
        QFETCH(QString, expected);
        QTemporaryDir prefix;
        for (const QString& folder : folders)
            QVERIFY(QDir(prefix.path()).mkpath(folder));
        QCOMPARE(resourceDirBeside(prefix.filePath("bin")), prefix.filePath(expected));
    }

    void followsTheRunningExecutable()
    {
        const QString exe = platform::executablePath();
        QCOMPARE(exe, QCoreApplication::applicationFilePath());
        // With no variable set, resourceDir agrees with resourceDirBeside for the running test
        // binary's folder.
        QCOMPARE(resourceDir(), resourceDirBeside(QCoreApplication::applicationDirPath()));
    }
};

QTEST_GUILESS_MAIN(TestResourceDir)
#include "tst_resourcedir.moc"
