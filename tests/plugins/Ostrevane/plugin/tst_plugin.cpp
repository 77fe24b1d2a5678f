// The language server plug-in loaded by the real host into the real main
// window, with fake servers as real processes: its commands, menu items and
// log lines; the server log without a server; the four server items gated
// on the active document's server and its capabilities; the status segment;
// a server that exits at once restarted and then given up; a workspace
// folder opened through the workspace plug-in re-scoping one server and
// restarting another; stopping the plug-in with a log dialog open and
// CMake running; and files too large for a language server.
#include "plugins/Ostrevane/plugin/LspPluginWindow.h"

#include <QCheckBox>
#include <QDialog>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>

using namespace ZOQ;

namespace {

QWidget* logDialog()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == QLatin1String("lspServerLogDialog") && widget->isVisible())
            return widget;
    }
    return nullptr;
}

int openLogDialogs()
{
    int count = 0;
    for (QWidget* widget : QApplication::topLevelWidgets())
        count += widget->objectName() == QLatin1String("lspServerLogDialog") ? 1 : 0;
    return count;
}

QString labelText(QWidget* dialog, const char* name)
{
    auto* label = dialog->findChild<QLabel*>(QLatin1String(name));
    return label ? label->text() : QStringLiteral("<no label>");
}

QByteArray fakeDefinition(const char* language, const char* command, const char* extension, const QByteArray& mode,
                          const QByteArray& options = {}, int priority = 0)
{
    QByteArray args = "[\"" + mode + "\"";
    if (!options.isEmpty())
        args += ", \"" + QByteArray(options).replace("\"", "\\\"") + "\"";
    args += "]";
    return QByteArray("{\"language\": \"") + language + "\", \"command\": \"" + command + "\", \"args\": " + args
           + ", \"extensions\": [\"" + extension + "\"], \"priority\": " + QByteArray::number(priority) + "}";
}

} // namespace

class TestOstrevanePlugin : public QObject {
    Q_OBJECT

    lsptest::Session session;
    QString projects;

    QString project(const QString& name, bool marked = true)
    {
        const QString path = projects + QLatin1Char('/') + name;
        QDir().mkpath(marked ? path + "/.git" : path);
        return path;
    }
    QString file(const QString& path, const QByteArray& text = "text\n")
    {
        plugintest::write(path, text);
        return path;
    }
    bool enabled(QAction* action) const { return action && action->isEnabled(); }
    QList<bool> serverItems() const
    {
        return {enabled(session.codeNavigation("Go to Definition")), enabled(session.codeNavigation("Find References")),
                enabled(session.editEntry("Format Document")), enabled(session.editEntry("Rename Symbol"))};
    }

private slots:
    void initTestCase()
    {
        session.prepare();
        projects = session.sandbox.filePath("projects");
        session.fakeServerProgram("fakels");
        session.fakeServerProgram("plainls");
        session.fakeServerProgram("crashls");
    }
    void cleanup()
    {
        session.close();
        session.clearDefinitions();
        QTRY_VERIFY2(lsptest::liveDescendants().isEmpty(), qPrintable(lsptest::liveDescendants().join(", ")));
    }

    void loadsWithItsCommandsAndMenuItems();
    void serverLogWithoutAServer();
    void serverItemsFollowTheServerAndItsCapabilities();
    void serverThatExitsAtOnceIsRestartedThenGivenUp();
    void workspaceFolderReScopesOneServerAndRestartsAnother();
    void stoppingWithALogDialogOpenAndCmakeRunning();
    void settingsPageRestartsOnlyTheChangedLanguages();
    void manualCompletionWorksAgainAfterARestart();
    void aFileTooLargeForTheServerIsNotSentAndTheUserIsTold();
};

void TestOstrevanePlugin::loadsWithItsCommandsAndMenuItems()
{
    session.open();
    QVERIFY(session.logger.has("LSP: searching for language servers on: "));
    QVERIFY(session.logger.has("LSP provider plugin initialised."));

    struct Expected {
        const char* id;
        const char* title;
        const char* shortcut;
    };
    const Expected commands[] = {
        {"org.zoq.lsp.goToDefinition", "Go to Definition", "F12"},
        {"org.zoq.lsp.formatDocument", "Format Document", "Alt+Shift+F"},
        {"org.zoq.lsp.rename", "Rename Symbol", "Shift+F6"},
        {"org.zoq.lsp.findReferences", "Find References", "Shift+F12"},
        {"org.zoq.lsp.restartServers", "Restart Language Servers", ""},
        {"org.zoq.lsp.showServerLog", "Show Language Server Log", ""},
        {"org.zoq.lsp.generateCompileDb", "Generate compile database...", ""},
    };
    for (const Expected& command : commands) {
        QCOMPARE(session.host().commandTitle(command.id), std::string(command.title));
        QCOMPARE(session.host().commandShortcut(command.id), std::string(command.shortcut));
    }
    for (const char* title : {"Go to Definition", "Find References", "Restart Language Servers",
                              "Show Language Server Log", "Generate compile database..."})
        QVERIFY2(session.codeNavigation(title), title);
    QVERIFY(session.editEntry("Format Document"));
    QVERIFY(session.editEntry("Rename Symbol"));
    QVERIFY(session.window->findChild<QWidget*>("org.zoq.lsp.references"));

    // A plain text file: no server, the four server items off, the others on.
    session.openFile(file(projects + "/notes.txt"));
    QCOMPARE(serverItems(), (QList<bool>{false, false, false, false}));
    QVERIFY(enabled(session.codeNavigation("Restart Language Servers")));
    QVERIFY(enabled(session.codeNavigation("Show Language Server Log")));
    QCOMPARE(session.segment(), QString());
}

void TestOstrevanePlugin::serverLogWithoutAServer()
{
    session.open();
    session.codeNavigation("Show Language Server Log")->trigger();
    QWidget* dialog = logDialog();
    QVERIFY(dialog);
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Language Server Log"));
    QCOMPARE(labelText(dialog, "logHeader"), QStringLiteral("No language server is running."));
    QVERIFY(!dialog->findChild<QPlainTextEdit*>("logText")->isVisible());
    // Each use opens a dialog of its own; they go with the plug-in.
    session.codeNavigation("Show Language Server Log")->trigger();
    QCOMPARE(openLogDialogs(), 2);
    session.host().shutdownAll();
    QCOMPARE(openLogDialogs(), 0);
}

void TestOstrevanePlugin::serverItemsFollowTheServerAndItsCapabilities()
{
    session.definition("fake",
                       fakeDefinition("fake", "fakels", ".fk", "mirror", R"({"caps": {"renameProvider": false}})"));
    session.open();
    session.openFile(file(project("gated") + "/a.fk"));
    // Starting: everything off.
    QCOMPARE(serverItems(), (QList<bool>{false, false, false, false}));
    // Running: all but Rename, which the server said it cannot do.
    QTRY_COMPARE_WITH_TIMEOUT(serverItems(), (QList<bool>{true, true, true, false}), 20000);
    QCOMPARE(session.segment(), QStringLiteral("LSP: fake ✓"));

    // Another document without a server turns them off again.
    session.openFile(file(projects + "/other.txt"));
    QCOMPARE(serverItems(), (QList<bool>{false, false, false, false}));

    // Restarting empties the segment, and the server comes back.
    session.codeNavigation("Restart Language Servers")->trigger();
    QVERIFY(session.logger.has("Language servers restarted (1 document(s) re-opened)."));
    QTRY_COMPARE_WITH_TIMEOUT(session.segment(), QStringLiteral("LSP: fake ✓"), 20000);

    // The log names the language and its command.
    session.codeNavigation("Show Language Server Log")->trigger();
    QWidget* dialog = logDialog();
    QVERIFY(dialog);
    QCOMPARE(labelText(dialog, "logHeader"),
             QStringLiteral("The most recent output from the running language servers:"));
    QVERIFY(dialog->findChild<QPlainTextEdit*>("logText")->toPlainText().startsWith("fake (fakels)\n"));
}

void TestOstrevanePlugin::serverThatExitsAtOnceIsRestartedThenGivenUp()
{
    // Preferred over clangd for C++ files.
    session.definition("crash", fakeDefinition("cpp", "crashls", ".cpp", "exit", "3", -10));
    session.open();
    session.openFile(file(project("crashing") + "/main.cpp", "int main() {}\n"));
    QTRY_COMPARE_WITH_TIMEOUT(session.status(), QStringLiteral("cpp language server stopped - restarting..."), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(session.status(),
                              QStringLiteral("cpp language server stopped - giving up after 5 restarts. Check "
                                             "Preferences > Language Server."),
                              60000);
    QCOMPARE(session.segment(), QStringLiteral("LSP: cpp ⚠"));
    QCOMPARE(session.logger.count("Started cpp language server (crashls)"), 6);
    QCOMPARE(serverItems(), (QList<bool>{false, false, false, false}));
}

void TestOstrevanePlugin::workspaceFolderReScopesOneServerAndRestartsAnother()
{
    session.definition("fold", fakeDefinition("fold", "fakels", ".fo", "mirror", R"({"folders": true})"));
    session.definition("plain", fakeDefinition("plain", "plainls", ".pn", "mirror"));
    const QString primary = project("primary");
    const QString outer = project("outer", false);
    const QString nested = outer + "/nested";
    QDir().mkpath(nested + "/.git");
    session.open();
    session.openFile(file(primary + "/a.fo"));
    QTRY_COMPARE_WITH_TIMEOUT(session.segment(), QStringLiteral("LSP: fold ✓"), 20000);
    session.openFile(file(nested + "/b.fo"));
    QVERIFY(session.logger.has("fold language server: added workspace folder " + nested));
    session.openFile(file(nested + "/c.pn"));
    QTRY_COMPARE_WITH_TIMEOUT(session.segment(), QStringLiteral("LSP: fold ✓  plain ✓"), 20000);
    QCOMPARE(session.logger.count("Started plain language server"), 1);

    // File > Open Folder... through the workspace plug-in.
    session.prompts->directory = outer;
    session.host().invokeCommand("workspace.openFolder");
    QTRY_VERIFY_WITH_TIMEOUT(
        session.logger.has("fold language server: workspace folders updated (1 added, 1 removed)."), 10000);
    QVERIFY2(session.logger.has("Workspace root changed (none -> " + outer
                                + "); restarting 1 language server(s) that cannot be re-scoped in place."),
             qPrintable(session.logger.all()));
    QCOMPARE(session.logger.count("Started fold language server"), 1);
    QTRY_COMPARE(session.logger.count("Started plain language server"), 2);
    QVERIFY(session.logger.lines.filter("Started plain language server").last().endsWith(" in " + outer));
    QTRY_COMPARE_WITH_TIMEOUT(session.segment(), QStringLiteral("LSP: fold ✓  plain ✓"), 20000);
}

void TestOstrevanePlugin::stoppingWithALogDialogOpenAndCmakeRunning()
{
    // A configure that takes long, through a child process of its own.
    const QString root = project("slowcmake");
    file(root + "/CMakeLists.txt", "cmake_minimum_required(VERSION 3.13)\nproject(slow NONE)\n"
                                   "execute_process(COMMAND sleep 47)\n");
    file(root + "/main.cpp", "int main() { return 0; }\n");
    session.open();
    session.openFile(root + "/main.cpp");
    QTRY_VERIFY_WITH_TIMEOUT(session.segment().startsWith(QStringLiteral("LSP: cpp")), 20000);

    session.codeNavigation("Generate compile database...")->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(lsptest::liveDescendants().filter(" sleep").size() == 1, 20000);
    session.codeNavigation("Show Language Server Log")->trigger();
    QVERIFY(logDialog());

    session.host().shutdownAll();
    QCOMPARE(openLogDialogs(), 0);
    // Nothing of the plug-in is left running, and nothing calls back into it.
    QTRY_VERIFY2_WITH_TIMEOUT(lsptest::liveDescendants().isEmpty(), qPrintable(lsptest::liveDescendants().join(", ")),
                              10000);
    // Not even the configure's own child, which no longer has us as an ancestor.
    QTRY_VERIFY_WITH_TIMEOUT(lsptest::processesRunning("sleep 47").isEmpty(), 5000);
    QTest::qWait(500);
}

void TestOstrevanePlugin::settingsPageRestartsOnlyTheChangedLanguages()
{
    session.definition("fold", fakeDefinition("fold", "fakels", ".fo", "mirror"));
    session.definition("plain", fakeDefinition("plain", "plainls", ".pn", "mirror"));
    const QString root = project("settings");
    session.open();
    session.openFile(file(root + "/a.fo"));
    session.openFile(file(root + "/b.pn"));
    QTRY_COMPARE_WITH_TIMEOUT(session.segment(), QStringLiteral("LSP: fold ✓  plain ✓"), 20000);

    plugin::ISettingsPage* page = nullptr;
    for (plugin::ISettingsPage* candidate : session.host().settingsPages()) {
        if (candidate->scope() == "plugins/org.zoq.lsp")
            page = candidate;
    }
    QVERIFY(page);
    QWidget holder;
    QWidget* widget = page->createWidget(&holder);
    QVERIFY(widget);
    auto* plainGroup = widget->findChild<QWidget*>("server_plain");
    QVERIFY(plainGroup);
    auto* plainEnabled = plainGroup->findChild<QCheckBox*>("enabled");
    QVERIFY(plainEnabled && plainEnabled->isChecked());

    // Switched off: its server goes and leaves the segment; fold runs on.
    plainEnabled->setChecked(false);
    page->apply();
    QTRY_COMPARE(session.segment(), QStringLiteral("LSP: fold ✓"));
    QCOMPARE(session.logger.count("Started fold language server"), 1);

    // Switched on again: a server for the document that stayed open.
    plainEnabled->setChecked(true);
    page->apply();
    QTRY_COMPARE_WITH_TIMEOUT(session.segment(), QStringLiteral("LSP: fold ✓  plain ✓"), 20000);
    QCOMPARE(session.logger.count("Started plain language server"), 2);
    QCOMPARE(session.logger.count("Started fold language server"), 1);
}

// A completion asked of a server that is then restarted is never answered;
// the next manual completion must still reach the new server.
void TestOstrevanePlugin::manualCompletionWorksAgainAfterARestart()
{
    // The mode comes from the extra arguments: first a server that answers
    // nothing but "initialize", then, through the settings page, a working one.
    session.definition("fake", "{\"language\": \"fake\", \"command\": \"fakels\", \"extensions\": [\".fk\"]}");
    QSettings().setValue("plugins/org.zoq.lsp/servers/fake/args", "silent");
    session.open();
    session.openFile(file(project("completion") + "/c.fk", "alphabet\nal"));
    QTRY_COMPARE_WITH_TIMEOUT(session.segment(), QStringLiteral("LSP: fake ✓"), 20000);
    const std::uint64_t doc = session.editor().activeDocument();
    // The caret after "al", where the editor asks again when the answer comes.
    const std::int64_t end = std::int64_t(session.editor().text(doc).size());
    session.editor().setSelection(doc, {end, end});
    plugin::CompletionRequest manual{doc, "al", end, "fake", true};
    // The server's items, as the plug-in gives them (the host adds words of its own).
    const auto serverItems = [&](const plugin::CompletionRequest& request) {
        QStringList texts;
        for (const plugin::CompletionItem& item : session.host().gatherCompletions(request)) {
            if (item.kind == 3)
                texts << QString::fromStdString(item.text);
        }
        return texts;
    };
    QVERIFY(serverItems(manual).isEmpty()); // asked; the silent server never answers

    plugin::ISettingsPage* page = nullptr;
    for (plugin::ISettingsPage* candidate : session.host().settingsPages()) {
        if (candidate->scope() == "plugins/org.zoq.lsp")
            page = candidate;
    }
    QVERIFY(page);
    QWidget holder;
    QWidget* widget = page->createWidget(&holder);
    auto* args = widget->findChild<QWidget*>("server_fake")->findChild<QLineEdit*>("args");
    QVERIFY(args);
    args->setText("mirror");
    page->apply();
    QTRY_COMPARE_WITH_TIMEOUT(session.logger.count("Started fake language server"), 2, 20000);
    QTRY_COMPARE_WITH_TIMEOUT(session.segment(), QStringLiteral("LSP: fake ✓"), 20000);

    QVERIFY(serverItems(manual).isEmpty()); // asked again, of the new server
    // The answer is kept for the word and shown when the editor asks again.
    QTRY_VERIFY_WITH_TIMEOUT(serverItems(manual).contains("alphabet"), 8000);
}

void TestOstrevanePlugin::aFileTooLargeForTheServerIsNotSentAndTheUserIsTold()
{
    session.definition("fake", fakeDefinition("fake", "fakels", ".fk", "mirror"));
    session.open();
    constexpr qsizetype limit = qsizetype(16) << 20; // the largest document a server is given
    QByteArray text;
    text.reserve(limit + 1);
    while (text.size() < limit)
        text += "word word word word word word word word word word word word\n";
    text.truncate(limit);

    // One byte over: the file opens, no server starts, and the status bar says why.
    session.openFile(file(project("large") + "/big.fk", text + "x"));
    QVERIFY2(session.status().contains("big.fk is too large for the language server"), qPrintable(session.status()));
    QVERIFY(session.logger.has("big.fk is 16777217 bytes long"));
    QTest::qWait(300);
    QVERIFY(!session.logger.has("Started fake language server"));
    QVERIFY2(lsptest::liveDescendants().isEmpty(), qPrintable(lsptest::liveDescendants().join(", ")));
    QVERIFY(session.segment().isEmpty());

    // At the limit the server gets it; a key typed in it takes it over the
    // limit, and the server lets it go.
    session.openFile(file(project("large") + "/edge.fk", text));
    QTRY_COMPARE_WITH_TIMEOUT(session.segment(), QStringLiteral("LSP: fake ✓"), 20000);
    QVERIFY(!session.logger.has("no longer follows it"));
    session.window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(session.window.get()));
    session.window->currentEditor()->grabFocus();
    QWidget* target = QApplication::focusWidget();
    QVERIFY(target);
    QTest::keyClick(target, Qt::Key_Z);
    QCOMPARE(session.editor().length(session.editor().activeDocument()), std::int64_t(limit) + 1);
    QTRY_VERIFY_WITH_TIMEOUT(session.logger.has("the fake server no longer follows it"), 5000);
    QVERIFY2(session.status().contains("edge.fk has grown too large for the language server"),
             qPrintable(session.status()));
}

QTEST_MAIN(TestOstrevanePlugin)
#include "tst_plugin.moc"
