// The snippets plug-in loaded by the real plug-in host into the real main
// window: Tab expansion typed into a real view, the completion list, the
// settings page through the host's registry across restarts, and "New from
// Template...". Shipped and user files live in temporary resource and data
// folders named through the program's own variables.
#include <QtTest>

#include <sys/stat.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>

#include "SnippetsTestSupport.h"
#include "services/IClipboard.h"
#include "app/MainWindowFixture.h"
#include "app/shell/StderrCapture.h"
#include "app/UiServiceTestSupport.h"
#include "editor/IEditorView.h"
#include "support/FilePermissions.h"
#include "plugins/Orvanthe/engine/SnippetFiles.h"
#include "plugins/PluginMenus.h"
#include "plugins/PluginTestFiles.h"
#include "support/TestPaths.h"

using namespace ZOQ;
using plugintest::menuItem;
using plugintest::write;
using uitest::ScriptedProvider;

namespace {

// A C++-scoped snippet: field 1 has the default i and appears twice more as plain $1, field 2 has
// the default n, and $0 marks where the caret ends; the expected text in
// expandsForiAndWalksItsFields is derived from it.
constexpr const char* kFori = R"({"snippets": [{"prefix": "fori", "scopes": ["cpp"],
    "body": ["for (${1:i} = 0; $1 < ${2:n}; ++$1) {", "\t$0", "}"]}]})";

// Converts the view's selection to a QString so it can be compared with QStringLiteral values.
QString selected(IEditorView& view)
{
    return QString::fromStdString(view.selectedText());
}

// The rows of the completion list on screen, empty when none shows.
QStringList completionRows()
{
    QStringList rows;
    for (QWidget* widget : QApplication::allWidgets()) {
        auto* list = qobject_cast<QListWidget*>(widget);
        // The template dialog's list is excluded by its object name and hidden lists are skipped,
        // so only a list on screen other than the template picker counts.
        if (!list || !list->isVisible() || list->objectName() == QLatin1String("templateList"))
            continue;
        for (int i = 0; i < list->count(); ++i)
            rows << list->item(i)->text();
    }
    return rows;
}

} // namespace

// End-to-end cases run under QTEST_MAIN: one sandbox folder lasts for the whole run, and each case
// builds its own MainWindow through start or restart.
class TestSnippetsPlugin : public QObject {
    Q_OBJECT

    QTemporaryDir sandbox;
    // Owned here, so reset() destroys the window; restart and cleanup rely on this to drop the old
    // window and its plug-in host.
    std::unique_ptr<MainWindow> window;
    // Shared by every window of the run; its asked list records each prompt and is cleared in
    // init.
    std::shared_ptr<ScriptedProvider> prompts;

    QString resources() const { return sandbox.filePath("resources"); }
    QString shippedDir() const { return resources() + "/snippets"; }
    QString templatesDir() const { return resources() + "/templates"; }
    // The plug-in's folder under the plug-in data root set in initTestCase; user snippets live in
    // its snippets subfolder and user templates in its templates subfolder.
    QString dataDir() const { return sandbox.filePath("plugindata/org.zoq.snippets"); }
    QString userDir() const { return dataDir() + "/snippets"; }
    QString userFile() const { return userDir() + "/user.json"; }

    void start(const StartupOptions& options = {})
    {
        window = std::make_unique<MainWindow>(options);
        // Messages go to a sink that drops them instead of being shown.
        window->setMessageSink([](const char*, const QString&, const QString&) {});
        // Prompts go to the scripted provider, which records them for the save-failure case.
        window->setPromptProvider(prompts);
    }

    // A restart of the program as far as the plug-in can tell: a new window
    // whose plug-in host loads the plug-in afresh and reads the folders again.
    void restart(const StartupOptions& options = {})
    {
        // The old window is destroyed before the new one is built, so the two never exist at once.
        window.reset();
        start(options);
    }

    // Finds the page by its title among the settings pages the host has registered; nullptr when
    // none matches.
    plugin::ISettingsPage* snippetsPage() const
    {
        for (plugin::ISettingsPage* page : window->privateState()->pluginHost->settingsPages()) {
            if (page->title() == "Snippets")
                return page;
        }
        return nullptr;
    }

    // The page's widget in a host widget of its own, as the preferences dialog shows it.
    QWidget* showPage(QWidget& parent)
    {
        plugin::ISettingsPage* page = snippetsPage();
        if (!page)
            qFatal("no Snippets page registered");
        // Each showing resets the page and creates a new widget under the given parent, which is
        // then shown.
        page->reset();
        QWidget* widget = page->createWidget(&parent);
        parent.show();
        return widget;
    }

    // Reads one column of snippetTable; column 0 holds prefixes and column 3 the source label,
    // such as user, bundled or a file name marked read-only.
    static QStringList rows(QWidget* page, int column)
    {
        auto* table = page->findChild<QTableWidget*>("snippetTable");
        QStringList cells;
        for (int row = 0; row < table->rowCount(); ++row)
            cells << table->item(row, column)->text();
        return cells;
    }

    // Prefix and source are matched together because one prefix can appear both as a user copy and
    // as a shipped snippet; returns -1 when no row matches.
    static int rowOf(QWidget* page, const QString& prefix, const QString& source)
    {
        const QStringList prefixes = rows(page, 0);
        const QStringList sources = rows(page, 3);
        for (int row = 0; row < prefixes.size(); ++row) {
            if (prefixes[row] == prefix && sources[row] == source)
                return row;
        }
        return -1;
    }

    // Parses user.json straight from disk and returns an empty list when it cannot be opened, so a
    // missing file and an empty snippet list read the same.
    std::vector<snippets::Snippet> userFileSnippets() const
    {
        QFile file(userFile());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return snippets::parseSnippetFile(file.readAll().toStdString());
    }

    // A C++ document whose caret sits after the indentation of its third line.
    IEditorView* cppDocumentAtIndentedLine()
    {
        // The file uses CRLF line ends and a third line of four spaces, so every expected text
        // below keeps CRLF and that indentation.
        const QString path = sandbox.filePath("work/main.cpp");
        write(path, "int main()\r\n{\r\n    \r\n}\r\n");
        // Restarting with the file to open is how the document gets into a fresh window.
        restart(openingFiles({path}));
        window->show();
        // Keys are only sent once the window is exposed, activated and the editor holds focus.
        if (!QTest::qWaitForWindowExposed(window.get()))
            qFatal("window not exposed");
        window->activateWindow();
        IEditorView* view = window->currentEditor();
        view->grabFocus();
        view->setCaretPosition({2, 4, 0});
        return view;
    }

    // Types the prefix and Tab into the focused editor as a user does.
    static void typeAndTab(const char* prefix)
    {
        // Keys go to whatever widget has focus, as they would for a user.
        QWidget* focused = QApplication::focusWidget();
        QVERIFY(focused);
        QTest::keyClicks(focused, prefix);
        QTest::keyClick(focused, Qt::Key_Tab);
    }

    // The expansion of «fori» at the indented line walked with Tab.
    void expandsForiAndWalksItsFields(IEditorView& view)
    {
        // Body lines are joined with the document's CRLF and each gets the four spaces of the
        // caret line before its own text; only the first occurrence of field 1 shows its default
        // i, while the plain $1 occurrences stay empty.
        const std::string expected = "int main()\r\n{\r\n    for (i = 0;  < n; ++) {\r\n    \t\r\n    }\r\n}\r\n";
        QTRY_COMPARE(view.text(), expected);
        // Expansion selects the first field's default, so typing would replace it.
        QTRY_COMPARE(selected(view), QStringLiteral("i"));
        QWidget* focused = QApplication::focusWidget();
        QTest::keyClick(focused, Qt::Key_Tab);
        QCOMPARE(selected(view), QStringLiteral("n"));
        QTest::keyClick(focused, Qt::Key_Tab);
        // $0 lies after the body line's tab: find returns the offset of that tab within the tab,
        // CRLF, four spaces and brace, and adding one steps past it, giving an empty selection
        // there.
        const auto exit = static_cast<std::int64_t>(expected.find("\t\r\n    }") + 1);
        QCOMPARE(view.selectionRange().start, exit);
        QCOMPARE(view.selectionRange().end, exit);
        // The session is over: Tab now indents as usual, before the tab of the body.
        QTest::keyClick(focused, Qt::Key_Tab);
        const std::string after = view.text();
        QVERIFY(after.size() > expected.size());
        // Whatever the last Tab inserted starts at the exit point and its length is the growth of
        // the text; it must be only spaces or tabs, and everything after it must equal the
        // expected tail.
        const std::string typed = after.substr(static_cast<std::size_t>(exit), after.size() - expected.size());
        QVERIFY(typed.find_first_not_of(" \t") == std::string::npos);
        QCOMPARE(after.substr(static_cast<std::size_t>(exit) + typed.size()), expected.substr(exit));
    }

private slots:
    void initTestCase()
    {
        // The cases read the plug-in's information lines from the terminal,
        // which shows them only when asked to.
        qputenv("ZOQ_LOG_LEVEL", "info");
        useProgramSettingsIdentity();
        const QString plugins = sandbox.filePath("plugins");
        QDir().mkpath(plugins);
        // The built plug-in is copied into a plug-in folder of the sandbox, which ZOQ_PLUGIN_DIR
        // names below.
        QVERIFY(QFile::copy(QStringLiteral(ZOQ_ORVANTHE_PLUGIN),
                            plugins + QLatin1Char('/') + QFileInfo(ZOQ_ORVANTHE_PLUGIN).fileName()));
        // The shipped data the window needs, beside snippet folders of the test's own.
        QDir().mkpath(resources());
        // Colorizers, themes and keymaps are symbolic links to the source resources, while the
        // snippets and templates folders under resources belong to the test.
        for (const char* folder : {"colorizers", "themes", "keymaps"})
            QVERIFY(QFile::link(zoqtest::sourcePath("/resources/") + QLatin1String(folder),
                                resources() + QLatin1Char('/') + QLatin1String(folder)));
        // These variables are set before any window exists, so every start reads the sandbox
        // folders.
        qputenv("ZOQ_PLUGIN_DIR", plugins.toUtf8());
        qputenv("ZOQ_PLUGIN_PATH", QByteArray());
        qputenv("ZOQ_RESOURCE_DIR", resources().toUtf8());
        qputenv("ZOQ_USER_DATA_DIR", sandbox.filePath("userdata").toUtf8());
        qputenv("ZOQ_PLUGIN_DATA_DIR", sandbox.filePath("plugindata").toUtf8());
        prompts = std::make_shared<ScriptedProvider>();
    }

    void init()
    {
        // Each case starts from only the shipped cpp.json below: the shipped, template and plug-in
        // data folders are emptied, and recorded prompts and settings are cleared.
        for (const QString& folder : {shippedDir(), templatesDir(), dataDir()})
            QDir(folder).removeRecursively();
        // Two shipped C++ snippets, for and cls, which later cases expect as bundled rows.
        write(shippedDir() + "/cpp.json", R"({"language": ["cpp"], "snippets": [
            {"prefix": "for", "description": "shipped loop", "body": ["for (;;) {", "\t$0", "}"]},
            {"prefix": "cls", "body": ["class ${1:Name} {};"]}]})");
        prompts->asked.clear();
        QSettings().clear();
    }

    // Destroying the window after each case keeps its state out of the next case.
    void cleanup() { window.reset(); }

    void typedPrefixAndTabExpandAndWalkTheFields_data()
    {
        QTest::addColumn<bool>("completion");
        QTest::newRow("completion list off") << false;
        // The list is open when Tab comes: accepting the snippet row expands it.
        QTest::newRow("completion list on") << true;
    }

    void typedPrefixAndTabExpandAndWalkTheFields()
    {
        QFETCH(bool, completion);
        write(userFile(), kFori);
        // Settings are written before the window starts; with a minimum prefix of 2, typing fori
        // is enough for the list to open when it is enabled.
        QSettings().setValue("completion/enabled", completion);
        QSettings().setValue("completion/minPrefix", 2);
        IEditorView* view = cppDocumentAtIndentedLine();
        QWidget* focused = QApplication::focusWidget();
        QVERIFY(focused);
        QTest::keyClicks(focused, "fori");
        // Confirms the list state that Tab meets, so each row exercises the path it names.
        QCOMPARE(view->isCompletionActive(), completion);
        QTest::keyClick(focused, Qt::Key_Tab);
        expandsForiAndWalksItsFields(*view);
    }

    void snippetsAreInTheCompletionList()
    {
        write(userFile(), kFori);
        QSettings().setValue("completion/enabled", true);
        QSettings().setValue("completion/minPrefix", 2);
        IEditorView* view = cppDocumentAtIndentedLine();
        // Two letters meet the minimum prefix, so the list opens.
        QTest::keyClicks(QApplication::focusWidget(), "fo");
        QTRY_VERIFY(view->isCompletionActive());
        QTRY_VERIFY(completionRows().contains("fori"));
        QVERIFY(completionRows().contains("for"));
        QVERIFY(completionRows().contains("cls")); // the provider leaves filtering to the list
        // The list is closed before the restart that follows.
        view->cancelCompletion();

        // Plain text has no C++ snippets.
        const QString notes = sandbox.filePath("work/notes.txt");
        write(notes, "fo");
        restart(openingFiles({notes}));
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        // The caret goes after the two letters of the plain-text file, and completion is then
        // asked for the active document directly.
        window->currentEditor()->setCaretPosition({0, 2, 0});
        window->triggerCompletionFor(window->privateState()->activeDocumentId());
        QVERIFY(!completionRows().contains("fori"));
    }

    void malformedFilesAreSkippedAndTheRestLoad()
    {
        write(userFile(), kFori);
        write(userDir() + "/broken.json", R"({"snippets": [{"prefix": "lost", "body": ["x"]})");
        write(shippedDir() + "/aaa-broken.json", "[1, 2");
        // Capture starts before the window so the plug-in's start-up lines are recorded;
        // initTestCase set the log level that makes them appear.
        StderrCapture capture;
        start();
        const QString log = QString::fromUtf8(capture.text());
        // Three snippets load, fori from user.json and the two shipped ones; each broken file is
        // skipped and logged with its path and reason without stopping the others.
        QVERIFY2(log.contains("Snippets plugin initialised (3 snippet(s) loaded)."), qPrintable(log));
        QVERIFY(log.contains("Snippets: skipped " + userDir() + "/broken.json: not valid JSON"));
        QVERIFY(log.contains("Snippets: skipped " + shippedDir() + "/aaa-broken.json: not valid JSON"));

        QWidget parent;
        QWidget* page = showPage(parent);
        // User rows come first, then the shipped ones in file order.
        QCOMPARE(rows(page, 0), (QStringList{"fori", "for", "cls"}));
        QCOMPARE(rows(page, 3), (QStringList{"user", "bundled", "bundled"}));
    }

    // Editing a shipped snippet makes one user copy that wins and survives a
    // restart as one copy; removing it brings the shipped one back. Snippets
    // of the user folder's other files are never copied into user.json.
    void editedShippedSnippetIsOneUserCopyAcrossRestarts()
    {
        // A second user-folder file whose snippet must stay read-only and never reach user.json.
        write(userDir() + "/extra.json", R"({"snippets": [{"prefix": "ext", "body": ["extra"]}]})");
        start();
        {
            QWidget parent;
            QWidget* page = showPage(parent);
            auto* table = page->findChild<QTableWidget*>("snippetTable");
            table->setCurrentCell(rowOf(page, "for", "bundled"), 0);
            // The answer is set up before the click because the edit dialog is modal and must be
            // filled in while it is open.
            snippetstest::answerEditDialog([](snippetstest::EditAnswer& dialog) {
                dialog.body->setPlainText("for (auto& ${1:x} : ${2:xs}) {\n\t$0\n}");
            });
            page->findChild<QPushButton*>("snippetEdit")->click();
            // The edit adds a user copy of for at the top, while the bundled for row is still
            // listed.
            QCOMPARE(rows(page, 3), (QStringList{"user", "extra.json (read-only)", "bundled", "bundled"}));
            snippetsPage()->apply();
        }
        // Only the edited copy is written; ext from extra.json stays out of user.json.
        QCOMPARE(userFileSnippets().size(), std::size_t(1));

        // Two rounds of restart and Apply check that reloading never duplicates the copy.
        for (int round = 0; round < 2; ++round) {
            restart();
            QWidget parent;
            QWidget* page = showPage(parent);
            QCOMPARE(rows(page, 0), (QStringList{"for", "ext", "for", "cls"}));
            QCOMPARE(rows(page, 3), (QStringList{"user", "extra.json (read-only)", "bundled", "bundled"}));
            // An Apply without changes writes nothing new.
            snippetsPage()->apply();
            QCOMPARE(userFileSnippets().size(), std::size_t(1));
        }

        IEditorView* view = cppDocumentAtIndentedLine();
        typeAndTab("for");
        // The user copy wins on expansion: its first field x is selected and its lines carry the
        // caret line's indentation.
        QTRY_COMPARE(selected(*view), QStringLiteral("x"));
        QVERIFY(view->text().find("for (auto& x : xs) {\r\n    \t\r\n    }") != std::string::npos);

        {
            QWidget parent;
            QWidget* page = showPage(parent);
            page->findChild<QTableWidget*>("snippetTable")->setCurrentCell(rowOf(page, "for", "user"), 0);
            page->findChild<QPushButton*>("snippetRemove")->click();
            snippetsPage()->apply();
        }
        // After removal user.json holds no snippets.
        QVERIFY(userFileSnippets().empty());
        view = cppDocumentAtIndentedLine();
        typeAndTab("for");
        // With the copy gone, the shipped for expands again, indented like the caret line.
        QTRY_VERIFY(view->text().find("    for (;;) {\r\n    \t\r\n    }") != std::string::npos);
    }

    void unwritableUserFolderIsShownAndThePageStaysUnsaved()
    {
        QVERIFY(ZOQ::test::enforceFilePermissions());
        write(userFile(), kFori);
        start();
        const QByteArray folder = QFile::encodeName(userDir());
        // The folder becomes read-only after the window has loaded user.json, so only the save is
        // affected.
        QVERIFY(::chmod(folder.constData(), 0500) == 0);
        QWidget parent;
        QWidget* page = showPage(parent);
        page->findChild<QTableWidget*>("snippetTable")->setCurrentCell(rowOf(page, "fori", "user"), 0);
        page->findChild<QPushButton*>("snippetRemove")->click();
        snippetsPage()->apply();
        ::chmod(folder.constData(), 0700);

        // Exactly one warning prompt with this id, and its text names the user file's path.
        QCOMPARE(prompts->asked.size(), std::size_t(1));
        QCOMPARE(prompts->asked[0].id, std::string("snippets.saveFailed"));
        QCOMPARE(prompts->asked[0].kind, prompt::Kind::Warning);
        QVERIFY(prompts->asked[0].text.contains(userFile()));
        auto* error = page->findChild<QLabel*>("snippetSaveError");
        QVERIFY(error->isVisible());
        // The failed Apply leaves user.json with its one snippet.
        QCOMPARE(userFileSnippets().size(), std::size_t(1)); // the old file is whole

        // Still unsaved when the page is shown again; Apply now writes it.
        page = showPage(parent);
        // Permissions are restored by now, so the pending removal is written and no second prompt
        // is recorded.
        snippetsPage()->apply();
        QCOMPARE(prompts->asked.size(), std::size_t(1));
        QVERIFY(userFileSnippets().empty());
    }

    void newFromTemplateOpensATitledUntitledDocument()
    {
        write(templatesDir() + "/c.json", R"({"templates": [
            {"name": "Notes", "body": ["notes"]},
            {"name": "C program", "suggestedName": "main.c", "body": ["/* $FILENAME, $DATE */", "$CLIPBOARD|$SELECTION"]}]})");
        // A user template under the plug-in data folder, which must be offered after the shipped
        // ones.
        write(dataDir() + "/templates/mine.json", R"({"templates": [{"name": "Mine", "body": ["mine"]}]})");
        start();
        // The clipboard text feeds $CLIPBOARD in the chosen template.
        window->clipboard()->setText("clipped");
        QAction* action = menuItem(window->menuBar(), "File", "New from Template...");
        QVERIFY(action);
        QStringList offered;
        // The scripted answer records the offered names, picks the second row and accepts the
        // dialog.
        snippetstest::answerModal("snippets.templateDialog", [&offered](QDialog& dialog) {
            auto* list = dialog.findChild<QListWidget*>("templateList");
            for (int i = 0; i < list->count(); ++i)
                offered << list->item(i)->text();
            list->setCurrentRow(1);
            return true;
        });
        action->trigger();
        QCOMPARE(offered, (QStringList{"Notes", "C program", "Mine"}));

        plugin::IEditorService& editor = *window->privateState()->editorService;
        const std::uint64_t doc = editor.activeDocument();
        // The tab takes its title from suggestedName, yet the document has no file path.
        QCOMPARE(window->tabForDocument(doc)->title, QStringLiteral("main.c"));
        QVERIFY(!editor.filePath(doc));
        const std::string today = QDate::currentDate().toString(Qt::ISODate).toStdString();
        // $FILENAME becomes main.c, $DATE the current date in ISO form, $CLIPBOARD the clipboard
        // text and $SELECTION nothing; the body's lines are joined with a plain line feed.
        QCOMPARE(editor.text(doc), "/* main.c, " + today + " */\nclipped|");

        // Cancelled: nothing is made.
        const std::size_t open = editor.openDocuments().size();
        // Answering false cancels the dialog, so the number of open documents must not change.
        snippetstest::answerModal("snippets.templateDialog", [](QDialog&) { return false; });
        action->trigger();
        QCOMPARE(editor.openDocuments().size(), open);
    }

    void withoutTemplatesTheCommandShowsNothing()
    {
        StderrCapture capture;
        start();
        bool asked = false;
        // The answer is kept in a QPointer and deleted at the end because no dialog ever takes it;
        // a QPointer whose target is already gone reads null, and deleting null does nothing.
        QPointer<QTimer> answering = snippetstest::answerModal("snippets.templateDialog", [&asked](QDialog&) {
            asked = true;
            return false;
        });
        const std::size_t open = window->privateState()->editorService->openDocuments().size();
        menuItem(window->menuBar(), "File", "New from Template...")->trigger();
        QVERIFY(!asked);
        QCOMPARE(window->privateState()->editorService->openDocuments().size(), open);
        // With the templates folder emptied by init, a log line takes the place of the dialog.
        QVERIFY(capture.text().contains("Snippets: no file templates found."));
        delete answering.data();
    }
};

QTEST_MAIN(TestSnippetsPlugin)
#include "tst_snippetsplugin.moc"
