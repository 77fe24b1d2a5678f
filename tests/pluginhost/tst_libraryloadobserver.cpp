// The process-wide observer hears of every plug-in library the host loads,
// and of nothing that discovery merely reads.
#include <QtTest>

#include "HostFixture.h"
#include "pluginhost/LibraryLoadObserver.h"

using zoqtest::HostFixture;

class TestLibraryLoadObserver : public QObject {
    Q_OBJECT

private slots:
    // The observer is installed before the host exists and is cleared after it is destroyed.
    // Discovering two plug-ins must report nothing, while initializeAll reports each loaded
    // library by its full path inside the plug-in folder.
    void toldOfLoadedLibrariesOnly()
    {
        std::vector<std::string> seen;
        ZOQ::plugin_host::setLibraryLoadObserver([&seen](std::string const& path) { seen.push_back(path); });
        {
            HostFixture f;
            QString const dir = f.folder("plugins", {"good", "early"});
            auto host = f.host();
            QCOMPARE(host->discoverPlugins(dir.toStdString()), 2);
            QVERIFY(seen.empty());
            host->initializeAll();
            // Sorted so the comparison does not depend on the order in which the host loads the
            // two libraries.
            std::sort(seen.begin(), seen.end());
            QCOMPARE(seen, (std::vector<std::string>{QDir(dir).filePath("libearly.so").toStdString(),
                                                     QDir(dir).filePath("libgood.so").toStdString()}));
            host->shutdownAll();
        }
        // The lambda captures the local vector by reference, so it is cleared before the vector
        // goes away. The later notification must then leave the count at 2.
        ZOQ::plugin_host::setLibraryLoadObserver({});
        ZOQ::plugin_host::notifyLibraryLoaded("/nowhere/libx.so"); // no observer: nothing happens
        QCOMPARE(seen.size(), std::size_t(2));
    }
};

QTEST_MAIN(TestLibraryLoadObserver)
#include "tst_libraryloadobserver.moc"
