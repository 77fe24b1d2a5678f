// The theme editor plug-in, loaded by the real plug-in host into the real main
// window: its page in the real Preferences dialog over the shipped themes and
// a temporary user data folder, Qt's own dialogs answered as a user would, and
// the editor recoloured by what Apply wrote.
#include <QtTest>

#include <deque>
#include <functional>

#include <QApplication>
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include "ScintillaEditBase.h"
#include "ThemeFiles.h"
#include "app/MainWindowFixture.h"
#include "app/UiServiceTestSupport.h"
#include "editor/IEditorView.h"
#include "preferences/SettingsDialog.h"
#include "prompts/QtPromptProvider.h"
#include "support/FilePermissions.h"
#include "support/TestPaths.h"

using namespace ZOQ;
using themetest::readFile;
using themetest::themeJson;
using themetest::writeFile;

namespace {

// Scintilla returns a style's background as 0x00BBGGRR, so editorBackground below unpacks the red,
// green and blue bytes from the low end.
constexpr int kStyleGetBack = 2482; // SCI_STYLEGETBACK
constexpr int kStyleDefault = 32;   // STYLE_DEFAULT

// Runs fn on the next modal dialog of type T once it is shown.
template <typename T>
void whenShown(std::function<void(T*)> fn)
{
    // The handler is armed before the call that opens the dialog, because that call blocks in the
    // dialog's own event loop; timers still fire there. The handler runs every 10 ms until a modal
    // widget of type T is active.
    QTimer::singleShot(10, [fn] {
        if (auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget())) {
            fn(dialog);
            return;
        }
        // The modal widget is not up yet or is of another type, so it schedules itself again. It
        // stops only once a matching dialog has been handed to fn.
        whenShown<T>(fn);
    });
}

// The window's questions as Qt asks them, and its file choices from a queue:
// what a user picks in the program's file dialog.
class FileChoices final : public prompt::IProvider {
public:
    // Answers for the save and open questions, taken in order. When the queue is empty the answer
    // is empty, which reads as a cancelled dialog.
    std::deque<QString> paths;
    // Request ids of each file question asked, in order, so tests can check which dialog the
    // plug-in opened and how often.
    QStringList askedIds;

    // Everything but the file choices is passed to Qt's provider, so message boxes and similar
    // prompts come up as real modal dialogs that whenShown can answer.
    prompt::Button ask(QWidget* parent, prompt::Request const& request) override { return qt.ask(parent, request); }
    QString askSaveAsPath(QWidget*, prompt::SaveAsRequest const& request) override
    {
        askedIds << QString::fromStdString(request.id);
        return next();
    }
    QStringList askOpenPaths(QWidget*, prompt::OpenRequest const& request) override
    {
        askedIds << QString::fromStdString(request.id);
        const QString path = next();
        // An empty queue becomes an empty list rather than a list holding an empty path.
        return path.isEmpty() ? QStringList{} : QStringList{path};
    }
    QString askDirectory(QWidget* parent, prompt::DirectoryRequest const& request) override
    {
        return qt.askDirectory(parent, request);
    }
    prompt::TextResult askText(QWidget* parent, prompt::TextRequest const& request) override
    {
        return qt.askText(parent, request);
    }
    prompt::ItemResult askItem(QWidget* parent, prompt::ItemRequest const& request) override
    {
        return qt.askItem(parent, request);
    }
    prompt::ReviewResult reviewChanges(QWidget* parent, prompt::ReviewRequest const& request) override
    {
        return qt.reviewChanges(parent, request);
    }

private:
    QString next()
    {
        if (paths.empty())
            return {};
        QString path = paths.front();
        paths.pop_front();
        return path;
    }
    prompt::QtPromptProvider qt;
};

} // namespace

// Each test gets a fresh main window loaded with the plug-in, and a prompt provider whose file
// answers it queues. The helpers only work while inPreferences has the dialog open, because
// pageWidget and preferences are set only then.
class TestThemeEditorPlugin : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    std::unique_ptr<MainWindow> window;
    SettingsDialog* preferences = nullptr;
    QWidget* pageWidget = nullptr;
    QStringList messages;
    std::shared_ptr<FileChoices> files;

    QString userThemes() const { return dir.filePath(QStringLiteral("userdata/themes")); }

    // Opens Edit › Preferences at the Themes page, runs the scenario in it and
    // closes the dialog.
    void inPreferences(const std::function<void()>& scenario)
    {
        // Set only when the Themes page was found and the scenario ran, so a missing page fails
        // the test instead of passing silently.
        bool ran = false;
        whenShown<SettingsDialog>([&](SettingsDialog* dialog) {
            preferences = dialog;
            // Selects the "Themes" item only when its parent is "Syntax Colouring", so a
            // same-named item elsewhere in the tree is not picked.
            for (QTreeWidgetItemIterator it(dialog->categoryTree()); *it; ++it) {
                if ((*it)->text(0) == QLatin1String("Themes") && (*it)->parent()
                    && (*it)->parent()->text(0) == QLatin1String("Syntax Colouring"))
                    dialog->categoryTree()->setCurrentItem(*it);
            }
            QWidget* current = dialog->pageStack()->currentWidget();
            auto* list = current ? current->findChild<QListWidget*>(QStringLiteral("themeList")) : nullptr;
            // Climbs three levels from the list to the widget that also holds the page's buttons,
            // swatches and notice label. This depends on how the page nests its widgets.
            pageWidget = list ? list->parentWidget()->parentWidget()->parentWidget() : nullptr;
            if (pageWidget) {
                ran = true;
                scenario();
            }
            // Reject, not accept: whatever the scenario did not apply itself is thrown away when
            // the dialog closes.
            dialog->reject();
        });
        // Blocks until the handler above rejects the dialog. The pointers are cleared afterwards
        // because the dialog and its page are gone.
        window->privateState()->menus.editPreferences->trigger();
        preferences = nullptr;
        pageWidget = nullptr;
        QVERIFY2(ran, "the Themes page was not shown");
    }

    QListWidget* list() const { return pageWidget->findChild<QListWidget*>(QStringLiteral("themeList")); }
    QStringList texts() const
    {
        QStringList out;
        for (int i = 0; i < list()->count(); ++i)
            out << list()->item(i)->text();
        return out;
    }
    // Matches the theme id stored under Qt::UserRole, not the text shown. An id that is not listed
    // leaves the current row as it is.
    void select(const QString& id)
    {
        for (int i = 0; i < list()->count(); ++i) {
            if (list()->item(i)->data(Qt::UserRole).toString() == id)
                list()->setCurrentRow(i);
        }
    }
    QPushButton* button(const QString& name) const { return pageWidget->findChild<QPushButton*>(name); }
    // The colour dialog's answer is armed before the click, since the click opens it modally. The
    // swatch button then shows the colour as hex, upper case as the tests check, e.g. "#FF00FF".
    void pickColour(const QString& swatch, const QColor& colour)
    {
        whenShown<QColorDialog>([colour](QColorDialog* dialog) {
            dialog->setCurrentColor(colour);
            dialog->accept();
        });
        button(swatch)->click();
    }
    void chooseFile(const QString& path) { files->paths.push_back(path); }
    // Records a message as "title|text" and dismisses it. It must be called before the action that
    // raises the box.
    void noteMessage()
    {
        whenShown<QMessageBox>([this](QMessageBox* box) {
            messages << box->windowTitle() + QLatin1Char('|') + box->text();
            box->accept();
        });
    }
    void applyPreferences() { preferences->buttons()->button(QDialogButtonBox::Apply)->click(); }
    // An invalid QColor comes back when the document has no tab or its view is not a Scintilla
    // editor.
    QColor editorBackground(std::uint64_t document)
    {
        MainWindow::EditorTab* tab = window->tabForDocument(document);
        auto* editor = tab && tab->view ? qobject_cast<ScintillaEditBase*>(tab->view->nativeHost()) : nullptr;
        if (!editor)
            return {};
        const auto bgr = static_cast<std::uint32_t>(editor->send(kStyleGetBack, kStyleDefault));
        return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
    }

private slots:
    void initTestCase()
    {
        useProgramSettingsIdentity();
        const QString plugins = dir.filePath(QStringLiteral("plugins"));
        QVERIFY(QDir().mkpath(plugins));
        // Only the built plug-in is copied into a private folder, so discovery finds exactly that
        // one. The empty ZOQ_PLUGIN_PATH adds no other search path.
        QVERIFY(QFile::copy(QStringLiteral(ZOQ_HAZELQUAY_PLUGIN),
                            plugins + QLatin1Char('/') + QFileInfo(ZOQ_HAZELQUAY_PLUGIN).fileName()));
        qputenv("ZOQ_PLUGIN_DIR", plugins.toUtf8());
        qputenv("ZOQ_PLUGIN_PATH", QByteArray());
        // Shipped themes come from the source tree's resources, while user and plug-in data stay
        // inside the temporary folder.
        qputenv("ZOQ_RESOURCE_DIR", zoqtest::sourcePathBytes("/resources"));
        qputenv("ZOQ_USER_DATA_DIR", dir.filePath(QStringLiteral("userdata")).toUtf8());
        qputenv("ZOQ_PLUGIN_DATA_DIR", dir.filePath(QStringLiteral("plugindata")).toUtf8());
    }

    void init()
    {
        // Each test starts with only my-file.json among the user themes, whatever an earlier test
        // saved.
        QDir(userThemes()).removeRecursively();
        // A user theme in a file named otherwise than its id.
        QVERIFY(writeFile(userThemes() + "/my-file.json", themeJson("mine", "Mine", "dark")));
        window = servicetest::makeWindow();
        // A fresh provider per test keeps askedIds and the queued paths from leaking between
        // tests.
        files = std::make_shared<FileChoices>();
        window->setPromptProvider(files);
        messages.clear();
    }

    void cleanup() { window.reset(); }

    // What the plug-in says of itself matches what its file says, and its page
    // goes with it.
    void thePluginReportsItselfAndTakesItsPageAlong()
    {
        const auto loaded = window->pluginHost()->loadedPlugins();
        const auto discovered = window->pluginHost()->discoveredPlugins();
        QCOMPARE(loaded.size(), std::size_t(1));
        QCOMPARE(discovered.size(), std::size_t(1));
        const plugin::PluginInfo& info = loaded[0].info;
        QVERIFY(loaded[0].active);
        QCOMPARE(info.id, std::string("org.zoq.themeeditor"));
        QCOMPARE(info.name, std::string("Theme Editor"));
        QCOMPARE(info.version, std::string("1.0.1"));
        QCOMPARE(info.vendor, std::string("ZOQ"));
        QCOMPARE(info.apiVersion, 1);
        QCOMPARE(info.apiMinorVersion, 0);
        QCOMPARE(discovered[0].id, info.id);
        QCOMPARE(discovered[0].name, info.name);
        QCOMPARE(discovered[0].version, info.version);
        QCOMPARE(discovered[0].vendor, info.vendor);
        QCOMPARE(discovered[0].description, info.description);
        QVERIFY(info.description.starts_with("Create and edit syntax-colour themes from Preferences."));

        const auto pages = window->pluginHost()->settingsPages();
        QCOMPARE(pages.size(), std::size_t(1));
        QCOMPARE(pages[0]->scope(), std::string("plugins/org.zoq.themeeditor"));
        QCOMPARE(pages[0]->category(), std::string("Syntax Colouring/Themes"));
        QCOMPARE(pages[0]->title(), std::string("Themes"));
        // After shutdown the host no longer offers the page, so a plug-in's page does not outlive
        // it.
        window->pluginHost()->shutdownAll();
        QVERIFY(window->pluginHost()->settingsPages().empty());
    }

    void preferencesListsShippedAndUserThemes()
    {
        inPreferences([this] {
            // Each entry reads "name — origin, variant". The shipped Dark and Light come first,
            // then the user's Mine.
            QCOMPARE(texts(), (QStringList{"Dark  \u2014  Built-in, Dark", "Light  \u2014  Built-in, Light",
                                           "Mine  \u2014  Custom, Dark"}));
            select("light");
            auto* notice = pageWidget->findChild<QLabel*>(QStringLiteral("builtInNotice"));
            QVERIFY(notice->isVisible());
            QCOMPARE(notice->text(), QStringLiteral("Built-in theme \u2014 duplicate it to edit"));
            // Built-in themes cannot be edited or deleted in place, only duplicated.
            QVERIFY(!button("colourSwatch1")->isEnabled());
            QVERIFY(!button("deleteThemeButton")->isEnabled());
            QVERIFY(button("duplicateThemeButton")->isEnabled());

            // Listed by the id inside it, but no file of that name: nothing to edit.
            select("mine");
            QVERIFY(!notice->isVisible());
            QVERIFY(!button("colourSwatch1")->isEnabled());
            QVERIFY(!button("deleteThemeButton")->isEnabled());
        });
    }

    // Duplicate, a new default background and Apply: the copy is written where
    // the program loads user themes from, and the editor shows it at once.
    void anAppliedCopyRecoloursTheEditor()
    {
        const QString source = dir.filePath(QStringLiteral("a.cpp"));
        QVERIFY(writeFile(source, "int a;\n"));
        const std::uint64_t document = window->openFileAsDocument(source);
        // The current theme is set to the copy's id before the copy exists, so the write made by
        // Apply is what changes the editor. The check below shows the colour was not there
        // already.
        window->privateState()->settings->setValue(QStringLiteral("syntax/themeId"), QStringLiteral("dark-copy"));
        QVERIFY(editorBackground(document) != QColor("#336699"));

        inPreferences([this] {
            select("dark");
            // Duplicating "dark" gives a copy with id "dark-copy", and the copy becomes the
            // current item.
            button("duplicateThemeButton")->click();
            QCOMPARE(list()->currentItem()->data(Qt::UserRole).toString(), QStringLiteral("dark-copy"));
            pickColour("colourSwatch1", QColor("#336699"));
            QCOMPARE(button("colourSwatch1")->text(), QStringLiteral("#336699"));
            applyPreferences();
        });
        const auto written = readFile(userThemes() + "/dark-copy.json");
        QVERIFY2(written.contains("\"defaultBack\": \"#336699\""), written.constData());
        QCOMPARE(editorBackground(document), QColor("#336699"));

        // Without the plug-in the program still uses what it wrote.
        window.reset();
        const QString noPlugins = dir.filePath(QStringLiteral("no-plugins"));
        QVERIFY(QDir().mkpath(noPlugins));
        const QByteArray plugins = qgetenv("ZOQ_PLUGIN_DIR");
        // The plug-in folder is swapped only while the window is built, then restored so later
        // tests load the plug-in again.
        qputenv("ZOQ_PLUGIN_DIR", noPlugins.toUtf8());
        window = servicetest::makeWindow();
        qputenv("ZOQ_PLUGIN_DIR", plugins);
        QVERIFY(window->pluginHost()->settingsPages().empty());
        QCOMPARE(editorBackground(window->openFileAsDocument(source)), QColor("#336699"));
    }

    void reopeningWithoutApplyDiscardsEdits()
    {
        inPreferences([this] {
            // The new theme lives only in the page until Apply, and this dialog is rejected.
            button("newThemeButton")->click();
            QCOMPARE(list()->currentItem()->data(Qt::UserRole).toString(), QStringLiteral("custom"));
            pickColour("colourSwatch1", QColor("#ff00ff"));
            QCOMPARE(button("colourSwatch1")->text(), QStringLiteral("#FF00FF"));
        });
        inPreferences([this] {
            // Three entries means the unapplied "custom" is gone. The first New in this session
            // takes "custom" again, so the second gets "custom-2".
            QCOMPARE(texts().size(), 3);
            button("newThemeButton")->click();
            button("newThemeButton")->click();
            QCOMPARE(list()->currentItem()->data(Qt::UserRole).toString(), QStringLiteral("custom-2"));
        });
        QVERIFY(!QFileInfo::exists(userThemes() + "/custom.json"));
    }

    void importWarnsAboutWhatItCannotTake()
    {
        const QString array = dir.filePath(QStringLiteral("array.json"));
        // A top-level JSON array, not an object, so it is refused even though it holds an id.
        QVERIFY(writeFile(array, "[{\"id\": \"dark\"}]"));
        const QString evil = dir.filePath(QStringLiteral("evil-theme.json"));
        // The id in this file would climb out of the themes folder if used as a file name.
        QVERIFY(writeFile(evil, themeJson("../../evil", "Evil")));
        inPreferences([&] {
            chooseFile(array);
            noteMessage();
            button("importThemeButton")->click();
            chooseFile(evil);
            noteMessage();
            button("importThemeButton")->click();
            // Neither import added an entry, and Apply after them writes nothing.
            QCOMPARE(texts().size(), 3);
            applyPreferences();
        });
        QCOMPARE(files->askedIds, (QStringList{"themeeditor.import", "themeeditor.import"}));
        QCOMPARE(messages.size(), 2);
        QCOMPARE(messages[0], QStringLiteral("Import theme|That file is not a valid theme (it must be JSON with a "
                                             "non-empty \"id\")."));
        QVERIFY(messages[1].startsWith(QStringLiteral("Import theme|The theme id \"../../evil\"")));
        // No evil file appears beside the source file, under userdata, or among the user themes.
        QCOMPARE(QDir(dir.path()).entryList({"evil*"}), QStringList{"evil-theme.json"});
        QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("userdata/evil.json"))));
        QCOMPARE(QDir(userThemes()).entryList(QDir::Files), QStringList{"my-file.json"});
    }

    void exportWritesUnappliedEdits()
    {
        const QString target = dir.filePath(QStringLiteral("exported/dark-out.json"));
        QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("exported"))));
        inPreferences([&] {
            select("dark");
            button("duplicateThemeButton")->click();
            // The second swatch is the selection background, as the exported key below shows.
            pickColour("colourSwatch2", QColor("#0f0e0d"));
            chooseFile(target);
            button("exportThemeButton")->click();
        });
        QCOMPARE(files->askedIds, QStringList{"themeeditor.export"});
        QVERIFY(readFile(target).contains("\"selectionBack\": \"#0f0e0d\""));
        // The export wrote the page's unapplied state, and rejecting the dialog saved nothing
        // under userdata.
        QVERIFY(!QFileInfo::exists(userThemes() + "/dark-copy.json"));
    }

    // Last: it gives up the capabilities that let root write anywhere.
    void aSaveIntoAReadOnlyFolderWarns()
    {
        QVERIFY(ZOQ::test::enforceFilePermissions());
        // Read and list only, so Apply cannot create custom.json in the folder.
        QVERIFY(QFile::setPermissions(userThemes(), QFile::ReadOwner | QFile::ExeOwner));
        inPreferences([this] {
            button("newThemeButton")->click();
            noteMessage();
            applyPreferences();
        });
        // Write access is restored before the checks, so a failing check cannot leave the folder
        // unwritable for cleanup.
        QFile::setPermissions(userThemes(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QCOMPARE(messages.size(), 1);
        QVERIFY2(messages[0].startsWith("Themes|These themes could not be written to or removed from "),
                 qPrintable(messages[0]));
        // The message names the themes that failed, here the id "custom".
        QVERIFY(messages[0].endsWith("custom"));
        QVERIFY(!QFileInfo::exists(userThemes() + "/custom.json"));
    }
};

// A full QApplication, since the main window, dialogs and editors are widgets.
QTEST_MAIN(TestThemeEditorPlugin)
#include "tst_themeeditorplugin.moc"
