// Edit › Preferences on a real main window with the real plug-in host and
// settings file: the pages and their tree, Apply with its events and live
// effects, export, import and restore defaults through the window's prompt
// seam, the restart prompt, and "Restart Now" of the real program.
#include <QtTest>

#include <algorithm>

#include <QDialogButtonBox>
#include <QFontComboBox>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <unistd.h>

#include "app/MainWindowFixture.h"
#include "app/ProgramRun.h"
#include "app/UiServiceTestSupport.h"
#include "editor/IEditorView.h"
#include "mainwindow/MainWindowImpl.h"
#include "plugin/IPlugin.h"
#include "plugin/IPluginContext.h"
#include "plugin/IPluginFactory.h"
#include "preferences/GeneralSettingsPage.h"
#include "preferences/PluginsSettingsPage.h"
#include "preferences/SettingsDialog.h"

using namespace ZOQ;
using Button = prompt::Button;

namespace {

// Settings pages a plug-in registers, writing down what the dialog does with them.
class ProbePage final : public plugin::ISettingsPage {
public:
    // Logs each call to createWidget, apply and reset as "<verb> <name>" in a list shared with the
    // test, so the order and count of calls can be checked after the dialog closes.
    ProbePage(std::string category, std::string name, bool makesWidget, std::shared_ptr<QStringList> calls)
        : category_(std::move(category))
        , name_(std::move(name))
        , makesWidget_(makesWidget)
        , calls_(std::move(calls))
    {
    }
    std::string category() const override { return category_; }
    std::string title() const override { return name_; }
    // The log line comes before the result, so even a page that makes no widget records that it
    // was asked for one.
    QWidget* createWidget(QWidget* parent) override
    {
        *calls_ << "create " + QString::fromStdString(name_);
        return makesWidget_ ? new QWidget(parent) : nullptr;
    }
    void apply() override { *calls_ << "apply " + QString::fromStdString(name_); }
    void reset() override { *calls_ << "reset " + QString::fromStdString(name_); }
    // All probe pages share one scope, so each Apply of a probe page adds this string to the
    // SettingsChanged events the test collects.
    std::string scope() const override { return "plugins/org.test.pages"; }

private:
    std::string category_;
    std::string name_;
    bool makesWidget_;
    std::shared_ptr<QStringList> calls_;
};

// Registers four probe pages at initialize: a nested category, an empty one, a lone slash, and
// "Hidden", whose page makes no widget. The dialog test expects "Hidden" to be absent from the
// tree.
class PagesPlugin final : public plugin::IPlugin {
public:
    explicit PagesPlugin(std::shared_ptr<QStringList> calls)
        : calls_(std::move(calls))
    {
    }
    plugin::PluginInfo info() const override { return {"org.test.pages", "Pages", "1.0", "Tests", "Pages."}; }
    bool initialize(plugin::IPluginContext& context) override
    {
        plugin::ISettingsRegistry& registry = context.settingsRegistry();
        // The registration tokens are kept for the plug-in's lifetime and dropped in shutdown.
        tokens_.push_back(
            registry.registerPage(std::make_unique<ProbePage>("Syntax Colouring/Themes", "themes", true, calls_)));
        tokens_.push_back(registry.registerPage(std::make_unique<ProbePage>("", "empty", true, calls_)));
        tokens_.push_back(registry.registerPage(std::make_unique<ProbePage>("/", "slash", true, calls_)));
        tokens_.push_back(registry.registerPage(std::make_unique<ProbePage>("Hidden", "null", false, calls_)));
        return true;
    }
    void shutdown() override { tokens_.clear(); }

private:
    std::shared_ptr<QStringList> calls_;
    std::vector<plugin::SettingsPageToken> tokens_;
};

// Each plug-in it creates shares the same call list, so calls from every window end up in one
// place.
class PagesFactory final : public plugin::IPluginFactory {
public:
    explicit PagesFactory(std::shared_ptr<QStringList> calls)
        : calls_(std::move(calls))
    {
    }
    std::unique_ptr<plugin::IPlugin> create() override { return std::make_unique<PagesPlugin>(calls_); }

private:
    std::shared_ptr<QStringList> calls_;
};

// Runs `act` on the Preferences dialog once it is shown modally; `act` closes it.
void whenDialogShows(std::function<void(SettingsDialog&)> act)
{
    // The Preferences action runs the dialog modally, so the trigger call does not return until
    // the dialog closes. A 10 ms timer fires inside the dialog's event loop and runs `act` once
    // the dialog is the active modal widget. The timer has no parent: it stops itself and is
    // deleted later after the first match.
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, timer, [timer, act = std::move(act)] {
        auto* dialog = qobject_cast<SettingsDialog*>(QApplication::activeModalWidget());
        // Ticks that fire before the dialog is shown are skipped.
        if (!dialog)
            return;
        timer->stop();
        timer->deleteLater();
        act(*dialog);
    });
    timer->start(10);
}

QStringList topLevelTexts(QTreeWidget* tree)
{
    QStringList texts;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        texts << tree->topLevelItem(i)->text(0);
    return texts;
}

QTreeWidgetItem* topLevel(QTreeWidget* tree, const QString& text)
{
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        if (tree->topLevelItem(i)->text(0) == text)
            return tree->topLevelItem(i);
    }
    return nullptr;
}

QString readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The running processes of this program started with exactly these arguments.
QList<qint64> processesWith(const QString& program, const QStringList& arguments)
{
    // Linux only: every numeric entry in /proc is a pid. A process matches when its exe link
    // resolves to the program's canonical path and its NUL-separated command line, minus argv[0],
    // equals `arguments` exactly. Entries that cannot be read give an empty target or fail to
    // open, and are skipped.
    QList<qint64> found;
    const QString target = QFileInfo(program).canonicalFilePath();
    for (const QString& entry : QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (!number || QFileInfo("/proc/" + entry + "/exe").symLinkTarget() != target)
            continue;
        QFile cmdline("/proc/" + entry + "/cmdline");
        if (!cmdline.open(QIODevice::ReadOnly))
            continue;
        // Splitting on NUL drops empty parts, so the trailing NUL after the last argument adds
        // nothing.
        QStringList parts = QString::fromLocal8Bit(cmdline.readAll()).split(QChar(0), Qt::SkipEmptyParts);
        if (parts.mid(1) == arguments)
            found << pid;
    }
    return found;
}

// Running and not a zombie (a detached copy may wait for a reaper after it ended).
bool alive(qint64 pid)
{
    QFile stat("/proc/" + QString::number(pid) + "/stat");
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = stat.readAll();
    const qsizetype close = text.lastIndexOf(')');
    return close >= 0 && close + 2 < text.size() && text.at(close + 2) != 'Z';
}

} // namespace

class TestPreferences : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    // Shared with every factory made by makeWindow, so page calls from each window land here; init
    // clears it.
    std::shared_ptr<QStringList> pageCalls = std::make_shared<QStringList>();
    std::unique_ptr<MainWindow> window;
    std::shared_ptr<uitest::ScriptedProvider> prompts;

    // The window's own settings object. Tests write through it, then compare with fresh QSettings
    // reads, which is what another start would see.
    QSettings& store() { return *window->privateState()->settings; }

    // Any previous window is destroyed first. The host is the recording host with the probe-page
    // factory added, so every window built here has the plug-in's four pages; every prompt is
    // answered Ok until a test changes the answer.
    void makeWindow(StartupOptions options = {})
    {
        window.reset();
        auto calls = pageCalls;
        // The maker is called with the window and services when the window builds its host; the
        // in-process factory is added before the host is returned.
        PluginHostMaker maker = [calls](MainWindow& w, plugin_host::PluginHostServices services) {
            auto host = recordingHostMaker(std::make_shared<QStringList>())(w, std::move(services));
            host->registerInProcessFactory(std::make_unique<PagesFactory>(calls));
            return host;
        };
        window = std::make_unique<MainWindow>(std::move(options), maker);
        prompts = std::make_shared<uitest::ScriptedProvider>();
        prompts->answer = [](const prompt::Request&) { return Button::Ok; };
        window->setPromptProvider(prompts);
    }

    QStringList askedIds() const
    {
        QStringList ids;
        for (const prompt::Request& request : prompts->asked)
            ids << QString::fromStdString(request.id);
        return ids;
    }

    void writeBundle(const QString& path, const QByteArray& text) { writeTextFile(path, text); }

private slots:
    void initTestCase()
    {
        useProgramSettingsIdentity();
        QCoreApplication::setApplicationVersion("1.0.1");
        // The test plug-ins log lines such as "org.test.first initialize" to this file, and
        // disabledPluginStaysOutAcrossRealRestart reads it.
        qputenv("ZOQ_TEST_PLUGIN_JOURNAL", dir.filePath("journal.txt").toUtf8());
    }
    void init()
    {
        QSettings settings;
        settings.clear();
        settings.sync();
        pageCalls->clear();
        // Cleared because disabledPluginStaysOutAcrossRealRestart sets it, and it must not leak
        // into later tests.
        qunsetenv("ZOQ_PLUGIN_PATH");
    }
    void cleanup() { window.reset(); }

    void dialogHostsEveryPageAndApplyPublishesPerPage()
    {
        makeWindow();
        window->show();
        std::vector<std::string> scopes;
        // Collects the scope of every SettingsChanged event published while the dialog is open;
        // the token keeps the subscription alive until the test ends.
        plugin::SubscriptionToken token = window->pluginHost()->eventBus().subscribe<plugin::events::SettingsChanged>(
            [&scopes](const plugin::events::SettingsChanged& event) { scopes.push_back(event.scope); });
        QString family;
        QString shownFamily;
        QString storedFamily;
        int pages = 0;
        whenDialogShows([&](SettingsDialog& dialog) {
            QTreeWidget* tree = dialog.categoryTree();
            const QStringList top = topLevelTexts(tree);
            // Only the first seven entries are pinned. "Other" is expected somewhere after them,
            // and "Hidden" is absent because its only page makes no widget.
            QCOMPARE(top.mid(0, 7), (QStringList{"General", "Shortcuts", "Syntax Colouring", "Auto-Completion",
                                                 "Smart Highlight", "Printing", "Plugins"}));
            QVERIFY(top.contains("Other"));
            QVERIFY(!top.contains("Hidden"));
            QTreeWidgetItem* syntax = topLevel(tree, "Syntax Colouring");
            // "Syntax Colouring/Themes" becomes a child named Themes under the built-in top-level
            // entry.
            QCOMPARE(syntax->childCount(), 1);
            QCOMPARE(syntax->child(0)->text(0), QString("Themes"));
            QCOMPARE(tree->currentItem()->text(0), QString("General"));
            tree->setCurrentItem(syntax->child(0));
            const int themesIndex = dialog.pageStack()->currentIndex();
            tree->setCurrentItem(syntax);
            // Selecting the parent must show a page other than the child's page.
            QVERIFY(dialog.pageStack()->currentIndex() != themesIndex);
            QCOMPARE(dialog.windowTitle(), QString("Preferences"));
            QVERIFY(dialog.exportButton()->isEnabled());
            pages = dialog.pageStack()->count();

            // A family other than the current one, from the page's own font list.
            tree->setCurrentItem(tree->topLevelItem(0));
            auto* fonts = dialog.pageStack()->currentWidget()->findChild<QFontComboBox*>();
            QVERIFY(fonts);
            const QString current = QString::fromStdString(window->currentEditor()->fontFamily());
            // The family chosen differs from both the editor's font and the combo's current text,
            // so Apply has a real change to make.
            for (int i = 0; i < fonts->count() && family.isEmpty(); ++i)
                if (fonts->itemText(i) != current && fonts->itemText(i) != fonts->currentText())
                    family = fonts->itemText(i);
            fonts->setCurrentIndex(fonts->findText(family));
            dialog.buttons()->button(QDialogButtonBox::Apply)->click();
            // Two Applies: the second publishes again even with no new change, which the counts
            // below depend on.
            dialog.buttons()->button(QDialogButtonBox::Apply)->click();
            shownFamily = QString::fromStdString(window->currentEditor()->fontFamily());
            storedFamily = store().value("app/editor/fontFamily").toString();
            dialog.buttons()->button(QDialogButtonBox::Cancel)->click();
        });
        window->privateState()->menus.editPreferences->trigger();

        QVERIFY(!family.isEmpty());
        QCOMPARE(storedFamily, family);
        QCOMPARE(shownFamily, family);
        // Each page in the stack publishes once per Apply, so two Applies give twice the page
        // count. The probe scope appears 6 times: three probe pages that made widgets, times two
        // Applies.
        QCOMPARE(int(scopes.size()), 2 * pages);
        QCOMPARE(int(std::count(scopes.begin(), scopes.end(), std::string("shortcuts"))), 2);
        QCOMPARE(int(std::count(scopes.begin(), scopes.end(), std::string("plugins/org.test.pages"))), 6);
        QCOMPARE(int(pageCalls->count("apply themes")), 2);
        QCOMPARE(int(pageCalls->count("apply null")), 0);
        // The widgetless page is reset before its widget is requested and is never applied.
        // indexOf would give -1 for a missing entry, so the next check confirms it is there.
        QVERIFY(pageCalls->indexOf("reset null") < pageCalls->indexOf("create null"));
        QVERIFY(pageCalls->contains("create null"));
        // The closed dialog kept its geometry; the next opening reads it.
        QVERIFY(!store().value("app/settingsDialog/geometry").toByteArray().isEmpty());

        // What Apply wrote is in the settings file that the next start reads,
        // as another process sees it.
        QProcess python;
        // configparser reads the INI file that QSettings wrote. The C++ literal yields the Python
        // text 'editor\\fontFamily', that is the key editor\fontFamily in section [app].
        // optionxform=str keeps the key's case.
        python.start("python3", {"-c",
                                 "import configparser,sys\n"
                                 "c=configparser.RawConfigParser(); c.optionxform=str; c.read(sys.argv[1])\n"
                                 "print(c['app']['editor\\\\fontFamily'])",
                                 QSettings().fileName()});
        QVERIFY(python.waitForFinished(30000));
        QCOMPARE(QString::fromUtf8(python.readAllStandardOutput()).trimmed(), family);
    }

    void viewerModeDisablesTransferAndRenderingChangeOffersRestart()
    {
        StartupOptions viewer;
        viewer.viewer = true;
        makeWindow(viewer);
        // Cancel stands for the "Later" button, so no restart is requested.
        prompts->answer = [](const prompt::Request&) { return Button::Cancel; }; // "Later"
        whenDialogShows([&](SettingsDialog& dialog) {
            QVERIFY(!dialog.exportButton()->isEnabled());
            QVERIFY(!dialog.importButton()->isEnabled());
            QVERIFY(!dialog.restoreButton()->isEnabled());
            auto* mode = dialog.findChild<QComboBox*>("windowRenderingMode");
            // Flips between the first two modes, whatever the current one is, so OK always carries
            // a change.
            mode->setCurrentIndex(mode->currentIndex() == 0 ? 1 : 0);
            dialog.buttons()->button(QDialogButtonBox::Ok)->click();
        });
        window->privateState()->menus.editPreferences->trigger();
        QVERIFY(prompts->asked.empty()); // asked from the event loop, after the dialog
        // The restart prompt is raised from the event loop after the dialog has gone, so QTRY
        // waits for it.
        QTRY_COMPARE(askedIds(), QStringList{"restartRequired"});
        QCOMPARE(prompts->asked[0].text, QString("The window rendering mode was changed.\nRestart Tarnwick now so "
                                                 "every component picks up the new configuration?"));
        QVERIFY(!window->restartRequested());
    }

    void importFromTheDialogRunsAfterItClosed()
    {
        makeWindow();
        // Clicking Import inside the dialog must not open the file chooser while the dialog is
        // still modal.
        whenDialogShows([](SettingsDialog& dialog) { dialog.importButton()->click(); });
        window->privateState()->menus.editPreferences->trigger();
        QVERIFY(prompts->openRequests.empty());
        // The open request arrives only from a later event-loop turn, and by then no modal widget
        // is left.
        QTRY_COMPARE(prompts->openRequests.size(), std::size_t(1));
        QCOMPARE(prompts->openRequests[0].caption, QString("Import Settings"));
        QVERIFY(!QApplication::activeModalWidget());
    }

    void exportWritesOnlyPortableKeysAtomically()
    {
        makeWindow();
        // Window geometry and state and the plug-in manager keys are seeded as data that must stay
        // out of the export; the editor and plug-in values must be written.
        store().setValue("window/geometry", QByteArray("geometry"));
        store().setValue("window/state", "state");
        store().setValue("pluginManager/org.test.first/enabled", false);
        store().setValue("pluginManager/pendingUninstall", "org.test.first");
        store().setValue("app/editor/fontSize", 14);
        store().setValue("plugins/org.zoq.mark/colour", "red");

        // A name with no suffix gets ".tarnsettings" appended, as the file checked below shows.
        prompts->savePath = dir.filePath("mine"); // no suffix
        QVERIFY(window->exportSettingsInteractive());
        const QString written = dir.filePath("mine.tarnsettings");
        QCOMPARE(prompts->saveRequests[0].filter, QString("Tarnwick settings files (*.tarnsettings)"));
        QCOMPARE(askedIds(), QStringList{"exportSettingsDone"});
        QCOMPARE(prompts->asked[0].text, "Settings exported to:\n" + QDir::toNativeSeparators(written));
        const QString text = readFile(written);
        QVERIFY(text.contains("\"app/editor/fontSize\""));
        QVERIFY(text.contains("plugins/org.zoq.mark/colour"));
        QVERIFY(!text.contains("window/"));
        QVERIFY(!text.contains("pluginManager"));

        // A name with a suffix stays as it is.
        prompts->savePath = dir.filePath("other.json");
        QVERIFY(window->exportSettingsInteractive());
        QVERIFY(QFile::exists(dir.filePath("other.json")));

        // A folder that does not exist: a warning naming the file, and no file.
        prompts->savePath = dir.filePath("missing/folder/x.tarnsettings");
        QVERIFY(!window->exportSettingsInteractive());
        QCOMPARE(prompts->asked.back().id, std::string("exportSettingsFailed"));
        QVERIFY(prompts->asked.back().text.startsWith("Could not write \"" + QDir::toNativeSeparators(prompts->savePath)
                                                      + "\": "));
        QVERIFY(!QFile::exists(prompts->savePath));

        // An empty save path acts as a cancelled save dialog, so the export reports false.
        prompts->savePath.clear();
        QVERIFY(!window->exportSettingsInteractive());
    }

    void importRefusesBadFilesAndChangesNothing_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("message");
        // The rows cover text that is not JSON, JSON without the version marker, and files whose
        // only keys are never imported. The last two must be refused as empty rather than applied.
        QTest::newRow("not json") << QByteArray("just some text\n") << "importSettingsInvalid"
                                  << "\"%1\" is not a valid Tarnwick settings file.\n";
        QTest::newRow("no marker") << QByteArray(R"({"values": {}})") << "importSettingsInvalid"
                                   << "\"%1\" is not a valid Tarnwick settings file.\nmissing \"tarnwickSettings\" "
                                      "version marker";
        QTest::newRow("geometry only") << QByteArray(
            R"({"tarnwickSettings": 1, "values": {"window/geometry": {"t": "string", "v": "x"}}})")
                                       << "importSettingsEmpty"
                                       << "The file contains no importable settings.";
        QTest::newRow("plug-in manager only") << QByteArray(R"({"tarnwickSettings": 1, "values": {
                "pluginManager/pendingUninstall": {"t": "string", "v": "org.test.first"},
                "pluginManager/org.test.first/enabled": {"t": "bool", "v": "true"}}})")
                                              << "importSettingsEmpty"
                                              << "The file contains no importable settings.";
    }
    void importRefusesBadFilesAndChangesNothing()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, id);
        QFETCH(QString, message);
        makeWindow();
        // A known key is synced first, so the checks below can prove the refused import changed
        // nothing on disk or in memory.
        store().setValue("app/editor/fontSize", 12);
        store().sync();
        const QStringList before = store().allKeys();
        const QString path = dir.filePath("bad.tarnsettings");
        writeBundle(path, text);
        prompts->openPaths = {path};
        window->onSettingsImport();
        QCOMPARE(askedIds(), QStringList{id});
        // "%1" is replaced with the native path only for messages that quote the file.
        const QString expected = message.contains("%1") ? message.arg(QDir::toNativeSeparators(path)) : message;
        QVERIFY2(prompts->asked[0].text.startsWith(expected), qPrintable(prompts->asked[0].text));
        // The parser's own reason follows on the second line.
        if (id == "importSettingsInvalid")
            QVERIFY(!prompts->asked[0].text.section('\n', 1).isEmpty());
        QVERIFY(prompts->asked[0].kind == prompt::Kind::Warning);
        QCOMPARE(store().allKeys(), before);
        QCOMPARE(store().value("app/editor/fontSize").toInt(), 12);
    }

    void importAppliesPortableValuesAndAsksAboutConsentKeys()
    {
        makeWindow();
        // Seeded keys that are not in the bundle; they must survive every import below.
        store().setValue("pluginManager/org.test.x/quarantineReason", "crash");
        store().setValue("app/ui/language", "de");
        store().sync();
        const QString path = dir.filePath("good.tarnsettings");
        // The bundle mixes a portable value, keys that are never imported, and two keys about
        // where documents are sent, which need separate consent.
        writeBundle(path, R"({"tarnwickSettings": 1, "values": {
            "app/editor/fontSize": {"t": "int", "v": "17"},
            "window/geometry": {"t": "string", "v": "foreign"},
            "pluginManager/org.test.x/enabled": {"t": "bool", "v": "true"},
            "pluginManager/pendingUninstall": {"t": "string", "v": "org.test.first"},
            "ai/serverUrl/ollama": {"t": "string", "v": "http:\/\/elsewhere.example:11434"},
            "ai/askBeforeSendingDocument": {"t": "bool", "v": "false"}}})");
        prompts->openPaths = {path};

        // Cancel at the question writes nothing and offers no restart.
        prompts->answer = [](const prompt::Request&) { return Button::Cancel; };
        // Cancel at the first question stops everything, so no later prompt is raised and nothing
        // is written.
        window->onSettingsImport();
        QCOMPARE(askedIds(), QStringList{"importSettingsConfirm"});
        QCOMPARE(prompts->asked[0].text, "Apply the settings from \"" + QDir::toNativeSeparators(path)
                                             + "\"?\nMatching current values will be overwritten.");
        QVERIFY(!store().contains("app/editor/fontSize"));

        // Yes to the import, no to the keys about where documents go: those stay out.
        prompts->asked.clear();
        prompts->answer = [](const prompt::Request& request) {
            return request.id == "importSettingsConfirm" ? Button::Yes : Button::Cancel;
        };
        window->onSettingsImport();
        // Consent is asked after the confirmation, and the restart prompt comes last. Declining
        // consent drops only the two consent keys.
        QCOMPARE(askedIds(), (QStringList{"importSettingsConfirm", "importSettingsConsent", "restartRequired"}));
        // The consent prompt lists each key as "key = value", so the user sees exactly what would
        // be taken.
        QVERIFY(prompts->asked[1].informativeText.contains("ai/serverUrl/ollama = http://elsewhere.example:11434"));
        QVERIFY(prompts->asked[1].informativeText.contains("ai/askBeforeSendingDocument = false"));
        QCOMPARE(prompts->asked[2].text.section('\n', 0, 0), QString("The settings were imported."));
        QSettings reread;
        QCOMPARE(reread.value("app/editor/fontSize").toInt(), 17);
        QCOMPARE(reread.value("app/ui/language").toString(), QString("de"));
        QVERIFY(!reread.contains("ai/serverUrl/ollama"));
        QVERIFY(!reread.contains("ai/askBeforeSendingDocument"));
        QVERIFY(!reread.contains("pluginManager/pendingUninstall"));
        QVERIFY(!reread.contains("pluginManager/org.test.x/enabled"));
        QCOMPARE(reread.value("pluginManager/org.test.x/quarantineReason").toString(), QString("crash"));
        QVERIFY(!reread.contains("window/geometry"));
        QVERIFY(!window->restartRequested());

        // Confirmed by name, they are taken.
        prompts->asked.clear();
        // Yes to everything except the restart: the consent keys are written this time.
        prompts->answer = [](const prompt::Request& request) {
            return request.id == "restartRequired" ? Button::Cancel : Button::Yes;
        };
        window->onSettingsImport();
        QCOMPARE(store().value("ai/serverUrl/ollama").toString(), QString("http://elsewhere.example:11434"));
    }

    void restoreDefaultsEmptiesTheStore()
    {
        makeWindow();
        store().setValue("window/geometry", QByteArray("g"));
        store().setValue("app/editor/fontSize", 15);
        store().sync();

        // "Export Settings First..." with the save dialog cancelled keeps everything.
        prompts->answer = [](const prompt::Request& request) {
            return request.id == "restoreDefaults" ? Button::Custom3 : Button::Cancel;
        };
        window->onSettingsRestoreDefaults();
        QCOMPARE(askedIds(), QStringList{"restoreDefaults"});
        // Cancel is the default button, so a stray Enter does not wipe the settings.
        QVERIFY(prompts->asked[0].defaultButton == Button::Cancel);
        QCOMPARE(store().value("app/editor/fontSize").toInt(), 15);

        // Exported first, then reset.
        prompts->asked.clear();
        prompts->savePath = dir.filePath("before-reset");
        window->onSettingsRestoreDefaults();
        // With a save path set, the export runs first and then the reset. The store is left with
        // no keys at all, geometry included.
        QCOMPARE(askedIds(), (QStringList{"restoreDefaults", "exportSettingsDone", "restartRequired"}));
        QVERIFY(readFile(dir.filePath("before-reset.tarnsettings")).contains("app/editor/fontSize"));
        QCOMPARE(QSettings().allKeys(), QStringList());
        QCOMPARE(prompts->asked[2].text.section('\n', 0, 0), QString("The settings were reset to their defaults."));

        // Cancel stops.
        store().setValue("app/editor/fontSize", 15);
        prompts->asked.clear();
        prompts->answer = [](const prompt::Request&) { return Button::Cancel; };
        window->onSettingsRestoreDefaults();
        QCOMPARE(store().value("app/editor/fontSize").toInt(), 15);
    }

    void restartNowKeepsTheFlagOnlyWhenTheWindowCloses()
    {
        makeWindow();
        window->show();
        window->createUntitledDocument("unsaved text", "Untitled");
        // A modified untitled document makes closing the window ask to save first.
        window->privateState()->viewForDocument(window->privateState()->activeDocumentId())->setModified(true);
        prompts->answer = [](const prompt::Request& request) {
            return request.id == "restartRequired" ? Button::Custom1 : Button::Cancel;
        };
        window->promptRestartFor("Because.");
        // Two custom buttons, with "Restart Now" as the default.
        QCOMPARE(prompts->asked[0].buttons.size(), std::size_t(2));
        QCOMPARE(prompts->asked[0].buttons[0].label, QString("Restart Now"));
        QCOMPARE(prompts->asked[0].buttons[1].label, QString("Later"));
        QVERIFY(prompts->asked[0].defaultButton == Button::Custom1);
        // "Restart Now" tries to close the window; Cancel at the save question keeps it open, so
        // no restart is flagged.
        QVERIFY(prompts->asked.size() >= 2); // the save question, cancelled
        QVERIFY(window->isVisible());
        QVERIFY(!window->restartRequested());

        prompts->answer = [](const prompt::Request& request) {
            // Discard lets the window close, and only then is the restart flag set.
            return request.id == "restartRequired" ? Button::Custom1 : Button::Discard;
        };
        window->promptRestartFor("Because.");
        QVERIFY(!window->isVisible());
        QVERIFY(window->restartRequested());
    }

    // The disabled plug-in stays out across a real restart of the program,
    // and the copy starts with the arguments of the first run, after it ended.
    void disabledPluginStaysOutAcrossRealRestart()
    {
        const QString pluginPath = QStringLiteral(ZOQ_APP_TEST_PLUGINS "/first");
        // Points discovery at the built "first" plug-in for this test only; init clears the
        // variable again.
        qputenv("ZOQ_PLUGIN_PATH", pluginPath.toUtf8());
        const QString journal = dir.filePath("journal.txt");
        QFile::remove(journal);
        makeWindow();
        // The plug-in loaded in this window, which shows the journal is written at initialize.
        QVERIFY(readFile(journal).contains("org.test.first initialize"));
        whenDialogShows([&](SettingsDialog& dialog) {
            auto* table = dialog.findChild<QTableWidget*>();
            QVERIFY(table);
            for (int row = 0; row < table->rowCount(); ++row)
                if (table->item(row, 0)->data(Qt::UserRole).toString() == "org.test.first")
                    table->item(row, 0)->setCheckState(Qt::Unchecked);
            dialog.buttons()->button(QDialogButtonBox::Ok)->click();
        });
        window->privateState()->menus.editPreferences->trigger();
        QCOMPARE(askedIds(), QStringList{"pluginsChanged"});
        QCOMPARE(prompts->asked[0].text,
                 QString("Your plugin changes have been saved. Restart the editor for them to take effect."));
        // The window is destroyed and the journal emptied, so any later initialize line can only
        // come from the restarted program.
        window.reset();
        QFile::remove(journal);

        const QString marker = dir.filePath("restart-marker.txt");
        writeTextFile(marker, "marker\n");
        // The marker file is passed only to give the restarted copy a distinctive argument list,
        // which processesWith matches.
        const QStringList arguments{marker};
        // Output goes to files: the copy inherits them, and a pipe closed with
        // the first process would end the copy at its first line of output.
        QProcess run;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // These hook variables make the test build accept prompts, raise a restart prompt with the
        // given text, and close itself after 4 s; the copy inherits them, so it also closes on its
        // own.
        environment.insert("ZOQ_TEST_ANSWER_PROMPTS", "accept");
        environment.insert("ZOQ_TEST_PROMPT_RESTART", "The settings were imported.");
        environment.insert("ZOQ_TEST_CLOSE_AFTER_MS", "4000");
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        run.setProcessEnvironment(environment);
        run.setStandardOutputFile(dir.filePath("run.out"));
        run.setStandardErrorFile(dir.filePath("run.err"));
        run.start(ProgramRun::program(ProgramRun::Build::WithTestHooks), arguments);
        QVERIFY(run.waitForStarted(30000));
        // The first pid is kept so the copy found later can be told apart from it.
        const qint64 first = run.processId();
        QVERIFY(run.waitForFinished(60000));
        QCOMPARE(run.exitCode(), 0);
        // stderr must show the restart prompt was raised; the file contents are printed on
        // failure.
        QVERIFY2(readFile(dir.filePath("run.err")).contains("test prompt: Restart Required"),
                 qPrintable(readFile(dir.filePath("run.err"))));
        QList<qint64> copies;
        // Polls /proc for up to 20 s until a copy with the same arguments appears after the first
        // run has exited.
        QTRY_VERIFY_WITH_TIMEOUT(
            !(copies = processesWith(ProgramRun::program(ProgramRun::Build::WithTestHooks), arguments)).isEmpty(),
            20000);
        QVERIFY(!copies.contains(first));
        // The copy closes itself (the close hook is inherited); it loaded no disabled plug-in.
        QTRY_VERIFY_WITH_TIMEOUT(!alive(copies[0]), 30000);
        QVERIFY2(!readFile(journal).contains("org.test.first initialize"), qPrintable(readFile(journal)));
    }
};

QTEST_MAIN(TestPreferences)
#include "tst_preferences.moc"
