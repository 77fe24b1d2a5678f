// Real runs of the program one after another over the same settings and
// diagnostics folders: a killed run leaves its start-up marker, a streak of
// them brings the safe-mode question (answered through the program's test
// hook), and the window comes back with the geometry it was closed with.
#include <QtTest>

#include <algorithm>

#include <QMainWindow>
#include <QSettings>
#include <QTemporaryDir>

#include "shell/HostPaths.h"
#include "app/ProgramRun.h"

namespace {

QString markerPath()
{
    return QString::fromStdString(ZOQ::hostpaths::diagnosticsFolder().string()) + QStringLiteral("/startup-pending");
}

QVariant stored(const char* key)
{
    QSettings settings;
    return settings.value(QLatin1String(key));
}

} // namespace

class TestRestarts : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    QString journalPath;

    QStringList journal() const
    {
        QFile file(journalPath);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    // Waits until a journal line starts with `prefix`.
    bool waitForJournal(const QString& prefix, ProgramRun& run)
    {
        QElapsedTimer timer;
        timer.start();
        const auto found = [this, &prefix] {
            const QStringList lines = journal();
            return std::any_of(lines.begin(), lines.end(),
                               [&prefix](const QString& line) { return line.startsWith(prefix); });
        };
        while (!found()) {
            if (timer.elapsed() > 20000 || !run.running())
                return found();
            QTest::qWait(50);
        }
        return true;
    }

    QProcessEnvironment environment(bool closeSoon) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("ZOQ_PLUGIN_PATH", QStringLiteral(ZOQ_APP_TEST_PLUGINS "/first:" ZOQ_APP_TEST_PLUGINS "/second"));
        env.insert("ZOQ_TEST_PLUGIN_JOURNAL", journalPath);
        env.insert("ZOQ_TEST_ANSWER_PROMPTS", "accept");
        if (closeSoon)
            env.insert("ZOQ_TEST_CLOSE_AFTER_MS", "300");
        return env;
    }

private slots:
    void initTestCase()
    {
        QCoreApplication::setOrganizationName("Quorvane");
        QCoreApplication::setApplicationName("Tarnwick");
        QSettings::setDefaultFormat(QSettings::IniFormat);
        QVERIFY(QFile::exists(ProgramRun::program(ProgramRun::Build::WithTestHooks)));
        journalPath = dir.filePath("journal.txt");
        QSettings settings;
        settings.setValue("app/singleInstance/enabled", false);
    }

    void killedStartsBringTheSafeModeQuestion()
    {
        for (int streak = 0; streak < 2; ++streak) {
            QFile::remove(journalPath);
            ProgramRun run(ProgramRun::Build::WithTestHooks);
            run.setEnvironment(environment(false));
            run.start({});
            QVERIFY2(waitForJournal("org.test.second ActiveDocumentChanged ", run), run.stderrText().constData());
            QVERIFY(QFile::exists(markerPath()));
            QCOMPARE(stored("pluginManager/crashStreak").toInt(), streak);
            run.stop(); // killed: no healthy run is noted
            QVERIFY(!run.stderrText().contains("test prompt:"));
            QVERIFY(QFile::exists(markerPath()));
        }

        // The third start follows two unfinished ones and no healthy run is known.
        QFile::remove(journalPath);
        ProgramRun third(ProgramRun::Build::WithTestHooks);
        third.setEnvironment(environment(true));
        third.start({});
        QVERIFY(third.waitForExit(30000));
        QCOMPARE(third.exitStatus(), QProcess::NormalExit);
        QCOMPARE(third.exitCode(), 0);
        const QByteArray err = third.stderrText();
        QVERIFY2(err.contains("test prompt: Plugin Safe Mode\nTarnwick keeps crashing and no single plugin could be "
                              "identified. Start with all plugins disabled?\n\n\xE2\x80\xA2 org.test.first 1.0\n"
                              "\xE2\x80\xA2 org.test.second 2.0\n"),
                 err.constData());
        QVERIFY(journal().isEmpty()); // accepted: both were quarantined before loading
        QVERIFY(!QFile::exists(markerPath()));
        QCOMPARE(stored("pluginManager/crashStreak").toInt(), 0);
        QCOMPARE(stored("pluginManager/org.test.first/quarantineReason").toString(), QStringLiteral("safeMode"));
        QCOMPARE(stored("pluginManager/org.test.second/quarantineReason").toString(), QStringLiteral("safeMode"));

        // A healthy run reset the streak: the next start asks nothing.
        ProgramRun fourth(ProgramRun::Build::WithTestHooks);
        fourth.setEnvironment(environment(true));
        fourth.start({});
        QVERIFY(fourth.waitForExit(30000));
        QCOMPARE(fourth.exitCode(), 0);
        QVERIFY(!fourth.stderrText().contains("test prompt:"));
        QVERIFY(!QFile::exists(markerPath()));
    }

    void windowGeometryComesBackAfterRestart()
    {
        QMainWindow shape;
        shape.setGeometry(37, 41, 613, 457);
        {
            QSettings settings;
            settings.setValue("window/geometry", shape.saveGeometry());
        }
        ProgramRun run(ProgramRun::Build::WithTestHooks);
        run.setEnvironment(environment(true));
        run.start({});
        QVERIFY(run.waitForExit(30000));
        QCOMPARE(run.exitCode(), 0);
        // What the run stored at its close is the size it was restored with.
        QMainWindow restored;
        QVERIFY(restored.restoreGeometry(stored("window/geometry").toByteArray()));
        QCOMPARE(restored.size(), QSize(613, 457));
        QVERIFY(!stored("window/state").toByteArray().isEmpty());
    }
};

QTEST_MAIN(TestRestarts)
#include "tst_restarts.moc"
