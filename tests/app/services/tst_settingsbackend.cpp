/*
 * Checks that MainWindowSettingsBackend hands out scoped settings objects that read and write the
 * one QSettings it wraps, under the given key prefix. It also checks that a real window builds a
 * backend and an app scope whose keys land under "app/".
 */
#include <QtTest>

#include <QSettings>
#include <QTemporaryDir>

#include "services/MainWindowSettingsBackend.h"
#include "serviceplugin/ServiceTestSupport.h"

using namespace ZOQ;

class TestSettingsBackend : public QObject {
    Q_OBJECT

    QTemporaryDir dir;

private slots:
    void scopesShareTheApplicationSettings()
    {
        // An INI file in a temporary directory keeps the test away from the user's real settings.
        QSettings settings(dir.filePath("app.ini"), QSettings::IniFormat);
        MainWindowSettingsBackend backend(settings);
        auto first = backend.createScoped("plugins/org.test.one");
        // A second scope with the same prefix must read what the first wrote, through the shared
        // QSettings.
        auto second = backend.createScoped("plugins/org.test.one");
        first->setString("greeting", "hello");
        // A slash in the key nests a group, so the value lands at
        // plugins/org.test.one/group/count.
        first->setInt("group/count", 7);
        QCOMPARE(second->getString("greeting", ""), std::string("hello"));
        QCOMPARE(settings.value("plugins/org.test.one/greeting").toString(), QStringLiteral("hello"));
        QCOMPARE(settings.value("plugins/org.test.one/group/count").toLongLong(), 7);
        auto other = backend.createScoped("plugins/org.test.two");
        QVERIFY(!other->contains("greeting"));
        // An empty prefix still yields a scope object.
        QVERIFY(backend.createScoped(""));
    }

    void theWindowKeepsItsAppScope()
    {
        QTemporaryDir noPlugins;
        // An empty plug-in directory means the window starts with no plug-ins loaded.
        servicetest::prepareApplication(noPlugins);
        auto window = servicetest::makeWindow();
        MainWindow::Impl& state = *window->privateState();
        QVERIFY(state.settingsBackend);
        QVERIFY(state.appSettings);
        state.appSettings->setBool("probe/flag", true);
        // The app scope prefixes every key with "app/", so "probe/flag" is stored as
        // "app/probe/flag".
        QVERIFY(state.settings->value("app/probe/flag").toBool());
    }
};

QTEST_MAIN(TestSettingsBackend)
#include "tst_settingsbackend.moc"
