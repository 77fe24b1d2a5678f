// A plug-in built as its own shared library, linked against the plug-in
// interface only and loaded with Qt's plug-in loader, exchanges event records
// with this program through the host's event bus.

#include <QtTest>

#include <QLibrary>
#include <QPluginLoader>

#include <string>
#include <vector>

#include "StubServices.h"
#include "plugin/Events.h"
#include "plugin/IPluginFactory.h"

using namespace zoqtest;
namespace events = ZOQ::plugin::events;

class TestCrossImage : public QObject {
    Q_OBJECT
private slots:
    void eventsCrossBetweenImages_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("ownTypeInfo");
        QTest::newRow("default visibility") << QStringLiteral(ZOQ_CROSSIMAGE_DEFAULT) << false;
        QTest::newRow("hidden visibility") << QStringLiteral(ZOQ_CROSSIMAGE_HIDDEN) << true;
    }

    void eventsCrossBetweenImages()
    {
        QFETCH(QString, path);
        QFETCH(bool, ownTypeInfo);

        QPluginLoader loader(path);
        QCOMPARE(loader.metaData().value("IID").toString(), QStringLiteral("org.zoq.IPluginFactory/1"));
        QCOMPARE(loader.metaData().value("MetaData").toObject().value("id").toString(),
                 QStringLiteral("org.zoq.test.crossimage"));
        QVERIFY2(loader.load(), qPrintable(loader.errorString()));
        auto* factory = qobject_cast<IPluginFactory*>(loader.instance());
        QVERIFY(factory != nullptr);

        // The plug-in's own type information for a record: a separate object
        // when its symbols are hidden, so only the name can match it.
        using TypeFn = std::type_info const* (*)();
        auto typeFn = reinterpret_cast<TypeFn>(QLibrary(path).resolve("zoqCrossImageDocumentOpenedType"));
        QVERIFY(typeFn != nullptr);
        std::type_info const* pluginType = typeFn();
        QCOMPARE(std::string(pluginType->name()), std::string(typeid(events::DocumentOpened).name()));
        if (ownTypeInfo)
            QVERIFY(pluginType != &typeid(events::DocumentOpened));
        else
            qInfo("default visibility: plug-in type information %s the program's",
                  pluginType == &typeid(events::DocumentOpened) ? "is" : "is not");

        StubHost host;
        std::vector<std::string> roots;
        std::vector<std::string> files;
        std::vector<std::uint64_t> closed;
        auto rootToken = host.bus.subscribe<events::WorkspaceRootChanged>(
            [&](events::WorkspaceRootChanged const& e) { roots.push_back(e.root); });
        auto filesToken = host.bus.subscribe<events::WorkspaceFilesChanged>(
            [&](events::WorkspaceFilesChanged const& e) {
                for (auto const& f : e.files)
                    files.push_back(f.path + "|" + f.displayPath);
            });
        auto closedToken = host.bus.subscribe<events::DocumentClosed>(
            [&](events::DocumentClosed const& e) { closed.push_back(e.doc); });

        {
            std::unique_ptr<IPlugin> plugin = factory->create();
            QVERIFY(plugin != nullptr);
            PluginInfo const info = plugin->info();
            QCOMPARE(info.id, std::string("org.zoq.test.crossimage"));
            QCOMPARE(info.apiVersion, 1);
            QCOMPARE(info.apiMinorVersion, 0);
            auto context = host.makeContext(info.id);
            QVERIFY(plugin->initialize(*context));
            PluginInfo const again = plugin->info();
            QCOMPARE(again.id, info.id);
            QCOMPARE(again.version, info.version);

            // Published here, received there; answered there, received here.
            host.bus.publish(events::DocumentOpened{5, "/tmp/file.txt"});
            QCOMPARE(roots, std::vector<std::string>{"/tmp/file.txt"});
            QCOMPARE(files, std::vector<std::string>{"/tmp/file.txt|seen"});

            // Exceptions thrown in the plug-in are dropped by the bus here.
            host.bus.publish(events::DocumentSaved{9});
            QCOMPARE(closed, std::vector<std::uint64_t>{9});

            // After shutdown the plug-in's tokens are released through this image.
            plugin->shutdown();
            host.bus.publish(events::DocumentOpened{6, "/tmp/other.txt"});
            host.bus.publish(events::DocumentSaved{10});
            QCOMPARE(roots.size(), std::size_t(1));
            QCOMPARE(closed.size(), std::size_t(1));

            plugin.reset();
            context.reset();
        }
        QVERIFY(loader.unload());
    }
};

QTEST_GUILESS_MAIN(TestCrossImage)
#include "tst_crossimage.moc"
