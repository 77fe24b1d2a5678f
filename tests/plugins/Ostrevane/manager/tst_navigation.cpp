// The code actions through the manager, against the fake server as a real
// process and, where a test must hold an answer back, a memory transport:
// definitions opened at the byte column of the target's text, references
// with the lines of unsaved buffers, formatting written once and dropped
// when the text changed while the server worked, and the rename flow with
// its questions, checked again after each of them.
#include <QtTest>

#include <QJsonArray>

#include <csignal>
#include <sys/types.h>

#include "plugins/Ostrevane/discovery/FileUris.h"
#include "plugins/Ostrevane/manager/ManagerTestSupport.h"
#include "plugins/Ostrevane/wire/QProcessTransport.h"

using namespace ZOQ;
using lsp::LspManager;

namespace {

constexpr int kServerWaitMs = 10000;

// Builds a JSON range object of the shape used in the answers below, with "start" and "end" each
// holding "line" and "character"; for example range(0, 0, 1, 0) spans the whole first line
// including its newline.
QJsonObject range(int startLine, int startCharacter, int endLine, int endCharacter)
{
    return QJsonObject{{"start", QJsonObject{{"line", startLine}, {"character", startCharacter}}},
                       {"end", QJsonObject{{"line", endLine}, {"character", endCharacter}}}};
}

} // namespace

// Drives the manager as an editor host would, through a fake editor, scripted prompts and a
// recording status bar, and checks what reaches the server, the buffers and the user.
class TestNavigation : public QObject, test::ManagerFixture {
    Q_OBJECT

    test::ScriptedPrompts prompts;
    // Collects every status bar message in order, so tests can count them and check text, level
    // and timeout.
    test::RecordingStatusBar statusBar;
    // One entry per call of the references presenter: the header and the rows in the order they
    // were handed over.
    std::vector<std::pair<std::string, std::vector<lsp::ReferenceRow>>> presented;

    // Creates the manager with a single language, "fake", served by the fakels program for .fk
    // files, and wires all host hooks to this fixture; the args reach the server command line.
    void make(LspManager::TransportFactory factory, std::vector<std::string> args = {})
    {
        makeManager({test::definition("fake", "fakels", {".fk"}, std::move(args))}, std::move(factory));
        manager->workspaceRoot = project.toStdString();
        // The host reports its own writes as edits.
        editor.onWrite = [this](std::uint64_t doc) { manager->onTextChanged(doc); };
        manager->prompts = &prompts;
        manager->statusBar = &statusBar;
        // Only records the call; the manager builds rows and logs only while this presenter is
        // set, as the references test shows by clearing it.
        manager->referencesPresenter = [this](const std::string& header, std::vector<lsp::ReferenceRow> rows) {
            presented.emplace_back(header, std::move(rows));
        };
    }
    // The fake server as a process, with a.fk (1) and b.fk (2) open.
    void fakeServer(const std::string& options, std::string a, std::string b)
    {
        // Each start builds a new process transport, and the JSON options string is passed after
        // "mirror" to the fake server.
        make([] { return std::make_unique<lsp::QProcessTransport>(); }, {"mirror", options});
        open(1, "a.fk", std::move(a));
        open(2, "b.fk", std::move(b));
        // Waits until the text the sink reports for both documents equals the editor buffers, so
        // every request made afterwards is built on the current text.
        QTRY_VERIFY_WITH_TIMEOUT(sink.serverText(1) == editor.texts[1] && sink.serverText(2) == editor.texts[2],
                                 kServerWaitMs);
    }
    // Both documents are opened before initialize is answered, so they are already tracked when
    // the server becomes ready; the returned transport is the one the test answers by hand.
    test::MemoryTransport& memoryServer(std::string a, std::string b = "other\n")
    {
        // Nothing reaches the tests through this transport unless they answer it themselves, which
        // lets them change text between a request and its answer.
        make(transports.factory());
        open(1, "a.fk", std::move(a));
        open(2, "b.fk", std::move(b));
        transports.latest().answerInitialize();
        return transports.latest();
    }
    // Registers the buffer and its path before telling the manager, so the document's text and
    // path are already in the fake editor when the manager is notified.
    void open(std::uint64_t id, const QString& name, std::string text)
    {
        editor.texts[id] = std::move(text);
        editor.files[path(name)] = id;
        manager->onDocumentOpened(id, path(name));
    }
    // Changes the buffer first and then reports the change, as a host does after typing.
    void edit(std::uint64_t id, std::string text)
    {
        editor.texts[id] = std::move(text);
        manager->onTextChanged(id);
    }
    std::string path(const QString& name) const { return (project + "/" + name).toStdString(); }
    std::string uriOf(const QString& name) const { return lsp::pathToFileUri(path(name)); }
    // Reads zero both when nothing is pending and when the connection or client is gone, so tests
    // use it to wait until an answer has been handled.
    std::size_t pendingRequests() const
    {
        const auto it = manager->connections.find("fake");
        return it == manager->connections.end() || !it->second.client ? 0 : it->second.client->pendingRequestCount();
    }
    // Sends the language's server process SIGKILL and waits until the
    // manager has seen it end.
    bool killServer()
    {
        LspManager::Connection& conn = manager->connections.at("fake");
        pid_t pid = 0;
        // Takes the pid from the last stderr line that starts with the prefix; the prefix is 16
        // characters long, so substr(16) keeps just the number.
        for (const std::string& line : conn.stderrTail) {
            if (line.rfind("fake server pid ", 0) == 0)
                pid = pid_t(std::stoi(line.substr(16)));
        }
        // Fails without sending anything when no pid line was seen, so a test only continues once
        // a real kill happened.
        if (pid <= 0 || ::kill(pid, SIGKILL) != 0)
            return false;
        // The manager drops the client once it notices the process ended; waiting for that makes
        // the dead connection visible to the code under test.
        return QTest::qWaitFor([this] { return !manager->connections.at("fake").client; }, kServerWaitMs);
    }
    // Answers the most recent request sent for the method, reusing its id; QVERIFY here only
    // returns from this helper, so callers check the outcome themselves.
    void answer(test::MemoryTransport& transport, const QString& method, const QJsonValue& result)
    {
        const std::vector<QJsonObject> requests = transport.sentWith(method);
        QVERIFY(!requests.empty());
        transport.receive(QJsonObject{{"jsonrpc", "2.0"}, {"id", requests.back().value("id")}, {"result", result}});
    }

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void definitionOpensTheOtherFileAtTheByteColumn();
    void definitionNotFoundOnlyLogs();
    void nothingIsSentBeforeTheServerIsReady();
    void referencesKeepServerOrderAndShowUnsavedLines();
    void formattingRewritesOnceAndASecondRunChangesNothing();
    void formattingSendsTheDocumentsIndentation_data();
    void formattingSendsTheDocumentsIndentation();
    void formattingAnswerIsDroppedWhenTheTextChangedMeanwhile();
    void formattingAnswerHeldBackUntilTypingArrivesIsDropped();
    void formattingAnswerForAResentButEqualTextIsApplied();
    void renameAcrossTwoFilesAsksThenChangesBoth();
    void renameInOneFileAsksNothing();
    void renameProposesTheSelectionOrTheWholeWord_data();
    void renameProposesTheSelectionOrTheWholeWord();
    void renameWithTheSameOrABlankNameSendsNothing_data();
    void renameWithTheSameOrABlankNameSendsNothing();
    void renameOfNothingSaysItIsNotAvailable();
    void serverDyingDuringTheNameDialogCancelsTheRename();
    void serverDyingDuringTheConfirmationLeavesTheFilesAlone();
    void textChangedDuringTheNameDialogCancelsTheRename();
    void renameAnswerIsDroppedWhenATouchedDocumentChanged();
    void textForUriPrefersTheOpenBuffer();
};

void TestNavigation::initTestCase()
{
    // Builds the fakels program and the project folder once for all tests.
    QVERIFY(makePrograms({"fakels"}));
    QVERIFY(makeProject());
}

// Clears everything a test may have recorded, so counts such as message or write sizes start at
// zero each time.
void TestNavigation::init()
{
    log.entries.clear();
    sink.publishes.clear();
    transports.made.clear();
    editor = test::FakeEditor();
    prompts = test::ScriptedPrompts();
    statusBar.messages.clear();
    presented.clear();
}

void TestNavigation::cleanup()
{
    // Destroying the manager ends its connection, so each test starts its own server.
    manager.reset();
}

// «größe» and «ünd» come before the target on its line: 10 UTF-16
// characters, 13 bytes.
void TestNavigation::definitionOpensTheOtherFileAtTheByteColumn()
{
    fakeServer("{}", "größe ünd twice = 2\n", "x\ncall twice\n");
    editor.active = 2;
    editor.carets[2] = {1, 7}; // inside "twice"
    manager->goToDefinition();
    // The waits use the process timeout because the answer comes from a separate process.
    QTRY_COMPARE_WITH_TIMEOUT(editor.openedAt.size(), std::size_t(1), kServerWaitMs);
    QCOMPARE(editor.openedAt[0].first, path("a.fk"));
    QCOMPARE(editor.openedAt[0].second, (plugin::EditorPosition{0, 13}));

    // From the context menu: a byte offset, also one after multi-byte text.
    editor.openedAt.clear();
    const std::string& text = editor.texts[1];
    manager->goToDefinitionAt(1, std::int64_t(text.find("twice") + 2));
    QTRY_COMPARE_WITH_TIMEOUT(editor.openedAt.size(), std::size_t(1), kServerWaitMs);
    QCOMPARE(editor.openedAt[0].second, (plugin::EditorPosition{0, 13}));
}

void TestNavigation::definitionNotFoundOnlyLogs()
{
    fakeServer("{}", "one  two\n", "x\n");
    manager->goToDefinitionAt(1, 4); // between the spaces: no word
    QTRY_VERIFY_WITH_TIMEOUT(log.has("No definition found."), kServerWaitMs);
    // A missing definition opens nothing; the only trace is the log line.
    QVERIFY(editor.openedAt.empty());
}

void TestNavigation::nothingIsSentBeforeTheServerIsReady()
{
    // Initialize is never answered here, so the server stays in the Starting state for the whole
    // first part.
    make(transports.factory());
    open(1, "a.fk", "word\n");
    editor.active = 1;
    // A scripted name is given so that any rename prompt would show up in prompts.texts.
    prompts.onText = [](const plugin::TextInputRequest&) { return std::optional<std::string>("other"); };
    manager->goToDefinition();
    manager->goToDefinitionAt(1, 1);
    manager->findReferences();
    manager->findReferencesAt(1, 1);
    manager->rename();
    manager->renameAt(1, 1);
    manager->formatDocument();
    manager->formatDocument(1);
    manager->goToDefinitionAt(0, 0);
    manager->goToDefinitionAt(77, 0);                          // not tracked
    // Every action above, including those for the untracked documents 0 and 77, adds nothing to
    // the transport.
    QCOMPARE(transports.latest().sent.size(), std::size_t(1)); // "initialize" alone
    QVERIFY(prompts.texts.empty());
    // No action may log while waiting, not even a failure.
    QVERIFY(log.linesWith("LSP: ").empty());
    QCOMPARE(manager->statusForDocument(1).tracked, true);
    QCOMPARE(manager->statusForDocument(1).state, lsp::ServerState::Starting);
    QCOMPARE(manager->statusForDocument(77).tracked, false);
    QCOMPARE(manager->statusForDocument(77).state, lsp::ServerState::Unavailable);
    QCOMPARE(manager->statusForDocument(0).tracked, false);

    // Only rename and definition are declared; references is left out to show an absent capability
    // stays unset.
    transports.latest().answerInitialize(QJsonObject{{"renameProvider", false}, {"definitionProvider", true}});
    const lsp::DocumentServerStatus ready = manager->statusForDocument(1);
    QCOMPARE(ready.state, lsp::ServerState::Ready);
    QCOMPARE(ready.capabilities.rename, std::optional<bool>(false));
    QCOMPARE(ready.capabilities.definition, std::optional<bool>(true));
    // An unset optional means the server said nothing about references, which is different from
    // false.
    QVERIFY(!ready.capabilities.references);
}

void TestNavigation::referencesKeepServerOrderAndShowUnsavedLines()
{
    // Neither file is on disk: the lines come from the buffers.
    fakeServer("{}", "twice(1);\r\nint größe = twice(2);\n", "fn twice\n");
    // Offset 4 in b.fk "fn twice\n" is inside "twice".
    manager->findReferencesAt(2, 4);
    QTRY_COMPARE_WITH_TIMEOUT(presented.size(), std::size_t(1), kServerWaitMs);
    QCOMPARE(presented[0].first, std::string("Found 3 reference(s)"));
    const std::vector<lsp::ReferenceRow> rows = presented[0].second;
    QCOMPARE(rows.size(), std::size_t(3));
    QCOMPARE(rows[0].path, path("a.fk"));
    QCOMPARE(rows[0].displayPath, std::string("a.fk"));
    // The line text ends before the CRLF of a.fk, so the carriage return is not shown.
    QCOMPARE(rows[0].lineText, std::string("twice(1);"));
    QCOMPARE(rows[1].line, 1);
    QCOMPARE(rows[1].column, 14); // after «größe»: 12 characters, 14 bytes
    QCOMPARE(rows[1].lineText, std::string("int größe = twice(2);"));
    QCOMPARE(rows[2].displayPath, std::string("b.fk"));
    // In "fn twice" the word starts after "fn ", at byte 3.
    QCOMPARE(rows[2].column, 3);
    QVERIFY(log.has("LSP: 3 references across 2 file(s)."));

    // "fn twice\n" is 9 bytes, so offset 9 lies after the newline.
    manager->findReferencesAt(2, 9); // past the last line: no word
    QTRY_COMPARE_WITH_TIMEOUT(presented.size(), std::size_t(2), kServerWaitMs);
    QCOMPARE(presented[1].first, std::string("No references found"));
    QVERIFY(presented[1].second.empty());
    QVERIFY(log.has("LSP: no references found."));

    // Without a presenter nothing is built or said.
    manager->referencesPresenter = nullptr;
    log.entries.clear();
    manager->findReferencesAt(2, 4);
    // With no presenter there is nothing to wait for, so the test waits until the request has been
    // handled instead.
    QTRY_COMPARE_WITH_TIMEOUT(pendingRequests(), std::size_t(0), kServerWaitMs);
    QVERIFY(!log.has("references across"));

    // A panel row opens its place.
    manager->openReference(rows[1].path, rows[1].line, rows[1].column);
    // An empty path opens nothing, which the count of one below confirms.
    manager->openReference("", 3, 3);
    QCOMPARE(editor.openedAt.size(), std::size_t(1));
    QCOMPARE(editor.openedAt[0].second, (plugin::EditorPosition{1, 14}));
}

void TestNavigation::formattingRewritesOnceAndASecondRunChangesNothing()
{
    // The fake server collapses runs of spaces and drops trailing ones: "a  b   \nc    d\n"
    // becomes "a b\nc d\n".
    fakeServer("{}", "a  b   \nc    d\n", "x\n");
    editor.active = 1;
    manager->formatDocument();
    QTRY_COMPARE_WITH_TIMEOUT(editor.texts[1], std::string("a b\nc d\n"), kServerWaitMs);
    // The whole result is one write to document 1, not one per edit.
    QCOMPARE(editor.textWrites, (std::vector<std::uint64_t>{1}));
    // The second request must see the formatted text, otherwise it could be answered for the old
    // one.
    QTRY_VERIFY_WITH_TIMEOUT(sink.serverText(1) == editor.texts[1], kServerWaitMs);

    manager->formatDocument(1);
    QTRY_COMPARE_WITH_TIMEOUT(pendingRequests(), std::size_t(0), kServerWaitMs);
    // Formatting already formatted text changes nothing, so the write count stays at one.
    QCOMPARE(editor.textWrites.size(), std::size_t(1));
}

void TestNavigation::formattingSendsTheDocumentsIndentation_data()
{
    QTest::addColumn<bool>("useTabs");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("tabSize");
    QTest::newRow("spaces of 2") << false << 2 << 2;
    QTest::newRow("tabs of 8") << true << 8 << 8;
    // A width of 0 is sent as a tab size of 4.
    QTest::newRow("width 0 is 4") << true << 0 << 4;
}

void TestNavigation::formattingSendsTheDocumentsIndentation()
{
    QFETCH(bool, useTabs);
    QFETCH(int, width);
    QFETCH(int, tabSize);
    test::MemoryTransport& server = memoryServer("x\n");
    // The indentation is read from the editor when the request is built, so it is set before
    // formatting is asked for.
    editor.indent = {useTabs, width};
    manager->formatDocument(1);
    const std::vector<QJsonObject> sent = server.sentWith("textDocument/formatting");
    QCOMPARE(sent.size(), std::size_t(1));
    const QJsonObject options = sent[0].value("params").toObject().value("options").toObject();
    QCOMPARE(options.value("tabSize").toInt(), tabSize);
    // insertSpaces is the opposite of useTabs.
    QCOMPARE(options.value("insertSpaces").toBool(), !useTabs);
}

// Typed while the answer was on its way, not yet sent to the server.
void TestNavigation::formattingAnswerIsDroppedWhenTheTextChangedMeanwhile()
{
    test::MemoryTransport& server = memoryServer("a  b\n");
    manager->formatDocument(1);
    // The buffer moves to version 2 before the answer for version 1 arrives.
    edit(1, "a  bc\n");
    answer(server, "textDocument/formatting",
           QJsonArray{QJsonObject{{"range", range(0, 0, 1, 0)}, {"newText", "a b\n"}}});
    QCOMPARE(editor.texts[1], std::string("a  bc\n"));
    QVERIFY(editor.textWrites.empty());
    QCOMPARE(statusBar.messages.size(), std::size_t(1));
    QVERIFY(statusBar.messages[0].text.find("Formatting was not applied") != std::string::npos);
    // A timeout of 0 keeps the warning until something replaces it.
    QCOMPARE(statusBar.messages[0].timeoutMs, 0);
    QCOMPARE(statusBar.messages[0].level, plugin::StatusLevel::Warning);
    // The typing reached the server before the answer was judged.
    QCOMPARE(server.sentWith("textDocument/didChange").size(), std::size_t(1));
    QVERIFY(log.has("LSP: an answer for version 1 of " + uriOf("a.fk") + " arrived at version 2"));
}

// A slow server: the answer, computed for the old text, comes after the
// typing has reached it.
void TestNavigation::formattingAnswerHeldBackUntilTypingArrivesIsDropped()
{
    fakeServer(R"({"formatDeferred": true})", "a  b\n", "x\n");
    manager->formatDocument(1);
    // The pause lets the request reach the process before the typing, so the server holds an
    // answer computed for the old text.
    QTest::qWait(50);
    // The server releases the held answer after this change, when the document has already moved
    // on.
    edit(1, "a  b  c\n");
    QTRY_COMPARE_WITH_TIMEOUT(statusBar.messages.size(), std::size_t(1), kServerWaitMs);
    QVERIFY(statusBar.messages[0].text.find("Formatting was not applied") != std::string::npos);
    QCOMPARE(editor.texts[1], std::string("a  b  c\n"));
    QVERIFY(editor.textWrites.empty());

    // Asked again for the new text, the answer fits and is applied.
    manager->formatDocument(1);
    QTest::qWait(50);
    // The deferred server has not answered yet, so nothing may be written before the next change.
    QVERIFY(editor.textWrites.empty());
    manager->sendWholeText(1); // the held answer goes out after this change
    QTRY_COMPARE_WITH_TIMEOUT(editor.texts[1], std::string("a b c\n"), kServerWaitMs);
}

// A request that re-sends the whole text raises the version without
// changing it: the answer still fits.
void TestNavigation::formattingAnswerForAResentButEqualTextIsApplied()
{
    test::MemoryTransport& server = memoryServer("a  b\n");
    manager->formatDocument(1);
    // The symbols request re-sends the whole text before asking, which is what raises the version
    // to 2 below.
    manager->requestDocumentSymbols(1, [](std::vector<plugin::SymbolInfo>) {});
    QCOMPARE(manager->docs.at(1).version, 2);
    answer(server, "textDocument/formatting",
           QJsonArray{QJsonObject{{"range", range(0, 0, 1, 0)}, {"newText", "a b\n"}}});
    QCOMPARE(editor.texts[1], std::string("a b\n"));
    // No warning, because the text the answer was made for equals the buffer.
    QVERIFY(statusBar.messages.empty());
}

void TestNavigation::renameAcrossTwoFilesAsksThenChangesBoth()
{
    fakeServer("{}", "int twice(int);\nint x = twice(2) + twice(3);\n", "int twice(int v) { return 2 * v; }\n");
    // The name is trimmed before use, so "  thrice " renames to "thrice".
    prompts.onText = [](const plugin::TextInputRequest&) { return std::optional<std::string>("  thrice "); };
    prompts.onYesNo = [](const plugin::QuestionRequest&) { return true; };
    editor.active = 2;
    editor.carets[2] = {0, 6};
    manager->rename();
    // One write per file: a.fk has three occurrences and b.fk one.
    QTRY_COMPARE_WITH_TIMEOUT(editor.textWrites.size(), std::size_t(2), kServerWaitMs);
    QCOMPARE(prompts.texts.size(), std::size_t(1));
    QCOMPARE(prompts.texts[0].caption, std::string("Rename Symbol"));
    QCOMPARE(prompts.texts[0].label, std::string("New name:"));
    QCOMPARE(prompts.texts[0].initialText, std::string("twice"));
    QCOMPARE(prompts.questions.size(), std::size_t(1));
    QCOMPARE(prompts.questions[0].caption, std::string("Rename Symbol"));
    // Four occurrences in two files, matching the edits applied below.
    QCOMPARE(prompts.questions[0].text,
             std::string("Rename will change 4 occurrence(s) across 2 file(s). Each file is updated as a separate "
                         "undo step and left modified for you to review and save. Continue?"));
    QCOMPARE(editor.texts[1], std::string("int thrice(int);\nint x = thrice(2) + thrice(3);\n"));
    QCOMPARE(editor.texts[2], std::string("int thrice(int v) { return 2 * v; }\n"));
    QVERIFY(log.has("LSP: renamed across 2 file(s)."));
    QVERIFY(statusBar.messages.empty());

    // A No leaves everything as it was.
    prompts.onText = [](const plugin::TextInputRequest&) { return std::optional<std::string>("twice"); };
    prompts.onYesNo = [](const plugin::QuestionRequest&) { return false; };
    // The renamed buffers must reach the server before it is asked again, or its answer would be
    // computed for the old text.
    QTRY_VERIFY_WITH_TIMEOUT(sink.serverText(1) == editor.texts[1] && sink.serverText(2) == editor.texts[2],
                             kServerWaitMs);
    // Offset 6 in "int thrice(int);" is inside "thrice"; renaming back to "twice" is a real
    // change, so the question is asked.
    manager->renameAt(1, 6);
    QTRY_COMPARE_WITH_TIMEOUT(prompts.questions.size(), std::size_t(2), kServerWaitMs);
    // Saying No adds no writes.
    QCOMPARE(editor.textWrites.size(), std::size_t(2));
}

void TestNavigation::renameInOneFileAsksNothing()
{
    fakeServer("{}", "local = local + 1\n", "x\n");
    prompts.onText = [](const plugin::TextInputRequest&) { return std::optional<std::string>("counter"); };
    manager->renameAt(1, 2);
    QTRY_COMPARE_WITH_TIMEOUT(editor.texts[1], std::string("counter = counter + 1\n"), kServerWaitMs);
    // A rename that touches one file is applied without a confirmation question.
    QVERIFY(prompts.questions.empty());
    QVERIFY(log.has("LSP: renamed across 1 file(s)."));
}

void TestNavigation::renameProposesTheSelectionOrTheWholeWord_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("selectionStart");
    QTest::addColumn<int>("selectionEnd");
    QTest::addColumn<QString>("proposal");
    // The word includes letters, digits and the underscore and stops at the parenthesis: bytes 5
    // to 12 give "foo_bar2".
    QTest::newRow("word before a parenthesis") << "call foo_bar2(1)" << 8 << -1 << -1 << "foo_bar2";
    // Offset 6 is a byte offset at the first byte of «ö»; the whole multi-byte word is proposed.
    QTest::newRow("multi-byte word whole") << "x = größe;" << 6 << -1 << -1 << "größe";
    // A selection that covers the offset is proposed whole, dots included.
    QTest::newRow("selection covering the offset") << "a.b.c" << 2 << 0 << 5 << "a.b.c";
    // The selection 4 to 7 does not cover offset 1, so the word at the offset wins.
    QTest::newRow("selection elsewhere") << "one two" << 1 << 4 << 7 << "one";
    // An empty selection counts as none.
    QTest::newRow("empty selection") << "one two" << 5 << 5 << 5 << "two";
}

void TestNavigation::renameProposesTheSelectionOrTheWholeWord()
{
    QFETCH(QString, text);
    QFETCH(int, offset);
    QFETCH(int, selectionStart);
    QFETCH(int, selectionEnd);
    QFETCH(QString, proposal);
    test::MemoryTransport& server = memoryServer(text.toStdString());
    // -1 for both ends means no selection.
    editor.selections[1] = {selectionStart, selectionEnd};
    manager->renameAt(1, offset);
    QCOMPARE(prompts.texts.size(), std::size_t(1));
    QCOMPARE(QString::fromStdString(prompts.texts[0].initialText), proposal);
    QVERIFY(server.sentWith("textDocument/rename").empty()); // cancelled
}

void TestNavigation::renameWithTheSameOrABlankNameSendsNothing_data()
{
    QTest::addColumn<QString>("answer");
    QTest::newRow("unchanged") << "name";
    QTest::newRow("unchanged with spaces") << "  name\t";
    QTest::newRow("only spaces") << "   ";
    QTest::newRow("empty") << "";
}

void TestNavigation::renameWithTheSameOrABlankNameSendsNothing()
{
    QFETCH(QString, answer);
    test::MemoryTransport& server = memoryServer("name = 1\n");
    // The prompt returns the answer as given; trimming is the manager's job.
    prompts.onText = [&](const plugin::TextInputRequest&) { return std::optional<std::string>(answer.toStdString()); };
    manager->renameAt(1, 1);
    QCOMPARE(prompts.texts.size(), std::size_t(1));
    // A trimmed name equal to "name", or an empty one, ends the flow before any request.
    QVERIFY(server.sentWith("textDocument/rename").empty());
}

void TestNavigation::renameOfNothingSaysItIsNotAvailable()
{
    fakeServer("{}", "one  two\n", "x\n");
    prompts.onText = [](const plugin::TextInputRequest&) { return std::optional<std::string>("three"); };
    // Offset 4 falls between the two spaces, so there is no symbol there.
    manager->renameAt(1, 4);
    QTRY_COMPARE_WITH_TIMEOUT(prompts.informations.size(), std::size_t(1), kServerWaitMs);
    QCOMPARE(prompts.informations[0].caption, std::string("Rename Symbol"));
    QCOMPARE(prompts.informations[0].text, std::string("Renaming is not available for this symbol."));
    // An answer without edits is logged and reported to the user, and nothing is written.
    QVERIFY(log.has("LSP: rename produced no changes."));
    QVERIFY(editor.textWrites.empty());
}

// The server is killed while the user types the new name: the flow looks
// everything up again afterwards and stops instead of using the dead client.
void TestNavigation::serverDyingDuringTheNameDialogCancelsTheRename()
{
    fakeServer("{}", "value = value\n", "value\n");
    bool killed = false;
    // The kill happens inside the name prompt, before renameAt returns, so the test can check the
    // result at once.
    prompts.onText = [&](const plugin::TextInputRequest&) {
        killed = killServer();
        return std::optional<std::string>("amount");
    };
    manager->renameAt(1, 1);
    QVERIFY(killed);
    QCOMPARE(statusBar.messages.size(), std::size_t(1));
    QVERIFY(statusBar.messages[0].text.find("Rename was cancelled") != std::string::npos);
    QCOMPARE(editor.texts[1], std::string("value = value\n"));
    QVERIFY(editor.textWrites.empty());
    // The flow stops before the confirmation question.
    QVERIFY(prompts.questions.empty());
}

void TestNavigation::serverDyingDuringTheConfirmationLeavesTheFilesAlone()
{
    fakeServer("{}", "value = value\n", "value\n");
    bool killed = false;
    prompts.onText = [](const plugin::TextInputRequest&) { return std::optional<std::string>("amount"); };
    // The kill happens while the confirmation question is open and the answer is Yes.
    prompts.onYesNo = [&](const plugin::QuestionRequest&) {
        killed = killServer();
        return true;
    };
    manager->renameAt(1, 1);
    // The question follows the server's answer, so the test waits for it.
    QTRY_COMPARE_WITH_TIMEOUT(prompts.questions.size(), std::size_t(1), kServerWaitMs);
    QVERIFY(killed);
    QCOMPARE(statusBar.messages.size(), std::size_t(1));
    QVERIFY(statusBar.messages[0].text.find("Rename was not applied") != std::string::npos);
    QVERIFY(editor.textWrites.empty());
    // Without a client, the confirmed edits are not applied, and nothing is logged as renamed.
    QVERIFY(!log.has("LSP: renamed across"));
}

void TestNavigation::textChangedDuringTheNameDialogCancelsTheRename()
{
    test::MemoryTransport& server = memoryServer("value = value\n");
    prompts.onText = [&](const plugin::TextInputRequest&) {
        // The edit inside the prompt moves the document on before the name comes back.
        edit(1, "other = value\n");
        return std::optional<std::string>("amount");
    };
    manager->renameAt(1, 1);
    // With the memory transport everything runs before renameAt returns, so an empty list means
    // the request was never sent.
    QVERIFY(server.sentWith("textDocument/rename").empty());
    QCOMPARE(statusBar.messages.size(), std::size_t(1));
    QVERIFY(statusBar.messages[0].text.find("Rename was cancelled") != std::string::npos);
}

// The answer names b.fk, which was edited while the server worked.
void TestNavigation::renameAnswerIsDroppedWhenATouchedDocumentChanged()
{
    test::MemoryTransport& server = memoryServer("value\n", "value\n");
    prompts.onText = [](const plugin::TextInputRequest&) { return std::optional<std::string>("amount"); };
    prompts.onYesNo = [](const plugin::QuestionRequest&) { return true; };
    manager->renameAt(1, 1);
    QCOMPARE(server.sentWith("textDocument/rename").size(), std::size_t(1));
    // b.fk changes after the request was sent, and the answer below still names it.
    edit(2, "xvalue\n");
    const QJsonObject changes{{QString::fromStdString(uriOf("a.fk")),
                               QJsonArray{QJsonObject{{"range", range(0, 0, 0, 5)}, {"newText", "amount"}}}},
                              {QString::fromStdString(uriOf("b.fk")),
                               QJsonArray{QJsonObject{{"range", range(0, 0, 0, 5)}, {"newText", "amount"}}}}};
    answer(server, "textDocument/rename", QJsonObject{{"changes", changes}});
    // The short wait lets queued events run before the checks.
    QTest::qWait(10);
    QVERIFY(editor.textWrites.empty());
    QVERIFY(prompts.questions.empty());
    QCOMPARE(statusBar.messages.size(), std::size_t(1));
    QVERIFY(statusBar.messages[0].text.find("Rename was not applied") != std::string::npos);
    QCOMPARE(editor.texts[2], std::string("xvalue\n"));

    // Unchanged documents take the same answer.
    manager->renameAt(1, 1);
    answer(server, "textDocument/rename", QJsonObject{{"changes", changes}});
    QTRY_COMPARE(prompts.questions.size(), std::size_t(1));
    QCOMPARE(editor.texts[1], std::string("amount\n"));
    // The range 0 to 5 is applied to the current "xvalue\n": "xvalu" becomes "amount", which
    // leaves "amounte\n".
    QCOMPARE(editor.texts[2], std::string("amounte\n"));
}

void TestNavigation::textForUriPrefersTheOpenBuffer()
{
    memoryServer("buffer text\n");
    QFile file(QString::fromStdString(path("a.fk")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("disk text\n");
    file.close();
    QFile other(QString::fromStdString(path("c.fk")));
    QVERIFY(other.open(QIODevice::WriteOnly));
    other.write("closed file\n");
    other.close();
    // a.fk is open, so its buffer wins over the file written to disk.
    QCOMPARE(manager->textForUri(uriOf("a.fk")), std::string("buffer text\n"));
    // c.fk is not open, so its text is read from disk.
    QCOMPARE(manager->textForUri(uriOf("c.fk")), std::string("closed file\n"));
    QCOMPARE(manager->textForUri(uriOf("missing.fk")), std::string());
    // A URI that is not a file URI gives an empty string.
    QCOMPARE(manager->textForUri("https://example.org/a.fk"), std::string());
    // The files are removed so that later tests find neither file on disk.
    QFile::remove(QString::fromStdString(path("a.fk")));
    QFile::remove(QString::fromStdString(path("c.fk")));
}

QTEST_GUILESS_MAIN(TestNavigation)
#include "tst_navigation.moc"
