// What a server says and how the manager notes it: the 400-line tail of its
// standard error with repeats logged once, its error and warning messages,
// the folded log of its last 40 lines, the status note and the watchdog
// that marks a server that stopped answering; and a flood of output that
// keeps memory bounded and the event loop responsive.
#include <QtTest>

#include "plugins/Ostrevane/manager/ManagerTestSupport.h"
#include "plugins/Ostrevane/wire/QProcessTransport.h"

using namespace ZOQ;
using lsp::LspManager;
using plugin::LogLevel;

namespace {

// This is the upper bound for waits on real server processes; tests that use memory transports do
// not need it.
constexpr int kServerWaitMs = 10000;

} // namespace

class TestServerOutput : public QObject, test::ManagerFixture {
    Q_OBJECT

    std::vector<std::string> notes;

    void make(std::vector<lsp::ServerConfig> configs, LspManager::TransportFactory factory = {})
    {
        makeManager(std::move(configs), std::move(factory));
        // Only notes for the "fake" language are kept, so notes from other connections cannot
        // affect the comparisons.
        manager->onNote = [this](const std::string& language, const std::string& note) {
            if (language == "fake")
                notes.push_back(note);
        };
    }
    void open(std::uint64_t id, const QString& name, std::string text = "x\n")
    {
        editor.texts[id] = std::move(text);
        manager->onDocumentOpened(id, (project + "/" + name).toStdString());
    }
    LspManager::Connection& conn() { return manager->connections.at("fake"); }

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void stderrTailKeepsTheNewest400AndLogsRepeatsOnce();
    void serverLogFoldsRepeatsAndKeepsTheLast40_data();
    void serverLogFoldsRepeatsAndKeepsTheLast40();
    void serverMessagesAreLoggedByTypeAndSevereOnesKept_data();
    void serverMessagesAreLoggedByTypeAndSevereOnesKept();
    void noteNamesAMissingProjectMarker();
    void notePrefersNotRespondingThenTheCompileDbNote();
    void serverThatStopsAnsweringIsNotedAfterThreeTimeouts();
    void floodOfOutputKeepsMemoryBoundedAndTheLoopResponsive();
};

void TestServerOutput::initTestCase()
{
    QVERIFY(makePrograms({"fakels"}));
    QVERIFY(makeProject());
}

void TestServerOutput::init()
{
    log.entries.clear();
    transports.made.clear();
    notes.clear();
}

void TestServerOutput::cleanup()
{
    manager.reset();
}

void TestServerOutput::stderrTailKeepsTheNewest400AndLogsRepeatsOnce()
{
    make({test::definition("fake", "fakels", {".fk"})});
    open(1, "a.fk");
    for (int i = 0; i < 401; ++i)
        transports.latest().stderrLine("line " + std::to_string(i));
    QCOMPARE(conn().stderrTail.size(), std::size_t(400));
    QCOMPARE(conn().stderrTail.front(), std::string("line 1"));
    QCOMPARE(conn().stderrTail.back(), std::string("line 400"));
    // Standard error lines are logged at Debug level.
    QCOMPARE(*log.levelOf("fake server: line 7"), LogLevel::Debug);

    transports.latest().stderrLine("same");
    transports.latest().stderrLine("same");
    // Each repeat still enters the tail and fills its last two slots, but the log gets the line
    // only once.
    QCOMPARE(conn().stderrTail[398], std::string("same"));
    QCOMPARE(conn().stderrTail[399], std::string("same"));
    QCOMPARE(log.count("fake server: same"), 1);

    // Without a connection the line is only logged.
    manager->onServerStderr("nobody", "orphan");
    QVERIFY(log.has("nobody server: orphan"));
}

void TestServerOutput::serverLogFoldsRepeatsAndKeepsTheLast40_data()
{
    QTest::addColumn<bool>("distinct");
    QTest::addColumn<int>("lines");
    QTest::addColumn<QString>("last");
    QTest::newRow("100 distinct") << true << 40 << "line 99";
    QTest::newRow("100 equal") << false << 1 << "line  (repeated 100x)";
}

void TestServerOutput::serverLogFoldsRepeatsAndKeepsTheLast40()
{
    QFETCH(bool, distinct);
    QFETCH(int, lines);
    QFETCH(QString, last);
    make({test::definition("fake", "fakels", {".fk"})});
    // Before any connection exists, the server log is empty.
    QVERIFY(manager->serverLog("fake").empty());
    open(1, "a.fk");
    for (int i = 0; i < 100; ++i)
        transports.latest().stderrLine(distinct ? "line " + std::to_string(i) : std::string("line"));
    const std::vector<std::string> shown = manager->serverLog("fake");
    QCOMPARE(int(shown.size()), lines);
    QCOMPARE(shown.back(), last.toStdString());
    if (distinct)
        QCOMPARE(shown.front(), std::string("line 60"));
}

void TestServerOutput::serverMessagesAreLoggedByTypeAndSevereOnesKept_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("level");
    QTest::addColumn<bool>("kept");
    // These are the LSP message types: 1 error, 2 warning, 3 info and 4 log. The unknown 9 is
    // logged at Debug. Only errors and warnings enter stderrTail, twice each, because both methods
    // send the message.
    QTest::newRow("error") << 1 << int(LogLevel::Error) << true;
    QTest::newRow("warning") << 2 << int(LogLevel::Warning) << true;
    QTest::newRow("info") << 3 << int(LogLevel::Info) << false;
    QTest::newRow("log") << 4 << int(LogLevel::Debug) << false;
    QTest::newRow("unknown") << 9 << int(LogLevel::Debug) << false;
}

void TestServerOutput::serverMessagesAreLoggedByTypeAndSevereOnesKept()
{
    QFETCH(int, type);
    QFETCH(int, level);
    QFETCH(bool, kept);
    make({test::definition("fake", "fakels", {".fk"})});
    open(1, "a.fk");
    transports.latest().answerInitialize();
    for (const char* method : {"window/logMessage", "window/showMessage"}) {
        transports.latest().receive(QJsonObject{
            {"jsonrpc", "2.0"}, {"method", method}, {"params", QJsonObject{{"type", type}, {"message", "said"}}}});
    }
    QCOMPARE(log.count("fake server: said"), 2);
    QCOMPARE(int(*log.levelOf("fake server: said")), level);
    // Kept without the repeat check of standard error.
    QCOMPARE(conn().stderrTail.size(), kept ? std::size_t(2) : std::size_t(0));
}

void TestServerOutput::noteNamesAMissingProjectMarker()
{
    lsp::ServerConfig config = test::definition("fake", "fakels", {".fk"});
    config.projectMarkers = {"Cargo.toml"};
    make({config});
    open(1, "a.fk");
    // Opening a file whose project root lacks Cargo.toml gives the note "no Cargo.toml". Once the
    // file exists, projectMarkerNote returns an empty note; the file is removed afterwards so
    // other tests again see no marker.
    QCOMPARE(notes, std::vector<std::string>{"no Cargo.toml"});
    QCOMPARE(conn().markerNote, std::string("no Cargo.toml"));

    QFile marker(project + "/Cargo.toml");
    QVERIFY(marker.open(QIODevice::WriteOnly));
    marker.close();
    QCOMPARE(manager->projectMarkerNote(manager->configs[0], project.toStdString()), std::string());
    QVERIFY(marker.remove());
}

void TestServerOutput::notePrefersNotRespondingThenTheCompileDbNote()
{
    // A bare Connection outside the manager is enough for composeNote. The checks show the order
    // of priority: not responding, then the compile database note, then the marker note.
    LspManager::Connection conn;
    make({test::definition("fake", "fakels", {".fk"})});
    QCOMPARE(manager->composeNote(conn), std::string());
    conn.markerNote = "no Cargo.toml";
    QCOMPARE(manager->composeNote(conn), std::string("no Cargo.toml"));
    conn.compileDbNote = "no compile_commands.json";
    QCOMPARE(manager->composeNote(conn), std::string("no compile_commands.json"));
    conn.notResponding = true;
    QCOMPARE(manager->composeNote(conn), std::string("server not responding"));
}

// The fake server does not answer hover while its text says SILENT; the
// client's clock is moved past the deadlines instead of waited for.
void TestServerOutput::serverThatStopsAnsweringIsNotedAfterThreeTimeouts()
{
    lsp::ServerConfig config = test::definition("fake", "fakels", {".fk"}, {"mirror", R"({"sync":2})"});
    config.projectMarkers = {"Cargo.toml"};
    make({config}, [] { return std::make_unique<lsp::QProcessTransport>(); });
    std::int64_t now = 0;
    // The manager's clock is replaced by a counter, so each round can pass a deadline by adding
    // 20000.
    manager->clock = [&now] { return now; };
    open(1, "a.fk", "SILENT\n");
    QTRY_VERIFY_WITH_TIMEOUT(sink.serverText(1), kServerWaitMs);
    // This drops the "no Cargo.toml" note from the open, so that only notes caused by timeouts
    // remain.
    notes.clear();
    const std::string uri = manager->docs.at(1).uri;

    int answered = 0;
    for (int i = 0; i < 3; ++i) {
        // Each round sends a hover directly through the client that the SILENT text leaves
        // unanswered, waits 30 ms, moves the clock 20 s and ticks. The expired request is then
        // answered empty.
        conn().client->hover(uri, 0, 0, [&answered](lsp::HoverResult) { ++answered; });
        QTest::qWait(30);
        now += 20000;
        manager->tickRequests();
        // The first two timeouts give no note; only the third marks the server.
        if (i < 2)
            QVERIFY(notes.empty());
    }
    QCOMPARE(answered, 3); // each caller got its empty answer
    QCOMPARE(log.count("fake language server: no answer to textDocument/hover within the timeout."), 3);
    QCOMPARE(notes, std::vector<std::string>{"server not responding"});
    QVERIFY(conn().notResponding);
    // Another tick does not repeat the note.
    manager->tickRequests();
    QCOMPARE(notes.size(), std::size_t(1));

    // The next answer brings the earlier note back.
    editor.texts[1] = "talking\n";
    manager->onTextChanged(1);
    manager->flushPendingEdits(1);
    conn().client->hover(uri, 0, 0, [&answered](lsp::HoverResult) { ++answered; });
    QTRY_COMPARE_WITH_TIMEOUT(answered, 4, kServerWaitMs);
    manager->tickRequests();
    QCOMPARE(notes, (std::vector<std::string>{"server not responding", "no Cargo.toml"}));
    QVERIFY(!conn().notResponding);
}

void TestServerOutput::floodOfOutputKeepsMemoryBoundedAndTheLoopResponsive()
{
    // The mirror server is configured with stderrLines set to 200000.
    make({test::definition("fake", "fakels", {".fk"}, {"mirror", R"({"stderrLines":200000})"})},
         [] { return std::make_unique<lsp::QProcessTransport>(); });
    QElapsedTimer clock;
    qint64 last = 0;
    qint64 longestGap = 0;
    // A 5 ms ticker records the longest gap between its timeouts; a gap of a second or more would
    // mean the flood stalled the event loop.
    QTimer ticker;
    ticker.setInterval(5);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        longestGap = std::max(longestGap, clock.elapsed() - last);
        last = clock.elapsed();
    });
    clock.start();
    ticker.start();
    open(1, "a.fk", "x\n");
    // The tail fills to 400 and stays there while the rest of the flood arrives.
    QTRY_COMPARE_WITH_TIMEOUT(conn().stderrTail.size(), std::size_t(400), 30000);
    // Let the rest of the flood arrive.
    QTest::qWait(1500);
    ticker.stop();
    QCOMPARE(conn().stderrTail.size(), std::size_t(400));
    // The complaint is logged only once. The server log folds the 400 kept tail lines, so the
    // count is 400 and not the number of lines the server sent.
    QCOMPARE(log.count("fake server: the same complaint again"), 1);
    const std::vector<std::string> shown = manager->serverLog("fake");
    QCOMPARE(shown.size(), std::size_t(1));
    QCOMPARE(shown[0], std::string("the same complaint again  (repeated 400x)"));
    QVERIFY2(longestGap < 1000, qPrintable(QStringLiteral("the event loop stalled for %1 ms").arg(longestGap)));
    QVERIFY(sink.serverText(1)); // the server still answered
}

QTEST_GUILESS_MAIN(TestServerOutput)
#include "tst_serveroutput.moc"
