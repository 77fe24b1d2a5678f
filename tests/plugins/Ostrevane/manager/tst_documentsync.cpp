// Tracked documents kept in step with their server: which documents are
// tracked, edits sent 150 ms after the last one (whole text, or one minimal
// range for incremental servers), at once on save and close, never drifting
// from what the server holds; documents above the size a server is given
// left out, with a word to the user; and diagnostics mapped to byte ranges, with
// their severities and the cap.
#include <QtTest>

#include <QJsonArray>

#include "plugins/Ostrevane/discovery/FileUris.h"
#include "plugins/Ostrevane/manager/ManagerTestSupport.h"
#include "plugins/Ostrevane/wire/QProcessTransport.h"

using namespace ZOQ;
using lsp::LspManager;

namespace {

// Upper bound on each wait for the real server process in the mirror tests.
constexpr int kServerWaitMs = 10000;

// Builds an LSP range from zero-based line and character positions.
QJsonObject range(int startLine, int startCharacter, int endLine, int endCharacter)
{
    return QJsonObject{{"start", QJsonObject{{"line", startLine}, {"character", startCharacter}}},
                       {"end", QJsonObject{{"line", endLine}, {"character", endCharacter}}}};
}

// Unwraps the params of a sent JSON-RPC message.
QJsonObject changeParams(const QJsonObject& message)
{
    return message.value("params").toObject();
}

} // namespace

class TestDocumentSync : public QObject, test::ManagerFixture {
    Q_OBJECT

    std::vector<std::string> idle;
    // Receives the manager's status messages; make sets it as manager->statusBar.
    test::RecordingStatusBar statusBar;

    // makeManager replaces manager, so the status bar and idle hook are attached afresh each time;
    // an empty factory is passed on to makeManager as given.
    void make(std::vector<lsp::ServerConfig> configs, LspManager::TransportFactory factory = {})
    {
        makeManager(std::move(configs), std::move(factory));
        manager->statusBar = &statusBar;
        manager->onLanguageIdle = [this](const std::string& language) { idle.push_back(language); };
    }
    // A ready server over a memory transport with the given sync kind.
    test::MemoryTransport& readyServer(std::uint64_t id, std::string text, std::optional<int> sync)
    {
        // Opening the first .fk document starts the server; the initialize answer declares
        // textDocumentSync only when sync holds a value, so std::nullopt leaves the kind
        // undeclared.
        make({test::definition("fake", "fakels", {".fk"})});
        open(id, "a.fk", std::move(text));
        QJsonObject capabilities;
        if (sync)
            capabilities.insert("textDocumentSync", *sync);
        transports.latest().answerInitialize(capabilities);
        return transports.latest();
    }
    // Names are taken relative to project, so each document has the project as its root.
    void open(std::uint64_t id, const QString& name, std::string text)
    {
        editor.texts[id] = std::move(text);
        manager->onDocumentOpened(id, (project + "/" + name).toStdString());
    }
    // onTextChanged only marks the edit; nothing is sent until the quiet time passes or a flush,
    // save or close.
    void edit(std::uint64_t id, std::string text)
    {
        editor.texts[id] = std::move(text);
        manager->onTextChanged(id);
    }
    // The URI the manager derives from the same path, used to match docsByKey entries and
    // diagnostics.
    std::string uriOf(const QString& name) const { return lsp::pathToFileUri((project + "/" + name).toStdString()); }

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void onlyFilesOfADefinedLanguageAreTracked();
    void disabledServerKeepsTheDocumentTrackedWithoutAServer();
    void burstOfEditsIsSentOnce150msAfterTheLast();
    void saveSendsPendingEditsAtOnce();
    void incrementalServersGetTheMinimalRange_data();
    void incrementalServersGetTheMinimalRange();
    void editsBeforeTheServerIsReadyTravelWithTheOpen();
    void wholeTextChangeBecomesTheBaseOfLaterIncrements();
    void serverCopyFollowsEveryEditOfEveryDocument();
    void closingSendsPendingEditsThenCloses();
    void documentsAboveTheLimitAreNotGivenToTheServer();
    void aDocumentThatGrowsAboveTheLimitIsClosedOnTheServer_data();
    void aDocumentThatGrowsAboveTheLimitIsClosedOnTheServer();
    void diagnosticsAreMappedToByteRangesWithTheirSeverity();
    void diagnosticsAreCappedAt2000();
    void diagnosticsForUntrackedDocumentsAreDropped();
};

void TestDocumentSync::initTestCase()
{
    QVERIFY(makePrograms({"fakels"}));
    QVERIFY(makeProject());
}

void TestDocumentSync::init()
{
    log.entries.clear();
    sink.publishes.clear();
    transports.made.clear();
    editor.texts.clear();
    // Colorizers are cleared because onlyFilesOfADefinedLanguageAreTracked sets one that would
    // otherwise give a later .txt file a language.
    editor.colorizers.clear();
    idle.clear();
    statusBar.messages.clear();
    // Two functions switch the server off; removing the setting lets the others start it.
    settings.remove("servers/fake/enabled");
}

void TestDocumentSync::cleanup()
{
    manager.reset();
}

void TestDocumentSync::onlyFilesOfADefinedLanguageAreTracked()
{
    make({test::definition("fake", "fakels", {".fk"})});
    // Id 1 has text but an empty path, as an untitled buffer does; neither it nor a .txt file
    // without an editor language is tracked, and no server starts.
    editor.texts[1] = "x";
    manager->onDocumentOpened(1, ""); // untitled
    open(2, "notes.txt", "x");        // no definition lists .txt
    QVERIFY(manager->docs.empty());
    QVERIFY(transports.made.empty());

    // The editor's language decides when the extension does not.
    editor.colorizers[3] = "fake";
    // With the editor's language set for id 3, the .txt file is tracked as "fake" at version 1
    // with the project as root.
    open(3, "notes.txt", "x");
    QCOMPARE(manager->docs.size(), std::size_t(1));
    const LspManager::DocState& doc = manager->docs.at(3);
    QCOMPARE(doc.language, std::string("fake"));
    QCOMPARE(doc.root, project.toStdString());
    QCOMPARE(doc.version, 1);
    // docsByKey maps the key of the document's URI back to its editor id.
    QCOMPARE(manager->docsByKey.at(lsp::documentKeyForUri(doc.uri)), std::uint64_t(3));
    QVERIFY(manager->hasDocsForLanguage("fake"));
}

void TestDocumentSync::disabledServerKeepsTheDocumentTrackedWithoutAServer()
{
    // The setting is stored before make so the new manager reads it; the document is tracked, yet
    // no connection or transport exists.
    settings.setBool("servers/fake/enabled", false);
    make({test::definition("fake", "fakels", {".fk"})});
    open(1, "a.fk", "x");
    QCOMPARE(manager->docs.size(), std::size_t(1));
    QVERIFY(manager->connections.empty());
    QVERIFY(transports.made.empty());
}

void TestDocumentSync::burstOfEditsIsSentOnce150msAfterTheLast()
{
    test::MemoryTransport& server = readyServer(1, "a", std::nullopt);
    QElapsedTimer clock;
    clock.start();
    // Edits land at about 0, 60 and 120 ms, each under the 150 ms quiet time after the one before,
    // so every check finds no didChange yet.
    for (const char* text : {"ab", "abc", "abcd"}) {
        edit(1, text);
        QTest::qWait(60);
        QVERIFY(server.sentWith("textDocument/didChange").empty());
    }
    QTRY_COMPARE_WITH_TIMEOUT(server.sentWith("textDocument/didChange").size(), std::size_t(1), 2000);
    // The send comes about 150 ms after the last edit at about 120 ms, so no sooner than
    // 3*60+150-60 = 270 ms after the clock started.
    QVERIFY(clock.elapsed() >= 3 * 60 + 150 - 60);
    const QJsonObject params = changeParams(server.sentWith("textDocument/didChange")[0]);
    // The open was version 1; the three edits go out as one change, version 2, carrying the whole
    // final text.
    QCOMPARE(params.value("textDocument").toObject().value("version").toInt(), 2);
    const QJsonArray changes = params.value("contentChanges").toArray();
    QCOMPARE(changes.size(), 1);
    QVERIFY(!changes[0].toObject().contains("range")); // no kind declared: the whole text
    QCOMPARE(changes[0].toObject().value("text").toString(), QStringLiteral("abcd"));
    // Without incremental sync no shadow text is kept, unlike the incremental case, where it holds
    // the text last sent.
    QVERIFY(manager->docs.at(1).shadowText.empty());
}

void TestDocumentSync::saveSendsPendingEditsAtOnce()
{
    test::MemoryTransport& server = readyServer(1, "a", 1);
    edit(1, "ab");
    // The save sends the pending edit at once; after waiting past the quiet time there is still
    // one didChange.
    manager->onDocumentSaved(1);
    QCOMPARE(server.sentWith("textDocument/didChange").size(), std::size_t(1));
    QTest::qWait(300);
    QCOMPARE(server.sentWith("textDocument/didChange").size(), std::size_t(1));
    // No save notification goes to the server, and a clean save sends nothing.
    manager->onDocumentSaved(1);
    QCOMPARE(server.sentWith("textDocument/didChange").size(), std::size_t(1));
    QVERIFY(server.sentWith("textDocument/didSave").empty());
}

void TestDocumentSync::incrementalServersGetTheMinimalRange_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    QTest::addColumn<QJsonObject>("range");
    QTest::addColumn<QString>("replacement");
    QTest::newRow("typed") << "int x;\nint y;\n"
                           << "int x;\nint yz;\n"
                           << range(1, 5, 1, 5) << "z";
    QTest::newRow("overtype, same length") << "abc\ndef\n"
                                           << "abc\ndXf\n"
                                           << range(1, 1, 1, 2) << "X";
    // Characters count UTF-16 units: the two-byte sequence counts 1 and the four-byte one 2, then
    // " = " adds 3, so the digit sits at 6 though it is at byte 9.
    QTest::newRow("after a wide character") << "\xC3\xA9\xF0\x9F\x98\x80 = 1;\n"
                                            << "\xC3\xA9\xF0\x9F\x98\x80 = 2;\n"
                                            << range(0, 6, 0, 7) << "2";
    QTest::newRow("line joined") << "a\r\nb\n"
                                 << "ab\n"
                                 << range(0, 1, 1, 0) << "";
    // U+FEFF at the start of the inserted text is a character, not a
    // byte-order mark to drop.
    QTest::newRow("U+FEFF inserted") << "ab\n"
                                     << "a\xEF\xBB\xBF"
                                        "b\n"
                                     << range(0, 1, 0, 1) << QString(QChar(0xFEFF));
}

void TestDocumentSync::incrementalServersGetTheMinimalRange()
{
    QFETCH(QString, before);
    QFETCH(QString, after);
    QFETCH(QJsonObject, range);
    QFETCH(QString, replacement);
    // Sync kind 2 makes the document incremental, and the opened text becomes its shadow.
    test::MemoryTransport& server = readyServer(1, before.toStdString(), 2);
    QVERIFY(manager->docs.at(1).incremental);
    QCOMPARE(manager->docs.at(1).shadowText, before.toStdString());
    edit(1, after.toStdString());
    // flushPendingEdits sends at once; one change with the minimal range moves the version to 2
    // and the shadow to the new text.
    manager->flushPendingEdits(1);
    const std::vector<QJsonObject> sent = server.sentWith("textDocument/didChange");
    QCOMPARE(sent.size(), std::size_t(1));
    const QJsonObject change = changeParams(sent[0]).value("contentChanges").toArray().at(0).toObject();
    QCOMPARE(change.value("range").toObject(), range);
    QCOMPARE(change.value("text").toString(), replacement);
    QCOMPARE(manager->docs.at(1).version, 2);
    QCOMPARE(manager->docs.at(1).shadowText, after.toStdString());

    // An edit back to the text last sent sends nothing and keeps the version.
    edit(1, after.toStdString());
    manager->flushPendingEdits(1);
    QCOMPARE(server.sentWith("textDocument/didChange").size(), std::size_t(1));
    QCOMPARE(manager->docs.at(1).version, 2);
}

void TestDocumentSync::editsBeforeTheServerIsReadyTravelWithTheOpen()
{
    make({test::definition("fake", "fakels", {".fk"})});
    // Before the initialize answer the flush clears dirty but sends no didChange, because the
    // server has not been given the document; the later didOpen carries the latest text at version
    // 1.
    open(1, "a.fk", "one");
    edit(1, "one two");
    manager->flushPendingEdits(1);
    QVERIFY(!manager->docs.at(1).dirty);
    test::MemoryTransport& server = transports.latest();
    QVERIFY(server.sentWith("textDocument/didChange").empty());
    server.answerInitialize(QJsonObject{{"textDocumentSync", 2}});
    const std::vector<QJsonObject> opens = server.sentWith("textDocument/didOpen");
    QCOMPARE(opens.size(), std::size_t(1));
    const QJsonObject document = changeParams(opens[0]).value("textDocument").toObject();
    QCOMPARE(document.value("text").toString(), QStringLiteral("one two"));
    QCOMPARE(document.value("version").toInt(), 1);
}

// A request that needs the server to hold our exact text sends the whole
// text; the increments after it must start from that text, not from the
// one sent before it.
void TestDocumentSync::wholeTextChangeBecomesTheBaseOfLaterIncrements()
{
    // A real process: the fakels program is started through QProcessTransport with the arguments
    // "mirror" and {"sync":2}, and sink.serverText gives what the sink has received as the
    // server's copy.
    make({test::definition("fake", "fakels", {".fk"}, {"mirror", R"({"sync":2})"})},
         [] { return std::make_unique<lsp::QProcessTransport>(); });
    open(1, "a.fk", "int a = 1;\n");
    QTRY_COMPARE_WITH_TIMEOUT(sink.serverText(1), std::optional<std::string>("int a = 1;\n"), kServerWaitMs);

    // Versions run 1 at the open, 2 after this flush, 3 after sendWholeText and 4 after the last
    // flush.
    edit(1, "int a = 12;\n");
    manager->flushPendingEdits(1);
    edit(1, "int a = 12;\nint b = 3;\n");
    // sendWholeText sends the full text and leaves the document not dirty; the next increment must
    // be computed from this text, or the server's copy would differ from the editor's at the final
    // check.
    manager->sendWholeText(1);
    const bool leftDirty = manager->docs.at(1).dirty;
    edit(1, "int a = 12;\nint b = 34;\n");
    manager->flushPendingEdits(1);
    QTRY_COMPARE_WITH_TIMEOUT(sink.serverText(1), std::optional<std::string>(editor.texts[1]), kServerWaitMs);
    QCOMPARE(manager->docs.at(1).version, 4);
    QVERIFY(!leftDirty);
}

// Every edit of a tracked document reaches the server, also one that keeps
// the length and one in a document the user is not looking at.
void TestDocumentSync::serverCopyFollowsEveryEditOfEveryDocument()
{
    make({test::definition("fake", "fakels", {".fk"}, {"mirror", R"({"sync":2})"})},
         [] { return std::make_unique<lsp::QProcessTransport>(); });
    open(1, "a.fk", "alpha\n");
    open(2, "b.fk", "beta\n");
    QTRY_VERIFY_WITH_TIMEOUT(sink.serverText(1) && sink.serverText(2), kServerWaitMs);

    // The overtype keeps the length and must still be sent; the edit of b.fk, a second document,
    // must reach the server too.
    edit(1, "alphA\n"); // overtype: the length stays
    edit(2, "beta gamma\n");
    QTRY_COMPARE_WITH_TIMEOUT(sink.serverText(1), std::optional<std::string>("alphA\n"), kServerWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(sink.serverText(2), std::optional<std::string>("beta gamma\n"), kServerWaitMs);
    edit(2, "beta gamma\nERR\n");
    // The ERR line leads to two diagnostics; the second spans bytes 11 to 14, since "beta gamma\n"
    // is 11 bytes and "ERR" 3.
    QTRY_COMPARE_WITH_TIMEOUT(sink.last(2)->size(), std::size_t(2), kServerWaitMs);
    const plugin::Diagnostic error = sink.last(2)->at(1);
    QCOMPARE(error.start, std::int64_t(11));
    QCOMPARE(error.end, std::int64_t(14));
    QCOMPARE(error.severity, plugin::DiagnosticSeverity::Error);
    QCOMPARE(error.code, std::string("E1"));
    QCOMPARE(error.message, std::string("ERR here"));
}

void TestDocumentSync::closingSendsPendingEditsThenCloses()
{
    test::MemoryTransport& server = readyServer(1, "a", 1);
    // b.fk is opened on the ready server so that closing a.fk does not close the language's last
    // document.
    open(2, "b.fk", "b");
    edit(1, "ab");
    // With an edit still pending, the close first sends the didChange, then the didClose, as the
    // last two messages show.
    manager->onDocumentClosed(1);
    QCOMPARE(server.sent.back().value("method").toString(), QStringLiteral("textDocument/didClose"));
    QCOMPARE(server.sent[server.sent.size() - 2].value("method").toString(), QStringLiteral("textDocument/didChange"));
    QCOMPARE(manager->docs.count(1), std::size_t(0));
    QCOMPARE(manager->docsByKey.count(lsp::documentKeyForUri(uriOf("a.fk"))), std::size_t(0));
    QVERIFY(idle.empty()); // b.fk is still open

    // Closing the language's last tracked document calls onLanguageIdle once; the server is left
    // running and not stopped.
    manager->onDocumentClosed(2);
    QCOMPARE(idle, std::vector<std::string>{"fake"});
    QCOMPARE(manager->connections.count("fake"), std::size_t(1)); // the server keeps running
    QVERIFY(!server.stopped);
    manager->onDocumentClosed(2); // no longer tracked
    QCOMPARE(idle.size(), std::size_t(1));

    // A key reused by a newer id is left to it when the older one closes.
    open(3, "c.fk", "c");
    // The same path under two ids: docsByKey points at the newer id 4, and closing id 3 leaves
    // that entry.
    open(4, "c.fk", "c");
    manager->onDocumentClosed(3);
    QCOMPARE(manager->docsByKey.at(lsp::documentKeyForUri(uriOf("c.fk"))), std::uint64_t(4));
}

void TestDocumentSync::documentsAboveTheLimitAreNotGivenToTheServer()
{
    // The log reports limit + 1 as 16777217 bytes, so the limit is 16777216 bytes, 16 MiB, and the
    // message rounds the one extra byte to "16.0 MiB".
    const std::size_t limit = std::size_t(LspManager::kMaxServerDocumentBytes);
    make({test::definition("fake", "fakels", {".fk"})});

    // One byte over: not tracked, no server started for it, and the user is told why.
    open(1, "big.fk", std::string(limit + 1, 'x'));
    QVERIFY(manager->docs.empty());
    QVERIFY(transports.made.empty());
    QVERIFY(manager->connections.empty());
    QCOMPARE(statusBar.messages.size(), std::size_t(1));
    const std::string& told = statusBar.messages[0].text;
    QVERIFY2(told.find("big.fk is too large for the language server (16.0 MiB; the limit is 16 MiB)")
                 != std::string::npos,
             told.c_str());
    QCOMPARE(statusBar.messages[0].level, plugin::StatusLevel::Warning);
    QVERIFY(statusBar.messages[0].timeoutMs > 0);
    QCOMPARE(log.levelOf("big.fk is 16777217 bytes long"), std::optional(plugin::LogLevel::Warning));
    // Id 1 is not tracked, so a change and a close for it start no server.
    manager->onTextChanged(1);
    manager->onDocumentClosed(1);
    QVERIFY(transports.made.empty());

    // Exactly the limit still goes to the server, whole.
    open(2, "edge.fk", std::string(limit, 'y'));
    QCOMPARE(transports.made.size(), std::size_t(1));
    transports.latest().answerInitialize(QJsonObject{{"textDocumentSync", 2}});
    const auto opens = transports.latest().sentWith("textDocument/didOpen");
    QCOMPARE(opens.size(), std::size_t(1));
    QCOMPARE(opens[0].value("params").toObject().value("textDocument").toObject().value("text").toString().size(),
             qsizetype(limit));
    QCOMPARE(statusBar.messages.size(), std::size_t(1));

    // With the server switched off there is nothing to tell.
    manager.reset();
    // The setting is stored before make so the new manager reads it; the oversized file is still
    // left untracked, but no second message appears.
    settings.setBool("servers/fake/enabled", false);
    make({test::definition("fake", "fakels", {".fk"})});
    open(3, "big.fk", std::string(limit + 1, 'x'));
    QVERIFY(manager->docs.empty());
    QCOMPARE(statusBar.messages.size(), std::size_t(1));
}

void TestDocumentSync::aDocumentThatGrowsAboveTheLimitIsClosedOnTheServer_data()
{
    QTest::addColumn<bool>("readyFirst");
    QTest::newRow("server ready, edit sent later") << true;
    QTest::newRow("grown before the server is ready") << false;
}

void TestDocumentSync::aDocumentThatGrowsAboveTheLimitIsClosedOnTheServer()
{
    QFETCH(bool, readyFirst);
    const std::size_t limit = std::size_t(LspManager::kMaxServerDocumentBytes);
    make({test::definition("fake", "fakels", {".fk"})});
    open(1, "a.fk", "int a;\n");
    open(2, "b.fk", "int b;\n");
    test::MemoryTransport& server = transports.latest();
    if (readyFirst) {
        server.answerInitialize(QJsonObject{{"textDocumentSync", 2}});
        // A diagnostic for a.fk is published first, so the empty publish after the growth can be
        // seen clearing it.
        manager->onDiagnostics(uriOf("a.fk"), {lsp::LspDiagnostic{}});
        QCOMPARE(sink.publishes.size(), std::size_t(1));
    }
    // The oversized text is only noticed when the edit is due, not at onTextChanged.
    edit(1, std::string(limit + 1, 'x'));
    if (readyFirst) {
        // The edit waits its quiet time; then the server forgets the document
        // instead of getting a change as long as the limit.
        QTRY_COMPARE_WITH_TIMEOUT(server.sentWith("textDocument/didClose").size(), std::size_t(1), 5000);
        QVERIFY(server.sentWith("textDocument/didChange").empty());
        // The last publish is for id 1 and empty.
        QCOMPARE(sink.publishes.back().doc, std::uint64_t(1));
        QVERIFY(sink.publishes.back().diagnostics.empty()); // its problems no longer hold
    } else {
        // Grown before the answer, a.fk is dropped before the queued opens go out, so no didClose
        // is sent.
        server.answerInitialize(QJsonObject{{"textDocumentSync", 2}});
        QVERIFY(server.sentWith("textDocument/didClose").empty()); // the server never had it
    }
    const auto opens = server.sentWith("textDocument/didOpen");
    const auto uriOfOpen = [](const QJsonObject& open) {
        return open.value("params").toObject().value("textDocument").toObject().value("uri").toString();
    };
    // When ready first both documents were opened, giving 2 didOpen; otherwise only b.fk; in both
    // cases the last one is b.fk.
    QCOMPARE(opens.size(), std::size_t(readyFirst ? 2 : 1));
    QCOMPARE(uriOfOpen(opens.back()), QString::fromStdString(uriOf("b.fk")));
    QCOMPARE(manager->docs.count(1), std::size_t(0));
    QCOMPARE(manager->docs.count(2), std::size_t(1));
    // One status message and one log line report a.fk.
    QCOMPARE(statusBar.messages.size(), std::size_t(1));
    QVERIFY2(statusBar.messages[0].text.find("a.fk has grown too large for the language server") != std::string::npos,
             statusBar.messages[0].text.c_str());
    QVERIFY(log.has("the fake server no longer follows it"));

    // A document closed before its growth is sent is only closed: nothing to tell.
    open(3, "c.fk", "int c;\n");
    // Doc 3's growth is still pending when it closes: the didClose is the last message and no
    // status message is added.
    edit(3, std::string(limit + 1, 'x'));
    manager->onDocumentClosed(3);
    QCOMPARE(manager->docs.count(3), std::size_t(0));
    QCOMPARE(server.sent.back().value("method").toString(), QStringLiteral("textDocument/didClose"));
    QCOMPARE(statusBar.messages.size(), std::size_t(1));

    // The document is left alone from then on, and closing it sends nothing more.
    const std::size_t sent = server.sent.size();
    edit(1, "int a;\n");
    QTest::qWait(LspManager::kEditQuietMs + 100);
    manager->onDocumentClosed(1);
    QCOMPARE(server.sent.size(), sent);
}

void TestDocumentSync::diagnosticsAreMappedToByteRangesWithTheirSeverity()
{
    test::MemoryTransport& server = readyServer(1, "\xC3\xA9t\xC3\xA9\nx\n", 1);
    QJsonArray published;
    // Severities 1 to 4 map in order; 0 and 7 lie outside that range and map to Error.
    for (int severity : {1, 2, 3, 4, 0, 7}) {
        published.append(QJsonObject{{"range", range(0, 1, 0, 3)},
                                     {"severity", severity},
                                     {"code", 42},
                                     {"message", QStringLiteral("s%1").arg(severity)}});
    }
    server.receive(QJsonObject{
        {"jsonrpc", "2.0"},
        {"method", "textDocument/publishDiagnostics"},
        {"params", QJsonObject{{"uri", QString::fromStdString(uriOf("a.fk"))}, {"diagnostics", published}}}});
    QCOMPARE(sink.publishes.size(), std::size_t(1));
    // Diagnostics are published under this source name.
    QCOMPARE(sink.publishes[0].source, std::string("org.zoq.lsp"));
    const std::vector<plugin::Diagnostic>& got = sink.publishes[0].diagnostics;
    QCOMPARE(got.size(), std::size_t(6));
    using S = plugin::DiagnosticSeverity;
    const S expected[] = {S::Error, S::Warning, S::Information, S::Hint, S::Error, S::Error};
    for (std::size_t i = 0; i < got.size(); ++i) {
        QCOMPARE(got[i].severity, expected[i]);
        QCOMPARE(got[i].start, std::int64_t(2)); // after the two bytes of "é"
        QCOMPARE(got[i].end, std::int64_t(5));
        // A numeric code becomes its decimal string.
        QCOMPARE(got[i].code, std::string("42"));
    }
    QCOMPARE(got[3].message, std::string("s4"));

    // An empty publish clears the document's diagnostics.
    server.receive(QJsonObject{
        {"jsonrpc", "2.0"},
        {"method", "textDocument/publishDiagnostics"},
        {"params", QJsonObject{{"uri", QString::fromStdString(uriOf("a.fk"))}, {"diagnostics", QJsonArray()}}}});
    QVERIFY(sink.publishes.back().diagnostics.empty());
}

void TestDocumentSync::diagnosticsAreCappedAt2000()
{
    test::MemoryTransport& server = readyServer(1, "x\n", 1);
    std::optional<std::pair<std::size_t, std::size_t>> capped;
    // The callback receives the number shown and the total.
    manager->onDiagnosticsCapped = [&](std::size_t shown, std::size_t total) { capped.emplace(shown, total); };
    QJsonArray published;
    // 2500 diagnostics for one document: the first 2000 are kept, and the line is logged once.
    for (int i = 0; i < 2500; ++i)
        published.append(QJsonObject{{"range", range(0, 0, 0, 1)}, {"severity", 2}, {"message", "m"}});
    server.receive(QJsonObject{
        {"jsonrpc", "2.0"},
        {"method", "textDocument/publishDiagnostics"},
        {"params", QJsonObject{{"uri", QString::fromStdString(uriOf("a.fk"))}, {"diagnostics", published}}}});
    QCOMPARE(sink.publishes.back().diagnostics.size(), std::size_t(2000));
    QVERIFY(capped);
    QCOMPARE(capped->first, std::size_t(2000));
    QCOMPARE(capped->second, std::size_t(2500));
    QCOMPARE(log.count("LSP: 2500 diagnostics for one document; showing the first 2000."), 1);
}

void TestDocumentSync::diagnosticsForUntrackedDocumentsAreDropped()
{
    test::MemoryTransport& server = readyServer(1, "x\n", 1);
    // No document is open at this path, so the empty publish is dropped and logged at Debug.
    const QString uri = QString::fromStdString(uriOf("elsewhere.fk"));
    server.receive(QJsonObject{{"jsonrpc", "2.0"},
                               {"method", "textDocument/publishDiagnostics"},
                               {"params", QJsonObject{{"uri", uri}, {"diagnostics", QJsonArray()}}}});
    QVERIFY(sink.publishes.empty());
    const std::string line = "LSP: diagnostics for an untracked document (" + uri.toStdString() + ").";
    QCOMPARE(log.count(line), 1);
    QCOMPARE(*log.levelOf(line), plugin::LogLevel::Debug);
}

QTEST_GUILESS_MAIN(TestDocumentSync)
#include "tst_documentsync.moc"
