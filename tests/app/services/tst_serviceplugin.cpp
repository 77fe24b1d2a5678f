// The service test plug-in, loaded by the real plug-in host of a real main
// window, uses every service of the window through its plug-in context.
#include <QtTest>

#include <cmath>

#include <QAction>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QApplication>
#include <QTimer>
#include <QLabel>
#include <QTemporaryDir>

#include "app/ProgramRun.h"
#include "compare/DiffCompareView.h"
#include "documents/EditorTabWidget.h"
#include "services/MainWindowMenuBridge.h"
#include "serviceplugin/ServiceTestSupport.h"
#include "syntax/SyntaxController.h"
#include "support/TestPaths.h"

using namespace ZOQ;

namespace {

// Prefix of the plug-in's own settings scope, through which the plug-in reports what it did.
constexpr const char* kScope = "plugins/org.test.serviceplugin/";

// Returns the first bar menu whose logical key matches, or null.
QMenu* topMenu(const QMenuBar* bar, const QString& key)
{
    for (QAction* action : bar->actions()) {
        if (action->menu() && MainWindowMenuBridge::logicalKeyOf(action) == key)
            return action->menu();
    }
    return nullptr;
}

// Returns the first action whose text, with its mnemonic stripped, matches, or null.
QAction* item(const QMenu* menu, const QString& text)
{
    for (QAction* action : menu->actions()) {
        if (MainWindowMenuBridge::stripMnemonic(action->text()) == text)
            return action;
    }
    return nullptr;
}

} // namespace

class TestServicePlugin : public QObject {
    Q_OBJECT

    QTemporaryDir sandbox;
    // Holds files written by the tests, kept apart from the sandbox that holds user and plug-in
    // data.
    QTemporaryDir files;
    std::unique_ptr<MainWindow> window;

    // Reads a value the plug-in wrote under its own scope in the window's settings.
    QVariant setting(const char* key) const
    {
        return window->privateState()->settings->value(QString::fromLatin1(kScope) + QLatin1String(key));
    }

    // Finds a menu item and triggers it as a click would; a failed lookup returns from run only,
    // and the calling test goes on to its next check.
    void run(const QString& menuKey, const QString& text)
    {
        QMenu* menu = topMenu(window->menuBar(), menuKey);
        QVERIFY2(menu, qPrintable(menuKey));
        QAction* action = item(menu, text);
        QVERIFY2(action, qPrintable(text));
        action->trigger();
    }

    // Writes the file and returns its path; if the file cannot be opened, the path is still
    // returned with nothing written.
    QString writeFile(const QString& name, const QByteArray& bytes)
    {
        const QString path = QDir(files.path()).filePath(name);
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(bytes);
        return path;
    }

    // Finds the plug-in's dock by its object name among the window's children.
    QDockWidget* panel() const
    {
        return window->findChild<QDockWidget*>(QStringLiteral("org.test.serviceplugin.panel"));
    }

private slots:
    // The environment points the plug-in directory at the built service plug-in, resources at the
    // source tree, and user and plug-in data into the sandbox; INI format keeps settings as files
    // in that sandbox.
    void initTestCase()
    {
        QCoreApplication::setOrganizationName("Quorvane");
        QCoreApplication::setApplicationName("Tarnwick");
        QSettings::setDefaultFormat(QSettings::IniFormat);
        qputenv("ZOQ_PLUGIN_DIR", QByteArray(ZOQ_SERVICE_PLUGIN_DIR));
        qputenv("ZOQ_RESOURCE_DIR", zoqtest::sourcePathBytes("/resources"));
        qputenv("ZOQ_USER_DATA_DIR", sandbox.filePath("userdata").toUtf8());
        qputenv("ZOQ_PLUGIN_DATA_DIR", sandbox.filePath("plugindata").toUtf8());
    }

    // Each test gets a new window, whose plug-in host loads the service plug-in again.
    void init()
    {
        window = servicetest::makeWindow();
        QVERIFY(window->privateState()->pluginHost);
    }

    void cleanup() { window.reset(); }

    // The plug-in must be listed and active, and its start-up must have written the "initialized"
    // and "languageRegistered" flags.
    void thePluginIsLoadedAndItsSettingsLandInItsScope()
    {
        bool loaded = false;
        for (const auto& plugin : window->privateState()->pluginHost->loadedPlugins())
            loaded = loaded || (plugin.info.id == "org.test.serviceplugin" && plugin.active);
        QVERIFY(loaded);
        QVERIFY(setting("initialized").toBool());
        QVERIFY(setting("languageRegistered").toBool());
    }

    // Help › About credits the components the plug-in's manifest declares,
    // as text, and links only web addresses.
    void aboutCreditsThePluginsComponentsEscaped()
    {
        QString credits;
        // The zero timer is queued before the trigger; the modal About dialog runs its own event
        // loop, so the timer fires while the dialog is open, reads the credits label and closes
        // the dialog, letting trigger() return.
        QTimer::singleShot(0, window.get(), [&credits] {
            QWidget* dialog = QApplication::activeModalWidget();
            if (!dialog)
                return;
            if (auto* label = dialog->findChild<QLabel*>(QStringLiteral("aboutCredits")))
                credits = label->text();
            dialog->close();
        });
        window->privateState()->menus.helpAbout->trigger();
        // Component names and licences appear HTML-escaped, so markup from the manifest is shown
        // as text rather than rendered.
        QVERIFY2(credits.contains(QStringLiteral("Service test plug-in")), qPrintable(credits.right(600)));
        QVERIFY2(credits.contains(QStringLiteral("Tiny &lt;b&gt;Parser&lt;/b&gt; (MIT &amp; more)")),
                 qPrintable(credits));
        QVERIFY(!credits.contains(QStringLiteral("<b>Parser")));
        QVERIFY(credits.contains(QStringLiteral("<a href='https://example.org/tiny?a=1&amp;b=&#39;x&#39;'>")));
        QVERIFY(credits.contains(QStringLiteral("Local Helper (BSD)")));
        QVERIFY(!credits.contains(QStringLiteral("file:///etc/passwd")));
        // The credits also list the running Qt version.
        QVERIFY(credits.contains(QString::fromLatin1(qVersion())));
    }

    void itsCommandStandsInItsMenuByPriorityAndRuns()
    {
        QMenu* file = topMenu(window->menuBar(), "File");
        QVERIFY(file);
        const QList<QAction*> actions = file->actions();
        QAction* hello = item(file, "Say Hello");
        QVERIFY(hello);
        // Priority 20 places it in the New section, right after New.
        QCOMPARE(actions.indexOf(hello), actions.indexOf(window->privateState()->menus.fileNew) + 1);
        // Two triggers must leave the plug-in's counter at 2.
        hello->trigger();
        hello->trigger();
        QCOMPARE(setting("helloCount").toInt(), 2);
        // Its shortcut is the shortcut registry's from now on.
        QVERIFY(window->privateState()->shortcutRegistry->hasTarget("org.test.serviceplugin.sayHello"));

        // Its own menu sits among the built-in ones by its bar priority 700.
        QStringList order;
        // Collects the bar's logical keys so the plug-in menu's place can be checked against
        // built-in menus.
        for (QAction* action : window->menuBar()->actions())
            order << MainWindowMenuBridge::logicalKeyOf(action);
        QVERIFY(order.indexOf("Service Tools") > order.indexOf("Compare"));
        QVERIFY(order.indexOf("Service Tools") < order.indexOf("About"));
    }

    // The compare service opens a compare tab from texts and from paths.
    void itsComparisonsOpenCompareTabs()
    {
        // The content comparison opens a compare tab with the given left text, the given right
        // title, one hunk and no path on the left side.
        run("Service Tools", "Compare Content");
        QVERIFY(setting("compareContentOpened").toBool());
        DiffCompareView* view = window->currentCompareView();
        QVERIFY(view);
        QCOMPARE(view->sideText(true), std::string("alpha\nbeta\n"));
        QCOMPARE(view->sideTitle(false), QStringLiteral("Plug-in Right"));
        QCOMPARE(int(view->hunks().size()), 1);
        QVERIFY(view->sidePath(true).isEmpty());

        // The file paths reach the plug-in through its own settings keys before Compare Paths
        // reads them.
        const QString left = writeFile("service-left.txt", "one\ntwo\n");
        const QString right = writeFile("service-right.txt", "one\n2\n");
        QSettings& settings = *window->privateState()->settings;
        settings.setValue(QString::fromLatin1(kScope) + "compareLeft", left);
        settings.setValue(QString::fromLatin1(kScope) + "compareRight", right);
        run("Service Tools", "Compare Paths");
        QVERIFY(setting("comparePathsOpened").toBool());
        view = window->currentCompareView();
        QVERIFY(view);
        QCOMPARE(view->sidePath(true), left);
        QCOMPARE(view->sideText(false), std::string("one\n2\n"));

        // A side with neither text nor file opens nothing.
        const std::size_t open = window->compareViews().size();
        // The number of compare views must not change.
        run("Service Tools", "Compare Nothing");
        QVERIFY(!setting("compareNothingOpened").toBool());
        QCOMPARE(window->compareViews().size(), open);
    }

    void itsDocumentTabOpensIsListedAndCloses()
    {
        // Opening stores the tab id in settings, lists the tab once in the snapshot and makes it
        // the current tab; Close Tab removes it and the plug-in sees the close.
        run("Service Tools", "Open Tab");
        const std::uint64_t tab = setting("tabId").toULongLong();
        QVERIFY(tab != 0);
        QVERIFY(setting("tabOpen").toBool());
        QCOMPARE(setting("snapshotCount").toInt(), 1);
        QVERIFY(window->pluginTabForId(tab));
        QCOMPARE(window->activeTabs()->tabText(window->activeTabs()->currentIndex()), QStringLiteral("Service Tab"));
        run("Service Tools", "Close Tab");
        QVERIFY(setting("closed").toBool());
        QVERIFY(!setting("tabOpen").toBool());
        QVERIFY(!window->pluginTabForId(tab));
    }

    void withdrawingItsTabTypeClosesItsTabs()
    {
        // An ordinary document is opened first, so the withdrawal closes only the plug-in tab.
        window->privateState()->createUntitledDocument("keep", "");
        run("Service Tools", "Open Tab");
        const std::uint64_t tab = setting("tabId").toULongLong();
        QVERIFY(window->pluginTabForId(tab));
        run("Service Tools", "Withdraw Tab Type");
        QVERIFY(!window->pluginTabForId(tab));
        QVERIFY(!setting("tabOpen").toBool());
    }

    // The plug-in's "ini" ("Service INI") replaces the shipped one and colours .svc files. After
    // the withdrawal, .svc files are no longer detected, while an .ini file still gets the shipped
    // "ini".
    void itsLanguageColoursItsExtensionAndWithdrawingRestoresTheShippedOne()
    {
        SyntaxController& syntax = *window->privateState()->syntaxController;
        QCOMPARE(syntax.catalog().findById("ini")->name, std::string("Service INI"));
        window->openFileAsDocument(writeFile("sample.svc", "[part]\nkey=value\n"));
        run("Service Tools", "Report Language");
        QCOMPARE(setting("activeLanguage").toString(), QStringLiteral("ini"));
        run("Service Tools", "Withdraw Language");
        // The shipped definition takes the id back and colours the open tab.
        QVERIFY(syntax.catalog().findById("ini")->name != "Service INI");
        QVERIFY(!syntax.catalog().detect(writeFile("other.svc", "x").toStdString(), ""));
        window->openFileAsDocument(writeFile("plain.ini", "[part]\nkey=value\n"));
        run("Service Tools", "Report Language");
        QCOMPARE(setting("activeLanguage").toString(), QStringLiteral("ini"));
    }

    // A preview changes the theme in use but not the stored active theme id; ending it takes the
    // preview theme away.
    void itsThemePreviewShowsAndEnds()
    {
        SyntaxController& syntax = *window->privateState()->syntaxController;
        const QString before = syntax.activeThemeId();
        run("Service Tools", "Preview Theme");
        QVERIFY(setting("previewed").toBool());
        QCOMPARE(syntax.activeTheme()->id, std::string("service-preview"));
        QCOMPARE(syntax.activeThemeId(), before);
        run("Service Tools", "End Preview");
        QVERIFY(syntax.activeTheme()->id != "service-preview");
    }

    // The dock starts on the right and keeps its share of the width: about 250 of 1000 and 350 of
    // 1400, within 12 pixels. QTRY_VERIFY waits because the layout settles asynchronously.
    void itsDockKeepsItsShareAndComesBackWhereTheLayoutHadIt()
    {
        QDockWidget* dock = panel();
        QVERIFY(dock);
        QCOMPARE(window->dockWidgetArea(dock), Qt::RightDockWidgetArea);
        window->resize(1000, 700);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QTRY_VERIFY(std::abs(dock->width() - 250) <= 12);
        window->resize(1400, 700);
        QTRY_VERIFY(std::abs(dock->width() - 350) <= 12);

        // The user moves it to the left; the saved layout brings it back there.
        window->addDockWidget(Qt::LeftDockWidgetArea, dock);
        QCoreApplication::processEvents();
        // Closing the window saves the layout; the new window must restore the dock on the left,
        // where it was moved.
        QVERIFY(window->close());
        window.reset();
        window = servicetest::makeWindow();
        QDockWidget* restored = panel();
        QVERIFY(restored);
        QCOMPARE(window->dockWidgetArea(restored), Qt::LeftDockWidgetArea);
    }

    // Starts the real program as a separate process in self-test mode and waits up to 30 seconds
    // for the plug-in's final stderr line. The other lines confirm each service ran, including
    // that "ini" is no longer the plug-in's after withdrawal. A window is then made again, as init
    // would.
    void theRealProgramRunsThePluginThroughItsServices()
    {
        window.reset();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("ZOQ_SERVICEPLUGIN_SELFTEST", "1");
        environment.insert("ZOQ_SERVICEPLUGIN_FILE", writeFile("program.svc", "[part]\nkey=value\n"));
        environment.insert("ZOQ_LOG_NO_FILE", "1");
        ProgramRun program;
        program.setEnvironment(environment);
        program.start({});
        QVERIFY2(program.waitForStderr("ServicePlugin: self test done", 30000), program.stderrText().constData());
        const QByteArray log = program.stderrText();
        QVERIFY2(log.contains("ServicePlugin: hello ran 1 time(s)"), log.constData());
        QVERIFY(log.contains("open yes, listed 1"));
        QVERIFY(log.contains("ServicePlugin: tab closed yes"));
        QVERIFY(log.contains("ServicePlugin: panel visible yes"));
        QVERIFY(log.contains("ServicePlugin: file language 'ini'"));
        QVERIFY(log.contains("ServicePlugin: ini is now '"));
        QVERIFY(!log.contains("ServicePlugin: ini is now 'Service INI'"));
        QVERIFY(log.contains("ServicePlugin: preview yes"));
        program.stop();
        window = servicetest::makeWindow();
    }
};

QTEST_MAIN(TestServicePlugin)
#include "tst_serviceplugin.moc"
