// The manager in the real main window with Debian's clangd on a CMake
// project, wired to the window's event bus the way the plug-in wires it:
// one clangd per project, diagnostics after typing and after a one-character
// overtype, an edit of a document that is not active reaching the server, a
// killed clangd cleared, reported and started again, and a full restart; the
// code actions: definition in the other file at the byte column after
// multi-byte text, references grouped by file, a rename across both files
// answered through the window's prompts, and formatting that is stable.
#include <QtTest>

#include <QProcess>
#include <QSplitter>
#include <QTemporaryDir>

#include <csignal>
#include <sys/types.h>
#include <unistd.h>

#include "ScintillaEditBase.h"
#include "app/MainWindowFixture.h"
#include "mainwindow/MainWindowImpl.h"
#include "plugin/Events.h"
#include "plugins/Ostrevane/discovery/ServerConfigLoading.h"
#include "plugins/Ostrevane/manager/ManagerTestSupport.h"
#include "plugins/Ostrevane/wire/QProcessTransport.h"
#include "plugins/PluginTestFiles.h"
#include "prompts/PromptProvider.h"
#include "pluginhost/InMemorySettings.h"
#include "support/TestPaths.h"

using namespace ZOQ;
using lsp::LspManager;
using lsp::ServerState;

namespace {

// Upper bound for every wait on clangd: its start, its diagnostics and its replies. It is generous
// because cross-file answers only arrive once clangd has indexed the CMake project.
constexpr int kClangdWaitMs = 60000;

// The clangd processes this test started.
std::vector<pid_t> clangdChildren()
{
    // Scans each numeric /proc entry and reads its stat line. It keeps a process only if its
    // command name starts with "clangd", its parent is this test process and it is not a zombie,
    // so a killed but unreaped clangd is not counted.
    std::vector<pid_t> found;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString& entry : entries) {
        bool number = false;
        const int pid = entry.toInt(&number);
        if (!number)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        // The command name sits in parentheses and may itself hold spaces or ')', so the first '('
        // and the last ')' bound it.
        const qsizetype open = line.indexOf('(');
        const qsizetype close = line.lastIndexOf(')');
        if (open < 0 || close < open)
            continue;
        const QByteArray name = line.mid(open + 1, close - open - 1);
        // Skips ") " after the name. For "123 (clangd) S 456 …", rest[0] is the state "S" and
        // rest[1] is the parent pid "456".
        const QList<QByteArray> rest = line.mid(close + 2).split(' ');
        // rest.size() > 2 guards the two fields read; only direct children of getpid() match, so a
        // clangd started by anything else is ignored.
        if (name.startsWith("clangd") && rest.size() > 2 && rest[1].toInt() == getpid() && rest[0] != "Z")
            found.push_back(pid_t(pid));
    }
    return found;
}

// The window's questions answered as a user would: the new name typed and
// Yes clicked; every question kept.
class RenameAnswers final : public prompt::IProvider {
public:
    // Returned by every text prompt; each test sets it before asking for a rename.
    QString newName;
    // Every message-box request, in order. The rename test clears it before each attempt so it
    // only holds the last round.
    std::vector<prompt::Request> asked;
    std::vector<prompt::TextRequest> texts;

    prompt::Button ask(QWidget*, prompt::Request const& request) override
    {
        asked.push_back(request);
        // A Question is answered Yes, which confirms the rename; every other kind is just
        // acknowledged with Ok.
        return request.kind == prompt::Kind::Question ? prompt::Button::Yes : prompt::Button::Ok;
    }
    // The file and list dialogs are never expected here and answer with empty results.
    QString askSaveAsPath(QWidget*, prompt::SaveAsRequest const&) override { return {}; }
    QStringList askOpenPaths(QWidget*, prompt::OpenRequest const&) override { return {}; }
    QString askDirectory(QWidget*, prompt::DirectoryRequest const&) override { return {}; }
    prompt::TextResult askText(QWidget*, prompt::TextRequest const& request) override
    {
        texts.push_back(request);
        // Accepts the text prompt with newName as if typed and confirmed.
        return {true, newName};
    }
    prompt::ItemResult askItem(QWidget*, prompt::ItemRequest const&) override { return {}; }
    prompt::ReviewResult reviewChanges(QWidget*, prompt::ReviewRequest const&) override { return {}; }
};

// "/* größe */ int ": 16 UTF-16 characters, 18 bytes.
constexpr const char* kOtherText = "/* größe */ int twice(int v) { return v * 2; }\n";
// Byte offset of "twice" in kOtherText: "ö" and "ß" take two UTF-8 bytes each, so a caret placed
// by UTF-16 count would land at 16 and fail the comparisons.
constexpr int kTwiceColumnInOther = 18;

} // namespace

// Each test gets a fresh shown MainWindow with other.cpp and main.cpp open and a manager whose cpp
// server has reached Ready. The compiled CMake project is made once for the whole class, and
// cleanup waits until no clangd child is left.
class TestClangdWindow : public QObject {
    Q_OBJECT

    QTemporaryDir sandbox;
    // Folder of the CMake project inside the sandbox, written once in initTestCase and reused by
    // every test.
    QString project;
    std::unique_ptr<MainWindow> window;
    test::RecordingLogger log;
    plugin_host::detail::InMemorySettings settings;
    std::unique_ptr<lsp::QtLspHostEnvironment> env;
    std::unique_ptr<LspManager> manager;
    // The bus handlers call through manager, so cleanup drops these tokens before resetting the
    // manager and the window.
    std::vector<plugin::SubscriptionToken> subscriptions;
    // Each state change reported by the manager, in order, with its language.
    std::vector<std::pair<std::string, ServerState>> states;
    // Each references result handed to the presenter: its header and its rows.
    std::vector<std::pair<std::string, std::vector<lsp::ReferenceRow>>> presented;
    // Installed as the window's prompt provider, so the manager's rename questions are answered
    // here.
    std::shared_ptr<RenameAnswers> answers;

    // The window's own editor service, the same object the manager is built on, so edits made here
    // go through the real window.
    plugin::IEditorService& editor() { return *window->privateState()->editorService; }
    std::vector<plugin::Diagnostic> shown(std::uint64_t doc)
    {
        // What the window would display: the diagnostics of every source merged for the document.
        return window->privateState()->diagnosticsService->merged(doc);
    }
    // Matches each open document's path against project/name; returns 0 when none matches, which
    // callers check with QVERIFY.
    std::uint64_t documentFor(const QString& name)
    {
        for (const std::uint64_t id : editor().openDocuments()) {
            if (editor().filePath(id).value_or("") == (project + "/" + name).toStdString())
                return id;
        }
        return 0;
    }
    ScintillaEditBase* viewOf(std::uint64_t id)
    {
        // The document's tab page holds the Scintilla widget; tests send real key events to it.
        return window->tabForDocument(id)->page->findChild<ScintillaEditBase*>();
    }
    bool mentions(std::uint64_t doc, const std::string& word)
    {
        // True if any shown diagnostic's message contains word as a substring.
        for (const plugin::Diagnostic& diagnostic : shown(doc)) {
            if (diagnostic.message.find(word) != std::string::npos)
                return true;
        }
        return false;
    }

    // What the plug-in object does: the manager made through its
    // constructor, the host's document events forwarded, and the documents
    // already open handed over.
    void startManager()
    {
        // Server definitions come from the source tree's resources; any load warning, or no
        // definition for "cpp", fails the setup.
        std::vector<std::string> warnings;
        std::vector<lsp::ServerConfig> configs = lsp::loadConfigsFrom(zoqtest::sourcePath("/resources/lsp-servers"),
                                                                      warnings);
        QVERIFY(warnings.empty());
        QVERIFY(!lsp::configsForLanguage(configs, "cpp").empty());
        env = std::make_unique<lsp::QtLspHostEnvironment>([] { return std::string(); });
        // Each launch gets a new QProcessTransport, so the manager starts real clangd processes.
        manager = std::make_unique<LspManager>(editor(), *window->privateState()->diagnosticsService, log, settings,
                                               std::move(configs), *env,
                                               [] { return std::make_unique<lsp::QProcessTransport>(); });
        // Manager data goes into the sandbox, and the workspace root is the CMake project.
        manager->dataDir = sandbox.filePath("data").toStdString();
        manager->workspaceRoot = project.toStdString();
        manager->prompts = window->privateState()->pluginPromptService.get();
        manager->referencesPresenter = [this](const std::string& header, std::vector<lsp::ReferenceRow> rows) {
            presented.emplace_back(header, std::move(rows));
        };
        manager->onStateChanged = [this](const std::string& language, ServerState state, int) {
            states.emplace_back(language, state);
        };
        // The four document events are forwarded to the manager exactly as handlers the plug-in
        // would register.
        plugin::IEventBus& bus = window->pluginHost()->eventBus();
        namespace ev = plugin::events;
        subscriptions.push_back(bus.subscribe<ev::DocumentOpened>(
            [this](const ev::DocumentOpened& e) { manager->onDocumentOpened(e.doc, e.path); }));
        subscriptions.push_back(
            bus.subscribe<ev::TextChanged>([this](const ev::TextChanged& e) { manager->onTextChanged(e.doc); }));
        subscriptions.push_back(
            bus.subscribe<ev::DocumentSaved>([this](const ev::DocumentSaved& e) { manager->onDocumentSaved(e.doc); }));
        subscriptions.push_back(bus.subscribe<ev::DocumentClosed>(
            [this](const ev::DocumentClosed& e) { manager->onDocumentClosed(e.doc); }));
        // The window opened both files in its constructor, before these subscriptions existed, so
        // their DocumentOpened events were missed and are handed over here.
        for (const std::uint64_t id : editor().openDocuments())
            manager->onDocumentOpened(id, editor().filePath(id).value_or(""));
    }
    std::string logText() const
    {
        // All log messages joined by newlines; init prints them when clangd never becomes ready.
        std::string text;
        for (const auto& entry : log.entries)
            text += entry.second + "\n";
        return text;
    }
    bool ready() const
    {
        // Ready only once a "cpp" connection exists and its state is Ready.
        const auto it = manager->connections.find("cpp");
        return it != manager->connections.end() && it->second.state == ServerState::Ready;
    }

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void oneClangdServesTheProjectAndFollowsTyping();
    void editOfADocumentThatIsNotActiveReachesClangd();
    void killedClangdIsClearedReportedAndStartedAgain();
    void restartAllReopensTheDocuments();
    void definitionOpensTheOtherFileAtTheByteColumn();
    void referencesAreFoundInBothFilesGroupedByFile();
    void renameAcrossBothFilesAsksAndLeavesBothModified();
    void formatDocumentRewritesOnceThenChangesNothing();
};

void TestClangdWindow::initTestCase()
{
    // Missing clangd or cmake fails the whole class with a hint rather than letting each test time
    // out.
    QVERIFY2(!QStandardPaths::findExecutable("clangd").isEmpty(), "clangd is not installed (Debian package clangd)");
    QVERIFY2(!QStandardPaths::findExecutable("cmake").isEmpty(), "cmake is not installed");
    QVERIFY(sandbox.isValid());
    project = sandbox.filePath("demo");
    // main.cpp declares and calls twice while other.cpp defines it, giving two translation units
    // for the cross-file actions.
    plugintest::write(project + "/CMakeLists.txt", "cmake_minimum_required(VERSION 3.13)\nproject(demo CXX)\n"
                                                   "add_executable(demo main.cpp other.cpp)\n");
    plugintest::write(project + "/main.cpp", "int twice(int v);\nint main() { return twice(2); }\n");
    plugintest::write(project + "/other.cpp", kOtherText);
    QProcess cmake;
    // CMAKE_EXPORT_COMPILE_COMMANDS makes cmake write build/compile_commands.json; the first test
    // checks that clangd is launched with that folder.
    cmake.start("cmake", {"-S", project, "-B", project + "/build", "-DCMAKE_EXPORT_COMPILE_COMMANDS=ON"});
    // Configuring may be slow on a cold machine, hence two minutes.
    QVERIFY(cmake.waitForFinished(120000));
    QCOMPARE(cmake.exitCode(), 0);
    QVERIFY(QFileInfo::exists(project + "/build/compile_commands.json"));
}

void TestClangdWindow::init()
{
    log.entries.clear();
    states.clear();
    // other.cpp opens first and main.cpp last, so main.cpp is the active document, which the first
    // test asserts.
    window = std::make_unique<MainWindow>(openingFiles({project + "/other.cpp", project + "/main.cpp"}));
    // Messages the window would show are swallowed so nothing blocks the test.
    window->setMessageSink([](const char*, const QString&, const QString&) {});
    answers = std::make_shared<RenameAnswers>();
    window->setPromptProvider(answers);
    presented.clear();
    window->resize(900, 600);
    window->show();
    // Key events need an exposed window.
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    startManager();
    // A fresh manager per test; the log text becomes the failure message if clangd never reaches
    // Ready.
    QTRY_VERIFY2_WITH_TIMEOUT(ready(), logText().c_str(), kClangdWaitMs);
}

void TestClangdWindow::cleanup()
{
    // Handlers go first, then the manager that owns the server, then the window.
    subscriptions.clear();
    manager.reset();
    window.reset();
    // Waits for clangd to exit so the next test's count of exactly one clangd is not confused by a
    // leftover process.
    QTRY_VERIFY(clangdChildren().empty());
}

void TestClangdWindow::oneClangdServesTheProjectAndFollowsTyping()
{
    // Two C++ documents led to a single launch: one server for the project.
    QCOMPARE(log.count("Started cpp language server (clangd): "), 1);
    QVERIFY(log.linesWith("Started cpp language server (clangd): ").at(0).ends_with(" in " + project.toStdString()));
    QVERIFY(log.has("--compile-commands-dir=" + (project + "/build").toStdString()));
    QCOMPARE(clangdChildren().size(), std::size_t(1));
    const std::uint64_t main = documentFor("main.cpp");
    QVERIFY(main);
    QCOMPARE(editor().activeDocument(), main);
    QVERIFY(manager->docs.at(main).incremental);

    // Typing an error at the end of the first line.
    ScintillaEditBase* view = viewOf(main);
    view->setFocus();
    QTest::keyClick(view, Qt::Key_End);
    QTest::keyClicks(view, " int y = ;");
    // The timer starts after the last keystroke of the burst.
    QElapsedTimer sinceLastKey;
    sinceLastKey.start();
    QTest::qWait(100);
    // 100 ms after typing, the version is still 1: the change is held back during the typing
    // pause.
    QCOMPARE(manager->docs.at(main).version, 1); // still within the pause
    QTRY_VERIFY_WITH_TIMEOUT(!shown(main).empty(), kClangdWaitMs);
    // The diagnostics must not have come sooner than 150 ms after the last key.
    QVERIFY(sinceLastKey.elapsed() >= 150);
    // Ten keystrokes yet only one version step: the whole burst was sent as one change.
    QCOMPARE(manager->docs.at(main).version, 2); // the burst went as one change
    QCOMPARE(shown(main)[0].severity, plugin::DiagnosticSeverity::Error);

    // Removing it clears them; then a one-character overtype, which keeps
    // the length, names an undeclared function.
    for (int i = 0; i < 10; ++i)
        QTest::keyClick(view, Qt::Key_Backspace);
    QTRY_VERIFY_WITH_TIMEOUT(shown(main).empty(), kClangdWaitMs);
    const std::string before = editor().text(main);
    QTest::keyClick(view, Qt::Key_Down);
    QTest::keyClick(view, Qt::Key_Home);
    // Moves past the 20 characters "int main() { return " onto the 't' of the call.
    for (int i = 0; i < int(std::string("int main() { return ").size()); ++i)
        QTest::keyClick(view, Qt::Key_Right);
    // Insert turns on overtype, so "T" replaces "t" and the length stays the same.
    QTest::keyClick(view, Qt::Key_Insert);
    QTest::keyClicks(view, "T");
    QCOMPARE(editor().text(main).size(), before.size());
    QCOMPARE(editor().text(main), std::string("int twice(int v);\nint main() { return Twice(2); }\n"));
    QTRY_VERIFY_WITH_TIMEOUT(mentions(main, "Twice"), kClangdWaitMs);
    // Turns overtype back off.
    QTest::keyClick(view, Qt::Key_Insert);
}

void TestClangdWindow::editOfADocumentThatIsNotActiveReachesClangd()
{
    const std::uint64_t other = documentFor("other.cpp");
    QVERIFY(other);
    QVERIFY(editor().activeDocument() != other);
    // setText on the inactive document with an undeclared 'w'; the edit must reach clangd without
    // the document being activated.
    editor().setText(other, "int twice(int v) { return w * 2; }\n");
    QCOMPARE(editor().activeDocument() == other, false);
    QTRY_VERIFY_WITH_TIMEOUT(mentions(other, "'w'"), kClangdWaitMs);
    // The manager's copy of the text matches the buffer exactly, so the whole edit was sent.
    QCOMPARE(manager->docs.at(other).shadowText, editor().text(other));
}

void TestClangdWindow::killedClangdIsClearedReportedAndStartedAgain()
{
    const std::uint64_t main = documentFor("main.cpp");
    // Gives main.cpp an error so there are diagnostics for the crash to clear.
    editor().setText(main, "int main() { return missing(); }\n");
    QTRY_VERIFY_WITH_TIMEOUT(mentions(main, "missing"), kClangdWaitMs);
    const std::vector<pid_t> running = clangdChildren();
    QCOMPARE(running.size(), std::size_t(1));
    // Cleared so the first recorded state must come from the crash.
    states.clear();

    // clangdChildren found exactly one process; SIGKILL leaves it no chance to shut down.
    QCOMPARE(::kill(running[0], SIGKILL), 0);
    QTRY_COMPARE_WITH_TIMEOUT(manager->connections.at("cpp").state, ServerState::Restarting, kClangdWaitMs);
    // The dead server's diagnostics are gone as soon as the connection is Restarting.
    QVERIFY(shown(main).empty());
    QVERIFY(log.has("cpp language server exited unexpectedly (crashed) after "));
    // clangd's stderr is logged under the "cpp server: " prefix.
    QVERIFY(log.count("cpp server: ") > 0); // its last words
    // The first retry waits 1000 ms, and the timer is armed with that same interval.
    QVERIFY(log.has("cpp language server: restart attempt 1 of 5 in 1000 ms."));
    QCOMPARE(manager->connections.at("cpp").restartTimer->interval(), 1000);

    QTRY_VERIFY_WITH_TIMEOUT(ready(), kClangdWaitMs);
    // The restarted server got main.cpp again, because the same error comes back.
    QTRY_VERIFY_WITH_TIMEOUT(mentions(main, "missing"), kClangdWaitMs);
    QCOMPARE(clangdChildren().size(), std::size_t(1));
    // A new process, not the killed one.
    QVERIFY(clangdChildren()[0] != running[0]);
    QCOMPARE(states.front(), std::make_pair(std::string("cpp"), ServerState::Restarting));
}

void TestClangdWindow::restartAllReopensTheDocuments()
{
    manager->restartAll();
    // The log line appears as soon as restartAll returns and counts both open documents.
    QVERIFY(log.has("Language servers restarted (2 document(s) re-opened)."));
    QTRY_VERIFY_WITH_TIMEOUT(ready(), kClangdWaitMs);
    QCOMPARE(manager->docs.size(), std::size_t(2));
    // Retried because the old process may briefly outlive the call; after that, exactly one
    // remains.
    QTRY_COMPARE(clangdChildren().size(), std::size_t(1));
}

// The call sits after «größe» in main.cpp's buffer, the definition after
// it in other.cpp: both conversions are at byte columns.
void TestClangdWindow::definitionOpensTheOtherFileAtTheByteColumn()
{
    const std::uint64_t main = documentFor("main.cpp");
    const std::uint64_t other = documentFor("other.cpp");
    const std::string text = "int twice(int v);\nint main() { const char* s = \"größe\"; return twice(2); }\n";
    editor().setText(main, text);
    // A document offset two bytes into the last "twice", which sits after the multi-byte "größe"
    // on the same line.
    const std::int64_t call = std::int64_t(text.rfind("twice") + 2);
    editor().setActiveDocument(main);
    // clangd learns other.cpp's definition from its index: ask until it knows.
    QElapsedTimer waited;
    waited.start();
    // Early answers may lack the other file until clangd's index is built, so the request is
    // repeated every 2 to 2.5 s until other.cpp becomes active or the limit is reached.
    while (editor().activeDocument() != other && waited.elapsed() < kClangdWaitMs) {
        manager->goToDefinitionAt(main, call);
        if (!QTest::qWaitFor([&] { return editor().activeDocument() == other; }, 2000))
            QTest::qWait(500);
    }
    QCOMPARE(editor().activeDocument(), other);
    // Row 0, byte column 18: the definition's place in other.cpp after "größe".
    QCOMPARE(editor().caret(other), (plugin::EditorPosition{0, kTwiceColumnInOther}));

    // From the caret of the active document, F12's way.
    editor().setActiveDocument(main);
    editor().setCaret(main, plugin::EditorPosition{1, std::int64_t(text.rfind("twice") - text.find('\n') - 1)});
    // With no arguments it uses the active document and its caret.
    manager->goToDefinition();
    QTRY_COMPARE_WITH_TIMEOUT(editor().activeDocument(), other, kClangdWaitMs);
    QCOMPARE(editor().caret(other), (plugin::EditorPosition{0, kTwiceColumnInOther}));
}

void TestClangdWindow::referencesAreFoundInBothFilesGroupedByFile()
{
    const std::uint64_t main = documentFor("main.cpp");
    // One byte into the last "twice" in main.cpp, the call.
    const std::int64_t call = std::int64_t(editor().text(main).rfind("twice") + 1);
    QElapsedTimer waited;
    waited.start();
    // Files spanned by the latest presented result, or 0 before any.
    auto files = [this] { return presented.empty() ? 0 : lsp::distinctFileCount(presented.back().second); };
    // Repeats until the result spans both files, for the same indexing reason as the definition
    // test.
    while (files() < 2 && waited.elapsed() < kClangdWaitMs) {
        const std::size_t before = presented.size();
        manager->findReferencesAt(main, call);
        // Every request must present something, even a one-file result.
        QTRY_VERIFY_WITH_TIMEOUT(presented.size() > before, kClangdWaitMs);
        if (files() < 2)
            QTest::qWait(500);
    }
    const std::vector<lsp::ReferenceRow> rows = presented.back().second;
    QCOMPARE(presented.back().first, "Found " + std::to_string(rows.size()) + " reference(s)");
    QCOMPARE(rows.size(), std::size_t(3)); // declaration, call, definition
    QCOMPARE(lsp::distinctFileCount(rows), 2);
    // One run of rows per file.
    int runs = 0;
    // Counts runs of consecutive rows with the same path. Two runs for two files means each file's
    // rows are together.
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (i == 0 || rows[i].displayPath != rows[i - 1].displayPath)
            ++runs;
    }
    QCOMPARE(runs, 2);
    for (const lsp::ReferenceRow& row : rows) {
        QVERIFY(row.displayPath == "main.cpp" || row.displayPath == "other.cpp");
        // The column indexes the row's line text in bytes, right at "twice".
        QCOMPARE(row.lineText.substr(std::size_t(row.column), 5), std::string("twice"));
    }
    QVERIFY(log.has("LSP: 3 references across 2 file(s)."));

    // A row opens its place.
    const auto definition = std::find_if(rows.begin(), rows.end(),
                                         [](const lsp::ReferenceRow& row) { return row.displayPath == "other.cpp"; });
    // Opening the definition row activates other.cpp with the caret on it.
    manager->openReference(definition->path, definition->line, definition->column);
    QCOMPARE(editor().activeDocument(), documentFor("other.cpp"));
    QCOMPARE(editor().caret(documentFor("other.cpp")), (plugin::EditorPosition{0, kTwiceColumnInOther}));
}

void TestClangdWindow::renameAcrossBothFilesAsksAndLeavesBothModified()
{
    const std::uint64_t main = documentFor("main.cpp");
    const std::uint64_t other = documentFor("other.cpp");
    const std::int64_t call = std::int64_t(editor().text(main).rfind("twice") + 1);
    answers->newName = QStringLiteral("doubled");
    // Until clangd's index knows the other file, its rename stays in one
    // file or is refused: undone or dismissed, and asked again.
    auto questions = [this] {
        return std::count_if(answers->asked.begin(), answers->asked.end(),
                             [](const prompt::Request& request) { return request.kind == prompt::Kind::Question; });
    };
    QElapsedTimer waited;
    waited.start();
    // Each round clears the prompts, asks for a rename, and waits until it either prompts or edits
    // main.cpp alone.
    while (questions() == 0 && waited.elapsed() < kClangdWaitMs) {
        answers->asked.clear();
        manager->renameAt(main, call);
        QTRY_VERIFY_WITH_TIMEOUT(!answers->asked.empty() || editor().isModified(main), kClangdWaitMs);
        if (questions() == 0) {
            // A round without a confirmation may have renamed main.cpp only. The original text and
            // an unmodified state are restored before trying again.
            editor().setText(main, "int twice(int v);\nint main() { return twice(2); }\n");
            editor().setModified(main, false);
            QTest::qWait(1000);
        }
    }
    QCOMPARE(answers->texts.size() >= 1, true);
    QCOMPARE(answers->texts.back().caption, QStringLiteral("Rename Symbol"));
    QCOMPARE(answers->texts.back().label, QStringLiteral("New name:"));
    QCOMPARE(answers->texts.back().initialText, QStringLiteral("twice"));
    // Only the final round's prompts remain, and it asked exactly one confirmation.
    QCOMPARE(answers->asked.size(), std::size_t(1));
    QCOMPARE(answers->asked[0].title, QStringLiteral("Rename Symbol"));
    QVERIFY2(answers->asked[0].text.contains(QStringLiteral("3 occurrence(s) across 2 file(s)")),
             qPrintable(answers->asked[0].text));
    QTRY_VERIFY_WITH_TIMEOUT(editor().isModified(other), kClangdWaitMs);
    QVERIFY(editor().isModified(main));
    QCOMPARE(editor().text(main), std::string("int doubled(int v);\nint main() { return doubled(2); }\n"));
    // kOtherText with its five bytes "twice" at column 18 replaced.
    QCOMPARE(editor().text(other), std::string(kOtherText).replace(kTwiceColumnInOther, 5, "doubled"));
    QVERIFY(log.has("LSP: renamed across 2 file(s)."));
    // Nothing was saved.
    QCOMPARE(test::readWhole(project + "/other.cpp"), std::string(kOtherText));
}

void TestClangdWindow::formatDocumentRewritesOnceThenChangesNothing()
{
    const std::uint64_t other = documentFor("other.cpp");
    // Badly spaced text for clangd to format.
    editor().setText(other, "int   twice( int v ){return v*2;}\n");
    editor().setActiveDocument(other);
    // The window reports the edit once its view has updated.
    QTRY_COMPARE_WITH_TIMEOUT(manager->docs.at(other).shadowText, editor().text(other), kClangdWaitMs);
    // With no arguments it formats the active document.
    manager->formatDocument();
    QTRY_VERIFY_WITH_TIMEOUT(editor().text(other) != "int   twice( int v ){return v*2;}\n", 5000);
    const std::string formatted = editor().text(other);
    QCOMPARE(formatted, std::string("int twice(int v) { return v * 2; }\n"));
    // The reply has been applied and nothing is left waiting.
    QCOMPARE(manager->connections.at("cpp").client->pendingRequestCount(), std::size_t(0));

    // Formatting already formatted text still sends one request, whose answer then leaves the text
    // unchanged.
    manager->formatDocument(other);
    QCOMPARE(manager->connections.at("cpp").client->pendingRequestCount(), std::size_t(1));
    QTRY_COMPARE_WITH_TIMEOUT(manager->connections.at("cpp").client->pendingRequestCount(), std::size_t(0),
                              kClangdWaitMs);
    QCOMPARE(editor().text(other), formatted);
}

QTEST_MAIN(TestClangdWindow)
#include "tst_clangdwindow.moc"
