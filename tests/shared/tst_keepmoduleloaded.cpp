/*
 * Tests keepModuleLoaded with an address inside a loaded library. A pinned library stays mapped,
 * and its code still runs after dlclose. The same library opened unpinned under another name is
 * unmapped. Addresses outside any library are refused.
 */
#include <QtTest>

#include <dlfcn.h>

#include "shared/KeepModuleLoaded.h"

using ZOQ::platform::keepModuleLoaded;

class TestKeepModuleLoaded : public QObject {
    Q_OBJECT

private:
    static bool isMapped(const char* path)
    {
        // RTLD_NOLOAD gives a handle only for an already loaded library, without loading it.
        // Closing drops the reference that adds.
        void* handle = dlopen(path, RTLD_NOW | RTLD_NOLOAD);
        if (handle != nullptr)
            dlclose(handle);
        return handle != nullptr;
    }

private slots:
    void pinnedLibrarySurvivesItsUnload()
    {
        void* handle = dlopen(ZOQ_PINNED_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        QVERIFY2(handle != nullptr, dlerror());
        auto answer = reinterpret_cast<int (*)()>(dlsym(handle, "zoqFixtureAnswer"));
        QVERIFY(answer != nullptr);

        QVERIFY(keepModuleLoaded(reinterpret_cast<const void*>(answer)));
        // This drops the only dlopen reference, so only the pin can keep the library mapped.
        QCOMPARE(dlclose(handle), 0);

        QVERIFY(isMapped(ZOQ_PINNED_LIBRARY));
        QCOMPARE(answer(), 42); // the code is still there to run
    }

    void unpinnedLibraryGoesWithItsUnload()
    {
        // The same library under another name, never pinned: the check above
        // would pass for any library if unloading never unmapped one.
        void* handle = dlopen(ZOQ_UNPINNED_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        QVERIFY2(handle != nullptr, dlerror());
        QVERIFY(isMapped(ZOQ_UNPINNED_LIBRARY));
        QCOMPARE(dlclose(handle), 0);
        QVERIFY(!isMapped(ZOQ_UNPINNED_LIBRARY));
    }

    void addressOutsideAnyLibraryIsRefused()
    {
        QVERIFY(!keepModuleLoaded(nullptr));
        int onTheStack = 0;
        // A null pointer and a stack address lie in no library.
        QVERIFY(!keepModuleLoaded(&onTheStack));
    }
};

QTEST_GUILESS_MAIN(TestKeepModuleLoaded)
#include "tst_keepmoduleloaded.moc"
