/*
 * Tests LspClient, the JSON-RPC client for language servers, by driving it over a
 * RecordingTransport. The transport stores every message the client writes in `sent` and feeds
 * server messages through `receive`. A Fixture puts the two together and replaces the client's
 * clock with a number the test moves forward, so request deadlines are checked by adding to `time`
 * and calling expireTimedOutRequests. Covered here are request numbering, the initialize
 * handshake, the exact bytes of requests and notifications, answers to the server's own requests,
 * timeouts, workspace folders, shutdown, and what a destroyed client leaves behind. Document texts
 * are compared byte for byte with what QJsonDocument would have written.
 */
#include <QtTest>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "LspTestSupport.h"
#include "plugins/Ostrevane/wire/LspClient.h"

using namespace ZOQ;
using lsp::LspClient;
using test::RecordingTransport;

namespace {

// Text that does not parse or is not an object gives an empty QJsonObject, so the tests can read
// fields without checking first.
QJsonObject json(const std::string& text)
{
    return QJsonDocument::fromJson(QByteArray::fromStdString(text)).object();
}

// QJsonObject keeps its keys sorted, which is why every expected string in this file lists keys
// alphabetically (for example "id" before "jsonrpc").
std::string compact(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString();
}

// A client over an in-memory stream whose clock the test moves.
struct Fixture {
    // The transport is declared before the client because members are built in declaration order
    // and the client takes a reference to it. It is also destroyed after the client.
    RecordingTransport transport;
    // Starts at a nonzero time, so deadlines are offsets from 1000 rather than from zero.
    std::int64_t time = 1000;
    LspClient client{transport};

    // The clock lambda captures this, so a Fixture has to be used in place and never copied.
    Fixture()
    {
        client.setClock([this] { return time; });
    }

    // Takes id 1 for initialize and answers it, which makes the client send "initialized".
    // Clearing `sent` leaves the next request numbered 2 and the log empty.
    void startAndInitialize()
    {
        client.start({}, {});
        transport.receive(R"j({"jsonrpc":"2.0","id":1,"result":{"capabilities":{}}})j");
        transport.sent.clear();
    }

    // Needs at least one sent message.
    QJsonObject last() const { return json(transport.sent.back()); }
};

// The message as the client built it with QJsonDocument before it wrote the
// messages that carry a document's text itself: what a server received. One
// difference is meant: QString::fromUtf8 dropped a U+FEFF at the start of the
// text as a byte-order mark, which is now kept, escaped.
std::string referenceMessage(const char* method, const QJsonObject& params, std::string_view text)
{
    // Only one "text" key occurs per message, so find hits the document text. The escape goes
    // right after its opening quote, restoring the U+FEFF that fromUtf8 removed.
    std::string message = compact(QJsonObject{{"jsonrpc", "2.0"}, {"method", method}, {"params", params}});
    if (text.starts_with("\xEF\xBB\xBF")) {
        const std::string key = R"j("text":")j";
        message.insert(message.find(key) + key.size(), "\\ufeff");
    }
    return message;
}

QString oldFromUtf8(std::string_view text)
{
    // Invalid UTF-8 becomes U+FFFD, which is what the reference messages and readBack expect.
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// The text as a server reads it: as QString::fromUtf8 decodes it, every
// U+FEFF at the start kept.
QString readBack(std::string_view text)
{
    QString decoded;
    // Each leading U+FEFF sequence, three bytes each, becomes a U+FEFF character before the rest
    // is decoded. fromUtf8 alone would lose the first one.
    while (text.starts_with("\xEF\xBB\xBF")) {
        decoded += QChar(0xFEFF);
        text.remove_prefix(3);
    }
    return decoded + oldFromUtf8(text);
}

// Where two long messages first differ, with a little of each around it.
QByteArray firstDifference(const std::string& ours, const std::string& reference)
{
    // The four-iterator form stops at the shorter string, so when one message is a prefix of the
    // other, `at` is the shorter length.
    const auto mismatch = std::mismatch(ours.begin(), ours.end(), reference.begin(), reference.end());
    const std::size_t at = std::size_t(mismatch.first - ours.begin());
    // Starts up to 24 bytes before the difference. substr clamps at the end of each string.
    // Percent encoding, with spaces left as they are, keeps control and high bytes printable in
    // the failure message.
    const std::size_t from = at < 24 ? 0 : at - 24;
    return "differ at byte " + QByteArray::number(qulonglong(at)) + " of " + QByteArray::number(qulonglong(ours.size()))
           + "/" + QByteArray::number(qulonglong(reference.size())) + ": ours \""
           + QByteArray::fromStdString(ours.substr(from, 48)).toPercentEncoding(" ") + "\", reference \""
           + QByteArray::fromStdString(reference.substr(from, 48)).toPercentEncoding(" ") + "\"";
}

} // namespace

class TestLspClient : public QObject {
    Q_OBJECT

private slots:
    void numbersRequestsFromOne();
    void initializesWithFixedCapabilities();
    void sendsEmptyRootsAsNull();
    void handlesTheInitializeAnswerOnce();
    void ignoresAnInitializeError();
    void sendsRequests_data();
    void sendsRequests();
    void sendsNotifications();
    void writesDocumentTextsAsQJsonDocumentDoes_data();
    void writesDocumentTextsAsQJsonDocumentDoes();
    void answersResponsesOnce();
    void expiresAtTheDeadline();
    void silentServerExpiresEachRequestOnce();
    void answersServerRequests_data();
    void answersServerRequests();
    void passesServerMessagesAndDiagnostics();
    void dropsWhatIsNotAnObject();
    void tracksWorkspaceFolders();
    void shutdownSendsShutdownThenExit();
    void handlersMaySendRequests();
    void destroyedClientDropsItsRequestsAndDetaches();
};

// Without start(), the first request still gets id 1. With start(), initialize takes 1 and the
// next request gets 2.
void TestLspClient::numbersRequestsFromOne()
{
    Fixture f;
    f.client.hover("file:///a", 0, 0, [](lsp::HoverResult) {});
    QCOMPARE(f.last().value("id").toInt(), 1);

    Fixture g;
    g.client.start({}, {});
    QCOMPARE(g.last().value("id").toInt(), 1);
    g.client.hover("file:///a", 0, 0, [](lsp::HoverResult) {});
    QCOMPARE(g.last().value("id").toInt(), 2);
}

void TestLspClient::initializesWithFixedCapabilities()
{
    Fixture f;
    // Arguments are the root URI, root path and workspace folders, then the callback for when
    // initialization is done.
    f.client.start({"file:///w", "/w", {{"file:///w", "w"}}}, {});
    QCOMPARE(f.transport.sent.size(), std::size_t(1));
    const QJsonObject message = f.last();
    QCOMPARE(message.value("method").toString(), QString("initialize"));
    QCOMPARE(message.value("jsonrpc").toString(), QString("2.0"));
    const QJsonObject params = message.value("params").toObject();
    // keys() comes back sorted. processId is sent as JSON null.
    QCOMPARE(params.keys(), (QStringList{"capabilities", "processId", "rootPath", "rootUri", "workspaceFolders"}));
    QVERIFY(params.value("processId").isNull());
    QCOMPARE(params.value("rootUri").toString(), QString("file:///w"));
    QCOMPARE(params.value("rootPath").toString(), QString("/w"));
    QCOMPARE(params.value("workspaceFolders").toArray(),
             (QJsonArray{QJsonObject{{"uri", "file:///w"}, {"name", "w"}}}));
    const QByteArray capabilities =
        QJsonDocument(params.value("capabilities").toObject()).toJson(QJsonDocument::Compact);
    // The capabilities are fixed, so they are compared as exact compact text.
    QCOMPARE(capabilities,
             QByteArray(
                 R"j({"general":{"positionEncodings":["utf-16"]},"textDocument":{"completion":{"completionItem":)j"
                 R"j({"documentationFormat":["markdown","plaintext"],"snippetSupport":false}},)j"
                 R"j("definition":{"linkSupport":false},"documentSymbol":{"hierarchicalDocumentSymbolSupport":true},)j"
                 R"j("formatting":{},"hover":{"contentFormat":["markdown","plaintext"]},)j"
                 R"j("publishDiagnostics":{"relatedInformation":false,"versionSupport":false},)j"
                 R"j("references":{},"rename":{"prepareSupport":false},"signatureHelp":{},)j"
                 R"j("synchronization":{"didSave":false,"dynamicRegistration":false,"willSave":false,)j"
                 R"j("willSaveWaitUntil":false}},"workspace":{"configuration":true,)j"
                 R"j("didChangeWatchedFiles":{"dynamicRegistration":false},"symbol":{},"workspaceFolders":true}})j"));
    // Compact text: no blanks between tokens.
    QVERIFY(f.transport.sent.back().find(": ") == std::string::npos);
    QVERIFY(f.transport.sent.back().find('\n') == std::string::npos);
}

void TestLspClient::sendsEmptyRootsAsNull()
{
    Fixture f;
    f.client.start({}, {});
    const QJsonObject params = f.last().value("params").toObject();
    // An empty root still sends each key, with value null rather than leaving it out.
    for (const char* key : {"processId", "rootUri", "rootPath", "workspaceFolders"}) {
        QVERIFY2(params.contains(key), key);
        QVERIFY2(params.value(key).isNull(), key);
    }
}

void TestLspClient::handlesTheInitializeAnswerOnce()
{
    Fixture f;
    int initialized = 0;
    f.client.start({}, [&] { ++initialized; });
    QVERIFY(!f.client.isInitialized());
    const std::string answer = R"j({"jsonrpc":"2.0","id":1,"result":{"capabilities":{}}})j";
    // The answer to id 1 runs the callback once, marks the client initialized and sends
    // "initialized", a notification with no id and an empty object as params.
    f.transport.receive(answer);
    QCOMPARE(initialized, 1);
    QVERIFY(f.client.isInitialized());
    QCOMPARE(f.client.serverCapabilities(), std::string("{}"));
    QCOMPARE(f.transport.sent.size(), std::size_t(2));
    QCOMPARE(f.last().value("method").toString(), QString("initialized"));
    QCOMPARE(f.last().value("params").toObject(), QJsonObject());
    QVERIFY(!f.last().contains("id"));

    f.transport.receive(answer); // now an ordinary response that matches nothing
    QCOMPARE(initialized, 1);
    QCOMPARE(f.transport.sent.size(), std::size_t(2));

    Fixture g;
    g.client.start({}, {});
    g.transport.receive(R"j({"jsonrpc":"2.0","id":1,"result":{"capabilities":{"hoverProvider":true,"x":[1, 2]}}})j");
    // The capabilities are stored as compact text, so "[1, 2]" in the answer comes back as
    // "[1,2]".
    QCOMPARE(g.client.serverCapabilities(), std::string(R"j({"hoverProvider":true,"x":[1,2]})j"));
}

void TestLspClient::ignoresAnInitializeError()
{
    Fixture f;
    bool initialized = false;
    f.client.start({}, [&] { initialized = true; });
    // An error for id 1 leaves the client uninitialized, skips the callback and sends no
    // "initialized": `sent` still holds only the initialize request.
    f.transport.receive(R"j({"jsonrpc":"2.0","id":1,"error":{"code":-32603,"message":"no"}})j");
    QVERIFY(!initialized);
    QVERIFY(!f.client.isInitialized());
    QCOMPARE(f.transport.sent.size(), std::size_t(1));
}

void TestLspClient::sendsRequests_data()
{
    QTest::addColumn<int>("which");
    QTest::addColumn<QString>("method");
    QTest::addColumn<QByteArray>("params");
    QTest::addColumn<int>("timeout");
    const QByteArray at = R"j("position":{"character":7,"line":3},"textDocument":{"uri":"file:///d.cpp"})j";
    QTest::newRow("hover") << 0 << "textDocument/hover"
                           << "{" + at + "}" << 15000;
    QTest::newRow("definition") << 1 << "textDocument/definition"
                                << "{" + at + "}" << 15000;
    QTest::newRow("references") << 2 << "textDocument/references"
                                << R"j({"context":{"includeDeclaration":true},)j" + at + "}" << 15000;
    QTest::newRow("formatting") << 3 << "textDocument/formatting"
                                << QByteArray(R"j({"options":{"insertSpaces":false,"tabSize":8},)j"
                                              R"j("textDocument":{"uri":"file:///d.cpp"}})j")
                                << 60000;
    // The new name contains non-ASCII UTF-8 bytes. They must come back as the same bytes after the
    // JSON round trip.
    QTest::newRow("rename") << 4 << "textDocument/rename"
                            << R"j({"newName":"gr)j"
                               "\xC3\xB6\xC3\x9F"
                               R"j(e",)j"
                                   + at + "}"
                            << 15000;
    QTest::newRow("completion") << 5 << "textDocument/completion"
                                << "{" + at + "}" << 15000;
    QTest::newRow("signatureHelp") << 6 << "textDocument/signatureHelp"
                                   << "{" + at + "}" << 15000;
    QTest::newRow("documentSymbol") << 7 << "textDocument/documentSymbol"
                                    << QByteArray(R"j({"textDocument":{"uri":"file:///d.cpp"}})j") << 15000;
    QTest::newRow("workspaceSymbol") << 8 << "workspace/symbol" << QByteArray(R"j({"query":"Po"})j") << 60000;
}

void TestLspClient::sendsRequests()
{
    QFETCH(int, which);
    QFETCH(QString, method);
    QFETCH(QByteArray, params);
    QFETCH(int, timeout);
    Fixture f;
    int answered = 0;
    const std::string uri = "file:///d.cpp";
    switch (which) {
    case 0:
        f.client.hover(uri, 3, 7, [&](lsp::HoverResult) { ++answered; });
        break;
    case 1:
        f.client.definition(uri, 3, 7, [&](std::vector<lsp::Location>) { ++answered; });
        break;
    case 2:
        f.client.references(uri, 3, 7, true, [&](std::vector<lsp::Location>) { ++answered; });
        break;
    case 3:
        f.client.formatting(uri, 8, false, [&](std::vector<lsp::TextEdit>) { ++answered; });
        break;
    case 4:
        f.client.rename(uri, 3, 7,
                        "gr\xC3\xB6\xC3\x9F"
                        "e",
                        [&](lsp::WorkspaceEdit) { ++answered; });
        break;
    case 5:
        f.client.completion(uri, 3, 7, [&](std::vector<lsp::CompletionEntry>) { ++answered; });
        break;
    case 6:
        f.client.signatureHelp(uri, 3, 7, [&](lsp::SignatureHelpResult) { ++answered; });
        break;
    case 7:
        f.client.documentSymbol(uri, [&](std::vector<lsp::SymbolEntry>) { ++answered; });
        break;
    case 8:
        f.client.workspaceSymbol("Po", [&](std::vector<lsp::SymbolEntry>) { ++answered; });
        break;
    }
    const QJsonObject message = f.last();
    QCOMPARE(message.value("method").toString(), method);
    QCOMPARE(message.value("id").toInt(), 1);
    QCOMPARE(QJsonDocument(message.value("params").toObject()).toJson(QJsonDocument::Compact), params);

    // Hover sent at time 1000 with timeout 15000: at 15999 nothing expires, and at 16000 exactly
    // one request does. Expiry answers the callback with an empty result, so `answered` becomes 1.
    f.time += timeout - 1;
    QCOMPARE(f.client.expireTimedOutRequests(), quint64(0));
    f.time += 1;
    QCOMPARE(f.client.expireTimedOutRequests(), quint64(1));
    QCOMPARE(answered, 1);
}

void TestLspClient::sendsNotifications()
{
    Fixture f;
    // Notifications carry no id and never enter the pending set, so the count is still 0 after all
    // four.
    f.client.didOpen("file:///a", "cpp", 1, "int x = ;\n");
    const std::string opened = R"j({"jsonrpc":"2.0","method":"textDocument/didOpen","params":)j"
                               R"j({"textDocument":{"languageId":"cpp","text":"int x = ;\n","uri":"file:///a",)j"
                               R"j("version":1}}})j";
    QCOMPARE(compact(f.last()), opened);
    f.client.didChange("file:///a", 2, "all");
    const std::string whole = R"j({"contentChanges":[{"text":"all"}],"textDocument":{"uri":"file:///a","version":2}})j";
    QCOMPARE(compact(f.last().value("params").toObject()), whole);
    // Range fields are start line, start character, end line, end character, as the expected JSON
    // shows.
    f.client.didChangeIncremental("file:///a", 3, {0, 8, 0, 9}, "1");
    const std::string incremental =
        R"j({"contentChanges":[{"range":{"end":{"character":9,"line":0},"start":{"character":8,)j"
        R"j("line":0}},"text":"1"}],"textDocument":{"uri":"file:///a","version":3}})j";
    QCOMPARE(compact(f.last().value("params").toObject()), incremental);
    f.client.didClose("file:///a");
    const std::string closed =
        R"j({"jsonrpc":"2.0","method":"textDocument/didClose","params":{"textDocument":{"uri":"file:///a"}}})j";
    QCOMPARE(compact(f.last()), closed);
    QCOMPARE(f.client.pendingRequestCount(), std::size_t(0));
}

void TestLspClient::writesDocumentTextsAsQJsonDocumentDoes_data()
{
    QTest::addColumn<QByteArray>("text");
    // The rows cover JSON escaping (quotes, backslashes, every byte below 0x20, DEL and "/"), line
    // endings, valid multibyte text, leading U+FEFF, and many kinds of invalid UTF-8. Every row
    // must match the QJsonDocument reference exactly.
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("plain") << QByteArray("int x = 1;\n");
    QTest::newRow("quotes and backslashes") << QByteArray(R"(say "hi" \ to C:\dir\"x\" \\n)");
    QByteArray controls;
    for (int c = 0; c < 0x20; ++c)
        controls += char(c);
    controls += "\x7f/";
    QTest::newRow("control characters and DEL") << controls;
    QTest::newRow("line ends") << QByteArray("a\r\nb\rc\n\r\n\r\r\n");
    QTest::newRow("non-ASCII") << QByteArray("caf\xC3\xA9 Stra\xC3\x9F"
                                             "e \xE6\x97\xA5\xE6\x9C\xAC \xE2\x82\xAC\xC2\xA0");
    QTest::newRow("emoji, surrogate pairs")
        << QByteArray("\xF0\x9F\x98\x80 \xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD \xF4\x8F\xBF\xBF");
    QTest::newRow("U+FEFF first") << QByteArray("\xEF\xBB\xBF\xEF\xBB\xBFint main();\n");
    QTest::newRow("U+FEFF alone") << QByteArray("\xEF\xBB\xBF");
    QTest::newRow("noncharacters") << QByteArray("\xEF\xBF\xBE \xEF\xBF\xBF \xEF\xB7\x90 \xF0\x9F\xBF\xBE");
    QTest::newRow("lone continuation bytes") << QByteArray("a\x80\x80"
                                                           "b\xBF");
    QTest::newRow("cut characters") << QByteArray("\xC3 \xE2\x82x \xF0\x9F\x98!\xE2\x82");
    QTest::newRow("cut character at the end") << QByteArray("abc\xF0\x9F\x98");
    QTest::newRow("overlong forms") << QByteArray("\xC0\xAF \xC1\xBF \xE0\x80\xAF \xF0\x80\x80\xAF");
    QTest::newRow("surrogates and beyond U+10FFFF")
        << QByteArray("\xED\xA0\x80\xED\xBF\xBF \xF4\x90\x80\x80 \xF5\x80\x80\x80 \xF8\x88\x80\x80\x80 \xFF\xFE");
    QTest::newRow("bad bytes among good characters")
        << QByteArray("ok\xFF\xC3\xA9\xE2\x82\xAC\x80\"\n\xF0\x9F\x98\x80\xFE\\\x01\xC3");
    // Random bytes, most of them high, then a long document of code.
    std::uint32_t seed = 20261216;
    QByteArray noise;
    for (int i = 0; i < 200000; ++i) {
        seed = seed * 1664525u + 1013904223u;
        const std::uint32_t pick = seed >> 8;
        noise += pick % 4 == 0 ? char(pick % 0x80) : char(0x80 | (pick % 0x80));
    }
    QTest::newRow("random bytes") << noise;
    QByteArray code;
    // 60000 lines, each with non-ASCII bytes, a tab, an escaped newline and CRLF, so the encoder
    // is checked on a long text as well as on short ones.
    for (int i = 0; i < 60000; ++i)
        code += "    int value" + QByteArray::number(i) + " = compute(\"caf\xC3\xA9\t" + QByteArray::number(i)
                + "\\n\");\r\n";
    QTest::newRow("large document") << code;
}

void TestLspClient::writesDocumentTextsAsQJsonDocumentDoes()
{
    QFETCH(QByteArray, text);
    const std::string body = text.toStdString();
    // The URI itself holds non-ASCII bytes, a percent escape and quotes, so it needs escaping too.
    const std::string uri = "file:///home/u/caf\xC3\xA9%20\"q\"/a.cpp";
    Fixture f;

    f.client.didOpen(uri, "cpp", 7, body);
    const std::string opened = referenceMessage("textDocument/didOpen",
                                                QJsonObject{{"textDocument", QJsonObject{{"uri", oldFromUtf8(uri)},
                                                                                         {"languageId", "cpp"},
                                                                                         {"version", 7},
                                                                                         {"text", oldFromUtf8(body)}}}},
                                                body);
    // Compared as raw strings rather than parsed JSON, so any difference in escaping fails.
    // firstDifference names the byte where the two first differ.
    QVERIFY2(f.transport.sent.back() == opened, firstDifference(f.transport.sent.back(), opened).constData());

    f.client.didChange(uri, 8, body);
    const QJsonObject document{{"uri", oldFromUtf8(uri)}, {"version", 8}};
    const std::string whole = referenceMessage(
        "textDocument/didChange",
        QJsonObject{{"textDocument", document},
                    {"contentChanges", QJsonArray{QJsonObject{{"text", oldFromUtf8(body)}}}}},
        body);
    QVERIFY2(f.transport.sent.back() == whole, firstDifference(f.transport.sent.back(), whole).constData());

    f.client.didChangeIncremental(uri, 9, {12, 3, 4056, 0}, body);
    const QJsonObject range{{"start", QJsonObject{{"line", 12}, {"character", 3}}},
                            {"end", QJsonObject{{"line", 4056}, {"character", 0}}}};
    const std::string incremental = referenceMessage(
        "textDocument/didChange",
        QJsonObject{{"textDocument", QJsonObject{{"uri", oldFromUtf8(uri)}, {"version", 9}}},
                    {"contentChanges", QJsonArray{QJsonObject{{"range", range}, {"text", oldFromUtf8(body)}}}}},
        body);
    QVERIFY2(f.transport.sent.back() == incremental, firstDifference(f.transport.sent.back(), incremental).constData());
    // What the server reads back is the text, with U+FFFD for what was not UTF-8.
    QCOMPARE(json(f.transport.sent.back())
                 .value("params")
                 .toObject()
                 .value("contentChanges")
                 .toArray()
                 .at(0)
                 .toObject()
                 .value("text")
                 .toString(),
             readBack(body));
}

// After startAndInitialize, hover gets id 2 and definition gets id 3. A null result answers hover
// with empty contents. The second response for id 2 arrives after hover was already answered and
// is ignored, so `hovers` keeps one entry. A location with only a start still gives startLine 4.
void TestLspClient::answersResponsesOnce()
{
    Fixture f;
    f.startAndInitialize();
    std::vector<lsp::HoverResult> hovers;
    std::vector<std::vector<lsp::Location>> definitions;
    f.client.hover("file:///a", 0, 0, [&](lsp::HoverResult h) { hovers.push_back(h); });
    f.client.definition("file:///a", 0, 0, [&](std::vector<lsp::Location> l) { definitions.push_back(l); });
    f.transport.receive(R"j({"jsonrpc":"2.0","id":2,"result":null})j");
    f.transport.receive(
        R"j({"jsonrpc":"2.0","id":3,"result":[{"uri":"file:///b","range":{"start":{"line":4,"character":1}}}]})j");
    f.transport.receive(R"j({"jsonrpc":"2.0","id":2,"result":{"contents":"late"}})j");
    QCOMPARE(hovers.size(), std::size_t(1));
    QVERIFY(hovers[0].contents.empty());
    QCOMPARE(definitions.size(), std::size_t(1));
    QCOMPARE(definitions[0].size(), std::size_t(1));
    QCOMPARE(definitions[0][0].range.startLine, 4);

    // An error response answers with the empty record.
    std::vector<std::vector<lsp::CompletionEntry>> completions;
    f.client.completion("file:///a", 0, 0, [&](std::vector<lsp::CompletionEntry> c) { completions.push_back(c); });
    f.transport.receive(R"j({"jsonrpc":"2.0","id":4,"error":{"code":-32602,"message":"bad"}})j");
    QCOMPARE(completions.size(), std::size_t(1));
    QVERIFY(completions[0].empty());
    // Every request has been answered, so there is nothing left to expire.
    QCOMPARE(f.client.expireTimedOutRequests(), quint64(0));
}

void TestLspClient::expiresAtTheDeadline()
{
    Fixture f;
    // The last argument is the timeout from now. 0 expires at once, 1 only after the clock moves
    // by 1. The empty braces give no callback, and expiry still works without one.
    f.client.trackRequest(50, "a", {}, 0);
    f.client.trackRequest(51, "b", {}, 1);
    QCOMPARE(f.client.expireTimedOutRequests(), quint64(1));
    QCOMPARE(f.client.pendingRequestCount(), std::size_t(1));
    f.time += 1;
    QCOMPARE(f.client.expireTimedOutRequests(), quint64(1));
}

void TestLspClient::silentServerExpiresEachRequestOnce()
{
    Fixture f;
    f.startAndInitialize();
    std::vector<std::string> timedOut;
    // Called once per expired request, with its method name.
    f.client.onRequestTimeout = [&](const std::string& method) { timedOut.push_back(method); };
    int hovers = 0;
    int symbols = 0;
    for (int i = 0; i < 3; ++i)
        f.client.hover("file:///a", 0, 0, [&](lsp::HoverResult h) { hovers += h.contents.empty() ? 1 : 100; });
    f.client.workspaceSymbol("x", [&](std::vector<lsp::SymbolEntry> s) { symbols += s.empty() ? 1 : 100; });

    // The three hovers expire at 15000. The workspace symbol request needs 60000, so it waits for
    // 45000 more. consecutiveTimeouts adds up across calls, reaching 3 and then 4.
    f.time += 15000;
    QCOMPARE(f.client.expireTimedOutRequests(), quint64(3));
    QCOMPARE(hovers, 3);
    QCOMPARE(f.client.consecutiveTimeouts(), 3);
    QCOMPARE(timedOut, (std::vector<std::string>(3, "textDocument/hover")));
    f.time += 45000;
    QCOMPARE(f.client.expireTimedOutRequests(), quint64(1));
    QCOMPARE(symbols, 1);
    QCOMPARE(f.client.consecutiveTimeouts(), 4);
    // Expired requests are gone, so later checks find nothing and no callback runs again.
    f.time += 100000;
    QCOMPARE(f.client.expireTimedOutRequests(), quint64(0));
    QCOMPARE(hovers, 3);

    // One matched response resets the count; an unmatched one does not.
    f.client.hover("file:///a", 0, 0, [](lsp::HoverResult) {});
    f.transport.receive(R"j({"jsonrpc":"2.0","id":999,"result":null})j");
    QCOMPARE(f.client.consecutiveTimeouts(), 4);
    f.transport.receive(R"j({"jsonrpc":"2.0","id":6,"result":null})j");
    QCOMPARE(f.client.consecutiveTimeouts(), 0);
}

void TestLspClient::answersServerRequests_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QByteArray>("answer");
    // Expected answers are compact with sorted keys. workspace/configuration gets one null per
    // item, or an empty array without items. Registration and progress requests get a null result.
    // An unknown method gets error -32601, and a string id is echoed unchanged.
    QTest::newRow("configuration of three items")
        << QByteArray(R"j({"jsonrpc":"2.0","id":7,"method":"workspace/configuration","params":{"items":[{},{},{}]}})j")
        << QByteArray(R"j({"id":7,"jsonrpc":"2.0","result":[null,null,null]})j");
    QTest::newRow("configuration without items")
        << QByteArray(R"j({"jsonrpc":"2.0","id":8,"method":"workspace/configuration"})j")
        << QByteArray(R"j({"id":8,"jsonrpc":"2.0","result":[]})j");
    QTest::newRow("register capability") << QByteArray(
        R"j({"jsonrpc":"2.0","id":"r1","method":"client/registerCapability","params":{}})j")
                                         << QByteArray(R"j({"id":"r1","jsonrpc":"2.0","result":null})j");
    QTest::newRow("unregister capability")
        << QByteArray(R"j({"jsonrpc":"2.0","id":2,"method":"client/unregisterCapability"})j")
        << QByteArray(R"j({"id":2,"jsonrpc":"2.0","result":null})j");
    QTest::newRow("progress") << QByteArray(R"j({"jsonrpc":"2.0","id":3,"method":"window/workDoneProgress/create"})j")
                              << QByteArray(R"j({"id":3,"jsonrpc":"2.0","result":null})j");
    QTest::newRow("workspace folders")
        << QByteArray(R"j({"jsonrpc":"2.0","id":4,"method":"workspace/workspaceFolders"})j")
        << QByteArray(R"j({"id":4,"jsonrpc":"2.0","result":[{"name":"w","uri":"file:///w"}]})j");
    QTest::newRow("unknown method, string id")
        << QByteArray(R"j({"jsonrpc":"2.0","id":"abc","method":"custom/thing","params":[]})j")
        << QByteArray(R"j({"error":{"code":-32601,"message":"Method not found"},"id":"abc","jsonrpc":"2.0"})j");
}

void TestLspClient::answersServerRequests()
{
    QFETCH(QByteArray, request);
    QFETCH(QByteArray, answer);
    Fixture f;
    // A folder is given at start so workspace/workspaceFolders has something to report.
    f.client.start({"file:///w", "/w", {{"file:///w", "w"}}}, {});
    f.transport.receive(R"j({"jsonrpc":"2.0","id":1,"result":{"capabilities":{}}})j");
    f.transport.sent.clear();
    f.transport.receive(request.toStdString());
    QCOMPARE(f.transport.sent.size(), std::size_t(1));
    QCOMPARE(QByteArray::fromStdString(compact(f.last())), answer);
}

void TestLspClient::passesServerMessagesAndDiagnostics()
{
    Fixture f;
    f.startAndInitialize();
    std::vector<std::pair<int, std::string>> messages;
    // A logMessage without a type is reported as 4. showMessage uses its own type.
    // showMessageRequest without a type is reported as 3 and is also answered with a null result.
    f.client.onServerMessage = [&](int type, const std::string& text) { messages.emplace_back(type, text); };
    std::vector<std::pair<std::string, std::vector<lsp::LspDiagnostic>>> published;
    f.client.onDiagnostics = [&](const std::string& uri, std::vector<lsp::LspDiagnostic> d) {
        published.emplace_back(uri, std::move(d));
    };

    f.transport.receive(R"j({"jsonrpc":"2.0","method":"window/logMessage","params":{"message":"log"}})j");
    f.transport.receive(R"j({"jsonrpc":"2.0","method":"window/showMessage","params":{"type":1,"message":"shown"}})j");
    f.transport.receive(
        R"j({"jsonrpc":"2.0","id":5,"method":"window/showMessageRequest","params":{"message":"ask"}})j");
    QCOMPARE(messages, (std::vector<std::pair<int, std::string>>{{4, "log"}, {1, "shown"}, {3, "ask"}}));
    QCOMPARE(QByteArray::fromStdString(compact(f.last())), QByteArray(R"j({"id":5,"jsonrpc":"2.0","result":null})j"));

    f.transport.receive(
        R"j({"jsonrpc":"2.0","method":"textDocument/publishDiagnostics","params":{"uri":"file:///a.cpp","diagnostics":[)j"
        R"j({"range":{"start":{"line":0,"character":8},"end":{"line":0,"character":9}},"severity":1,)j"
        R"j("message":"expected expression","code":"expected_expression","source":"clang"}]}})j");
    f.transport.receive(
        R"j({"jsonrpc":"2.0","method":"textDocument/publishDiagnostics","params":{"uri":"file:///a.cpp","diagnostics":[]}})j");
    QCOMPARE(published.size(), std::size_t(2));
    QCOMPARE(published[0].first, std::string("file:///a.cpp"));
    QCOMPARE(published[0].second.size(), std::size_t(1));
    QCOMPARE(published[0].second[0].message, std::string("expected expression"));
    // Compared field by field in the same order as the JSON range: start line, start character,
    // end line, end character.
    QCOMPARE(published[0].second[0].range, (lsp::LspRange{0, 8, 0, 9}));
    QVERIFY(published[1].second.empty());

    // Without callbacks the events are dropped.
    f.client.onDiagnostics = nullptr;
    f.client.onServerMessage = nullptr;
    f.transport.receive(R"j({"jsonrpc":"2.0","method":"window/logMessage","params":{"message":"x"}})j");
    // $/progress is dropped as well: `messages` still holds the three earlier entries.
    f.transport.receive(R"j({"jsonrpc":"2.0","method":"$/progress","params":{}})j");
    QCOMPARE(messages.size(), std::size_t(3));
}

void TestLspClient::dropsWhatIsNotAnObject()
{
    Fixture f;
    f.startAndInitialize();
    // Empty text, an array, a number, a string, broken JSON and invalid bytes are each dropped
    // without any reply.
    for (const char* body : {"", "[1,2]", "42", "\"text\"", "{broken", "\xFF\xFE{}"})
        f.transport.receive(body);
    QVERIFY(f.transport.sent.empty());
}

void TestLspClient::tracksWorkspaceFolders()
{
    Fixture f;
    f.client.start({"file:///a", "/a", {{"file:///a", "a"}}}, {});
    f.client.didChangeWorkspaceFolders({{"file:///a", "again"}, {"file:///b", "b"}}, {});
    QCOMPARE(f.client.workspaceFolders(), (std::vector<lsp::WorkspaceFolder>{{"file:///a", "a"}, {"file:///b", "b"}}));
    const std::string added = R"j({"event":{"added":[{"name":"again","uri":"file:///a"},)j"
                              R"j({"name":"b","uri":"file:///b"}],"removed":[]}})j";
    QCOMPARE(compact(f.last().value("params").toObject()), added);
    // Removals go first, so a folder in both lists ends up present.
    f.client.didChangeWorkspaceFolders({{"file:///c", "c"}}, {{"file:///a", "other name"}, {"file:///c", "c"}});
    QCOMPARE(f.client.workspaceFolders(), (std::vector<lsp::WorkspaceFolder>{{"file:///b", "b"}, {"file:///c", "c"}}));
    f.client.didChangeWorkspaceFolders({}, {{"file:///b", ""}, {"file:///c", ""}});
    QVERIFY(f.client.workspaceFolders().empty());
    // With every folder removed, the answer to workspace/workspaceFolders is null rather than an
    // empty array.
    f.transport.receive(R"j({"jsonrpc":"2.0","id":4,"method":"workspace/workspaceFolders"})j");
    QCOMPARE(QByteArray::fromStdString(compact(f.last())), QByteArray(R"j({"id":4,"jsonrpc":"2.0","result":null})j"));
}

void TestLspClient::shutdownSendsShutdownThenExit()
{
    Fixture f;
    f.startAndInitialize();
    // Shutdown uses the next id (2) with null params and sends "exit" at once, without waiting for
    // the reply. The later reply only clears the pending request and triggers no more messages.
    f.client.shutdown();
    QCOMPARE(f.transport.sent.size(), std::size_t(2));
    QCOMPARE(compact(json(f.transport.sent[0])),
             std::string(R"j({"id":2,"jsonrpc":"2.0","method":"shutdown","params":null})j"));
    QCOMPARE(compact(json(f.transport.sent[1])), std::string(R"j({"jsonrpc":"2.0","method":"exit","params":null})j"));
    f.transport.receive(R"j({"jsonrpc":"2.0","id":2,"result":null})j");
    QCOMPARE(f.client.pendingRequestCount(), std::size_t(0));
    QCOMPARE(f.transport.sent.size(), std::size_t(2));
}

void TestLspClient::handlersMaySendRequests()
{
    Fixture f;
    f.startAndInitialize();
    int chained = 0;
    // Both the hover callback and the timeout hook send new requests while expireTimedOutRequests
    // is running. Those requests get fresh 15000 ms deadlines, so they are not expired in the same
    // pass: 2 are left pending and expire on the next step.
    f.client.hover("file:///a", 0, 0,
                   [&](lsp::HoverResult) { f.client.hover("file:///a", 0, 0, [&](lsp::HoverResult) { ++chained; }); });
    f.client.onRequestTimeout = [&](const std::string&) {
        f.client.completion("file:///a", 0, 0, [&](std::vector<lsp::CompletionEntry>) { ++chained; });
    };
    f.time += 15000;
    QCOMPARE(f.client.expireTimedOutRequests(), quint64(1));
    QCOMPARE(f.client.pendingRequestCount(), std::size_t(2));
    f.time += 15000;
    QCOMPARE(f.client.expireTimedOutRequests(), quint64(2));
    QCOMPARE(chained, 2);
}

void TestLspClient::destroyedClientDropsItsRequestsAndDetaches()
{
    // The transport outlives the client. `deliver` is the hook the client installs, and the
    // destructor clears it.
    RecordingTransport transport;
    int answered = 0;
    {
        LspClient client(transport);
        client.start({}, {});
        client.hover("file:///a", 0, 0, [&](lsp::HoverResult) { ++answered; });
        QVERIFY(transport.deliver);
    }
    QVERIFY(!transport.deliver);
    // With no client attached, a response to the pending hover (id 2) runs no callback.
    transport.receive(R"j({"jsonrpc":"2.0","id":2,"result":null})j");
    QCOMPARE(answered, 0);
}

QTEST_GUILESS_MAIN(TestLspClient)
#include "tst_lspclient.moc"
