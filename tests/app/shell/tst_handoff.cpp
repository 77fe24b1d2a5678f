// Two real instances of the program handing files over the per-user local socket.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "app/ProgramRun.h"

namespace {

// Builds the stderr line an instance prints after opening path. The canonical path is used so it
// matches even when the temporary folder is reached through a link.
QByteArray openedLine(const QString& path)
{
    return "MainWindow: opened '" + QFileInfo(path).canonicalFilePath().toUtf8() + "'";
}

// QDir::System is needed because socket entries are not regular files.
QStringList instanceSockets()
{
    return QDir(qEnvironmentVariable("XDG_RUNTIME_DIR")).entryList({"zoq-single-instance-*"}, QDir::System);
}

// Deletes every matching socket so each test starts with none present.
void removeInstanceSockets()
{
    const QDir runtime(qEnvironmentVariable("XDG_RUNTIME_DIR"));
    for (const QString& name : instanceSockets())
        QFile::remove(runtime.filePath(name));
}

QString settingsFile()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/Quorvane/Tarnwick.ini";
}

} // namespace

class TestHandoff : public QObject {
    Q_OBJECT

    QTemporaryDir m_first;  // where the first instance runs
    QTemporaryDir m_second; // where the later launches run

    QString firstFile() const { return m_first.filePath("one.txt"); }

private slots:
    void initTestCase()
    {
        QVERIFY(QFile::exists(ProgramRun::program()));
        for (const QString& path : {firstFile(), m_second.filePath("two.txt"), m_second.filePath("three.txt")}) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("line one\nline two\n");
        }
    }

    // Runs after every test so the settings file and any leftover socket do not carry over into
    // the next test.
    void cleanup()
    {
        QFile::remove(settingsFile());
        removeInstanceSockets();
    }

    void laterLaunchHandsItsRelativeFilesOver()
    {
        ProgramRun first;
        first.start({"one.txt"}, m_first.path());
        QVERIFY2(first.waitForStderr(openedLine(firstFile())), first.stderrText().constData());
        // Once the first instance has opened its file, it has created exactly one socket.
        QCOMPARE(instanceSockets().size(), 1);

        ProgramRun second;
        // The second instance runs in another directory, so for the first to open m_second's
        // two.txt the relative name must be resolved before handing over; ':2' is removed and
        // --readonly is passed along.
        second.start({"two.txt:2", "--readonly"}, m_second.path());
        QVERIFY(second.waitForExit());
        // Exit code 0 shows the later launch ended after handing its files over instead of opening
        // a window.
        QCOMPARE(second.exitCode(), 0);
        QVERIFY2(first.waitForStderr(openedLine(m_second.filePath("two.txt")) + " read-only."),
                 first.stderrText().constData());

        // A launch without files only raises the window, and ends as well.
        ProgramRun third;
        third.start({}, m_second.path());
        QVERIFY(third.waitForExit());
        QCOMPARE(third.exitCode(), 0);

        // The receiving instance logged to its rotating file too.
        const QString log = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
                            + "/Quorvane/Tarnwick/Diagnostics/log/zoq.log";
        QFile file(log);
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(log));
        const QByteArray logged = file.readAll();
        QVERIFY(logged.contains("[info] window composition: "));
        QVERIFY(logged.contains(openedLine(m_second.filePath("two.txt"))));
        // The first instance is still running after both later launches.
        QVERIFY(first.running());
    }

    void viewerNeitherListensNorForwards()
    {
        ProgramRun viewer;
        viewer.start({"--viewer", "three.txt"}, m_second.path());
        QVERIFY2(viewer.waitForStderr(openedLine(m_second.filePath("three.txt"))), viewer.stderrText().constData());
        // Viewer mode opens its file but never creates a socket.
        QVERIFY(instanceSockets().isEmpty());

        ProgramRun first;
        first.start({"one.txt"}, m_first.path());
        QVERIFY(first.waitForStderr(openedLine(firstFile())));
        ProgramRun secondViewer;
        secondViewer.start({"--viewer", "two.txt"}, m_second.path());
        QVERIFY(secondViewer.waitForStderr(openedLine(m_second.filePath("two.txt"))));
        QVERIFY(secondViewer.running());
        // The second viewer opened two.txt itself; the first instance never logged that file.
        QVERIFY(!first.stderrText().contains("two.txt"));
    }

    void switchedOffInstancesStayApart()
    {
        {
            QSettings settings(settingsFile(), QSettings::IniFormat);
            // The inner scope closes the settings object so the value is written before the
            // program starts.
            settings.setValue("app/singleInstance/enabled", false);
        }
        ProgramRun first;
        first.start({"one.txt"}, m_first.path());
        QVERIFY(first.waitForStderr(openedLine(firstFile())));
        ProgramRun second;
        second.start({"two.txt"}, m_second.path());
        QVERIFY(second.waitForStderr(openedLine(m_second.filePath("two.txt"))));
        QVERIFY(second.running());
        // With single instance switched off, both instances run and neither creates a socket.
        QVERIFY(instanceSockets().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestHandoff)
#include "tst_handoff.moc"
