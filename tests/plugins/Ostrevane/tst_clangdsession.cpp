/*
 * Runs a real clangd against a one-file project in a temporary folder, with QProcessTransport
 * wired to LspClient the way a session would be. initTestCase finds clangd and writes a
 * compile_commands.json for main.cpp. The session test starts the server and waits for
 * initialization, then sends didOpen and incremental didChange. It checks each published
 * diagnostic set and maps its UTF-16 positions back to byte offsets with the Positions helpers. It
 * ends with hover, document symbol and formatting requests, then a shutdown that must finish
 * quickly without the transport reporting it closed.
 */
#include <QtTest>

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include "LspTestSupport.h"
#include "plugins/Ostrevane/wire/LspClient.h"
#include "plugins/Ostrevane/wire/Positions.h"
#include "plugins/Ostrevane/wire/QProcessTransport.h"

using namespace ZOQ;

namespace {

// One bound for every wait on the server, generous because each step waits on a real clangd
// process.
constexpr int kWaitMs = 60000;

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

// Debian's clangd 14 driven through the transport and the client, as the
// language server manager drives it.
class TestClangdSession : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void diagnosticsFollowIncrementalChanges();

private:
    QTemporaryDir project_;
    std::string clangd_;
};

void TestClangdSession::initTestCase()
{
    clangd_ = QStandardPaths::findExecutable(QStringLiteral("clangd")).toStdString();
    QVERIFY2(!clangd_.empty(), "clangd is not installed (Debian package clangd)");
    QVERIFY(project_.isValid());
    // The database names main.cpp relative to the temporary folder and sets C++17, so clangd
    // compiles the test file with known flags.
    const QByteArray database = "[{\"directory\": \"" + project_.path().toUtf8()
                                + "\", \"file\": \"main.cpp\", \"command\": \"c++ -std=c++17 -c main.cpp\"}]";
    QVERIFY(writeFile(project_.filePath("compile_commands.json"), database));
}

void TestClangdSession::diagnosticsFollowIncrementalChanges()
{
    std::string text = "int x = ;\n";
    QVERIFY(writeFile(project_.filePath("main.cpp"), QByteArray::fromStdString(text)));
    // The temporary path goes into the URI by plain concatenation, without escaping.
    const std::string rootUri = "file://" + project_.path().toStdString();
    const std::string uri = rootUri + "/main.cpp";

    lsp::QProcessTransport transport;
    std::vector<std::string> stderrLines;
    // Counts onClosed calls; the end of the test expects none, since the stop is requested rather
    // than the server exiting.
    int closed = 0;
    transport.setOnStderr([&](std::string line) { stderrLines.push_back(std::move(line)); });
    transport.setOnClosed([&](bool, int) { ++closed; });
    lsp::LspClient client(transport);
    std::vector<std::vector<lsp::LspDiagnostic>> published;
    // Only publications for main.cpp are kept, one entry each, so published.back() is the latest
    // set for the file.
    client.onDiagnostics = [&](const std::string& forUri, std::vector<lsp::LspDiagnostic> diagnostics) {
        if (forUri == uri)
            published.push_back(std::move(diagnostics));
    };

    lsp::ServerLaunch launch;
    launch.program = clangd_;
    // Without the background index clangd parses only the opened file, and error-level logging
    // keeps stderr small.
    launch.args = {"--background-index=false", "--log=error"};
    launch.workingDirectory = project_.path().toStdString();
    QVERIFY(transport.start(launch));
    bool initialized = false;
    // The test waits for this callback before reading capabilities or opening the document, so
    // both follow the initialize handshake.
    client.start({rootUri, project_.path().toStdString(), {{rootUri, "project"}}}, [&] { initialized = true; });
    QTRY_VERIFY_WITH_TIMEOUT(initialized, kWaitMs);
    const QJsonObject capabilities =
        QJsonDocument::fromJson(QByteArray::fromStdString(client.serverCapabilities())).object();
    QVERIFY(capabilities.contains("textDocumentSync"));
    QVERIFY(capabilities.value("hoverProvider").toBool());

    client.didOpen(uri, "cpp", 1, text);
    QTRY_VERIFY_WITH_TIMEOUT(!published.empty(), kWaitMs);
    // "int x = ;" yields a single diagnostic; severity 1 is Error in LSP, and the code is clangd's
    // name for the missing expression.
    QCOMPARE(published.back().size(), std::size_t(1));
    const lsp::LspDiagnostic& missing = published.back().front();
    QCOMPARE(missing.severity, 1);
    QCOMPARE(missing.code, std::string("expected_expression"));
    // The server's range is in UTF-16 units; mapped through the line index, it must land on the
    // semicolon at byte 8, where the expression was expected.
    const lsp::LineIndex index(text);
    const auto [start, end] = lsp::byteRangeForLspRange(text, index, missing.range.startLine,
                                                        missing.range.startCharacter, missing.range.endLine,
                                                        missing.range.endCharacter);
    QCOMPARE(text.substr(start, end - start), std::string(";"));

    // Type the missing value: one incremental change, and the error goes.
    int version = 1;
    const auto sendChange = [&](const std::string& newText) {
        const lsp::TextChange change = lsp::minimalChange(text, newText);
        const lsp::LspPosition from = lsp::lspPositionForByteOffset(text, std::int64_t(change.start));
        const lsp::LspPosition to = lsp::lspPositionForByteOffset(text, std::int64_t(change.end));
        client.didChangeIncremental(uri, ++version, {from.line, from.character, to.line, to.character}, change.text);
        text = newText;
    };
    // Cleared before each change so the wait below sees only publications that follow it.
    published.clear();
    sendChange("int x = 1;\n");
    // An empty set is the server clearing the error after the edit.
    QTRY_VERIFY_WITH_TIMEOUT(!published.empty() && published.back().empty(), kWaitMs);

    // An error after a character of two UTF-16 units lands on its byte.
    published.clear();
    sendChange("int x = 1;\nconst char* face = \"\xF0\x9F\x98\x80\"; int y = ;\n");
    QTRY_VERIFY_WITH_TIMEOUT(!published.empty() && !published.back().empty(), kWaitMs);
    const lsp::LspDiagnostic& afterEmoji = published.back().front();
    QCOMPARE(afterEmoji.range.startLine, 1);
    // The prefix up to the opening quote is 20 units, the four-byte character adds 2, and the
    // quote, semicolon and " int y = " add 11, giving 33. In bytes the same semicolon sits at 35
    // on the line, which is 46 in the text after the 11-byte first line.
    QCOMPARE(afterEmoji.range.startCharacter, 33); // the emoji counts two
    const std::uint64_t at = lsp::byteOffsetForPosition(text, 1, afterEmoji.range.startCharacter);
    QCOMPARE(text.substr(at, 1), std::string(";"));
    QCOMPARE(at, std::uint64_t(text.find("= ;") + 2));

    // A few requests whose results come from the real server.
    lsp::HoverResult hover;
    bool hovered = false;
    client.hover(uri, 0, 4, [&](lsp::HoverResult h) {
        hover = std::move(h);
        hovered = true;
    });
    std::vector<lsp::SymbolEntry> symbols;
    bool listed = false;
    client.documentSymbol(uri, [&](std::vector<lsp::SymbolEntry> s) {
        symbols = std::move(s);
        listed = true;
    });
    std::vector<lsp::TextEdit> edits;
    bool formatted = false;
    client.formatting(uri, 4, true, [&](std::vector<lsp::TextEdit> e) {
        edits = std::move(e);
        formatted = true;
    });
    // The three requests are in flight together; the wait needs all three replies.
    QTRY_VERIFY_WITH_TIMEOUT(hovered && listed && formatted, kWaitMs);
    QVERIFY2(hover.contents.find("int x") != std::string::npos, hover.contents.c_str());
    QVERIFY(std::any_of(symbols.begin(), symbols.end(), [](const lsp::SymbolEntry& s) { return s.name == "face"; }));
    // Every reply came in time, so the client reports no timeout streak and no outstanding
    // request.
    QCOMPARE(client.consecutiveTimeouts(), 0);
    QCOMPARE(client.pendingRequestCount(), std::size_t(0));
    (void)lsp::applyTextEdits(text, edits); // whatever the style, applying them is safe

    // The shutdown request goes first; the stop that follows must return within about three
    // seconds.
    client.shutdown();
    QElapsedTimer timer;
    timer.start();
    transport.stop();
    QVERIFY(timer.elapsed() < 3250);
    // A few event-loop turns let any queued closed notification arrive before it is counted.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    QCOMPARE(closed, 0);
}

QTEST_GUILESS_MAIN(TestClangdSession)
#include "tst_clangdsession.moc"
