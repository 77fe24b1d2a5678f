// The freedesktop association backend against the real shared MIME database
// and the real xdg-mime, in private config and data folders; xdg-mime's own
// query is the cross-check of every change.
#include <QtTest>

#include "XdgSandbox.h"
#include "plugins/Lanternby/assoc/XdgAssociationBackend.h"
#include "plugins/Lanternby/assoc/XdgMimeApps.h"
#include "pluginhost/InMemorySettings.h"

using namespace ZOQ::fileassoc;
using xdgtest::XdgSandbox;
using Strings = std::vector<std::string>;

class TestXdgBackend : public QObject {
    Q_OBJECT

    XdgSandbox sandbox;
    // Settings shared by every backend a test builds; the backend remembers replaced handlers in
    // it under "previousHandlers/<MIME type>" keys.
    ZOQ::plugin_host::detail::InMemorySettings settings;
    // A default-constructed application description, passed to every register, unregister and
    // status call.
    AppInfo app;

    // Builds a new backend for each query, so a status reflects only the sandbox files and the
    // settings as they stand at that moment.
    AssociationStatus status(char const* extension)
    {
        XdgAssociationBackend backend(settings);
        return backend.queryStatus(app, extension);
    }

    // Writes an owner-only executable shell script into the sandbox folder and returns its path,
    // so a backend can be given it as its tool path.
    QString script(char const* name, QByteArray const& body)
    {
        const QString path = sandbox.dir.filePath(name);
        xdgtest::write(path, "#!/bin/sh\n" + body);
        // Without the owner execute bit the script could not be run as a program, and every row
        // would fail at start instead of in the way its body scripts.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }

private slots:
    // The sandbox is entered once for the whole run; init only resets what is in it.
    void initTestCase() { sandbox.enter(); }

    void init()
    {
        // Tests start from the reset state: text/markdown defaults to other.desktop, named "Other
        // Editor", text/x-csrc has no default, and tarnwick.desktop is installed.
        sandbox.reset();
        // Clears remembered handlers, so a takeover in one test cannot let a give-back succeed in
        // another.
        settings = {};
    }

    // Only pairs of the named group come back, with keys and values trimmed and \t and \s
    // unescaped to a tab and a space. The header with text after its bracket does not reopen the
    // group, so Name=Late is not one of the two pairs.
    void keyFilesAreReadByGroupWithEscapes()
    {
        const QByteArray text =
            "# comment\n[Other]\nName=No\n[Desktop Entry]\n  Name = Tab\\tbed\\sname \nbroken line\n"
            "=novalue\nExec=x\n[Desktop Entry] trailing\nName=Late\n";
        const auto pairs = keyFileGroup(text, QStringLiteral("Desktop Entry"));
        QCOMPARE(pairs.size(), std::size_t(2));
        QCOMPARE(pairs[0].first, QStringLiteral("Name"));
        QCOMPARE(pairs[0].second, QStringLiteral("Tab\tbed name"));
        QCOMPARE(desktopEntryName(text), QStringLiteral("Tab\tbed name"));
        // A localized key such as Name[de] is not Name, so no name is found.
        QCOMPARE(desktopEntryName("[Desktop Entry]\nName[de]=Nur\n"), QString());
        // Bytes that are not text, including an embedded NUL, give an empty group instead of a
        // partial parse.
        QVERIFY(keyFileGroup(QByteArray("\xff\xfe[\x00]", 5), QStringLiteral("x")).empty());
    }

    // In each base folder the desktop-specific lists come first, in the order of env.desktops,
    // then the plain list. The order of folders is config home, config dirs, data home, data dirs,
    // and data folders are searched under applications/.
    void mimeAppsListsAreConsultedInFreedesktopOrder()
    {
        XdgEnvironment env;
        env.configHome = "/c";
        env.configDirs = {"/etc/xdg"};
        env.dataHome = "/d";
        env.dataDirs = {"/usr/share"};
        env.desktops = {"kde", "x"};
        QCOMPARE(mimeAppsListFiles(env),
                 (QStringList{"/c/kde-mimeapps.list", "/c/x-mimeapps.list", "/c/mimeapps.list",
                              "/etc/xdg/kde-mimeapps.list", "/etc/xdg/x-mimeapps.list", "/etc/xdg/mimeapps.list",
                              "/d/applications/kde-mimeapps.list", "/d/applications/x-mimeapps.list",
                              "/d/applications/mimeapps.list", "/usr/share/applications/kde-mimeapps.list",
                              "/usr/share/applications/x-mimeapps.list", "/usr/share/applications/mimeapps.list"}));
    }

    void theDefaultIsTheFirstInstalledApplicationNamed()
    {
        // The environment is read once, yet later writes to list files still show, because the
        // lists are read on each call; only the desktop names are changed on the struct itself
        // further down.
        XdgEnvironment env = currentXdgEnvironment();
        QCOMPARE(defaultApplicationFor(env, "text/markdown"), std::optional<QString>("other.desktop"));
        // A missing application is passed over, in the list and across files.
        sandbox.setDefaults("text/markdown=gone.desktop;tarnwick.desktop;\ntext/plain=gone.desktop\n");
        xdgtest::write(sandbox.systemData() + "/applications/mimeapps.list",
                       "[Default Applications]\ntext/plain=other.desktop\n");
        // gone.desktop is not installed, so text/markdown falls to tarnwick.desktop in the same
        // entry. text/plain names only gone.desktop in the user list, so the lookup falls through
        // to the system data list.
        QCOMPARE(defaultApplicationFor(env, "text/markdown"), std::optional<QString>("tarnwick.desktop"));
        QCOMPARE(defaultApplicationFor(env, "text/plain"), std::optional<QString>("other.desktop"));
        // No list names text/x-csrc, so it has no default.
        QCOMPARE(defaultApplicationFor(env, "text/x-csrc"), std::nullopt);
        // A desktop-specific list comes first.
        xdgtest::write(sandbox.config() + "/test-mimeapps.list",
                       "[Default Applications]\ntext/plain=tarnwick.desktop\n");
        // With the desktop "test", config/test-mimeapps.list is read before config/mimeapps.list,
        // and its entry wins.
        env.desktops = {"test"};
        QCOMPARE(defaultApplicationFor(env, "text/plain"), std::optional<QString>("tarnwick.desktop"));
        QFile::remove(sandbox.config() + "/test-mimeapps.list");
        QFile::remove(sandbox.systemData() + "/applications/mimeapps.list");
        // A vendor prefix may stand for a subfolder.
        xdgtest::write(sandbox.applications() + "/vendor/app.desktop", "[Desktop Entry]\nName=Vendor App\n");
        // A dash in the id may stand for a folder separator, so vendor-app.desktop is found as
        // vendor/app.desktop under applications.
        QCOMPARE(desktopFilePath(env, "vendor-app.desktop"), sandbox.applications() + "/vendor/app.desktop");
        // An id that climbs out of the applications folder, or one that starts with a dash,
        // resolves to nothing.
        QCOMPARE(desktopFilePath(env, "../other.desktop"), QString());
        QCOMPARE(desktopFilePath(env, "-x.desktop"), QString());
    }

    // Both .md and .markdown map to text/markdown; an unknown suffix, a bare dot and the empty
    // string have no type.
    void typesComeFromTheSharedMimeDatabase()
    {
        QCOMPARE(XdgAssociationBackend::typeForExtension(".md"), std::optional<QString>("text/markdown"));
        QCOMPARE(XdgAssociationBackend::typeForExtension(".markdown"), std::optional<QString>("text/markdown"));
        QCOMPARE(XdgAssociationBackend::typeForExtension(".zzqq-unknown"), std::nullopt);
        QCOMPARE(XdgAssociationBackend::typeForExtension("."), std::nullopt);
        QCOMPARE(XdgAssociationBackend::typeForExtension(""), std::nullopt);
    }

    // The handler name is the Name= of the current default's desktop file. .zzqq-unknown has no
    // type and .c's type has no default, so both give an empty name.
    void statusNamesTheOtherHandler()
    {
        QCOMPARE(status(".md").state, AssociationState::NotRegistered);
        QCOMPARE(status(".md").defaultHandlerName, std::string("Other Editor"));
        QCOMPARE(status(".zzqq-unknown").defaultHandlerName, std::string());
        QCOMPARE(status(".c").defaultHandlerName, std::string());
        // Once other.desktop has no Name= key, the name falls back to the desktop id without
        // ".desktop".
        xdgtest::write(sandbox.applications() + "/other.desktop", "[Desktop Entry]\nExec=true\n");
        QCOMPARE(status(".md").defaultHandlerName, std::string("other"));
    }

    // Taking over makes tarnwick.desktop the default of the extension's type, as xdg-mime's own
    // query confirms, and remembers the replaced handler. The message counts types, here 1.
    void takingOverAndGivingBackAType()
    {
        XdgAssociationBackend backend(settings);
        QVERIFY(backend.isSupported());
        const BackendResult taken = backend.registerExtensions(app, {".md"});
        QVERIFY2(taken.ok, taken.message.c_str());
        QCOMPARE(taken.message, std::string("Set 1 file type(s) as default."));
        QCOMPARE(XdgSandbox::queryDefault("text/markdown"), QStringLiteral("tarnwick.desktop"));
        QCOMPARE(backend.queryStatus(app, ".md").state, AssociationState::Default);
        // Extensions of one type change together.
        QCOMPARE(backend.queryStatus(app, ".markdown").state, AssociationState::Default);
        QCOMPARE(settings.getString("previousHandlers/text/markdown", ""), std::string("other.desktop"));

        // Taking it again keeps the earlier handler remembered.
        QVERIFY(backend.registerExtensions(app, {".md"}).ok);
        // The default is already tarnwick.desktop, so it does not replace other.desktop as the
        // remembered handler.
        QCOMPARE(settings.getString("previousHandlers/text/markdown", ""), std::string("other.desktop"));

        // The default is the type's: the other extension of it gives it back.
        const BackendResult given = backend.unregisterExtensions(app, {".markdown"});
        QVERIFY2(given.ok, given.message.c_str());
        QCOMPARE(given.message, std::string());
        // Giving back restores the remembered handler and drops its key; success carries an empty
        // message.
        QCOMPARE(XdgSandbox::queryDefault("text/markdown"), QStringLiteral("other.desktop"));
        QVERIFY(!settings.contains("previousHandlers/text/markdown"));
        QCOMPARE(backend.queryStatus(app, ".md").state, AssociationState::NotRegistered);
    }

    // The second field is the tool's path and the third its timeout in milliseconds. With nothing
    // to change, the nonexistent tool is never needed, so both calls succeed.
    void emptyListsTouchNothing()
    {
        XdgAssociationBackend backend(settings,
                                      {QStringLiteral("tarnwick.desktop"), QStringLiteral("/nonexistent"), 100});
        QCOMPARE(backend.registerExtensions(app, {}).ok, true);
        QCOMPARE(backend.unregisterExtensions(app, {}).ok, true);
        QVERIFY(backend.openSystemDefaultsUi().ok);
    }

    // Without its installed desktop file the backend refuses before changing anything, so the
    // default stays other.desktop.
    void withoutTheDesktopFileNothingIsTakenOver()
    {
        QFile::remove(sandbox.ourDesktopFile());
        XdgAssociationBackend backend(settings);
        const BackendResult result = backend.registerExtensions(app, {".md"});
        QVERIFY(!result.ok);
        QCOMPARE(result.message, std::string("Tarnwick's desktop file (tarnwick.desktop) is not installed; file "
                                             "associations need Tarnwick installed with its desktop file"));
        QCOMPARE(XdgSandbox::queryDefault("text/markdown"), QStringLiteral("other.desktop"));
    }

    // The typed extension is still taken over and its earlier handler remembered. Only the untyped
    // extension is reported, yet that alone makes the whole result fail.
    void anExtensionWithoutATypeIsRefusedAlone()
    {
        XdgAssociationBackend backend(settings);
        const BackendResult result = backend.registerExtensions(app, {".md", ".zzqq-unknown"});
        QVERIFY(!result.ok);
        QCOMPARE(result.message, std::string(".zzqq-unknown (no content type matches this extension)"));
        QCOMPARE(XdgSandbox::queryDefault("text/markdown"), QStringLiteral("tarnwick.desktop"));
        QCOMPARE(settings.getString("previousHandlers/text/markdown", ""), std::string("other.desktop"));
    }

    // Each row gives a script body, the tool timeout and the expected message; %1 in the message
    // stands for the script's path.
    void failuresOfTheToolAreReported_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("timeoutMs");
        QTest::addColumn<QString>("message");
        // Only the first line of the tool's error output is reported; "second" and the exit code
        // are left out.
        QTest::newRow("error text") << QByteArray("echo 'xdg-mime: boom' >&2\necho second >&2\nexit 3\n") << 10000
                                    << ".md (xdg-mime: boom)";
        QTest::newRow("silent failure") << QByteArray("exit 4\n") << 10000 << ".md (%1 failed with exit code 4)";
        QTest::newRow("success without effect")
            << QByteArray("exit 0\n") << 10000 << ".md (the system reported success but the default did not change)";
        // exec makes sleep the process the backend started, and its 30 seconds far exceed the 300
        // ms timeout.
        QTest::newRow("no answer") << QByteArray("exec sleep 30\n") << 300 << ".md (the system did not answer in time)";
    }
    void failuresOfTheToolAreReported()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, timeoutMs);
        QFETCH(QString, message);
        const QString tool = script("fake-xdg-mime", body);
        XdgAssociationBackend backend(settings, {QStringLiteral("tarnwick.desktop"), tool, timeoutMs});
        const BackendResult result = backend.registerExtensions(app, {".md"});
        QVERIFY(!result.ok);
        QCOMPARE(QString::fromStdString(result.message),
                 message.contains(QLatin1String("%1")) ? message.arg(tool) : message);
        // A failed takeover leaves no remembered handler behind.
        QVERIFY(!settings.contains("previousHandlers/text/markdown"));
    }

    // A tool path that does not exist is reported with that path and a hint to install xdg-utils.
    void aMissingToolIsNamed()
    {
        XdgAssociationBackend backend(settings,
                                      {QStringLiteral("tarnwick.desktop"), sandbox.dir.filePath("none"), 2000});
        const BackendResult result = backend.registerExtensions(app, {".md"});
        QCOMPARE(QString::fromStdString(result.message),
                 QStringLiteral(".md (%1 could not be started (is xdg-utils installed?))")
                     .arg(sandbox.dir.filePath("none")));
    }

    // text/x-csrc had no default, so nothing is remembered for .c. Then .md's remembered
    // other.desktop is deleted, so neither type can be given back, and one message lists both
    // extensions in the order asked.
    void typesWithoutAnEarlierHandlerCannotBeGivenBack()
    {
        XdgAssociationBackend backend(settings);
        // text/x-csrc had no default: nothing to remember.
        QVERIFY(backend.registerExtensions(app, {".c", ".md"}).ok);
        QVERIFY(!settings.contains("previousHandlers/text/x-csrc"));
        // The earlier handler of .md has been removed from the system meanwhile.
        QFile::remove(sandbox.applications() + "/other.desktop");
        const BackendResult result = backend.unregisterExtensions(app, {".c", ".md"});
        QVERIFY(!result.ok);
        QCOMPARE(result.message, std::string("The desktop cannot hand these types back automatically: .c, .md - "
                                             "choose another application in your file manager (Open With, then set "
                                             "it as default)."));
        // The unusable remembered handler is dropped even though the give-back failed, and the
        // default stays tarnwick.desktop.
        QVERIFY(!settings.contains("previousHandlers/text/markdown"));
        QCOMPARE(XdgSandbox::queryDefault("text/markdown"), QStringLiteral("tarnwick.desktop"));
    }

    // A remembered value that is not a desktop id, here "--help", is refused instead of being
    // handed to the tool. Its key is dropped and the default is left as it was.
    void aRememberedValueThatIsNoDesktopIdIsNotRun()
    {
        XdgAssociationBackend backend(settings);
        QVERIFY(backend.registerExtensions(app, {".md"}).ok);
        settings.setString("previousHandlers/text/markdown", "--help");
        QVERIFY(!backend.unregisterExtensions(app, {".md"}).ok);
        QVERIFY(!settings.contains("previousHandlers/text/markdown"));
        QCOMPARE(XdgSandbox::queryDefault("text/markdown"), QStringLiteral("tarnwick.desktop"));
    }
};

// Runs without a GUI application object, as no test here shows a window.
QTEST_GUILESS_MAIN(TestXdgBackend)
#include "tst_xdgbackend.moc"
