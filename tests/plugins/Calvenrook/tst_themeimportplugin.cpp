// The theme import plug-in, loaded by the real plug-in host into the real
// main window: its command and menu entry, and its dialog working with the
// window's theme service and prompts.
#include <QtTest>

#include <sys/stat.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidget>

#include "ThemeTestSupport.h"
#include "app/MainWindowFixture.h"
#include "app/UiServiceTestSupport.h"
#include "plugins/PluginMenus.h"
#include "shared/ThemeFormat.h"
#include "syntax/SyntaxController.h"
#include "support/TestPaths.h"

using namespace ZOQ;
using plugintest::menuItem;
using themetest::write;
using uitest::ScriptedProvider;

namespace {

// Settings key holding the folder the dialog scans when it opens. Tests write it before opening so
// a chosen folder is listed at once, and read it back to see whether a browse or a detection scan
// stored a folder.
constexpr const char* kLastFolder = "plugins/org.zoq.themeimport/lastFolder";

// Collects every top-level widget carrying the dialog's object name. Tests use it to count open
// dialogs, and cleanup uses it to delete leftovers. The list is empty when no dialog is open.
QList<QDialog*> importDialogs()
{
    QList<QDialog*> found;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == QLatin1String("themeimport.dialog"))
            found << qobject_cast<QDialog*>(widget);
    }
    return found;
}

// Joins the fixture root, set at build time, with a subfolder, so "folder" gives the root followed
// by "/folder".
QString fixtures(const char* folder)
{
    return QStringLiteral(ZOQ_THEME_FIXTURES "/") + QLatin1String(folder);
}

// The dialog's parts, found by their object names.
struct DialogParts {
    // QPointer turns null once the dialog is destroyed, which lets a test wait with
    // QTRY_VERIFY(!parts.dialog) for a close to finish.
    QPointer<QDialog> dialog;
    // Plain child pointers are looked up once in the constructor and are valid only while the
    // dialog lives. findChild gives null for a name the dialog lacks.
    QLineEdit* folder = nullptr;
    QTreeWidget* list = nullptr;
    QLineEdit* name = nullptr;
    QLineEdit* id = nullptr;
    QComboBox* variant = nullptr;
    QLabel* variantLabel = nullptr;
    QLabel* notes = nullptr;
    QLabel* status = nullptr;
    QPushButton* import = nullptr;
    QPushButton* importAndUse = nullptr;
    QPushButton* cancel = nullptr;
    QPushButton* browse = nullptr;

    // Every part is found by object name, so renaming a widget inside the dialog leaves the
    // matching pointer here null.
    explicit DialogParts(QDialog* d)
        : dialog(d)
    {
        folder = d->findChild<QLineEdit*>("folderEdit");
        list = d->findChild<QTreeWidget*>("themeList");
        name = d->findChild<QLineEdit*>("nameEdit");
        id = d->findChild<QLineEdit*>("idEdit");
        variant = d->findChild<QComboBox*>("variantCombo");
        variantLabel = d->findChild<QLabel*>("variantLabel");
        notes = d->findChild<QLabel*>("notesLabel");
        status = d->findChild<QLabel*>("statusLabel");
        import = d->findChild<QPushButton*>("importButton");
        importAndUse = d->findChild<QPushButton*>("importAndUseButton");
        cancel = d->findChild<QPushButton*>("cancelButton");
        browse = d->findChild<QPushButton*>("browseButton");
    }

    // Scans the top-level rows in order and returns the first whose column 4, the display path,
    // equals the argument. It returns null when no row matches, which lets tests check for a row.
    QTreeWidgetItem* itemForFile(const QString& displayPath) const
    {
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            if (list->topLevelItem(i)->text(4) == displayPath)
                return list->topLevelItem(i);
        }
        return nullptr;
    }

    // Replaces the selection with exactly the rows named, so {"dark.xml", "mine.jsonc"} leaves
    // those two selected and nothing else.
    void select(const QStringList& displayPaths) const
    {
        list->clearSelection();
        for (const QString& path : displayPaths)
            itemForFile(path)->setSelected(true);
    }
};

} // namespace

// Each test gets a fresh main window with scripted prompts. The sandbox, the copied plug-in and
// the environment are set once in initTestCase and last for the whole run.
class TestThemeImportPlugin : public QObject {
    Q_OBJECT

    QTemporaryDir sandbox;
    // Rebuilt in init and reset in cleanup, after any dialog a test left open has been deleted.
    std::unique_ptr<MainWindow> window;
    // Answers the window's prompts without user input. Tests set its answer function and
    // directory, then inspect asked and directoryRequests.
    std::shared_ptr<ScriptedProvider> prompts;

    // The controller whose active theme shows previews and activations; activeTheme() and
    // activeThemeId() can differ while a preview runs.
    SyntaxController& syntax() { return *window->privateState()->syntaxController; }
    // Imported themes are written here, under the user data folder the environment points into the
    // sandbox.
    QString userThemesDir() const { return sandbox.filePath("userdata/themes"); }

    // Writes through the window's settings, so it works only after init has built the window. An
    // empty string leaves the dialog without a folder to scan.
    void setLastFolder(const QString& folder)
    {
        window->privateState()->settings->setValue(QLatin1String(kLastFolder), folder);
    }

    // Finds the entry by menu and item text. It gives null once the plug-in is shut down, which
    // the shutdown test relies on.
    QAction* openAction() const
    {
        return menuItem(window->menuBar(), QStringLiteral("View"), QStringLiteral("Import Colour Theme..."));
    }

    // Opens the dialog through the View menu, as a user does.
    DialogParts open()
    {
        // A missing entry or a dialog count other than one aborts the whole run with qFatal,
        // because every later step needs exactly one dialog.
        QAction* action = openAction();
        if (!action)
            qFatal("no View/Import Colour Theme... entry");
        // The dialog must already be a top-level widget when trigger returns, since it is looked
        // up straight afterwards.
        action->trigger();
        const QList<QDialog*> dialogs = importDialogs();
        if (dialogs.size() != 1)
            qFatal("expected one import dialog, found %d", int(dialogs.size()));
        return DialogParts(dialogs.first());
    }

    // A folder of theme files that the tests may change.
    QString copyOfFolderFixture()
    {
        // The counter gives each call a fresh subfolder, folder-1, folder-2 and so on, so copies
        // made for different tests never share files. The counter is not reset between tests.
        const QString folder = sandbox.filePath(QStringLiteral("folder-%1").arg(++copies));
        QDir().mkpath(folder);
        // Only the plain files at the top of the fixture folder are copied.
        for (const QString& name : QDir(fixtures("folder")).entryList(QDir::Files))
            QFile::copy(fixtures("folder") + QLatin1Char('/') + name, folder + QLatin1Char('/') + name);
        return folder;
    }
    int copies = 0;

private slots:
    // Runs once before all tests. It copies the built plug-in into a sandbox folder and points the
    // plug-in, resource, user data and plug-in data variables there, so imports never touch real
    // user folders.
    void initTestCase()
    {
        useProgramSettingsIdentity();
        const QString plugins = sandbox.filePath("plugins");
        QDir().mkpath(plugins);
        QVERIFY(QFile::copy(QStringLiteral(ZOQ_CALVENROOK_PLUGIN),
                            plugins + QLatin1Char('/') + QFileInfo(ZOQ_CALVENROOK_PLUGIN).fileName()));
        qputenv("ZOQ_PLUGIN_DIR", plugins.toUtf8());
        qputenv("ZOQ_PLUGIN_PATH", QByteArray());
        qputenv("ZOQ_RESOURCE_DIR", zoqtest::sourcePathBytes("/resources"));
        qputenv("ZOQ_USER_DATA_DIR", sandbox.filePath("userdata").toUtf8());
        qputenv("ZOQ_PLUGIN_DATA_DIR", sandbox.filePath("plugindata").toUtf8());
    }

    // Installed themes are removed first so one test's imports do not appear as "exists (custom)"
    // in the next. The folder is cleared and "light" made active so every test starts from the
    // same colours.
    void init()
    {
        QDir(userThemesDir()).removeRecursively();
        window = servicetest::makeWindow();
        prompts = std::make_shared<ScriptedProvider>();
        window->setPromptProvider(prompts);
        setLastFolder(QString());
        syntax().setActiveThemeId(QStringLiteral("light"));
    }

    // Any dialog a test left open is deleted before the window goes, so importDialogs finds none
    // in the next test.
    void cleanup()
    {
        for (QDialog* dialog : importDialogs())
            delete dialog;
        window.reset();
    }

    void thePluginAddsItsCommandToTheViewMenu()
    {
        bool active = false;
        // The plug-in counts only when the host lists it under its id and marks it active.
        for (const auto& plugin : window->privateState()->pluginHost->loadedPlugins())
            active = active || (plugin.info.id == "org.zoq.themeimport" && plugin.active);
        QVERIFY(active);
        QVERIFY(openAction());
        const auto command = window->privateState()->pluginHost->commandInfo("themeimport.open");
        QVERIFY(command);
        QCOMPARE(command->title, std::string("Import Colour Theme"));
    }

    void aFolderIsListedPreviewedAndCancelRestoresTheColours()
    {
        const std::string before = syntax().activeTheme()->id;
        setLastFolder(fixtures("folder"));
        DialogParts parts = open();
        // The count includes the file that cannot be converted.
        QCOMPARE(parts.status->text(), QStringLiteral("4 theme files found."));
        QCOMPARE(parts.list->topLevelItemCount(), 4);

        QTreeWidgetItem* broken = parts.itemForFile("broken.xml");
        QVERIFY(broken);
        // A file that fails to convert stays listed but cannot be selected. It is greyed with the
        // disabled text colour and its error is in the tooltip.
        QVERIFY(!(broken->flags() & Qt::ItemIsSelectable));
        QCOMPARE(broken->text(0), QStringLiteral("broken.xml"));
        QCOMPARE(broken->foreground(0).color(), parts.list->palette().color(QPalette::Disabled, QPalette::Text));
        const QString tip = broken->toolTip(0);
        // The parser's message and line number vary, so only the tooltip's shape is matched.
        QVERIFY2(QRegularExpression("^This file could not be converted: malformed XML: .+ \\(line \\d+\\)$")
                     .match(tip)
                     .hasMatch(),
                 qPrintable(tip));

        QTreeWidgetItem* mine = parts.itemForFile("mine.jsonc");
        QCOMPARE(mine->text(0), QStringLiteral("Mine"));
        QCOMPARE(mine->text(1), QStringLiteral("VS Code"));
        QCOMPARE(mine->text(2), QStringLiteral("Dark"));
        // Column 3 reports that an installed theme already has this row's id, here a built-in one.
        QCOMPARE(parts.itemForFile("dark.xml")->text(3), QStringLiteral("exists (built-in)"));
        QCOMPARE(parts.itemForFile("dark.xml")->text(1), QStringLiteral("Notepad++"));

        // The first usable theme in name order is current and shown in the editors.
        QCOMPARE(parts.list->currentItem()->text(0), QStringLiteral("Base Slate"));
        QCOMPARE(parts.name->text(), QStringLiteral("Base Slate"));
        // Previewing changes the theme the controller shows without changing the stored active id,
        // which stays "light".
        QCOMPARE(syntax().activeTheme()->id, std::string("base-slate"));
        QCOMPARE(syntax().activeThemeId(), QStringLiteral("light"));
        parts.list->setCurrentItem(mine);
        QCOMPARE(syntax().activeTheme()->id, std::string("mine"));
        // This background comes from the file the theme includes, not from the theme itself.
        QCOMPARE(syntax().activeTheme()->chrome.defaultBack.value, 0x282c34u); // from the include

        // Once the dialog is gone, the preview has ended and the theme in use before opening shows
        // again.
        parts.cancel->click();
        QTRY_VERIFY(!parts.dialog);
        QCOMPARE(syntax().activeTheme()->id, before);
    }

    void importingTwoThemesInstallsBothAndNamesTheClash()
    {
        setLastFolder(fixtures("folder"));
        DialogParts parts = open();
        // broken.xml is named too, yet the status below counts only two imports.
        parts.select({"dark.xml", "mine.jsonc", "broken.xml"});
        QVERIFY(parts.import->isEnabled());
        parts.import->click();
        // The built-in owns the id "dark", so the installed copy gets the suffix "-2" and the
        // status explains the rename.
        QCOMPARE(parts.status->text(),
                 QStringLiteral("Imported 2 themes.\n\"dark\" was imported as \"dark-2\": a built-in theme already "
                                "uses the id \"dark\"."));
        QVERIFY(QFile::exists(userThemesDir() + "/dark-2.json"));
        QVERIFY(QFile::exists(userThemesDir() + "/mine.json"));
        QCOMPARE(parts.itemForFile("mine.jsonc")->text(3), QStringLiteral("exists (custom)"));
        // The row keeps its own id; only the installed copy was renamed.
        QCOMPARE(parts.itemForFile("dark.xml")->text(3), QStringLiteral("exists (built-in)"));

        QFile installed(userThemesDir() + "/dark-2.json");
        QVERIFY(installed.open(QIODevice::ReadOnly));
        // The written file is parsed back with the shared theme format, to show that name,
        // variant, colours and attribution survived writing.
        const auto theme = plugin::theme_format::parse(installed.readAll().toStdString());
        QVERIFY(theme);
        QCOMPARE(theme->name, std::string("dark"));
        QCOMPARE(theme->variant, std::string("dark"));
        QCOMPARE(theme->chrome.defaultBack.value, 0x1e1e1eu);
        QCOMPARE(theme->chrome.defaultFore.value, 0xd4d4d4u);
        // The attribution keeps the author named in the source file.
        QVERIFY(theme->attribution.find("Ansel Drury") != std::string::npos);
        bool listed = false;
        // The theme service must list the new id as a non-built-in theme, not merely have the file
        // on disk.
        for (const auto& summary : window->privateState()->themeService->themes())
            listed = listed || (summary.id == "dark-2" && !summary.builtIn);
        QVERIFY(listed);
    }

    void aDeclinedReplaceSkipsOnlyThatTheme()
    {
        // A custom theme with the same id is written and loaded first, so importing mine.jsonc has
        // to ask about replacing it.
        write(userThemesDir() + "/mine.json", "{\"id\": \"mine\", \"name\": \"Older Mine\", \"variant\": \"light\"}");
        syntax().reload();
        // Every prompt is answered No, which declines the replacement.
        prompts->answer = [](const prompt::Request&) { return prompt::Button::No; };
        setLastFolder(fixtures("folder"));
        DialogParts parts = open();
        QCOMPARE(parts.itemForFile("mine.jsonc")->text(3), QStringLiteral("exists (custom)"));
        parts.select({"base.json", "mine.jsonc"});
        parts.import->click();
        // Only base.json is counted. Declining one theme skips it without stopping the rest.
        QCOMPARE(parts.status->text(), QStringLiteral("Imported 1 theme."));
        QCOMPARE(prompts->asked.back().id, std::string("themeimport.replace"));
        QCOMPARE(prompts->asked.back().text, QStringLiteral("Replace the existing theme \"mine\"?"));
        QCOMPARE(prompts->asked.back().defaultButton, prompt::Button::No);
        QVERIFY(QFile::exists(userThemesDir() + "/base-slate.json"));
        // The older custom theme is left as it was.
        QCOMPARE(syntax().catalog().findTheme("mine")->name, std::string("Older Mine"));

        // Import and use of a theme whose replacement is declined activates nothing.
        parts.list->setCurrentItem(parts.itemForFile("mine.jsonc"));
        parts.importAndUse->click();
        // Import and use with a declined replacement leaves the dialog open.
        QVERIFY(parts.dialog && parts.dialog->isVisible());
        QCOMPARE(syntax().activeThemeId(), QStringLiteral("light"));
    }

    void importAndUseActivatesTheCurrentThemeAndCloses()
    {
        setLastFolder(fixtures("folder"));
        DialogParts parts = open();
        parts.list->setCurrentItem(parts.itemForFile("dark.xml"));
        parts.importAndUse->click();
        QTRY_VERIFY(!parts.dialog);
        // The id put in use is the renamed one, because the built-in keeps "dark".
        QCOMPARE(syntax().activeThemeId(), QStringLiteral("dark-2"));
        QCOMPARE(syntax().activeTheme()->id, std::string("dark-2"));
        QVERIFY(QFile::exists(userThemesDir() + "/dark-2.json"));
    }

    void detailEditsChangeTheRowsTheme()
    {
        setLastFolder(fixtures("folder"));
        DialogParts parts = open();
        parts.list->setCurrentItem(parts.itemForFile("dark.xml"));
        // This file states no variant, so the variant is guessed and stays editable.
        QVERIFY(parts.variant->isEnabled());
        QCOMPARE(parts.variantLabel->text(), QStringLiteral("Variant (guessed from the background):"));
        // The notes list the categories this theme gets from related ones because the file gave
        // them no colour of their own.
        QCOMPARE(parts.notes->text(), QStringLiteral("Filled from related categories: Documentation, Type, Character, "
                                                     "Number, Preprocessor, Operator, Function, Constant, "
                                                     "Variable, Tag, Attribute, Regular expression, Label"));
        // Index 1 is Light. The change shows at once in the preview and in the row's column 2.
        parts.variant->setCurrentIndex(1);
        QCOMPARE(syntax().activeTheme()->variant, std::string("light"));
        QCOMPARE(parts.list->currentItem()->text(2), QStringLiteral("Light"));

        // The field keeps the typed text as it is; the import turns "My Theme!" into the id
        // "my-theme".
        parts.id->clear();
        QTest::keyClicks(parts.id, "My Theme!");
        QCOMPARE(parts.id->text(), QStringLiteral("My Theme!"));
        parts.name->selectAll();
        QTest::keyClicks(parts.name, "Renamed");
        QCOMPARE(parts.list->currentItem()->text(0), QStringLiteral("Renamed"));
        parts.select({"dark.xml"});
        parts.import->click();
        QCOMPARE(parts.status->text(), QStringLiteral("Imported 1 theme."));
        const auto imported = syntax().catalog().findTheme("my-theme");
        QVERIFY(imported);
        QCOMPARE(imported->name, std::string("Renamed"));
        QCOMPARE(imported->variant, std::string("light"));

        // Emptied name and id fields give the fallback id and keep the name.
        parts.name->selectAll();
        // With both fields emptied, the row keeps its last name and the import falls back to the
        // id "imported-theme".
        QTest::keyClick(parts.name, Qt::Key_Delete);
        parts.id->selectAll();
        QTest::keyClick(parts.id, Qt::Key_Delete);
        QCOMPARE(parts.list->currentItem()->text(0), QStringLiteral("Renamed"));
        parts.import->click();
        QVERIFY(syntax().catalog().findTheme("imported-theme"));

        parts.list->setCurrentItem(parts.itemForFile("mine.jsonc"));
        // mine.jsonc states its variant, so the combo is locked and its tooltip says why.
        QVERIFY(!parts.variant->isEnabled());
        QCOMPARE(parts.variant->toolTip(), QStringLiteral("The file states the variant."));
        QCOMPARE(parts.variantLabel->text(), QStringLiteral("Variant:"));
    }

    void anIncludeOfASpecialFileIsSkippedAtOnce()
    {
        const QString folder = sandbox.filePath("special");
        QDir().mkpath(folder);
        const QString fifo = folder + "/pipe";
        // A named pipe blocks a plain read and /dev/zero never ends. Including them checks that
        // special files are passed over instead of read.
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        write(folder + "/zero.json",
              "{\"name\": \"Zero\", \"include\": \"/dev/zero\", \"colors\": {\"editor.background\": \"#101010\"}}");
        write(folder + "/pipe.json",
              "{\"name\": \"Pipe\", \"include\": \"./pipe\", \"colors\": {\"editor.background\": \"#202020\"}}");
        setLastFolder(folder);
        DialogParts parts = open();
        // Both themes still convert without their includes, so both rows stay selectable.
        QCOMPARE(parts.status->text(), QStringLiteral("2 theme files found."));
        QVERIFY(parts.itemForFile("zero.json")->flags() & Qt::ItemIsSelectable);
        QVERIFY(parts.itemForFile("pipe.json")->flags() & Qt::ItemIsSelectable);
    }

    void aFolderOfBrokenFilesPreviewsNothing()
    {
        const QString folder = sandbox.filePath("broken");
        // Unfinished XML and a JSON array, neither of which converts.
        write(folder + "/one.xml", "<NotepadPlus><GlobalStyles>");
        write(folder + "/two.json", "[{\"tokenColors\": []}]");
        setLastFolder(folder);
        DialogParts parts = open();
        QCOMPARE(parts.status->text(), QStringLiteral("2 theme files found."));
        // With nothing usable there is nothing to preview or import. The editors and buttons are
        // disabled and "light" stays shown.
        QVERIFY(!parts.name->isEnabled() && !parts.id->isEnabled() && !parts.variant->isEnabled());
        QVERIFY(!parts.import->isEnabled() && !parts.importAndUse->isEnabled());
        QCOMPARE(syntax().activeTheme()->id, std::string("light"));
        QCOMPARE(parts.itemForFile("two.json")->toolTip(2),
                 QStringLiteral("This file could not be converted: not a JSON object"));
    }

    void withoutAFolderItAsksAboutTheInstalledEditors()
    {
        prompts->answer = [](const prompt::Request&) { return prompt::Button::No; };
        DialogParts parts = open();
        // With no folder, the dialog offers to look for installed editors' themes. QTRY is used
        // because the prompt may come after open returns.
        QTRY_VERIFY(!prompts->asked.empty());
        QCOMPARE(prompts->asked.front().id, std::string("themeimport.detectInstalled"));
        QCOMPARE(prompts->asked.front().defaultButton, prompt::Button::Yes);
        // Answering No leaves an empty list and no status.
        QCOMPARE(parts.list->topLevelItemCount(), 0);
        QVERIFY(parts.status->text().isEmpty());
        QVERIFY(!parts.import->isEnabled() && !parts.importAndUse->isEnabled());
        parts.cancel->click();
        QTRY_VERIFY(!parts.dialog);

        // Yes scans the editors' folders under the home folder.
        write(QDir::homePath() + "/.vscode/extensions/pub.night-1.0/themes/night-color-theme.json",
              "{\"type\": \"dark\", \"colors\": {\"editor.background\": \"#000000\"}}");
        // Earlier prompts are cleared so front() is the new dialog's question.
        prompts->asked.clear();
        prompts->answer = [](const prompt::Request&) { return prompt::Button::Yes; };
        DialogParts again = open();
        QTRY_COMPARE(again.status->text(), QStringLiteral("1 installed theme file found."));
        // A found file is shown with a source label and its path inside that source, not the full
        // home path.
        QCOMPARE(again.list->topLevelItem(0)->text(4),
                 QStringLiteral("VS Code extensions/pub.night-1.0/themes/night-color-theme.json"));
        QCOMPARE(again.list->topLevelItem(0)->text(0), QStringLiteral("night"));
        // A detection scan does not store a last folder.
        QVERIFY(window->privateState()->settings->value(kLastFolder).toString().isEmpty());
        // The extension folder written under home is removed so later runs do not find it.
        QDir(QDir::homePath() + "/.vscode").removeRecursively();
    }

    void browsingAndTheFolderFieldScan()
    {
        const QString folder = copyOfFolderFixture();
        // The scripted provider returns this folder when Browse asks for a directory.
        prompts->directory = folder;
        prompts->answer = [](const prompt::Request&) { return prompt::Button::No; };
        DialogParts parts = open();
        parts.browse->click();
        QCOMPARE(parts.folder->text(), QDir::toNativeSeparators(folder));
        QCOMPARE(parts.status->text(), QStringLiteral("4 theme files found."));
        QCOMPARE(prompts->directoryRequests.back().id, std::string("themeimport.folder"));
        // Browsing stores the chosen folder as the last folder.
        QCOMPARE(window->privateState()->settings->value(kLastFolder).toString(), folder);

        // Return with the same folder keeps the list; another folder is scanned.
        write(folder + "/extra.json", "{\"tokenColors\": []}");
        // extra.json was added, but Return with an unchanged folder does not rescan, so the count
        // stays four.
        QTest::keyClick(parts.folder, Qt::Key_Return);
        QCOMPARE(parts.status->text(), QStringLiteral("4 theme files found."));
        // The npp fixture holds three theme files.
        parts.folder->setText(fixtures("npp"));
        QTest::keyClick(parts.folder, Qt::Key_Return);
        QCOMPARE(parts.status->text(), QStringLiteral("3 theme files found."));
        QVERIFY(parts.dialog && parts.dialog->isVisible()); // Return pressed no button
    }

    void theCommandOpensOneDialogAndAFreshOneAfterClosing()
    {
        setLastFolder(fixtures("folder"));
        DialogParts first = open();
        // Triggering again while a dialog is open gives no second dialog.
        openAction()->trigger();
        QCOMPARE(importDialogs().size(), 1);
        first.cancel->click();
        QTRY_VERIFY(!first.dialog);

        // After a close, a new dialog is built and picks up the changed last folder.
        setLastFolder(fixtures("npp"));
        DialogParts second = open();
        QCOMPARE(second.folder->text(), fixtures("npp"));
        QCOMPARE(second.status->text(), QStringLiteral("3 theme files found."));
    }

    void shutdownClosesTheDialogAndEndsThePreview()
    {
        setLastFolder(fixtures("folder"));
        DialogParts parts = open();
        QCOMPARE(syntax().activeTheme()->id, std::string("base-slate"));
        // Shutting the host down closes the dialog at once, ends the preview back to "light", and
        // removes the command and its menu entry.
        window->privateState()->pluginHost->shutdownAll();
        QVERIFY(!parts.dialog);
        QCOMPARE(syntax().activeTheme()->id, std::string("light"));
        QVERIFY(!window->privateState()->pluginHost->commandInfo("themeimport.open"));
        QVERIFY(!openAction());
    }
};

// QTEST_MAIN creates a QApplication, which the window and dialogs need.
QTEST_MAIN(TestThemeImportPlugin)
#include "tst_themeimportplugin.moc"
