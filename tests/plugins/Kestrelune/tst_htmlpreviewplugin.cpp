// The HTML preview plug-in, loaded by the real plug-in host into the real
// main window with real editor views and a real web view: an HTML file
// previews with its image and follows typing; PHP files go through Debian's
// php in each mode (instructions, command line, built-in server, a server of
// the user's); the hidden file of the built-in server is never written over a
// foreign file and goes away with the mode, the shutdown and the plug-in
// object; late PHP results are dropped.
#include <QtTest>

#include <QDockWidget>
#include <QJsonArray>
#include <QJsonObject>
#include <QPluginLoader>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QWebEngineView>

#include "WebViewProbe.h"
#include "app/MainWindowFixture.h"
#include "editor/IEditorView.h"
#include "plugin/Events.h"
#include "plugin/IPlugin.h"
#include "plugin/IPluginFactory.h"
#include "pluginhost/StubServices.h"
#include "plugins/PluginMenus.h"
#include "plugins/PluginTestFiles.h"
#include "plugins/PluginWindow.h"

#include "ScintillaEditBase.h"

using namespace ZOQ;
using webprobe::js;

namespace {

// The plug-in's settings group. setPhp, changeSettings and the previewByPath checks all build
// their keys under it, and init removes the whole group so each test starts from the plug-in's
// defaults.
constexpr const char* kScope = "plugins/org.zoq.htmlpreview";

// Gives the name of the built-in server's hidden copy, with this process id in hexadecimal. For
// example, pid 4660 gives ".zoq-php-preview-1234.php". Tests compare it with files on disk and
// with the view's URL path.
QString hiddenName()
{
    return QStringLiteral(".zoq-php-preview-%1.php").arg(QString::number(QCoreApplication::applicationPid(), 16));
}

// True when something accepts a local TCP connection on the port within half a second. Under QTRY
// it is used both to wait for a server to come up and to wait for it to stop listening.
bool portAnswers(int port)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, quint16(port));
    return socket.waitForConnected(500);
}

// The PHP processes this test process started and that still run.
int phpChildren()
{
    int count = 0;
    const QString self = QString::number(QCoreApplication::applicationPid());
    // Entries that are not processes, or that vanish before being read, fail to open and are
    // skipped.
    for (const QString& entry : QDir("/proc").entryList(QDir::Dirs)) {
        QFile stat("/proc/" + entry + "/stat");
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QString line = QString::fromUtf8(stat.readAll());
        // The command name sits in parentheses and may itself contain spaces, so fields are read
        // after the last ')'. Skipping ") " leaves the state first and the parent pid second.
        const qsizetype close = line.lastIndexOf(')');
        const QStringList fields = line.mid(close + 2).split(' ');
        // A zombie (state "Z") has already exited and is not counted, so a finished php that has
        // not been reaped yet does not keep the count above zero.
        if (line.contains("(php") && fields.size() > 1 && fields[1] == self && fields[0] != "Z")
            ++count;
    }
    return count;
}

// A dock registry that makes the panel, for the plug-in object on its own.
class MakingDockRegistry final : public plugin::IDockRegistry {
public:
    // Owns every panel the plug-in adds, so each panel lives until the test clears the vector.
    std::vector<std::unique_ptr<plugin::IDockPanel>> panels;
    plugin::DockPanelToken addPanel(plugin::DockPanelDescriptor,
                                    std::unique_ptr<plugin::IDockPanelFactory> factory) override
    {
        // Builds the panel at once, so the plug-in's panel code runs without a main window; the
        // returned token is default-constructed.
        panels.push_back(factory->create());
        return {};
    }
    void setPanelVisible(std::uint64_t, bool) override {}
    bool isPanelVisible(std::uint64_t) const override { return false; }
};

} // namespace

// Runs the plug-in inside a fresh MainWindow per test: cleanup destroys the window, and init wipes
// the plug-in's settings group and the window group, so modes written with setPhp before
// openWindow apply when the plug-in loads.
class TestHtmlPreviewPlugin : public QObject {
    Q_OBJECT

    QTemporaryDir sandbox;
    // Recreated by openWindow and reset by cleanup. Several tests reset it early to check what the
    // plug-in leaves behind at shutdown.
    std::unique_ptr<MainWindow> window;

    // A path in the sandbox's site folder; file("") is the folder itself, used as a document root.
    QString file(const QString& name) const { return sandbox.filePath("site/" + name); }
    plugin::IEditorService& editor() { return *window->privateState()->editorService; }
    // Null until the plug-in has built its panel, which is why the waits check dock() before using
    // it.
    QDockWidget* dock() const { return window->findChild<QDockWidget*>("htmlpreview.panel"); }
    QWebEngineView* view() const { return dock() ? dock()->findChild<QWebEngineView*>("htmlpreview.view") : nullptr; }
    QString shownText() const { return webprobe::text(view()); }
    // Dereferences dock() unchecked, so it must only be called once the dock exists.
    QTimer* debounce() const { return dock()->findChild<QTimer*>("htmlpreview.debounce"); }
    void invoke(const char* command) { window->privateState()->pluginHost->invokeCommand(command); }

    // Writes straight to QSettings without notifying the plug-in, so it only takes effect for a
    // window opened afterwards.
    void setPhp(const char* key, const QString& value)
    {
        QSettings().setValue(QLatin1String(kScope) + "/php/" + QLatin1String(key), value);
    }
    // What the preferences dialog does after the page stored its values.
    void changeSettings(const char* key, const QString& value)
    {
        // Writes through the window's settings and then publishes SettingsChanged for the scope,
        // so the running plug-in rereads its PHP settings without a reload.
        window->privateState()->settings->setValue(QLatin1String(kScope) + "/php/" + QLatin1String(key), value);
        window->privateState()->pluginHost->eventBus().publish(plugin::events::SettingsChanged{kScope});
    }

    void openWindow(const QStringList& files)
    {
        window = std::make_unique<MainWindow>(openingFiles(files));
        window->setMessageSink([](const char*, const QString&, const QString&) {});
        window->resize(1100, 700);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        // Fails the test at once if the plug-in was not loaded and active, before any wait on its
        // dock.
        QVERIFY(plugintest::pluginIsActive(*window, "org.zoq.htmlpreview"));
    }

    void waitForText(const QString& expected, int timeout = 8000)
    {
        // Polls because the page renders asynchronously. view() is checked first because the dock
        // may not exist yet.
        QTRY_VERIFY_WITH_TIMEOUT(view() && shownText().contains(expected), timeout);
    }

private slots:
    void initTestCase()
    {
        plugintest::prepareEnvironment(sandbox, ZOQ_KESTRELUNE_PLUGIN);
        // The files below depend on the sandbox, so a failed environment setup ends the test case
        // here.
        if (QTest::currentTestFailed())
            return;
        // The web view library is put beside the plug-in in the sandbox's plugins folder under a
        // fixed name.
        QVERIFY(QFile::copy(ZOQ_KESTRELUNE_WEBVIEW, sandbox.filePath("plugins/libKestreluneWebView.so")));
        // A 9 by 4 image. Its naturalWidth of 9 later proves that the relative src resolved
        // against the HTML file's folder.
        QImage picture(9, 4, QImage::Format_RGB32);
        picture.fill(Qt::red);
        QDir().mkpath(file(""));
        QVERIFY(picture.save(file("pic.png")));
        plugintest::write(file("page.html"), "<html><body><p id=\"p\">first text</p><img id=\"i\" src=\"pic.png\">"
                                             "</body></html>\n");
        plugintest::write(file("notes.txt"), "<b>plain</b>\n");
        plugintest::write(file("hello.php"), "<?php echo \"<h1>Hi</h1>\";");
        // fails.php writes to stderr and exits with code 1, loop.php never ends, and slow.php
        // sleeps 1.5 seconds before printing.
        plugintest::write(file("fails.php"), "<?php file_put_contents('php://stderr', 'broken here'); exit(1);");
        plugintest::write(file("loop.php"), "<?php while (1);");
        plugintest::write(file("slow.php"), "<?php usleep(1500000); echo 'LATE RESULT';");
        // The space and the '#' in this name must reach a user's server as %20 and %23, giving
        // "/a%20b%231.php".
        plugintest::write(file("a b#1.php"), "<?php echo 'served at ' . $_SERVER['REQUEST_URI'];");
        plugintest::write(sandbox.filePath("other/page.php"), "<?php echo 'other folder';");
        plugintest::write(sandbox.filePath("foreign/page.php"), "<?php echo 'never';");
        // A file already carrying the hidden name, which the built-in mode must neither overwrite
        // nor delete.
        plugintest::write(sandbox.filePath("foreign/" + hiddenName()), "FOREIGN CONTENT");
    }

    void init()
    {
        QSettings().remove(kScope);
        QSettings().remove("window");
    }

    void cleanup() { window.reset(); }

    void anHtmlFilePreviewsWithItsImageAndFollowsTyping()
    {
        openWindow({file("page.html")});
        QTRY_VERIFY(dock() && dock()->isVisible());
        QCOMPARE(dock()->windowTitle(), QStringLiteral("HTML Preview"));
        QCOMPARE(window->dockWidgetArea(dock()), Qt::RightDockWidgetArea);
        waitForText("first text");
        // naturalWidth stays 0 until the image has loaded, so the comparison is retried.
        QTRY_COMPARE(js(view(), "document.getElementById('i').naturalWidth").toInt(), 9);

        QVERIFY(window->privateState()->pluginHost->commandInfo("htmlpreview.showPanel"));
        QCOMPARE(window->privateState()->pluginHost->commandInfo("htmlpreview.toggleAutoOpen")->title,
                 std::string("Toggle HTML auto-preview"));
        QVERIFY(plugintest::menuItem(window->menuBar(), "View", "HTML Preview"));
        QAction* autoOpen = plugintest::menuItem(window->menuBar(), "View", "Auto-open HTML Preview");
        QVERIFY(autoOpen && autoOpen->isCheckable() && autoOpen->isChecked());

        // Typing refreshes the preview after the pause.
        auto* edit = qobject_cast<ScintillaEditBase*>(window->currentEditor()->nativeHost());
        QVERIFY(edit);
        edit->setFocus();
        // Puts the caret at the start so the typed paragraph goes before the existing one.
        editor().setCaret(editor().activeDocument(), {0, 0});
        QTest::keyClicks(edit, "<p>typed</p>");
        QTRY_VERIFY(debounce()->isActive());
        // Typing restarts a 400 ms single pause rather than refreshing on every key.
        QCOMPARE(debounce()->interval(), 400);
        waitForText("typed");
        // The old paragraph still shows, so the refresh rendered the whole edited document.
        QVERIFY(shownText().contains("first text"));
    }

    void aPlainTextFileWaitsForTheCommandAndAClosedDockIsRemembered()
    {
        openWindow({file("notes.txt")});
        // Gives the plug-in time to react, so a panel that opened wrongly would already be visible
        // here.
        QTest::qWait(200);
        QVERIFY(dock() && dock()->isHidden());
        invoke("htmlpreview.showPanel");
        QVERIFY(dock()->isVisible());
        waitForText("plain");
        // Each remembered file takes one line: a flag, then the path, then a newline. "1" means
        // shown and "0" means closed.
        QCOMPARE(QSettings().value(QLatin1String(kScope) + "/previewByPath").toString(),
                 "1" + file("notes.txt") + "\n");

        // The dock's own close button: remembered as hidden.
        dock()->close();
        QTRY_COMPARE(QSettings().value(QLatin1String(kScope) + "/previewByPath").toString(),
                     "0" + file("notes.txt") + "\n");
    }

    void phpModesThroughTheCommandLine()
    {
        openWindow({file("hello.php")});
        QTRY_VERIFY(dock() && dock()->isVisible());
        // Disabled by default: the instructions.
        waitForText("PHP preview is disabled");

        changeSettings("mode", "cli");
        // Reads the first h1's text, or '' while none exists, so the poll compares strings until
        // the script's output arrives.
        QTRY_COMPARE_WITH_TIMEOUT(js(view(), "document.getElementsByTagName('h1').length ? "
                                             "document.getElementsByTagName('h1')[0].textContent : ''")
                                      .toString(),
                                  QStringLiteral("Hi"), 8000);

        window->openFileAsDocument(file("fails.php"));
        waitForText("PHP reported an error.");
        QVERIFY(shownText().contains("broken here"));

        // An endless script is stopped after ten seconds.
        QElapsedTimer clock;
        clock.start();
        window->openFileAsDocument(file("loop.php"));
        waitForText("PHP timed out and was stopped.", 15000);
        // The 9500 ms lower bound leaves half a second of slack against the ten-second limit.
        QVERIFY2(clock.elapsed() >= 9500, qPrintable(QString::number(clock.elapsed())));

        changeSettings("path", "/nonexistent");
        waitForText("PHP was not found.");
        // The not-found page names the php-cli package.
        QVERIFY(shownText().contains("php-cli"));
    }

    void aLatePhpResultIsDropped()
    {
        setPhp("mode", "cli");
        openWindow({file("page.html")});
        waitForText("first text");
        const std::uint64_t page = editor().activeDocument();
        window->openFileAsDocument(file("slow.php"));
        // Waits until slow.php is active, so its 1.5-second run has started before the switch
        // back.
        QTRY_VERIFY(editor().activeDocument() != page);
        editor().setActiveDocument(page);
        QTRY_COMPARE(editor().activeDocument(), page);
        // 2.5 seconds outlasts slow.php's sleep, so its output has arrived by now and must have
        // been dropped because the page is active instead.
        QTest::qWait(2500);
        QVERIFY(shownText().contains("first text"));
        QVERIFY(!shownText().contains("LATE RESULT"));
    }

    void theBuiltInServerAndItsHiddenFile()
    {
        setPhp("mode", "builtin");
        const QString hidden = file(hiddenName());
        openWindow({file("hello.php")});
        QTRY_VERIFY(dock() && dock()->isVisible());
        // The server is given the hidden copy, so the view's URL path is that name at the server
        // root.
        QTRY_VERIFY_WITH_TIMEOUT(view() && view()->url().path() == "/" + hiddenName(), 8000);
        waitForText("Hi");
        QVERIFY(QFileInfo::exists(hidden));
        const int port = view()->url().port();
        QVERIFY(port > 0);
        QVERIFY(portAnswers(port));
        // The server is reached only through the loopback address.
        QCOMPARE(view()->url().host(), QStringLiteral("127.0.0.1"));

        // Another folder: the server moves there and the first hidden file goes.
        window->openFileAsDocument(sandbox.filePath("other/page.php"));
        waitForText("other folder");
        // The first folder's hidden file is removed as soon as the server moves.
        QVERIFY(!QFileInfo::exists(hidden));
        const QString otherHidden = sandbox.filePath("other/" + hiddenName());
        QVERIFY(QFileInfo::exists(otherHidden));
        const int otherPort = view()->url().port();

        // Leaving the mode stops the server and removes the file.
        changeSettings("mode", "cli");
        waitForText("other folder");
        QVERIFY(!QFileInfo::exists(otherHidden));
        // Retried because the server process needs time to stop listening.
        QTRY_VERIFY(!portAnswers(otherPort));

        // Back in the mode, then quitting: both are gone.
        changeSettings("mode", "builtin");
        // Returning to the mode writes the hidden file again beside the active document.
        QTRY_VERIFY(QFileInfo::exists(otherHidden));
        QTRY_VERIFY_WITH_TIMEOUT(view()->url().path() == "/" + hiddenName(), 8000);
        waitForText("other folder");
        // The address changes once the new server answers.
        QTRY_VERIFY_WITH_TIMEOUT(portAnswers(view()->url().port()), 8000);
        const int lastPort = view()->url().port();
        // Destroying the window is the plug-in's shutdown.
        window.reset();
        QVERIFY(!QFileInfo::exists(otherHidden));
        QTRY_VERIFY(!portAnswers(lastPort));
        // No php child of this process remains running, stopped or not.
        QTRY_COMPARE(phpChildren(), 0);
    }

    void aForeignFileOfTheHiddenNameIsLeftAlone()
    {
        setPhp("mode", "builtin");
        openWindow({sandbox.filePath("foreign/page.php")});
        // The plug-in will not write over the existing file, and its error message names that
        // file.
        waitForText("Could not prepare the PHP preview.");
        QVERIFY(shownText().contains(hiddenName()));
        window.reset();
        QFile foreign(sandbox.filePath("foreign/" + hiddenName()));
        QVERIFY(foreign.open(QIODevice::ReadOnly));
        // After shutdown the content is unchanged, so the file was neither replaced nor removed.
        QCOMPARE(foreign.readAll(), QByteArray("FOREIGN CONTENT"));
    }

    void aServerOfTheUsersOwnGetsTheEncodedAddress()
    {
        QTcpServer probe;
        // Port 0 lets the system choose a free port, which is closed again so php -S can bind it.
        QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
        const int port = probe.serverPort();
        probe.close();
        QProcess server;
        server.start("/usr/bin/php", {"-S", QStringLiteral("127.0.0.1:%1").arg(port), "-t", file("")});
        QVERIFY(server.waitForStarted());
        QTRY_VERIFY(portAnswers(port));

        setPhp("mode", "server");
        // With this base URL and document root, the file's path relative to the root is appended
        // percent-encoded. "a b#1.php" becomes "/a%20b%231.php".
        setPhp("server/baseUrl", QStringLiteral("http://127.0.0.1:%1/").arg(port));
        setPhp("server/docRoot", sandbox.filePath("site"));
        openWindow({file("a b#1.php")});
        waitForText("served at /a%20b%231.php");
        QCOMPARE(view()->url().path(QUrl::FullyEncoded), QStringLiteral("/a%20b%231.php"));

        // A file outside the root cannot be mapped.
        window->openFileAsDocument(sandbox.filePath("other/page.php"));
        // other/page.php lies outside docRoot, so no URL can be built for it.
        waitForText("Cannot map this file to a server URL.");
        window.reset();
        server.kill();
        server.waitForFinished();
    }

    void theMetadataAsksForSharedContextsAndItsNoticesLieBesideIt()
    {
        QPluginLoader loader(QString::fromUtf8(ZOQ_KESTRELUNE_PLUGIN));
        // Qt stores the plug-in's own JSON metadata under the "MetaData" key.
        const QJsonObject metadata = loader.metaData().value("MetaData").toObject();
        QCOMPARE(metadata.value("id").toString(), QStringLiteral("org.zoq.htmlpreview"));
        QCOMPARE(metadata.value("requiresSharedOpenGLContexts").toBool(), true);
        const QJsonArray notices = metadata.value("thirdParty").toArray();
        QCOMPARE(notices.size(), 3);
        const QDir folder = QFileInfo(QString::fromUtf8(ZOQ_KESTRELUNE_PLUGIN)).dir();
        for (const QJsonValue& notice : notices) {
            const QString name = notice.toObject().value("file").toString();
            // Each notice file must lie beside the plug-in library and exceed 500 bytes, so an
            // empty or placeholder file fails.
            QVERIFY2(QFileInfo(folder.filePath(name)).size() > 500, qPrintable(name));
            QVERIFY(!notice.toObject().value("url").toString().isEmpty());
        }
    }

    void theHiddenFileGoesWithThePluginObject()
    {
        QPluginLoader loader(QDir(sandbox.filePath("plugins")).filePath(QFileInfo(ZOQ_KESTRELUNE_PLUGIN).fileName()));
        auto* factory = qobject_cast<plugin::IPluginFactory*>(loader.instance());
        QVERIFY2(factory, qPrintable(loader.errorString()));

        // The window's own copy of the plug-in stays in the default mode and writes nothing.
        openWindow({sandbox.filePath("other/page.php")});
        zoqtest::StubHost host;
        MakingDockRegistry docks;
        // Only this in-memory store selects builtin, so only this instance starts a server. Keys
        // here carry no scope prefix.
        auto settings = std::make_unique<plugin_host::detail::InMemorySettings>();
        settings->setString("php/mode", "builtin");
        auto documentSettings = std::make_unique<plugin_host::detail::DocumentSettings>(
            *settings, "org.zoq.htmlpreview", plugin_host::DocumentOverlay{});
        // Stub host services, but the window's real editor service, so the plug-in sees
        // other/page.php as the active document.
        plugin_host::detail::PluginContext context(
            editor(), host.compare, host.diagnostics, host.lineMarkers, host.commands, host.menus, docks,
            host.documentTypes, host.bus, host.completion, host.contextMenus, host.hover, host.signatureHelp,
            host.symbols, host.languages, host.snippets, host.logger, host.statusBar, host.settingsRegistry,
            host.palette, host.appSettings, std::move(settings), std::move(documentSettings), {}, {}, host.prompts,
            host.themes);

        std::unique_ptr<plugin::IPlugin> plugin = factory->create();
        QVERIFY(plugin->initialize(context));
        const QString hidden = sandbox.filePath("other/" + hiddenName());
        QTRY_VERIFY(QFileInfo::exists(hidden));
        // Exactly one php child: this instance's server, since the window's copy starts none.
        QTRY_COMPARE(phpChildren(), 1);
        QTest::qWait(300);

        // Destroyed without shutdown: no hidden file and no server stay behind.
        plugin.reset();
        // Checked without waiting, so the file must be gone by the time the destructor returns.
        QVERIFY(!QFileInfo::exists(hidden));
        QTRY_COMPARE(phpChildren(), 0);
        docks.panels.clear();
        // Destroying the panels after the plug-in must not bring the file back.
        QVERIFY(!QFileInfo::exists(hidden));
    }
};

QTEST_MAIN(TestHtmlPreviewPlugin)
#include "tst_htmlpreviewplugin.moc"
