// A server that ends by itself: its exit and last words logged, its
// diagnostics cleared, restarts after 1, 2, 4, 8 and 16 s and then the
// failed state, a fresh count after a long run; requested restarts of a
// language and of all servers; and nothing of an ended launch reaching the
// connection that replaced it.
#include <QtTest>

#include <csignal>
#include <sys/types.h>

#include "plugins/Ostrevane/manager/ManagerTestSupport.h"
#include "plugins/Ostrevane/wire/QProcessTransport.h"

using namespace ZOQ;
using lsp::LspManager;
using lsp::ServerState;

namespace {

// This is the upper bound for waits on real server processes; tests that use memory transports do
// not need it.
constexpr int kServerWaitMs = 10000;

// Each StateChange records one onStateChanged call: the new state and the number passed with it.
// For Restarting that number is the attempt, for Failed it is the limit of 5, and for Unavailable
// it is 0.
struct StateChange {
    ServerState state;
    int count;
    // The defaulted equality lets QCOMPARE compare whole vectors of state changes.
    friend bool operator==(const StateChange&, const StateChange&) = default;
};

// The process id the mirror server announced last on standard error.
qint64 announcedPid(const LspManager::Connection& conn)
{
    // The search runs from the newest line back, so after a restart the new process's announcement
    // wins. rfind at position 0 is a prefix test, and substr(16) skips the 16 characters of "fake
    // server pid ".
    for (auto it = conn.stderrTail.rbegin(); it != conn.stderrTail.rend(); ++it) {
        if (it->rfind("fake server pid ", 0) == 0)
            return std::stoll(it->substr(16));
    }
    // 0 means no announcement has been seen yet, which the tests poll for with > 0.
    return 0;
}

} // namespace

class TestRestart : public QObject, test::ManagerFixture {
    Q_OBJECT

    std::vector<StateChange> states;

    void make(std::vector<lsp::ServerConfig> configs, LspManager::TransportFactory factory = {})
    {
        makeManager(std::move(configs), std::move(factory));
        // Every state change is appended in order; tests clear `states` before the step they
        // check.
        manager->onStateChanged = [this](const std::string&, ServerState state, int count) {
            states.push_back({state, count});
        };
    }
    void makeReal(std::vector<std::string> args, std::int32_t baseDelayMs)
    {
        make({test::definition("fake", "fakels", {".fk"}, std::move(args))},
             [] { return std::make_unique<lsp::QProcessTransport>(); });
        // The first argument is the first delay, which doubles on each attempt (10, 20, 40 ms and
        // so on). The third is the limit of 5 attempts. The fourth is the run time after which the
        // count starts afresh, as longRunStartsTheCountAfresh uses with 300.
        manager->restartPolicyTemplate = lsp::LspRestartPolicy(baseDelayMs, 30000, 5, 60000);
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

    void defaultBackOffThenGivesUp();
    void longRunStartsTheCountAfresh();
    void exitLineNamesTheCauseAndTheServersLastWords_data();
    void exitLineNamesTheCauseAndTheServersLastWords();
    void killedServerIsClearedAndStartedAgain();
    void serverThatKeepsCrashingIsGivenUp();
    void vanishedProgramLeavesTheLanguageUnavailable();
    void requestedRestartOfALanguageRebuildsItsConnection();
    void restartAllReopensEveryTrackedFile();
    void endedLaunchNeverReachesItsReplacement();
};

void TestRestart::initTestCase()
{
    QVERIFY(makePrograms({"fakels"}));
    QVERIFY(makeProject());
}

void TestRestart::init()
{
    // Log, publishes, transports and editor texts are all cleared, so counts and latest() describe
    // only the current test.
    states.clear();
    log.entries.clear();
    sink.publishes.clear();
    transports.made.clear();
    editor.texts.clear();
}

void TestRestart::cleanup()
{
    manager.reset();
}

// The real delays are read off the scheduled timer instead of waited for.
void TestRestart::defaultBackOffThenGivesUp()
{
    // No factory is passed, so memory transports are used, under the default policy with delays of
    // 1000 ms doubling up to 16000 ms.
    make({test::definition("fake", "fakels", {".fk"})});
    open(1, "a.fk", "one\n");
    // The document is edited to version 2 with full sync before the crashes, so the final reopen
    // can be checked to carry version 2 and the new text.
    transports.latest().answerInitialize(QJsonObject{{"textDocumentSync", 1}});
    editor.texts[1] = "one two\n";
    manager->onTextChanged(1);
    manager->flushPendingEdits(1);
    QCOMPARE(manager->docs.at(1).version, 2);

    const int delays[] = {1000, 2000, 4000, 8000, 16000};
    for (int attempt = 1; attempt <= 5; ++attempt) {
        states.clear();
        // endLater(true, -1) reports a crash later, through the event loop, which the QTRY waits
        // for.
        transports.latest().endLater(true, -1);
        QTRY_COMPARE(conn().state, ServerState::Restarting);
        QCOMPARE(states, (std::vector<StateChange>{{ServerState::Restarting, attempt}}));
        QVERIFY(conn().restartTimer && conn().restartTimer->isActive());
        QVERIFY(conn().restartTimer->isSingleShot());
        QCOMPARE(conn().restartTimer->interval(), delays[attempt - 1]);
        QCOMPARE(log.count("fake language server: restart attempt " + std::to_string(attempt) + " of 5 in "
                           + std::to_string(delays[attempt - 1]) + " ms."),
                 1);
        QVERIFY(!conn().client);
        // Exactly one retired transport is kept, the one that just ended. From the second attempt
        // on, the transport retired in the attempt before has been destroyed.
        QCOMPARE(manager->retiredTransports.size(), std::size_t(1));
        if (attempt > 1) // the transport retired before is gone now
            QVERIFY(!transports.made[std::size_t(attempt - 2)].living());

        // The timer is stopped and the restart triggered directly instead of waiting the real
        // delay. The document waits in pendingOpens until the new server answers initialize.
        conn().restartTimer->stop();
        manager->restartLanguage("fake");
        QCOMPARE(conn().state, ServerState::Starting);
        QCOMPARE(conn().pendingOpens, std::vector<std::uint64_t>{1});
    }
    // The documents come back with their current text and version.
    transports.latest().answerInitialize();
    const std::vector<QJsonObject> opens = transports.latest().sentWith("textDocument/didOpen");
    QCOMPARE(opens.size(), std::size_t(1));
    const QJsonObject document = opens[0].value("params").toObject().value("textDocument").toObject();
    QCOMPARE(document.value("version").toInt(), 2);
    QCOMPARE(document.value("text").toString(), QStringLiteral("one two\n"));

    states.clear();
    // The sixth launch ends with exit code 3 and no crash. With all 5 attempts used the state
    // becomes Failed, no restart is scheduled, and six transports exist: the first launch plus
    // five restarts.
    transports.latest().endLater(false, 3);
    QTRY_COMPARE(conn().state, ServerState::Failed);
    QCOMPARE(states, (std::vector<StateChange>{{ServerState::Failed, 5}}));
    const std::string giveUp = "fake language server: giving up after 5 restart attempts. Restart manually from "
                               "Preferences > Language Server or the Restart Language Servers command.";
    QCOMPARE(log.count(giveUp), 1);
    QCOMPARE(*log.levelOf(giveUp), plugin::LogLevel::Warning);
    QVERIFY(!conn().restartTimer->isActive());
    QCOMPARE(transports.made.size(), std::size_t(6));

    // A later document of the language hears the failed state and its limit.
    states.clear();
    // A later .fk document starts nothing; it is only told the failed state and the limit.
    open(2, "b.fk");
    QCOMPARE(states, (std::vector<StateChange>{{ServerState::Failed, 5}}));
}

void TestRestart::longRunStartsTheCountAfresh()
{
    make({test::definition("fake", "fakels", {".fk"})});
    // A reset time of 300 ms allows a run longer than that to be reached with a short wait.
    manager->restartPolicyTemplate = lsp::LspRestartPolicy(1000, 30000, 5, 300);
    open(1, "a.fk");
    // Four crashes, each followed by a manual restart, bring the restart count to 4.
    for (int attempt = 1; attempt <= 4; ++attempt) {
        transports.latest().endLater(true, -1);
        QTRY_COMPARE(conn().state, ServerState::Restarting);
        conn().restartTimer->stop();
        manager->restartLanguage("fake");
    }
    QCOMPARE(conn().restartPolicy.restarts, 4);
    // The server has now run longer than the 300 ms reset time, so the next crash counts again as
    // attempt 1 with the 1000 ms base delay, and a second "attempt 1" line appears in the log.
    QTest::qWait(350); // a run longer than the reset time
    transports.latest().endLater(true, -1);
    QTRY_COMPARE(conn().state, ServerState::Restarting);
    QCOMPARE(conn().restartTimer->interval(), 1000);
    QVERIFY(log.has("fake language server: restart attempt 1 of 5 in 1000 ms."));
    QCOMPARE(log.count("restart attempt 1 of 5"), 2);
}

void TestRestart::exitLineNamesTheCauseAndTheServersLastWords_data()
{
    QTest::addColumn<bool>("crashed");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("cause");
    // Each row pairs how the server ended with the cause the exit line must name: a crash with
    // code -1, or a normal exit with code 1.
    QTest::newRow("crashed") << true << -1 << "crashed";
    QTest::newRow("exit code") << false << 1 << "exit code 1";
}

void TestRestart::exitLineNamesTheCauseAndTheServersLastWords()
{
    QFETCH(bool, crashed);
    QFETCH(int, code);
    QFETCH(QString, cause);
    make({test::definition("fake", "fakels", {".fk"})});
    open(1, "a.fk");
    test::MemoryTransport& transport = transports.latest();
    transport.answerInitialize();
    // Two equal lines of standard error are folded into one log line ending in "  (repeated 2x)",
    // with two spaces before the parenthesis. The error sent through showMessage is also among the
    // last words logged after the exit line.
    transport.stderrLine("loading");
    transport.stderrLine("bad input");
    transport.stderrLine("bad input");
    transport.receive(QJsonObject{{"jsonrpc", "2.0"},
                                  {"method", "window/showMessage"},
                                  {"params", QJsonObject{{"type", 1}, {"message", "fatal: out of cheese"}}}});
    // The log size is noted here so that only lines written for this exit are examined below.
    const int before = int(log.entries.size());
    transport.endLater(crashed, code);
    QTRY_COMPARE(conn().state, ServerState::Restarting);
    std::vector<std::string> after;
    for (std::size_t i = std::size_t(before); i < log.entries.size(); ++i)
        after.push_back(log.entries[i].second);
    // The launch ran for under a second, so its run time reads "0s".
    QCOMPARE(after.at(0), "fake language server exited unexpectedly (" + cause.toStdString() + ") after 0s.");
    QCOMPARE(after.at(1), std::string("fake server: loading"));
    QCOMPARE(after.at(2), std::string("fake server: bad input  (repeated 2x)"));
    QCOMPARE(after.at(3), std::string("fake server: fatal: out of cheese"));
    QCOMPARE(log.entries[std::size_t(before)].first, plugin::LogLevel::Warning);
    // Clearing the diagnostics of the dead server.
    QCOMPARE(sink.publishes.back().doc, std::uint64_t(1));
    QVERIFY(sink.publishes.back().diagnostics.empty());
}

void TestRestart::killedServerIsClearedAndStartedAgain()
{
    // A real mirror process with sync kind 2 and a 50 ms base delay, so the automatic restart
    // happens quickly.
    makeReal({"mirror", R"({"sync":2})"}, 50);
    open(1, "a.fk", "int ERR;\n");
    // The test waits for the server's first diagnostics for the document, two for this text, and
    // then for the process id it announces on standard error.
    QTRY_COMPARE_WITH_TIMEOUT(sink.last(1) ? sink.last(1)->size() : 0, std::size_t(2), kServerWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(announcedPid(conn()) > 0, kServerWaitMs);
    const qint64 pid = announcedPid(conn());
    editor.texts[1] = "int ERR, ERR;\n";
    manager->onTextChanged(1);
    manager->flushPendingEdits(1);
    // After the edit the server reports three diagnostics; these are used later to show that the
    // new process has the edited text.
    QTRY_COMPARE_WITH_TIMEOUT(sink.last(1)->size(), std::size_t(3), kServerWaitMs);

    // SIGKILL ends the server abnormally, and the manager reports it as "crashed".
    QCOMPARE(::kill(pid_t(pid), SIGKILL), 0);
    QTRY_COMPARE_WITH_TIMEOUT(conn().state, ServerState::Restarting, kServerWaitMs);
    // The dead server's diagnostics are cleared as soon as the manager sees the end.
    QVERIFY(sink.last(1)->empty());
    QVERIFY(log.has("fake language server exited unexpectedly (crashed) after 0s."));
    QVERIFY(log.has("fake server: fake server pid " + std::to_string(pid)));
    QVERIFY(log.has("fake language server: restart attempt 1 of 5 in 50 ms."));

    // The new process gets the document as it is now, at its version.
    QTRY_COMPARE_WITH_TIMEOUT(conn().state, ServerState::Ready, kServerWaitMs);
    // The restarted process receives the edited text; the version stays 2, that of one open plus
    // one edit.
    QTRY_COMPARE_WITH_TIMEOUT(sink.serverText(1), std::optional<std::string>("int ERR, ERR;\n"), kServerWaitMs);
    QCOMPARE(sink.last(1)->size(), std::size_t(3));
    QTRY_VERIFY_WITH_TIMEOUT(announcedPid(conn()) != pid, kServerWaitMs);
    QCOMPARE(manager->docs.at(1).version, 2);
}

void TestRestart::serverThatKeepsCrashingIsGivenUp()
{
    // The fake server runs in its crash mode with a 10 ms base delay, so the five restart delays
    // are 10, 20, 40, 80 and 160 ms.
    makeReal({"crash"}, 10);
    open(1, "a.fk");
    QTRY_COMPARE_WITH_TIMEOUT(conn().state, ServerState::Failed, 20000);
    int delay = 10;
    for (int attempt = 1; attempt <= 5; ++attempt, delay *= 2) {
        QCOMPARE(log.count("fake language server: restart attempt " + std::to_string(attempt) + " of 5 in "
                           + std::to_string(delay) + " ms."),
                 1);
    }
    // There are six crashes and six starts, the first launch plus five restarts. After the Failed
    // state nothing more is started, which the 400 ms wait checks.
    QCOMPARE(log.count("fake language server exited unexpectedly (crashed)"), 6);
    QCOMPARE(states.back(), (StateChange{ServerState::Failed, 5}));
    QCOMPARE(log.count("Started fake language server"), 6);
    QTest::qWait(400);
    QCOMPARE(log.count("Started fake language server"), 6);
}

void TestRestart::vanishedProgramLeavesTheLanguageUnavailable()
{
    // A separate program is written so that deleting it cannot affect fakels, which the other
    // tests use.
    QVERIFY(test::writeFakeServerProgram(programs, "vanishls"));
    make({test::definition("fake", "vanishls", {".fk"})});
    manager->restartPolicyTemplate = lsp::LspRestartPolicy(20, 30000, 5, 60000);
    open(1, "a.fk");
    transports.latest().answerInitialize();
    // The program is removed before the crash, so the restart finds nothing to run. The state
    // becomes Unavailable with count 0, the document stays in pendingOpens, and no new transport
    // is made.
    QVERIFY(QFile::remove(programs + "/vanishls"));
    transports.latest().endLater(true, -1);
    QTRY_COMPARE(conn().state, ServerState::Unavailable);
    QCOMPARE(states.back(), (StateChange{ServerState::Unavailable, 0}));
    QCOMPARE(conn().pendingOpens, std::vector<std::uint64_t>{1});
    QCOMPARE(log.count("No fake language server found"), 1);
    QTest::qWait(100);
    QCOMPARE(conn().state, ServerState::Unavailable);
    QCOMPARE(transports.made.size(), std::size_t(1));

    // restartAll looks for the program again and logs a second "not found". It leaves no
    // connection, but the document stays tracked.
    manager->restartAll();
    QCOMPARE(log.count("No fake language server found"), 2);
    QVERIFY(manager->connections.empty());
    QCOMPARE(manager->docs.size(), std::size_t(1));
}

void TestRestart::requestedRestartOfALanguageRebuildsItsConnection()
{
    make({test::definition("fake", "fakels", {".fk"})});
    // A 100 ms base delay means the crash's restart timer would fire well within the 250 ms wait
    // below if it had survived the requested restart.
    manager->restartPolicyTemplate = lsp::LspRestartPolicy(100, 30000, 5, 60000);
    open(1, "a.fk");
    open(2, "b.fk");
    transports.latest().answerInitialize();
    editor.texts[1] = "changed\n";
    manager->onTextChanged(1);
    manager->flushPendingEdits(1);
    // This stale tail line, the restart count and the timer are all expected to be gone after the
    // requested restart.
    conn().stderrTail.push_back("old output");
    transports.latest().endLater(true, -1);
    QTRY_COMPARE(conn().state, ServerState::Restarting);

    test::MemoryTransport& replaced = transports.latest();
    // "absent" is not a configured language and is ignored; only one new transport is made, for
    // "fake".
    manager->restartLanguages({"fake", "absent"});
    QCOMPARE(transports.made.size(), std::size_t(2));
    QCOMPARE(conn().state, ServerState::Starting);
    QCOMPARE(conn().restartPolicy.restarts, 0);
    QVERIFY(conn().stderrTail.empty());
    QVERIFY(!conn().restartTimer);
    QCOMPARE(manager->docs.at(1).version, 1);
    // The transport that ended stays alive as the retired one until the next end.
    QVERIFY(transports.made[0].living()); // retired, kept until the next end
    Q_UNUSED(replaced);

    // The timer of the removed connection died with it.
    QTest::qWait(250);
    QCOMPARE(transports.made.size(), std::size_t(2));
    QCOMPARE(conn().state, ServerState::Starting);
    transports.latest().answerInitialize();
    // Both .fk documents are opened on the new server once it answers initialize.
    QCOMPARE(transports.latest().sentWith("textDocument/didOpen").size(), std::size_t(2));
}

void TestRestart::restartAllReopensEveryTrackedFile()
{
    // Two languages use the same program. Document 4 has an empty path, so it is not tracked:
    // three documents, two transports.
    make({test::definition("fake", "fakels", {".fk"}), test::definition("other", "fakels", {".ot"})});
    open(1, "a.fk");
    open(2, "b.fk");
    open(3, "c.ot");
    editor.texts[4] = "untitled";
    manager->onDocumentOpened(4, "");
    QCOMPARE(transports.made.size(), std::size_t(2));
    for (auto& made : transports.made)
        made.transport->answerInitialize();
    test::MemoryTransport& first = *transports.made[0].transport;

    // Unlike a single-language restart, restartAll destroys both old transports at once, makes one
    // new transport per language, and leaves the request timer running.
    manager->restartAll();
    QVERIFY(log.has("Language servers restarted (3 document(s) re-opened)."));
    QCOMPARE(transports.made.size(), std::size_t(4));
    QVERIFY(!transports.made[0].living() && !transports.made[1].living());
    Q_UNUSED(first);
    QCOMPARE(manager->docs.size(), std::size_t(3));
    QCOMPARE(manager->connections.size(), std::size_t(2));
    QVERIFY(manager->requestTimer && manager->requestTimer->isActive());
}

// A launch that has ended can still have output and its end notification
// queued when a requested restart replaces its connection: neither may
// reach the new connection.
void TestRestart::endedLaunchNeverReachesItsReplacement()
{
    make({test::definition("fake", "fakels", {".fk"})});
    open(1, "a.fk");
    transports.latest().answerInitialize();
    test::MemoryTransport& ended = transports.latest();
    ended.endLater(true, -1);
    QTRY_COMPARE(conn().state, ServerState::Restarting);
    QVERIFY(transports.made[0].living()); // retired

    manager->restartLanguages({"fake"});
    QCOMPARE(conn().state, ServerState::Starting);
    const int exits = log.count("exited unexpectedly");
    // Output and a close arrive from the ended transport after its replacement. Neither may count
    // as an exit of the new connection, raise its restart count or enter its tail.
    ended.stderrLine("late output of the ended server");
    ended.closed(true, -1);
    QTest::qWait(50);
    QCOMPARE(log.count("exited unexpectedly"), exits);
    QCOMPARE(conn().state, ServerState::Starting);
    QVERIFY(conn().client);
    QCOMPARE(conn().restartPolicy.restarts, 0);
    QVERIFY(std::find(conn().stderrTail.begin(), conn().stderrTail.end(), "late output of the ended server")
            == conn().stderrTail.end());
    // The new launch still works.
    transports.latest().answerInitialize();
    QCOMPARE(conn().state, ServerState::Ready);
}

QTEST_GUILESS_MAIN(TestRestart)
#include "tst_restart.moc"
