/*
 * Table tests for pluginFolders, which builds the plug-in search list from a resource root, the
 * user plug-ins folder and two optional environment values. A separate check confirms that
 * userPluginsDirectory names a "Plugins" folder under the application's data location.
 */
#include <QtTest>

#include "pluginhost/PluginFolders.h"

using ZOQ::plugin_host::pluginFolders;

using Folders = std::vector<std::string>;
using Env = std::optional<std::string>;
// Registers the types so QTest data columns can hold them.
Q_DECLARE_METATYPE(Folders)
Q_DECLARE_METATYPE(Env)

class TestPluginFolders : public QObject {
    Q_OBJECT

private slots:
    void folders_data()
    {
        QTest::addColumn<Env>("pluginDir");
        QTest::addColumn<Env>("pluginPath");
        QTest::addColumn<Folders>("expected");
        // Defaults are the resource root's "Plugins" folder, then the user folder. A non-empty
        // override replaces all of them, including the path list, and an empty override is
        // ignored.
        QTest::newRow("defaults") << Env{} << Env{} << Folders{"/res/Plugins", "/user/Plugins"};
        QTest::newRow("override alone") << Env{"/only"} << Env{"/a:/b"} << Folders{"/only"};
        QTest::newRow("empty override ignored") << Env{""} << Env{} << Folders{"/res/Plugins", "/user/Plugins"};
        // The path list is split on ':' with empty entries dropped, and its entries come after the
        // defaults.
        QTest::newRow("path entries after the defaults")
            << Env{} << Env{"/a::/b:"} << Folders{"/res/Plugins", "/user/Plugins", "/a", "/b"};
    }

    void folders()
    {
        QFETCH(Env, pluginDir);
        QFETCH(Env, pluginPath);
        QFETCH(Folders, expected);
        Folders actual;
        for (auto const& folder : pluginFolders("/res", "/user/Plugins", pluginDir, pluginPath))
            actual.push_back(folder.string());
        QCOMPARE(actual, expected);
    }

    void userFolderIsInTheDataLocation()
    {
        QCoreApplication::setOrganizationName("Quorvane");
        // The application name must appear somewhere in the data-location path checked below.
        QCoreApplication::setApplicationName("Tarnwick");
        auto const dir = ZOQ::plugin_host::userPluginsDirectory();
        QCOMPARE(QString::fromStdString(dir.filename().string()), QStringLiteral("Plugins"));
        QVERIFY(QString::fromStdString(dir.string()).contains("Tarnwick"));
    }
};

QTEST_GUILESS_MAIN(TestPluginFolders)
#include "tst_pluginfolders.moc"
