// What the providers ask the manager: each reply called exactly once and
// never inside the call, empty when the document has no ready server and
// with nothing sent; dropped uncalled when the server goes first; symbols
// at byte columns of the text they were computed for; the full-text change
// before signature help and document symbols.
#include <QtTest>

#include <QJsonArray>

#include "plugins/Ostrevane/discovery/FileUris.h"
#include "plugins/Ostrevane/manager/ManagerTestSupport.h"
#include "plugins/Ostrevane/wire/QProcessTransport.h"

using namespace ZOQ;
using lsp::LspManager;

namespace {

constexpr int kServerWaitMs = 10000;

// How often each reply was called, and with how much.
struct Replies {
    // Each counter is compared with exactly 1 after the replies run, so a reply that ran twice
    // would fail the test, not just one that never ran; total() reaching 5 only shows that all of
    // them have run.
    int hover = 0, signature = 0, documentSymbols = 0, workspaceSymbols = 0, completion = 0;
    // The field starts as "unset" so that the later comparison with an empty string proves the
    // hover reply really delivered empty text, not that it left the field untouched.
    std::string hoverText = "unset";
    lsp::SignatureHelpResult signatureResult;
    std::vector<plugin::SymbolInfo> documentList, workspaceList;
    std::vector<lsp::CompletionEntry> completionList;

    int total() const { return hover + signature + documentSymbols + workspaceSymbols + completion; }
};

} // namespace

class TestRequests : public QObject, test::ManagerFixture {
    Q_OBJECT

    void make(LspManager::TransportFactory factory, std::vector<std::string> args = {})
    {
        // Two languages are registered: "fake" owns .fk files and receives the extra server
        // arguments, and "other" owns .ot files; the workspace-symbol fallback test needs the
        // second one.
        makeManager({test::definition("fake", "fakels", {".fk"}, std::move(args)),
                     test::definition("other", "otherls", {".ot"})},
                    std::move(factory));
    }
    // The text goes into the fake editor before onDocumentOpened, so it is already in place when
    // the manager is told about the document.
    void open(std::uint64_t id, const QString& name, std::string text)
    {
        editor.texts[id] = std::move(text);
        manager->onDocumentOpened(id, (project + "/" + name).toStdString());
    }
    std::string uriOf(const QString& name) const { return lsp::pathToFileUri((project + "/" + name).toStdString()); }
    // All five requests, for document `doc`.
    void askEverything(std::uint64_t doc, Replies& replies)
    {
        // Every lambda captures `replies` by reference, so that object must outlive any reply the
        // manager runs later; the end of the first request test destroys the manager while the
        // target is still alive.
        manager->requestHover(doc, 1, [&](std::string text) {
            ++replies.hover;
            replies.hoverText = std::move(text);
        });
        manager->requestSignatureHelp(doc, 1, [&](lsp::SignatureHelpResult result) {
            ++replies.signature;
            replies.signatureResult = std::move(result);
        });
        manager->requestDocumentSymbols(doc, [&](std::vector<plugin::SymbolInfo> list) {
            ++replies.documentSymbols;
            replies.documentList = std::move(list);
        });
        // Workspace symbols take only a query and no document; the server asked is picked from the
        // active document, as workspaceSymbolsFallBackToAnotherReadyServer checks.
        manager->requestWorkspaceSymbols("x", [&](std::vector<plugin::SymbolInfo> list) {
            ++replies.workspaceSymbols;
            replies.workspaceList = std::move(list);
        });
        manager->requestCompletion(doc, 1, [&](std::vector<lsp::CompletionEntry> list) {
            ++replies.completion;
            replies.completionList = std::move(list);
        });
    }

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void withoutAReadyServerEachReplyIsEmptyLaterAndOnce_data();
    void withoutAReadyServerEachReplyIsEmptyLaterAndOnce();
    void outstandingRequestsAreDroppedWhenTheServerGoes_data();
    void outstandingRequestsAreDroppedWhenTheServerGoes();
    void signatureHelpSendsTheWholeTextFirst();
    void symbolsAreAtByteColumnsOfTheirText();
    void workspaceSymbolsFallBackToAnotherReadyServer();
    void completionAndHoverAnswersPassThrough();
};

void TestRequests::initTestCase()
{
    // The fake server programs and the project directory are created once for the whole class;
    // every test reuses them.
    QVERIFY(makePrograms({"fakels", "otherls"}));
    QVERIFY(makeProject());
}

void TestRequests::init()
{
    // Resetting these per test makes log counts and transports.latest() refer only to the current
    // test.
    log.entries.clear();
    transports.made.clear();
    editor = test::FakeEditor();
}

void TestRequests::cleanup()
{
    // Destroying the manager after each test ends its connections and timers before the next test
    // builds a new one.
    manager.reset();
}

void TestRequests::withoutAReadyServerEachReplyIsEmptyLaterAndOnce_data()
{
    // With tracked true, document 1 is asked about: it is a .fk file whose server was started but
    // never answers initialize. With tracked false, document 5 is asked about: it exists only in
    // the editor and never reaches onDocumentOpened.
    QTest::addColumn<bool>("tracked");
    QTest::addColumn<QString>("completionLine");
    QTest::newRow("starting server") << true << "LSP: completion skipped (fake server not ready).";
    QTest::newRow("untracked document") << false
                                        << "LSP: completion skipped (document not tracked by a language server).";
}

void TestRequests::withoutAReadyServerEachReplyIsEmptyLaterAndOnce()
{
    QFETCH(bool, tracked);
    QFETCH(QString, completionLine);
    make(transports.factory());
    open(1, "a.fk", "text\n");
    editor.texts[5] = "not served\n";
    // The active document follows the asked one, so in the untracked row the workspace-symbol
    // request also finds no server to ask.
    editor.active = tracked ? 1 : 5;
    Replies replies;
    askEverything(tracked ? 1 : 5, replies);
    // All counters are still zero right after the five calls return, so empty answers are queued
    // for the event loop and never run inside the request call.
    QCOMPARE(replies.total(), 0);                              // never inside the call
    // In both rows, latest() is the .fk server made by the open above. Its single recorded message
    // shows that none of the five requests went out.
    QCOMPARE(transports.latest().sent.size(), std::size_t(1)); // "initialize" alone
    QVERIFY(log.has(completionLine.toStdString()));
    // QTRY_COMPARE spins the event loop until the queued replies have run.
    QTRY_COMPARE(replies.total(), 5);
    // The extra wait gives a duplicate call time to arrive before each counter is checked for
    // exactly 1.
    QTest::qWait(20);
    QCOMPARE(replies.hover, 1);
    QCOMPARE(replies.signature, 1);
    QCOMPARE(replies.documentSymbols, 1);
    QCOMPARE(replies.workspaceSymbols, 1);
    QCOMPARE(replies.completion, 1);
    QCOMPARE(replies.hoverText, std::string());
    QVERIFY(replies.signatureResult.label.empty());
    QVERIFY(replies.documentList.empty() && replies.workspaceList.empty() && replies.completionList.empty());

    // A manager gone before the queued answers runs none of them.
    Replies late;
    // Document 1's server has still not answered initialize in either row, so these five answers
    // are queued empty as well.
    askEverything(1, late);
    // The manager is reset before the event loop gets a turn; the queued answers must then be
    // discarded.
    manager.reset();
    QTest::qWait(20);
    QCOMPARE(late.total(), 0);
}

void TestRequests::outstandingRequestsAreDroppedWhenTheServerGoes_data()
{
    // The column selects how the connection goes: 0 restarts only the "fake" language, 1 makes the
    // server end by itself, and 2 restarts every server.
    QTest::addColumn<int>("how");
    QTest::newRow("restart") << 0;
    QTest::newRow("server exit") << 1;
    QTest::newRow("restart of everything") << 2;
}

void TestRequests::outstandingRequestsAreDroppedWhenTheServerGoes()
{
    QFETCH(int, how);
    make(transports.factory());
    open(1, "a.fk", "text\n");
    editor.active = 1;
    test::MemoryTransport& server = transports.latest();
    // After initialize is answered the server counts as ready, so the requests below are actually
    // sent instead of being answered empty.
    server.answerInitialize();
    Replies replies;
    askEverything(1, replies);
    QCOMPARE(server.sentWith("textDocument/hover").size(), std::size_t(1));
    QCOMPARE(server.sentWith("workspace/symbol").size(), std::size_t(1));
    // Five requests are outstanding in the client: hover, signature help, document symbols,
    // completion, and workspace symbols, which go to the active document's server.
    QCOMPARE(manager->connections.at("fake").client->pendingRequestCount(), std::size_t(5));
    if (how == 0) {
        manager->restartLanguages({"fake"});
    } else if (how == 1) {
        // endLater reports a crash later, through the event loop; the QTRY then waits until the
        // manager has dropped the client.
        server.endLater(true, 0);
        QTRY_VERIFY(!manager->connections.at("fake").client);
    } else {
        manager->restartAll();
    }
    // The wait gives any dropped callback a chance to run before the test asserts that none did;
    // no response to any of the five was ever fed in.
    QTest::qWait(50);
    QCOMPARE(replies.total(), 0);
}

// Typed after the last synchronisation: the pending change goes, then the
// whole text with the next version, and only then the request.
void TestRequests::signatureHelpSendsTheWholeTextFirst()
{
    make(transports.factory());
    open(1, "a.fk", "f");
    test::MemoryTransport& server = transports.latest();
    // Sync kind 2 is LSP incremental sync. The test still expects a range-less full text before
    // the request: version 1 is the open, version 2 the pending "f" to "f(" edit, and version 3
    // the whole text.
    server.answerInitialize(QJsonObject{{"textDocumentSync", 2}});
    editor.texts[1] = "f(";
    // The edit is only recorded here; the request below is what brings the server up to date.
    manager->onTextChanged(1);
    int answered = 0;
    // Column 2 is the position just after "f(", and it arrives at the server as "character": 2.
    manager->requestSignatureHelp(1, 2, [&](lsp::SignatureHelpResult result) {
        ++answered;
        QCOMPARE(result.label, std::string("f(int a)"));
    });
    const std::vector<QJsonObject>& sent = server.sent;
    // Only the last three messages are examined: the pending edit, the full-text change and the
    // request.
    QVERIFY(sent.size() >= 3);
    const QJsonObject change = sent[sent.size() - 2];
    const QJsonObject request = sent.back();
    QCOMPARE(change.value("method").toString(), QString("textDocument/didChange"));
    const QJsonObject params = change.value("params").toObject();
    QCOMPARE(params.value("textDocument").toObject().value("version").toInt(), 3);
    // The message before the full-text change is the pending edit with version 2, so the edit is
    // not lost and is sent before the whole text.
    QCOMPARE(sent[sent.size() - 3].value("params").toObject().value("textDocument").toObject().value("version").toInt(),
             2);
    const QJsonArray changes = params.value("contentChanges").toArray();
    QCOMPARE(changes.size(), 1);
    // A content change without a range replaces the whole document, as LSP defines.
    QVERIFY(!changes[0].toObject().contains("range"));
    QCOMPARE(changes[0].toObject().value("text").toString(), QString("f("));
    QCOMPARE(request.value("method").toString(), QString("textDocument/signatureHelp"));
    QCOMPARE(request.value("params").toObject().value("position").toObject().value("character").toInt(), 2);
    // A response carrying the request's id completes it; the callback runs within receive, which
    // is why answered is already 1 on the next line.
    server.receive(
        QJsonObject{{"jsonrpc", "2.0"},
                    {"id", request.value("id")},
                    {"result", QJsonObject{{"signatures", QJsonArray{QJsonObject{{"label", "f(int a)"}}}}}}});
    QCOMPARE(answered, 1);
    // The manager's record of the document, its version and the text last sent to the server,
    // matches the full-text change.
    QCOMPARE(manager->docs.at(1).version, 3);
    QCOMPARE(manager->docs.at(1).shadowText, std::string("f("));
}

// "größe fn " comes before the first name: 9 characters, 11 bytes.
void TestRequests::symbolsAreAtByteColumnsOfTheirText()
{
    // This test uses a real child process: QProcessTransport runs the fakels program with the
    // "mirror" argument and an empty JSON object.
    make([] { return std::make_unique<lsp::QProcessTransport>(); }, {"mirror", "{}"});
    open(1, "a.fk", "größe fn alpha\nfn beta\n");
    open(2, "b.fk", "x\n");
    // The test waits until the text the sink reports for the server equals the editor's text, so
    // the server has the document before it is edited.
    QTRY_VERIFY_WITH_TIMEOUT(sink.serverText(1) == editor.texts[1], kServerWaitMs);
    // Unsaved typing: symbols are for the text as it is now.
    editor.texts[1] = "größe fn alpha\nfn beta\nfn gamma\n";
    manager->onTextChanged(1);
    std::vector<plugin::SymbolInfo> symbols;
    int calls = 0;
    manager->requestDocumentSymbols(1, [&](std::vector<plugin::SymbolInfo> list) {
        ++calls;
        symbols = std::move(list);
    });
    QTRY_COMPARE_WITH_TIMEOUT(calls, 1, kServerWaitMs);
    QCOMPARE(symbols.size(), std::size_t(3));
    QCOMPARE(symbols[0].name, std::string("alpha"));
    // Kind 12 is the LSP symbol kind for a function. Document symbols carry no path, because they
    // belong to the document that was asked about.
    QCOMPARE(symbols[0].kind, 12);
    QCOMPARE(symbols[0].container, std::string("top"));
    QCOMPARE(symbols[0].path, std::string());
    QCOMPARE(symbols[0].line, 0);
    QCOMPARE(symbols[0].column, 11);
    QCOMPARE(symbols[0].position, std::int64_t(11));
    QCOMPARE(symbols[2].name, std::string("gamma"));
    QCOMPARE(symbols[2].line, 2);
    QCOMPARE(symbols[2].column, 3);

    // Workspace symbols point into the open, modified buffer.
    std::vector<plugin::SymbolInfo> found;
    manager->requestWorkspaceSymbols("a", [&](std::vector<plugin::SymbolInfo> list) {
        ++calls;
        found = std::move(list);
    });
    QTRY_COMPARE_WITH_TIMEOUT(calls, 2, kServerWaitMs);
    QCOMPARE(found.size(), std::size_t(3)); // alpha, beta, gamma
    // Workspace results carry the file path, and their columns are counted in bytes of the
    // modified open buffer, giving the same 11 as for the document symbol.
    QCOMPARE(found[0].path, (project + "/a.fk").toStdString());
    QCOMPARE(found[0].column, 11);
    QCOMPARE(found[2].line, 2);
}

void TestRequests::workspaceSymbolsFallBackToAnotherReadyServer()
{
    make(transports.factory());
    open(1, "a.fk", "a\n");
    // latest() is taken right after each open, so each reference names the transport started for
    // that language.
    test::MemoryTransport& fake = transports.latest();
    open(2, "b.ot", "b\n");
    test::MemoryTransport& other = transports.latest();
    // Only the "other" server answers initialize; the "fake" server stays in its starting state.
    other.answerInitialize();
    editor.active = 1; // its server is still starting
    int calls = 0;
    manager->requestWorkspaceSymbols("q", [&](std::vector<plugin::SymbolInfo>) { ++calls; });
    // The active document's server is not ready, so the query goes to the other, ready server with
    // its text "q" unchanged.
    QVERIFY(fake.sentWith("workspace/symbol").empty());
    QCOMPARE(other.sentWith("workspace/symbol").size(), std::size_t(1));
    QCOMPARE(other.sentWith("workspace/symbol")[0].value("params").toObject().value("query").toString(), QString("q"));

    // Once it is ready, the active document's server is asked.
    fake.answerInitialize();
    // After its initialize is answered, the active document's server gets the second request, and
    // the other server's count stays at 1.
    manager->requestWorkspaceSymbols("q", [&](std::vector<plugin::SymbolInfo>) { ++calls; });
    QCOMPARE(fake.sentWith("workspace/symbol").size(), std::size_t(1));
    QCOMPARE(other.sentWith("workspace/symbol").size(), std::size_t(1));
    // Neither transport has answered a workspace/symbol request, so no callback has run yet.
    QCOMPARE(calls, 0);
}

void TestRequests::completionAndHoverAnswersPassThrough()
{
    make([] { return std::make_unique<lsp::QProcessTransport>(); }, {"mirror", "{}"});
    open(1, "a.fk", "zeta alpha zeta\n");
    QTRY_VERIFY_WITH_TIMEOUT(sink.serverText(1) == editor.texts[1], kServerWaitMs);
    std::vector<lsp::CompletionEntry> entries;
    std::string hover;
    int calls = 0;
    // Both requests go to the real mirror server; calls reaching 2 within the timeout means each
    // reply ran.
    manager->requestCompletion(1, 4, [&](std::vector<lsp::CompletionEntry> list) {
        ++calls;
        entries = std::move(list);
    });
    manager->requestHover(1, 2, [&](std::string text) {
        ++calls;
        hover = std::move(text);
    });
    QTRY_COMPARE_WITH_TIMEOUT(calls, 2, kServerWaitMs);
    QCOMPARE(entries.size(), std::size_t(2));
    QCOMPARE(entries[0].label, std::string("alpha"));
    QCOMPARE(hover, std::string("hover"));
    // Completion logs how many items it received, matching the two entries that were passed
    // through.
    QVERIFY(log.has("LSP: completion returned 2 item(s)."));
}

QTEST_GUILESS_MAIN(TestRequests)
#include "tst_requests.moc"
