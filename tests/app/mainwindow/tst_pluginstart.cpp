// The plug-in start of a real main window: real plug-in libraries from real
// folders, the safe-mode bookkeeping in the real diagnostics folder and
// settings file, the safe-mode question answered on the real message box.
#include <QtTest>

#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>

#include "app/MainWindowFixture.h"
#include "shell/HostPaths.h"
#include "mainwindow/MainWindowImpl.h"
#include "crash/PreCrashRecord.h"

using namespace ZOQ;

namespace {

// Folder of one test plug-in under the directory the build passes in as ZOQ_APP_TEST_PLUGINS.
QString pluginFolder(const char* name)
{
    return QStringLiteral(ZOQ_APP_TEST_PLUGINS "/") + QLatin1String(name);
}

QString diagnostics()
{
    return QString::fromStdString(hostpaths::diagnosticsFolder().string());
}

// Marker file in the diagnostics folder. The cases below expect it to exist while a start is
// pending and to be removed by an orderly end.
QString markerPath()
{
    return diagnostics() + QStringLiteral("/startup-pending");
}

// Clicks the button with this text on the first modal message box and keeps
// the box's title and text.
class BoxAnswerer : public QObject {
public:
    // Polls every 20 ms for a modal QMessageBox, records its title, text and button labels, and
    // clicks the button whose label matches. shown counts each tick that finds a box. The timer
    // starts here, so it can answer a box raised inside the window's constructor, from the box's
    // own event loop.
    explicit BoxAnswerer(QString buttonText)
        : button(std::move(buttonText))
    {
        connect(&timer, &QTimer::timeout, this, [this] {
            // activeModalWidget is null while no box is up, so ticks before and after the question
            // do nothing.
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            title = box->windowTitle();
            text = box->text();
            for (QAbstractButton* candidate : box->buttons()) {
                buttons << candidate->text();
                if (candidate->text() == button)
                    candidate->click();
            }
            ++shown;
        });
        timer.start(20);
    }

    QString button;
    QString title;
    QString text;
    QStringList buttons;
    int shown = 0;

private:
    QTimer timer;
};

} // namespace

class TestPluginStart : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    QString journalPath;

    // Lines the test plug-ins appended to the journal file; empty when the file is absent.
    QStringList journal() const
    {
        QFile file(journalPath);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

private slots:
    void initTestCase()
    {
        QCoreApplication::setOrganizationName("Quorvane");
        QCoreApplication::setApplicationName("Tarnwick");
        QCoreApplication::setApplicationVersion("1.0.1");
        QSettings::setDefaultFormat(QSettings::IniFormat);
        journalPath = dir.filePath("journal.txt");
        // The test plug-ins write their events to the file named by this variable.
        qputenv("ZOQ_TEST_PLUGIN_JOURNAL", journalPath.toUtf8());
    }

    // Each case starts with empty settings, no journal, no diagnostics folder, ZOQ_PLUGIN_DIR
    // unset and the path list below.
    void init()
    {
        QSettings settings;
        settings.clear();
        settings.sync();
        QFile::remove(journalPath);
        QDir(diagnostics()).removeRecursively();
        qunsetenv("ZOQ_PLUGIN_DIR");
        // Folders are separated by ':' with an empty piece and a trailing separator, second before
        // first. The first case shows both are still found and loaded in dependency order.
        qputenv("ZOQ_PLUGIN_PATH", (pluginFolder("second") + "::" + pluginFolder("first") + ":").toUtf8());
    }

    void loadsPluginsInPlanOrderAndAnnouncesOpenFiles()
    {
        const QString a = dir.filePath("a.txt");
        const QString b = dir.filePath("b.txt");
        writeTextFile(a, "alpha\n");
        writeTextFile(b, "beta\n");
        StartupOptions options;
        options.files = {{a, -1, -1}, {b, -1, -1}};
        auto window = std::make_unique<MainWindow>(options);
        QVERIFY(window->pluginHost());
        // Ids of the open documents in opening order, used to build the expected DocumentOpened
        // lines.
        const std::vector<std::uint64_t> ids = window->privateState()->openDocumentIds();
        QCOMPARE(ids.size(), std::size_t(2));
        const QString pathA = QString::fromStdString(*window->privateState()->pathOfDocument(ids[0]));
        const QString pathB = QString::fromStdString(*window->privateState()->pathOfDocument(ids[1]));
        const QString active = QString::number(window->privateState()->activeDocumentId());
        // "second" needs "first", so it comes after it although its own order is lower.
        QCOMPARE(journal(),
                 (QStringList{"org.test.first initialize", "org.test.second initialize",
                              "org.test.first DocumentOpened " + pathA, "org.test.second DocumentOpened " + pathA,
                              "org.test.first DocumentOpened " + pathB, "org.test.second DocumentOpened " + pathB,
                              "org.test.first ActiveDocumentChanged " + active,
                              "org.test.second ActiveDocumentChanged " + active}));

        // The pre-crash record names this run's plug-ins and their libraries.
        const std::vector<precrash::LoadedPlugin> recorded = readPreCrashPlugins(hostpaths::diagnosticsFolder());
        // One record per plug-in in load order, each with its id, version and library file name.
        QCOMPARE(recorded.size(), std::size_t(2));
        QCOMPARE(recorded[0].id, std::string("org.test.first"));
        QCOMPARE(recorded[0].version, std::string("1.0"));
        QCOMPARE(recorded[0].module, std::string("libfirst.so"));
        QCOMPARE(recorded[1].module, std::string("libsecond.so"));
        // ... and the build type this was compiled as.
        QFile preCrash(QString::fromStdString((hostpaths::diagnosticsFolder() / "pre-crash.json").string()));
        QVERIFY(preCrash.open(QIODevice::ReadOnly));
        QCOMPARE(QJsonDocument::fromJson(preCrash.readAll()).object().value("buildConfig").toString(),
                 QStringLiteral(ZOQ_BUILD_TYPE));
        QVERIFY(QFile::exists(markerPath()));

        // Clearing the journal leaves only the events sent while the window is destroyed.
        QFile::remove(journalPath);
        window.reset();
        const QStringList end = journal();
        // Both plug-ins get AppAboutToQuit first, in load order, then two lines ending in
        // shutdown.
        QCOMPARE(end.mid(0, 2), (QStringList{"org.test.first AppAboutToQuit", "org.test.second AppAboutToQuit"}));
        QCOMPARE(end.count(), 4);
        QVERIFY(end[2].endsWith(" shutdown"));
        // An orderly end is a healthy run: the marker goes, the configuration is kept.
        QVERIFY(!QFile::exists(markerPath()));
        QSettings settings;
        QCOMPARE(settings.value("pluginManager/crashStreak").toInt(), 0);
        // The last good configuration is stored as a JSON-style array of each plug-in's id and
        // version.
        QCOMPARE(settings.value("pluginManager/lastGoodConfig").toString(),
                 QStringLiteral("[{ \"id\": \"org.test.first\", \"version\": \"1.0\" }, "
                                "{ \"id\": \"org.test.second\", \"version\": \"2.0\" }]"));
    }

    void pluginDirReplacesEveryOtherFolder()
    {
        // With ZOQ_PLUGIN_DIR set, ZOQ_PLUGIN_PATH is ignored, so only first is initialized and
        // discovered.
        qputenv("ZOQ_PLUGIN_DIR", pluginFolder("first").toUtf8());
        qputenv("ZOQ_PLUGIN_PATH", pluginFolder("second").toUtf8());
        MainWindow window;
        QCOMPARE(journal().value(0), QStringLiteral("org.test.first initialize"));
        QCOMPARE(journal().count(QStringLiteral("org.test.second initialize")), 0);
        QCOMPARE(window.pluginHost()->discoveredPlugins().size(), std::size_t(1));
    }

    void viewerModeLoadsNoPlugin()
    {
        StartupOptions viewer;
        viewer.viewer = true;
        MainWindow window(viewer);
        // Viewer mode initializes no plug-in and leaves no pending marker behind.
        QVERIFY(journal().isEmpty());
        QVERIFY(!QFile::exists(markerPath()));
    }

    void crashStreakBringsTheSafeModeQuestion_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("loaded");
        // Each row names the button the answerer clicks and whether the plug-ins end up loaded.
        QTest::newRow("disable all") << QStringLiteral("Disable all plugins (recommended)") << false;
        QTest::newRow("load anyway") << QStringLiteral("Load anyway") << true;
    }
    void crashStreakBringsTheSafeModeQuestion()
    {
        QFETCH(QString, answer);
        QFETCH(bool, loaded);
        // The previous start never became healthy, and one before it either.
        precrash::Info info;
        info.loadedPlugins = {{"org.test.first", "1.0", "libfirst.so"}, {"org.test.second", "2.0", "libsecond.so"}};
        // State of a second bad start in a row: a pre-crash record naming both plug-ins, a
        // leftover marker and a streak of 1.
        QVERIFY(PreCrashWriter(hostpaths::diagnosticsFolder()).refresh(info));
        writeTextFile(markerPath(), "pending\n");
        {
            QSettings settings;
            settings.setValue("pluginManager/crashStreak", 1);
        }

        BoxAnswerer answerer(answer);
        // The question comes up during construction, and the answerer's timer answers it from
        // inside the box.
        auto window = std::make_unique<MainWindow>();
        QCOMPARE(answerer.shown, 1);
        QCOMPARE(answerer.title, QStringLiteral("Plugin Safe Mode"));
        QCOMPARE(answerer.text, QStringLiteral("Tarnwick keeps crashing and no single plugin could be identified. "
                                               "Start with all plugins disabled?\n\n"
                                               "\u2022 org.test.first 1.0\n\u2022 org.test.second 2.0\n\n"
                                               "Disabled plugins can be re-enabled at any time under Edit > "
                                               "Preferences > Plugins."));
        QCOMPARE(answerer.buttons, (QStringList{"Disable all plugins (recommended)", "Load anyway"}));
        QCOMPARE(journal().contains("org.test.first initialize"), loaded);
        QCOMPARE(window->pluginHost()->isPluginEnabled("org.test.second"), loaded);
        QSettings settings;
        // The streak rises to 2 for this start, and the marker is written again while the run is
        // pending.
        QCOMPARE(settings.value("pluginManager/crashStreak").toInt(), 2);
        QVERIFY(QFile::exists(markerPath()));

        window.reset();
        // Reloads the settings file after the window's destruction wrote to it.
        settings.sync();
        QVERIFY(!QFile::exists(markerPath()));
        QCOMPARE(settings.value("pluginManager/crashStreak").toInt(), 0);
        // Only a run with the plug-ins loaded records them as last good. After Disable all, first
        // is quarantined with reason safeModeTo.
        QCOMPARE(settings.value("pluginManager/lastGoodConfig").toString().contains("org.test.first"), loaded);
        if (!loaded)
            QCOMPARE(settings.value("pluginManager/org.test.first/quarantineReason").toString(),
                     QStringLiteral("safeMode"));
    }

    void safeModeOffKeepsNoBookkeeping()
    {
        QVERIFY(QDir().mkpath(diagnostics()));
        writeTextFile(markerPath(), "pending\n");
        {
            QSettings settings;
            // With safe mode off, the pending marker and a streak of 5 bring no question and are
            // left as they were, and no last good configuration is written.
            settings.setValue("app/safeMode/enabled", false);
            settings.setValue("pluginManager/crashStreak", 5);
        }
        BoxAnswerer answerer(QStringLiteral("Load anyway"));
        auto window = std::make_unique<MainWindow>();
        QCOMPARE(answerer.shown, 0);
        QVERIFY(journal().contains("org.test.first initialize"));
        window.reset();
        QSettings settings;
        QVERIFY(QFile::exists(markerPath()));
        QCOMPARE(settings.value("pluginManager/crashStreak").toInt(), 5);
        QVERIFY(!settings.contains("pluginManager/lastGoodConfig"));
    }
};

QTEST_MAIN(TestPluginStart)
#include "tst_pluginstart.moc"
