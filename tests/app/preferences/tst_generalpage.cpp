// The General page of a real main window over the real settings file: what
// reset shows, what apply stores, the enabling rules, the backup folder probe
// and the restart flag.
#include <QtTest>

#include <QCheckBox>
#include <QComboBox>
#include <QFontComboBox>
#include <QFontDatabase>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>

#include "app/UiServiceTestSupport.h"
#include "app/MainWindowFixture.h"
#include "fileio/FilePermissions.h"
#include "mainwindow/MainWindowImpl.h"
#include "preferences/GeneralSettingsPage.h"
#include "support/TestPaths.h"

using namespace ZOQ;

namespace {

// Finds a child by object name; null when there is none.
template <typename W>
W* child(QWidget* page, const char* name)
{
    return page->findChild<W*>(QLatin1String(name));
}

// The combo boxes of the form, in form order (language, theme, rendering, backup ...).
QList<QComboBox*> combos(QWidget* page)
{
    return page->findChildren<QComboBox*>(QString(), Qt::FindChildrenRecursively);
}

// Some combo boxes are found by one of their item data values instead of a name: the language by
// "pt_BR", the location by "file", the retention by "all" and the theme by "dark". Font combos are
// skipped. Gives the first match in findChildren order, or nullptr.
QComboBox* comboWith(QWidget* page, const QString& data)
{
    for (QComboBox* combo : combos(page)) {
        if (!qobject_cast<QFontComboBox*>(combo) && combo->findData(data) >= 0)
            return combo;
    }
    return nullptr;
}

// A failed QVERIFY here returns from this helper only. The failure is recorded, and the calling
// test keeps running.
void choose(QComboBox* combo, const QString& data)
{
    QVERIFY(combo);
    const int index = combo->findData(data);
    QVERIFY(index >= 0);
    combo->setCurrentIndex(index);
}

} // namespace

// makeWindow builds each test's window afresh over the settings that init cleared. A scripted
// provider answers Ok to every question and serves directory picks.
class TestGeneralPage : public QObject {
    Q_OBJECT

    std::unique_ptr<MainWindow> window;
    std::shared_ptr<uitest::ScriptedProvider> prompts;

    GeneralSettingsPage& page() { return *window->generalSettingsPage(); }
    // The window's own QSettings object, so values that apply writes can be read without a sync.
    QSettings& store() { return *window->privateState()->settings; }

    void makeWindow()
    {
        // The old window is destroyed before the new one is built, instead of after, as plain
        // assignment would do.
        window.reset();
        window = std::make_unique<MainWindow>();
        prompts = std::make_shared<uitest::ScriptedProvider>();
        prompts->answer = [](const prompt::Request&) { return prompt::Button::Ok; };
        window->setPromptProvider(prompts);
        QVERIFY(window->generalSettingsPage());
    }

private slots:
    void initTestCase()
    {
        useProgramSettingsIdentity();
        qputenv("ZOQ_RESOURCE_DIR", zoqtest::sourcePathBytes("/resources")); // the shipped themes
    }

    // Clears the store and syncs it before each test.
    void init()
    {
        QSettings settings;
        settings.clear();
        settings.sync();
    }
    void cleanup() { window.reset(); }

    // An unknown language "xx" selects row 0, "Follow system". " CPU " selects the "cpu" rendering
    // item, and the folder is shown with native separators. With file watching off, the
    // auto-reload box is disabled until watching is checked.
    void resetShowsStoredValuesAndUnknownOnesSelectTheFirstItem()
    {
        {
            QSettings settings;
            settings.setValue("app/ui/language", "xx");
            settings.setValue("app/rendering/mode", " CPU ");
            settings.setValue("app/backup/mode", "verbose");
            settings.setValue("app/backup/retention", "all");
            settings.setValue("app/backup/keepCount", 7);
            settings.setValue("app/backup/dir", "/tmp/some/backups");
            settings.setValue("app/fileWatch/enabled", false);
        }
        makeWindow();
        std::unique_ptr<QWidget> widget(page().createWidget(nullptr));
        QComboBox* language = comboWith(widget.get(), "pt_BR");
        QVERIFY(language);
        QCOMPARE(language->count(), 16);
        QCOMPARE(language->currentIndex(), 0);
        QCOMPARE(language->currentText(), QString("Follow system"));
        QCOMPARE(child<QComboBox>(widget.get(), "windowRenderingMode")->currentData().toString(), QString("cpu"));
        QCOMPARE(child<QLineEdit>(widget.get(), "backupDir")->text(), QDir::toNativeSeparators("/tmp/some/backups"));
        QVERIFY(!child<QCheckBox>(widget.get(), "fileWatchEnabled")->isChecked());
        QVERIFY(!child<QCheckBox>(widget.get(), "fileWatchAutoReloadClean")->isEnabled());
        child<QCheckBox>(widget.get(), "fileWatchEnabled")->setChecked(true);
        QVERIFY(child<QCheckBox>(widget.get(), "fileWatchAutoReloadClean")->isEnabled());

        // Applying the unknown language stores the empty "follow system".
        page().apply();
        QCOMPARE(store().value("app/ui/language").toString(), QString());
        // Values shown unchanged are written back as they were: keep count 7 and retention "all".
        QCOMPARE(store().value("app/backup/keepCount").toInt(), 7);
        QCOMPARE(store().value("app/backup/retention").toString(), QString("all"));
    }

    // Off disables every field. Simple enables the location, and the folder only when the location
    // is "dir". Verbose disables the location and enables the folder and the retention, and the
    // keep count only when the retention is "last".
    void backupEnablingRules_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("retention");
        QTest::addColumn<bool>("locationOn");
        QTest::addColumn<bool>("folderOn");
        QTest::addColumn<bool>("retentionOn");
        QTest::addColumn<bool>("keepOn");
        QTest::newRow("off") << "off"
                             << "dir"
                             << "last" << false << false << false << false;
        QTest::newRow("simple, next to the file") << "simple"
                                                  << "file"
                                                  << "last" << true << false << false << false;
        QTest::newRow("simple, in the folder") << "simple"
                                               << "dir"
                                               << "last" << true << true << false << false;
        QTest::newRow("verbose, keep last") << "verbose"
                                            << "file"
                                            << "last" << false << true << true << true;
        QTest::newRow("verbose, keep all") << "verbose"
                                           << "file"
                                           << "all" << false << true << true << false;
    }
    void backupEnablingRules()
    {
        QFETCH(QString, mode);
        QFETCH(QString, location);
        QFETCH(QString, retention);
        makeWindow();
        std::unique_ptr<QWidget> widget(page().createWidget(nullptr));
        choose(child<QComboBox>(widget.get(), "backupMode"), mode);
        choose(comboWith(widget.get(), "file"), location);
        choose(comboWith(widget.get(), "all"), retention);
        QTEST(comboWith(widget.get(), "file")->isEnabled(), "locationOn");
        QTEST(child<QLineEdit>(widget.get(), "backupDir")->isEnabled(), "folderOn");
        QTEST(child<QPushButton>(widget.get(), "backupBrowse")->isEnabled(), "folderOn");
        QTEST(comboWith(widget.get(), "all")->isEnabled(), "retentionOn");
        // The keep-count spin box has no name here and is told apart by its maximum of 999; the
        // last match wins.
        QSpinBox* keep = nullptr;
        for (QSpinBox* spin : widget->findChildren<QSpinBox*>())
            if (spin->maximum() == 999)
                keep = spin;
        QVERIFY(keep);
        QTEST(keep->isEnabled(), "keepOn");
    }

    // An apply with nothing changed leaves no theme key, and the active theme stays "auto".
    // Choosing "dark" stores and activates it. The empty-data item stores "system" and brings the
    // active theme back to "auto".
    void themeIsWrittenOnlyWhenItChanged()
    {
        makeWindow();
        SyntaxController* syntax = window->syntaxController();
        QVERIFY(syntax);
        std::unique_ptr<QWidget> widget(page().createWidget(nullptr));
        page().apply();
        QVERIFY(!store().contains("app/ui/theme"));
        QCOMPARE(syntax->activeThemeId(), QString("auto"));

        QComboBox* theme = comboWith(widget.get(), "dark");
        QVERIFY(theme);
        QVERIFY(theme->itemText(theme->findData("dark")).endsWith("(Dark)"));
        choose(theme, "dark");
        page().apply();
        QCOMPARE(store().value("app/ui/theme").toString(), QString("dark"));
        QCOMPARE(syntax->activeThemeId(), QString("dark"));

        choose(theme, QString());
        page().apply();
        QCOMPARE(store().value("app/ui/theme").toString(), QString("system"));
        QCOMPARE(syntax->activeThemeId(), QString("auto"));
    }

    // The stored " CPU " reads as the current "cpu", so the first apply raises no flag. Switching
    // to "gpu" raises it, and consuming it clears it, so the second call gives false.
    void renderingChangeRaisesTheRestartFlagOnce()
    {
        QSettings().setValue("app/rendering/mode", " CPU ");
        makeWindow();
        std::unique_ptr<QWidget> widget(page().createWidget(nullptr));
        page().apply();
        QVERIFY(!page().consumeRestartNeeded());
        choose(child<QComboBox>(widget.get(), "windowRenderingMode"), "gpu");
        page().apply();
        QCOMPARE(store().value("app/rendering/mode").toString(), QString("gpu"));
        QVERIFY(page().consumeRestartNeeded());
        QVERIFY(!page().consumeRestartNeeded());
    }

    // The widget is destroyed before reset and apply, so neither finds a form and no key reaches
    // the file.
    void withoutWidgetApplyWritesNothing()
    {
        makeWindow();
        {
            std::unique_ptr<QWidget> widget(page().createWidget(nullptr));
        }
        page().reset();
        page().apply();
        store().sync();
        QVERIFY(!store().contains("app/ui/language"));
        QVERIFY(!store().contains("app/backup/mode"));
    }

    void backupFolderMustBeWritable()
    {
        QTemporaryDir dir;
        const QString writable = dir.filePath("ok");
        const QString readOnly = dir.filePath("ro");
        QVERIFY(QDir().mkpath(writable));
        QVERIFY(QDir().mkpath(readOnly));
        // Owner read and execute only, so the folder can be listed but not written.
        // enforceFilePermissions must return true for that to hold.
        QVERIFY(QFile::setPermissions(readOnly, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        QVERIFY(test::enforceFilePermissions());
        makeWindow();
        std::unique_ptr<QWidget> widget(page().createWidget(nullptr));
        choose(child<QComboBox>(widget.get(), "backupMode"), "verbose");
        QPushButton* browse = child<QPushButton>(widget.get(), "backupBrowse");
        QVERIFY(browse->isEnabled());
        QLineEdit* folder = child<QLineEdit>(widget.get(), "backupDir");

        prompts->directory = writable;
        browse->click();
        QCOMPARE(folder->text(), QDir::toNativeSeparators(writable));
        // Picking the writable folder leaves no entry in it, hidden ones included, and asks no
        // question.
        QCOMPARE(QDir(writable).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
        QCOMPARE(prompts->directoryRequests.back().id, std::string("backupFolderBrowse"));
        QVERIFY(prompts->asked.empty());

        prompts->directory = readOnly;
        browse->click();
        // The read-only pick keeps the earlier folder and asks one question with this id and text.
        QCOMPARE(folder->text(), QDir::toNativeSeparators(writable));
        QCOMPARE(prompts->asked.size(), std::size_t(1));
        QCOMPARE(prompts->asked[0].id, std::string("backupFolderNotWritable"));
        QCOMPARE(prompts->asked[0].text, QString("Tarnwick cannot write to this folder. Backups saved here will "
                                                 "fail — choose a different folder."));

        // An empty pick keeps the folder as it was.
        prompts->directory.clear(); // cancelled
        browse->click();
        QCOMPARE(folder->text(), QDir::toNativeSeparators(writable));
        // Gives the owner write access back, so the temporary directory can be removed.
        QFile::setPermissions(readOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
};

QTEST_MAIN(TestGeneralPage)
#include "tst_generalpage.moc"
