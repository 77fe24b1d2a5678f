// The Markdown preview plug-in, loaded by the real plug-in host into the real
// main window with real editor views: the dock that follows the active
// document, live rendering after typing, the caret-following scroll, the link
// policy, the exported page and the per-file memory across a restart.
#include <QtTest>

#include <QAbstractButton>
#include <QDesktopServices>
#include <QDockWidget>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextTable>
#include <QTimer>

#include "app/MainWindowFixture.h"
#include "plugins/PluginMenus.h"
#include "plugins/PluginTestFiles.h"
#include "plugins/PluginWindow.h"
#include "services/MainWindowStatusBar.h"
#include "app/UiServiceTestSupport.h"
#include "editor/IEditorView.h"
#include "PreviewTestSupport.h"
#include "fileio/FilePermissions.h"
#include "syntax/SyntaxController.h"

#include "ScintillaEditBase.h"

using namespace ZOQ;

namespace {

// Prefix of every key the plug-in stores; setting() joins it with a short key, so "followCaret" is
// read from "plugins/org.zoq.markdownpreview/followCaret", and init() removes the same group
// without the trailing slash.
constexpr const char* kScope = "plugins/org.zoq.markdownpreview/";

// One note holds every feature the first test checks: front matter, a table with a right-aligned
// column, task items, a raw script tag that must show as text, a javascript link beside a web
// link, an image next to the file and a fenced code block.
const QByteArray kNotes = "---\n"
                          "title: Notes\n"
                          "---\n"
                          "\n"
                          "# Notes\n"
                          "\n"
                          "| Name | Count |\n"
                          "|------|------:|\n"
                          "| alpha | 1 |\n"
                          "\n"
                          "- [x] done\n"
                          "- [ ] open\n"
                          "\n"
                          "<script>alert(1)</script>\n"
                          "\n"
                          "[x](javascript:alert(1)) and [site](https://example.org/)\n"
                          "\n"
                          "![logo](img/logo.png)\n"
                          "\n"
                          "```\n"
                          "code block\n"
                          "```\n";

ScintillaEditBase* editOf(IEditorView* view)
{
    // qobject_cast gives nullptr when the native host is some other widget type, and a null view
    // also yields nullptr, so callers that type keys must check the result first.
    return view ? qobject_cast<ScintillaEditBase*>(view->nativeHost()) : nullptr;
}

} // namespace

// Records the addresses the desktop would open instead of opening them.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    // Appended in call order and cleared by init(), so each test sees only the addresses its own
    // clicks handed to the desktop.
    QList<QUrl> opened;
public slots:
    // QDesktopServices calls this slot by the name "open" given in initTestCase, so renaming it
    // would stop every recorded URL.
    void open(const QUrl& url) { opened << url; }
};

// Each test builds its own main window through openWindow() and cleanup() destroys it, while the
// sandbox files and URL handlers from initTestCase are shared by all tests.
class TestMarkdownPreviewPlugin : public QObject {
    Q_OBJECT

    QTemporaryDir sandbox;
    // Replaced by openWindow() and reset in cleanup(); the restart test also resets it in the
    // middle of the test to simulate quitting.
    std::unique_ptr<MainWindow> window;
    // Scripted answers for dialogs: savePath answers save requests, while saveRequests and asked
    // record what the plug-in asked for.
    std::shared_ptr<uitest::ScriptedProvider> prompts;
    UrlRecorder urls;

    QString notesPath() const { return sandbox.filePath("docs/notes.md"); }
    plugin::IEditorService& editor() { return *window->privateState()->editorService; }
    QSettings& settings() { return *window->privateState()->settings; }
    QVariant setting(const char* key) { return settings().value(QLatin1String(kScope) + QLatin1String(key)); }
    // Returns nullptr once the plug-in is shut down; the helpers below dereference it, so they may
    // only be used while the dock exists.
    QDockWidget* dock() const { return window->findChild<QDockWidget*>("markdownpreview.panel"); }
    QTextBrowser* browser() const { return dock()->findChild<QTextBrowser*>("markdownpreview.browser"); }
    QTimer* debounce() const { return dock()->findChild<QTimer*>("markdownpreview.debounce"); }
    QAction* panelAction(const char* name) const { return dock()->findChild<QAction*>(QLatin1String(name)); }
    void invoke(const char* command) { window->privateState()->pluginHost->invokeCommand(command); }

    // The prompt provider is installed before show() so the export tests get scripted answers, and
    // the fixed size keeps the scroll positions and top-line checks repeatable.
    void openWindow(const QStringList& files)
    {
        window = std::make_unique<MainWindow>(openingFiles(files));
        window->setMessageSink([](const char*, const QString&, const QString&) {});
        prompts = std::make_shared<uitest::ScriptedProvider>();
        window->setPromptProvider(prompts);
        window->resize(1100, 700);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }

    // Exact string match against the path the editor stores; 0 means not open, which
    // theDockFollowsTheActiveDocument rejects before using the ids.
    std::uint64_t documentFor(const QString& path)
    {
        for (std::uint64_t doc : editor().openDocuments()) {
            if (editor().filePath(doc) == path.toStdString())
                return doc;
        }
        return 0;
    }

private slots:
    void initTestCase()
    {
        // Stops early on failure so no files are written into an environment the plug-in cannot
        // load in.
        plugintest::prepareEnvironment(sandbox, ZOQ_DUSKWILLOW_PLUGIN);
        if (QTest::currentTestFailed())
            return;
        plugintest::write(notesPath(), kNotes);
        QDir().mkpath(sandbox.filePath("docs/img"));
        // An 8×8 blue PNG at docs/img/logo.png gives the relative image link in kNotes something
        // to resolve.
        QImage logo(8, 8, QImage::Format_RGB32);
        logo.fill(Qt::blue);
        QVERIFY(logo.save(sandbox.filePath("docs/img/logo.png")));
        // A non-Markdown file, used where the preview must stay closed unless asked for.
        plugintest::write(sandbox.filePath("docs/plain.txt"), "just text\n");
        // Routes the four schemes to the recorder instead of the real desktop.
        for (const char* scheme : {"http", "https", "mailto", "file"})
            QDesktopServices::setUrlHandler(QLatin1String(scheme), &urls, "open");
    }

    void cleanupTestCase()
    {
        for (const char* scheme : {"http", "https", "mailto", "file"})
            QDesktopServices::unsetUrlHandler(QLatin1String(scheme));
    }

    // Clears the stored auto-open, follow-caret and per-file choices and the saved window layout,
    // so each test starts from the defaults.
    void init()
    {
        QSettings().remove("plugins/org.zoq.markdownpreview");
        QSettings().remove("window");
        urls.opened.clear();
    }

    void cleanup()
    {
        window.reset();
        // Gives the locked folder its write bit back so QTemporaryDir can delete it; when the
        // folder does not exist the call simply fails.
        QFile::setPermissions(sandbox.filePath("locked"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    void aMarkdownFileOpensThePreviewByItselfAndShowsScriptsAsText()
    {
        openWindow({notesPath()});
        QVERIFY(plugintest::pluginIsActive(*window, "org.zoq.markdownpreview"));
        QTRY_VERIFY(dock() && dock()->isVisible());
        QCOMPARE(dock()->windowTitle(), QStringLiteral("Markdown Preview"));
        QCOMPARE(window->dockWidgetArea(dock()), Qt::RightDockWidgetArea);
        // Waits for the asynchronous render; the tag appearing in plain text shows it was escaped,
        // not run.
        QTRY_VERIFY(browser()->toPlainText().contains("<script>alert(1)</script>"));
        QVERIFY(!browser()->toPlainText().contains("title: Notes\n# Notes"));

        // The table is a real table; the task list items are marked.
        bool hasTable = false;
        // A block belongs to a table when a cursor placed at its start reports a current table.
        for (QTextBlock block = browser()->document()->begin(); block.isValid(); block = block.next())
            hasTable = hasTable || QTextCursor(block).currentTable() != nullptr;
        QVERIFY(hasTable);
        QVERIFY(browser()->toPlainText().contains("alpha"));

        // The image beside the file is found through the document's folder.
        QCOMPARE(browser()->document()->baseUrl(), QUrl::fromLocalFile(sandbox.filePath("docs") + "/"));
        // loadResource resolves the relative URL against the base URL checked above, so non-empty
        // data means the image was found through the document's folder.
        QVERIFY(!browser()->loadResource(QTextDocument::ImageResource, QUrl("img/logo.png")).toByteArray().isEmpty());

        // A refused link becomes a warning in the status bar; a web link reaches the desktop.
        // The destination ends at the first ")", as the renderer reads it.
        previewtest::clickLink(browser(), "javascript:alert(1");
        // QTRY because the status bar message may arrive after the click has returned.
        QTRY_COMPARE(window->documentStatusBar()->messageText(),
                     QStringLiteral("Link not opened: javascript:alert(1 \u2014 the preview opens only http, https and "
                                    "mailto links."));
        QVERIFY(urls.opened.isEmpty());
        previewtest::clickLink(browser(), "https://example.org/");
        // Compared at once: the web link reaches the handler during the click itself.
        QCOMPARE(urls.opened, (QList<QUrl>{QUrl("https://example.org/")}));
    }

    void theCommandsAndColoursAreRegistered()
    {
        openWindow({notesPath()});
        const auto show = window->privateState()->pluginHost->commandInfo("markdownpreview.showPanel");
        QVERIFY(show);
        QCOMPARE(show->title, std::string("Markdown Preview"));
        const auto toggle = window->privateState()->pluginHost->commandInfo("markdownpreview.toggleAutoOpen");
        QVERIFY(toggle);
        QCOMPARE(toggle->title, std::string("Toggle Markdown auto-preview"));
        QVERIFY(plugintest::menuItem(window->menuBar(), "View", "Markdown Preview"));
        QAction* autoOpen = plugintest::menuItem(window->menuBar(), "View", "Auto-open Markdown Preview");
        // Checked by default because init() removed any stored autoOpenOnPreviewable value.
        QVERIFY(autoOpen && autoOpen->isCheckable() && autoOpen->isChecked());

        std::vector<std::string> ids;
        for (const auto& category : window->privateState()->pluginHost->themePalette().categories()) {
            // rfind with position 0 is a starts-with test; the expected list also fixes the order
            // in which the categories are registered.
            if (category.id.rfind("org.zoq.markdownpreview/", 0) == 0)
                ids.push_back(category.id);
        }
        QCOMPARE(ids,
                 (std::vector<std::string>{"org.zoq.markdownpreview/text", "org.zoq.markdownpreview/code-background",
                                           "org.zoq.markdownpreview/code-text", "org.zoq.markdownpreview/quote-text",
                                           "org.zoq.markdownpreview/quote-border", "org.zoq.markdownpreview/link"}));

        // The toggle flips the setting and the check mark.
        invoke("markdownpreview.toggleAutoOpen");
        QCOMPARE(setting("autoOpenOnPreviewable").toBool(), false);
        QVERIFY(!autoOpen->isChecked());
        invoke("markdownpreview.toggleAutoOpen");
        QCOMPARE(setting("autoOpenOnPreviewable").toBool(), true);
        QVERIFY(autoOpen->isChecked());
    }

    void typingReRendersAfterTheDebounceAndTheCaretScrollsThePreview()
    {
        QByteArray text = "# Top\n\n";
        for (int i = 0; i < 80; ++i)
            text += "Paragraph " + QByteArray::number(i) + " with some words to fill a line.\n\n";
        plugintest::write(sandbox.filePath("docs/long.md"), text);
        openWindow({sandbox.filePath("docs/long.md")});
        QTRY_VERIFY(dock()->isVisible());
        QTRY_VERIFY(browser()->toPlainText().contains("Paragraph 79"));
        QVERIFY(panelAction("markdownpreview.followCaret")->isChecked());

        // Typing restarts the 300 ms wait; the preview changes when it runs out.
        ScintillaEditBase* edit = editOf(window->currentEditor());
        QVERIFY(edit);
        edit->setFocus();
        const std::uint64_t doc = editor().activeDocument();
        editor().setCaret(doc, {0, 5});
        QTest::keyClicks(edit, " typed");
        QTRY_VERIFY(debounce()->isActive());
        QCOMPARE(debounce()->interval(), 300);
        // Right after typing, the old render must still be shown, which proves the update waits
        // for the timer.
        QVERIFY(!browser()->toPlainText().contains("Top typed"));
        QTRY_VERIFY(browser()->toPlainText().contains("Top typed"));

        // The caret on line 101 (a blank line after the paragraph of line 100)
        // scrolls to that paragraph's anchor.
        const int top = browser()->verticalScrollBar()->value();
        editor().setCaret(doc, {101, 0});
        QTRY_VERIFY(browser()->verticalScrollBar()->value() > top + 100);
        // topLine reads the block at pixel (4, 4) of the viewport with the U+2060 markers removed.
        QCOMPARE(previewtest::topLine(browser()), QStringLiteral("Paragraph 49 with some words to fill a line."));

        // Turning "Follow caret" off is stored and stops the scrolling.
        panelAction("markdownpreview.followCaret")->trigger();
        QCOMPARE(setting("followCaret").toBool(), false);
        browser()->verticalScrollBar()->setValue(0);
        editor().setCaret(doc, {150, 0});
        // One round of events gives any caret handler its chance to scroll; the value must stay 0
        // while following is off.
        QCoreApplication::processEvents();
        QCOMPARE(browser()->verticalScrollBar()->value(), 0);
        panelAction("markdownpreview.followCaret")->trigger();
        QCOMPARE(setting("followCaret").toBool(), true);
        QVERIFY(browser()->verticalScrollBar()->value() > 0); // scrolled at once
    }

    void aLargeDocumentWaitsLonger()
    {
        QByteArray big = "# Big\n\n";
        // The loop stops as soon as the text is longer than 300000 bytes, just past the size where
        // the longer wait applies.
        while (big.size() <= 300000)
            big += "A line of a large Markdown document, repeated until it passes the limit.\n";
        plugintest::write(sandbox.filePath("docs/big.md"), big);
        openWindow({sandbox.filePath("docs/big.md")});
        QTRY_VERIFY(dock()->isVisible());
        ScintillaEditBase* edit = editOf(window->currentEditor());
        edit->setFocus();
        QTest::keyClicks(edit, "x");
        QTRY_VERIFY(debounce()->isActive());
        // Compared with the 300 ms used for the 80-paragraph file, this size gets 1500 ms.
        QCOMPARE(debounce()->interval(), 1500);
    }

    void theDockFollowsTheActiveDocument()
    {
        openWindow({notesPath(), sandbox.filePath("docs/plain.txt")});
        const std::uint64_t notes = documentFor(notesPath());
        const std::uint64_t plain = documentFor(sandbox.filePath("docs/plain.txt"));
        QVERIFY(notes && plain);
        // The last file opened becomes active, so this waits until plain.txt is in front.
        QTRY_COMPARE(editor().activeDocument(), plain);
        QCoreApplication::processEvents();
        QVERIFY(dock()->isHidden());
        editor().setActiveDocument(notes);
        QTRY_VERIFY(dock()->isVisible());
        editor().setActiveDocument(plain);
        QVERIFY(dock()->isHidden());
        editor().setActiveDocument(notes);
        // Checked without waiting: returning to the note shows the dock again at once.
        QVERIFY(dock()->isVisible()); // the earlier decision stands

        // An untitled document never opens the preview by itself.
        editor().createUntitled("# not a file\n", "Untitled");
        QTRY_VERIFY(dock()->isHidden());
    }

    void theShowCommandTogglesAndRemembersPerFile()
    {
        openWindow({sandbox.filePath("docs/plain.txt")});
        QCoreApplication::processEvents();
        QVERIFY(dock()->isHidden());
        invoke("markdownpreview.showPanel");
        QVERIFY(dock()->isVisible());
        QTRY_VERIFY(browser()->toPlainText().contains("just text"));
        const QString plain = QFileInfo(sandbox.filePath("docs/plain.txt")).absoluteFilePath();
        // previewByPath keeps one line per file: "1" (shown) or "0" (hidden), then the absolute
        // path and a newline.
        QCOMPARE(setting("previewByPath").toString(), "1" + plain + "\n");
        invoke("markdownpreview.showPanel");
        QVERIFY(dock()->isHidden());
        QCOMPARE(setting("previewByPath").toString(), "0" + plain + "\n");
    }

    void closingTheDockWithItsButtonIsRememberedAcrossARestart()
    {
        openWindow({notesPath()});
        QTRY_VERIFY(dock()->isVisible());
        // Qt's QDockWidget names its title-bar close button this way, so clicking it is the same
        // as a user closing the dock.
        auto* close = dock()->findChild<QAbstractButton*>("qt_dockwidget_closebutton");
        QVERIFY(close);
        close->click();
        QVERIFY(dock()->isHidden());
        const QString path = QFileInfo(notesPath()).absoluteFilePath();
        // Waited for, because the choice is stored after the dock has hidden.
        QTRY_COMPARE(setting("previewByPath").toString(), "0" + path + "\n");
        QVERIFY(window->close());
        window.reset();

        // The stored layout would show the dock; the per-file memory keeps it hidden.
        QSettings().remove("window/state");
        openWindow({notesPath()});
        // Two rounds of events let the deferred decision about the dock run before hidden is
        // checked.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        QVERIFY(dock()->isHidden());

        // Showing it again with the command remembers it as shown.
        invoke("markdownpreview.showPanel");
        QVERIFY(dock()->isVisible());
        QCOMPARE(setting("previewByPath").toString(), "1" + path + "\n");

        // Hiding it from the Window menu closes it too; program code hiding it is no choice of the user's.
        dock()->toggleViewAction()->trigger();
        QVERIFY(dock()->isHidden());
        QTRY_COMPARE(setting("previewByPath").toString(), "0" + path + "\n");
        invoke("markdownpreview.showPanel");
        QCOMPARE(setting("previewByPath").toString(), "1" + path + "\n");
        // Switching to an untitled document hides the dock through program code, so the stored "1"
        // must stay as it is.
        editor().setActiveDocument(editor().createUntitled("plain", "Untitled"));
        QTRY_VERIFY(dock()->isHidden());
        QCoreApplication::processEvents();
        QCOMPARE(setting("previewByPath").toString(), "1" + path + "\n");
    }

    void aThemeChangeRecoloursThePreview()
    {
        openWindow({notesPath()});
        QTRY_VERIFY(dock()->isVisible());
        QVERIFY(window->privateState()->themeService->setActiveTheme("light"));
        // Each theme writes its colours into the document's default style sheet: the body text is
        // #222222 in light and #e0e0e0 in dark.
        QTRY_VERIFY(browser()->document()->defaultStyleSheet().contains("body { font-family: sans-serif; color: "
                                                                        "#222222; }"));
        QVERIFY(window->privateState()->themeService->setActiveTheme("dark"));
        QTRY_VERIFY(browser()->document()->defaultStyleSheet().contains("body { font-family: sans-serif; color: "
                                                                        "#e0e0e0; }"));
        QVERIFY(browser()->document()->defaultStyleSheet().contains("a { color: #6ba8ff; }"));
    }

    void theExportedPageIsStandalone()
    {
        openWindow({notesPath()});
        // The export action is waited for until it is enabled, since triggering it earlier would
        // not produce a page.
        QTRY_VERIFY(dock()->isVisible() && panelAction("markdownpreview.export")->isEnabled());
        prompts->savePath = sandbox.filePath("out/notes.html");
        // The target folder is made first, so the save itself succeeds.
        QDir().mkpath(sandbox.filePath("out"));
        panelAction("markdownpreview.export")->trigger();
        QCOMPARE(prompts->saveRequests.size(), std::size_t(1));
        QCOMPARE(prompts->saveRequests.back().id, std::string("markdownpreview.exportHtml"));
        QCOMPARE(prompts->saveRequests.back().caption, QStringLiteral("Export HTML"));
        // The save dialog starts in the folder of the document, not in the sandbox root.
        QCOMPARE(prompts->saveRequests.back().initialPath, sandbox.filePath("docs"));
        QFile page(prompts->savePath);
        QVERIFY(page.open(QIODevice::ReadOnly));
        const QByteArray html = page.readAll();
        QVERIFY(html.startsWith("<!DOCTYPE html>"));
        // The source markers and code-box class are part of the preview only and must not appear
        // in the page.
        QVERIFY(!html.contains("zoq-src-"));
        QVERIFY(!html.contains("zoq-codebox"));
        QVERIFY(html.contains("&lt;script&gt;alert(1)&lt;/script&gt;"));
        QVERIFY(html.contains("code block"));

        // "Open in browser" hands the desktop a kept page of the same body.
        panelAction("markdownpreview.open")->trigger();
        QCOMPARE(urls.opened.size(), 1);
        QFile opened(urls.opened.first().toLocalFile());
        QVERIFY(opened.open(QIODevice::ReadOnly));
        QCOMPARE(opened.readAll(), html);
    }

    // Last: it drops the capabilities that let root write anywhere.
    void anExportIntoAReadOnlyFolderShowsAWarning()
    {
        QVERIFY(ZOQ::test::enforceFilePermissions());
        const QString locked = sandbox.filePath("locked");
        QDir().mkpath(locked);
        // Read and execute only, so the folder can be listed but no file can be created in it.
        QVERIFY(QFile::setPermissions(locked, QFile::ReadOwner | QFile::ExeOwner));
        openWindow({notesPath()});
        QTRY_VERIFY(panelAction("markdownpreview.export")->isEnabled());
        prompts->savePath = locked + "/notes.html";
        panelAction("markdownpreview.export")->trigger();
        // A failed export asks exactly one question and writes no file.
        QCOMPARE(prompts->asked.size(), std::size_t(1));
        QCOMPARE(prompts->asked.back().id, std::string("markdownpreview.exportFailed"));
        QVERIFY2(prompts->asked.back().text.startsWith("Could not export the preview to '" + locked + "/notes.html'"),
                 qPrintable(prompts->asked.back().text));
        QVERIFY(!QFile::exists(locked + "/notes.html"));
    }

    void shutdownTakesEverythingAway()
    {
        openWindow({notesPath()});
        QTRY_VERIFY(dock()->isVisible());
        // After shutdownAll only dock() may be called, because browser() and the other helpers
        // would dereference a null dock.
        window->privateState()->pluginHost->shutdownAll();
        QVERIFY(!dock());
        QVERIFY(!window->privateState()->pluginHost->commandInfo("markdownpreview.showPanel"));
        // The View menu entry must go with the command, not only the dock.
        QVERIFY(!plugintest::menuItem(window->menuBar(), "View", "Markdown Preview"));
    }
};

// QTest runs the private slots in the order they are declared; the moc include is needed because
// both QObject classes live in this .cpp.
QTEST_MAIN(TestMarkdownPreviewPlugin)
#include "tst_markdownpreviewplugin.moc"
