/*
 * Tests the process transport that runs a language server as a child process, together with the
 * line cutter it uses for the child's standard error and the client that sends requests over it.
 * Each case starts a fake server in a named mode and records what the transport reports through
 * Server. It then waits with the QTRY macros, which run the event loop until a condition holds.
 * Many cases call settle afterwards to show that a report came through the event loop and came
 * only once. The client cases replace the client's clock, so requests time out without real
 * waiting.
 */
#include <QtTest>

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <chrono>
#include <memory>
#include <sys/types.h>
#include <thread>

#include "LspTestSupport.h"
#include "plugin/ILogger.h"
#include "plugins/Ostrevane/wire/LspClient.h"
#include "plugins/Ostrevane/wire/QProcessTransport.h"

using namespace ZOQ;
using lsp::QProcessTransport;

namespace {

// Upper bound for every wait on a spawned server; a QTRY wait returns as soon as its condition
// holds, so the full time is spent only when a case fails.
constexpr int kWaitMs = 20000;

// Keeps every log call with its level, so a case can count warnings and search their text.
class RecordingLogger final : public plugin::ILogger {
public:
    void log(plugin::LogLevel level, std::string_view message) override
    {
        lines.push_back({level, std::string(message)});
    }
    std::vector<std::pair<plugin::LogLevel, std::string>> lines;
};

// One transport with everything it reports recorded.
struct Server {
    RecordingLogger logger;
    // Given the recording logger so a case can check the warning the transport writes when it
    // gives up on a server.
    QProcessTransport transport{nullptr, &logger};
    std::vector<std::string> payloads;
    std::vector<std::string> stderrLines;
    // One (crashed, exit code) pair per end reported; cases check that its size stays 1 after more
    // event-loop passes.
    std::vector<std::pair<bool, int>> closed;

    // The callbacks are set before any start, so nothing the transport reports can arrive
    // unrecorded.
    Server()
    {
        transport.setOnPayload([this](std::string body) { payloads.push_back(std::move(body)); });
        transport.setOnStderr([this](std::string line) { stderrLines.push_back(std::move(line)); });
        transport.setOnClosed([this](bool crashed, int code) { closed.emplace_back(crashed, code); });
    }

    // Parses payload i as JSON and follows params then message; a missing level gives an empty
    // string, and at() throws when i is out of range.
    std::string message(std::size_t i) const
    {
        return QJsonDocument::fromJson(QByteArray::fromStdString(payloads.at(i)))
            .object()
            .value("params")
            .toObject()
            .value("message")
            .toString()
            .toStdString();
    }
};

// Exited, whether or not its parent has collected it yet.
bool hasExited(pid_t pid)
{
    // The process state is the field after the last ')', because the command name inside the
    // parentheses may itself hold ')' or spaces. For example, "1234 (python3) Z 1 ..." matches ")
    // Z", a zombie that has ended but not been collected. An empty read is taken as a process
    // already gone.
    const std::string stat = test::readWhole(QStringLiteral("/proc/%1/stat").arg(pid));
    const std::size_t close = stat.rfind(')');
    return stat.empty() || (close != std::string::npos && stat.compare(close, 3, ") Z") == 0);
}

// Numbered words up to the length: a slice out of place changes its digest.
std::string numberedText(std::size_t length, char tag)
{
    // Appends tag, index and a blank until the text is long enough, then cuts it. For example,
    // length 10 with tag 'a' builds "a0 a1 a2 a3 " and cuts it to "a0 a1 a2 a".
    std::string text;
    for (std::size_t i = 0; text.size() < length; ++i)
        text += tag + std::to_string(i) + ' ';
    text.resize(length);
    return text;
}

// The "digests" server's line for one body.
std::string digestLine(const std::string& body)
{
    const QByteArray hash = QCryptographicHash::hash(QByteArray::fromStdString(body), QCryptographicHash::Sha256);
    // Byte count, a blank, the 64-character hex SHA-256 and a newline; "first" gives "5 " plus 64
    // hex digits plus "\n", 67 bytes in all.
    return std::to_string(body.size()) + " " + hash.toHex().toStdString() + "\n";
}

// A few passes over events already posted, without waiting, so any notification still queued runs
// before the following check.
void settle()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

} // namespace

class TestProcessTransport : public QObject {
    Q_OBJECT

private slots:
    void cutsStandardErrorLines_data();
    void cutsStandardErrorLines();
    void deliversMessagesInArrivalOrder();
    void keepsAPartialStandardErrorLine();
    void deliversAtMostFiftyLinesPerRead();
    void givesTheExactEnvironment();
    void reportsEndsOnce_data();
    void reportsEndsOnce();
    void missingProgramClosesOnceThroughTheQueue();
    void stopsWithinThreeSeconds_data();
    void stopsWithinThreeSeconds();
    void destroyingDropsAQueuedClose();
    void stopsAServerThatIsNotAMessageStream_data();
    void stopsAServerThatIsNotAMessageStream();
    void silentServerLetsEachRequestExpire();
    void answersConfigurationRequests();
    void sendsLongMessagesWholeAndInOrder();
};

// Each row gives the chunks as they arrive, the lines expected out and what stays in the buffer.
void TestProcessTransport::cutsStandardErrorLines_data()
{
    using Lines = QList<QByteArray>;
    QTest::addColumn<QList<QByteArray>>("chunks");
    QTest::addColumn<Lines>("lines");
    QTest::addColumn<QByteArray>("left");
    // CR LF loses its CR, empty and blank-only lines are skipped, and "part" has no newline yet,
    // so it stays behind.
    QTest::newRow("mixed chunk") << QList<QByteArray>{"first\r\nsecond\n\n  \npart"} << Lines{"first", "second"}
                                 << QByteArray("part");
    QTest::newRow("partial line completed") << QList<QByteArray>{"par", "tial\r\n"} << Lines{"partial"} << QByteArray();
    // A line over 400 bytes is cut to 400 and marked with "..."; a line of exactly 400 is kept
    // whole.
    QTest::newRow("long line shortened") << QList<QByteArray>{QByteArray(1000, 'x') + "\n"}
                                         << Lines{QByteArray(400, 'x') + "..."} << QByteArray();
    QTest::newRow("exactly 400 bytes") << QList<QByteArray>{QByteArray(400, 'y') + "\n"} << Lines{QByteArray(400, 'y')}
                                       << QByteArray();
    QByteArray hundredTwenty;
    Lines firstFifty;
    for (int i = 0; i < 120; ++i) {
        hundredTwenty += "line " + QByteArray::number(i) + "\n";
        if (i < 50)
            firstFifty << "line " + QByteArray::number(i);
    }
    QTest::newRow("120 lines in one read") << QList<QByteArray>{"\n \n" + hundredTwenty} << firstFifty << QByteArray();
    const QByteArray noLineEnd = QByteArray(69600, 'a') + QByteArray(400, 'z');
    // With no newline at all, nothing is delivered and only the last 400 of the 70000 bytes stay
    // in the buffer.
    QTest::newRow("70000 bytes without LF") << QList<QByteArray>{noLineEnd} << Lines{} << QByteArray(400, 'z');
}

void TestProcessTransport::cutsStandardErrorLines()
{
    QFETCH(QList<QByteArray>, chunks);
    QFETCH(QList<QByteArray>, lines);
    QFETCH(QByteArray, left);
    QByteArray buffer;
    QList<QByteArray> delivered;
    // Chunks are added one at a time, so a line split across reads must be joined in the buffer.
    for (const QByteArray& chunk : chunks) {
        buffer += chunk;
        for (const std::string& line : lsp::takeStderrLines(buffer, true))
            delivered << QByteArray::fromStdString(line);
    }
    QCOMPARE(delivered, lines);
    QCOMPARE(buffer, left);

    // With delivery off, the same input must produce no lines but must trim the buffer the same
    // way.
    QByteArray unwanted = chunks.join();
    QVERIFY(lsp::takeStderrLines(unwanted, false).empty());
    QCOMPARE(unwanted, left); // consumed all the same
}

// The fake server's three notifications must come out parsed, in the order sent.
void TestProcessTransport::deliversMessagesInArrivalOrder()
{
    Server server;
    QVERIFY(server.transport.start(test::fakeServer({"split"})));
    QTRY_COMPARE_WITH_TIMEOUT(server.payloads.size(), std::size_t(3), kWaitMs);
    QCOMPARE(server.message(0), std::string("one"));
    QCOMPARE(server.message(1), std::string("two"));
    // The literal is split because "e" is a hex digit and would otherwise join the \xA9 escape;
    // the whole string is "thr", the UTF-8 bytes of é, then "e".
    QCOMPARE(server.message(2), std::string("thr\xC3\xA9"
                                            "e"));
    // Nothing is left over in the standard-output buffer once the third message is taken.
    QCOMPARE(server.transport.pendingStdoutBytes(), std::size_t(0));
}

// The server writes two whole lines, then the first 4 bytes of "partial line", and waits for input
// before ending it.
void TestProcessTransport::keepsAPartialStandardErrorLine()
{
    Server server;
    QVERIFY(server.transport.start(test::fakeServer({"stderrsteps"})));
    // The 4 pending bytes show the unfinished line is held back rather than delivered in pieces.
    QTRY_COMPARE_WITH_TIMEOUT(server.transport.pendingStderrBytes(), qsizetype(4), kWaitMs);
    QCOMPARE(server.stderrLines, (std::vector<std::string>{"first", "second"}));
    server.transport.sendPayload("{}"); // lets the server finish its line
    QTRY_COMPARE_WITH_TIMEOUT(server.stderrLines.size(), std::size_t(3), kWaitMs);
    QCOMPARE(server.stderrLines[2], std::string("partial line"));
    QCOMPARE(server.transport.pendingStderrBytes(), qsizetype(0));
}

// One read holding 120 lines yields only the first 50 lines on the stderr callback.
void TestProcessTransport::deliversAtMostFiftyLinesPerRead()
{
    Server server;
    // 120 short lines go out in one write, small enough to arrive in one read.
    QVERIFY(server.transport.start(test::fakeServer({"flood", "120"})));
    QTRY_COMPARE_WITH_TIMEOUT(server.stderrLines.size(), std::size_t(50), kWaitMs);
    QCOMPARE(server.stderrLines.front(), std::string("flood line 0"));
    QCOMPARE(server.stderrLines.back(), std::string("flood line 49"));
    QCOMPARE(server.transport.pendingStderrBytes(), qsizetype(0)); // the rest is dropped, not kept
}

// The child gets only the listed variables, none inherited, and runs in the given folder.
void TestProcessTransport::givesTheExactEnvironment()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    Server server;
    lsp::ServerLaunch launch = test::fakeServer({"env"});
    launch.workingDirectory = folder.path().toStdString();
    // No PATH, and the later of two pairs with one name wins.
    launch.environment = {{"ZOQ_PROBE", "first"}, {"PYTHONCOERCECLOCALE", "0"}, {"ZOQ_PROBE", "w\xC3\xA9rt"}};
    QVERIFY(server.transport.start(launch));
    QTRY_VERIFY_WITH_TIMEOUT(!server.stderrLines.empty() && server.stderrLines.back() == "END", kWaitMs);
    // The server reports its resolved working directory, so the expected path goes through
    // canonicalPath; "END" marks the end of its report.
    const std::vector<std::string> expected{"CWD=" + QDir(folder.path()).canonicalPath().toStdString(),
                                            "PYTHONCOERCECLOCALE=0", "ZOQ_PROBE=w\xC3\xA9rt", "END"};
    QCOMPARE(server.stderrLines, expected);
}

// The crash row's exit code of -2 is below zero, so only the crashed flag is compared for it.
void TestProcessTransport::reportsEndsOnce_data()
{
    QTest::addColumn<QStringList>("mode");
    QTest::addColumn<bool>("crashed");
    QTest::addColumn<int>("exitCode");
    QTest::newRow("exit 0") << QStringList{"exit", "0"} << false << 0;
    QTest::newRow("exit 3") << QStringList{"exit", "3"} << false << 3;
    QTest::newRow("killed") << QStringList{"crash"} << true << -2;
}

// Each way the server can end must give exactly one close report with the matching flag and code.
void TestProcessTransport::reportsEndsOnce()
{
    QFETCH(QStringList, mode);
    QFETCH(bool, crashed);
    QFETCH(int, exitCode);
    Server server;
    QVERIFY(server.transport.start(test::fakeServerWith(mode)));
    QTRY_COMPARE_WITH_TIMEOUT(server.closed.size(), std::size_t(1), kWaitMs);
    QCOMPARE(server.closed[0].first, crashed);
    if (exitCode >= 0)
        QCOMPARE(server.closed[0].second, exitCode);
    // Further event-loop passes must not bring a second report for the same end.
    settle();
    QCOMPARE(server.closed.size(), std::size_t(1));
}

// A program that cannot be launched must still be reported as a crash with code -1, and only later
// through the event loop.
void TestProcessTransport::missingProgramClosesOnceThroughTheQueue()
{
    Server server;
    lsp::ServerLaunch launch;
    launch.program = "/nonexistent/zoq-language-server";
    server.transport.start(launch); // false, or true while Qt still tries
    QVERIFY(server.closed.empty()); // never from inside start
    QTRY_COMPARE_WITH_TIMEOUT(server.closed.size(), std::size_t(1), kWaitMs);
    QCOMPARE(server.closed[0], (std::pair<bool, int>(true, -1)));
    settle();
    QCOMPARE(server.closed.size(), std::size_t(1));
}

// The polite server leaves when its input ends; the stubborn one ignores both that and SIGTERM, so
// stop must return within 3 seconds.
void TestProcessTransport::stopsWithinThreeSeconds_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<int>("atMostMs");
    QTest::newRow("exits when its input ends") << "polite" << 2000;
    QTest::newRow("ignores its input and SIGTERM") << "stubborn" << 3000;
}

// stop blocks until the server is gone; 250 ms of slack allows for scheduling.
void TestProcessTransport::stopsWithinThreeSeconds()
{
    QFETCH(QString, mode);
    QFETCH(int, atMostMs);
    Server server;
    QVERIFY(server.transport.start(test::fakeServer({mode.toStdString()})));
    server.transport.sendPayload("{}");
    QElapsedTimer timer;
    timer.start();
    server.transport.stop();
    QVERIFY2(timer.elapsed() < atMostMs + 250, QByteArray::number(timer.elapsed()).constData());
    settle();
    // A stop the transport was asked for is not reported through the close callback.
    QVERIFY(server.closed.empty());
}

void TestProcessTransport::destroyingDropsAQueuedClose()
{
    // The end of the server is seen in one pass of the event loop, which may
    // also run the notification it queued; then the case is tried again.
    for (int attempt = 0; attempt < 10; ++attempt) {
        QTemporaryDir folder;
        const QString pidFile = folder.filePath("pid");
        int closed = 0;
        // A fresh transport per attempt, because the case ends by destroying it.
        auto transport = std::make_unique<QProcessTransport>();
        transport->setOnClosed([&](bool, int) { ++closed; });
        // The server writes its pid to the file and exits.
        QVERIFY(transport->start(test::fakeServer({"exitpid", pidFile.toStdString()})));
        // Wait, without running the event loop, until the server is gone...
        QElapsedTimer timer;
        timer.start();
        // Sleeping, not processing events, keeps Qt from noticing the end before the process has
        // fully ended.
        while (test::readWhole(pidFile).empty() && timer.elapsed() < kWaitMs)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        const std::string pid = test::readWhole(pidFile);
        QVERIFY(!pid.empty());
        while (!hasExited(pid_t(std::stoi(pid))) && timer.elapsed() < kWaitMs)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        QVERIFY(hasExited(pid_t(std::stoi(pid))));
        // ...then let Qt see its end, which queues the closed notification.
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        if (closed != 0)
            continue;
        // Destroying the transport with the close report still queued must stop it from running,
        // since the callback holds a reference to the local counter.
        transport.reset();
        settle();
        QCOMPARE(closed, 0);
        return;
    }
    QFAIL("the closed notification always arrived within the pass that saw the end");
}

void TestProcessTransport::stopsAServerThatIsNotAMessageStream_data()
{
    QTest::addColumn<QStringList>("mode");
    QTest::addColumn<QString>("reason");
    // The three rows are plain text with no header, a declared length of 2^40 bytes, and a length
    // that does not fit in 64 bits.
    QTest::newRow("plain text on standard output") << QStringList{"plaintext"} << "header block longer than";
    QTest::newRow("a huge declared length") << QStringList{"hugelength", "1099511627776"} << "declared message length";
    QTest::newRow("a length beyond 64 bits")
        << QStringList{"hugelength", "184467440737095516160"} << "declared message length";
}

// The transport must treat the stream as broken and report a crash. It must deliver nothing, empty
// its stdout buffer and write exactly one warning. The warning names the reason and also contains
// python3, which ties it to the launched fake server.
void TestProcessTransport::stopsAServerThatIsNotAMessageStream()
{
    QFETCH(QStringList, mode);
    QFETCH(QString, reason);
    Server server;
    QVERIFY(server.transport.start(test::fakeServerWith(mode)));
    QTRY_COMPARE_WITH_TIMEOUT(server.closed.size(), std::size_t(1), kWaitMs);
    QCOMPARE(server.closed[0].first, true);
    QVERIFY(server.payloads.empty());
    QCOMPARE(server.transport.pendingStdoutBytes(), std::size_t(0));
    QCOMPARE(server.logger.lines.size(), std::size_t(1));
    QCOMPARE(server.logger.lines[0].first, plugin::LogLevel::Warning);
    QVERIFY2(server.logger.lines[0].second.find(reason.toStdString()) != std::string::npos,
             server.logger.lines[0].second.c_str());
    QVERIFY(server.logger.lines[0].second.find("python3") != std::string::npos);
}

// The silent server answers the start-up handshake but no request, so each request can end only by
// timing out.
void TestProcessTransport::silentServerLetsEachRequestExpire()
{
    QProcessTransport transport;
    std::int64_t time = 0;
    lsp::LspClient client(transport);
    // The test's own clock lets time jump forward without real waiting.
    client.setClock([&] { return time; });
    bool initialized = false;
    QVERIFY(transport.start(test::fakeServer({"silent"})));
    client.start({}, [&] { initialized = true; });
    QTRY_VERIFY_WITH_TIMEOUT(initialized, kWaitMs);

    int emptyAnswers = 0;
    for (int i = 0; i < 3; ++i) {
        // An empty answer adds 1 and any other answer adds 100, so a total of 3 shows all three
        // hovers expired empty.
        client.hover("file:///x.cpp", i, 0, [&](lsp::HoverResult hover) {
            emptyAnswers += hover.contents.empty() && !hover.hasRange ? 1 : 100;
        });
    }
    // Three steps of a third of the timeout each bring the requests to their deadline.
    for (int round = 1; round <= 3; ++round) {
        time += lsp::LspClient::kRequestTimeoutMs / 3;
        client.expireTimedOutRequests();
    }
    QCOMPARE(emptyAnswers, 3);
    // The three expired requests in a row are counted as three consecutive timeouts.
    QCOMPARE(client.consecutiveTimeouts(), 3);
    client.definition("file:///x.cpp", 0, 0,
                      [&](std::vector<lsp::Location> l) { emptyAnswers += l.empty() ? 1 : 100; });
    // One more full timeout expires the definition request alone, giving one expiry and a fourth
    // consecutive timeout.
    time += lsp::LspClient::kRequestTimeoutMs;
    QCOMPARE(client.expireTimedOutRequests(), quint64(1));
    QCOMPARE(emptyAnswers, 4);
    QCOMPARE(client.consecutiveTimeouts(), 4);
    // With nothing left pending, expiring again finds nothing.
    QCOMPARE(client.expireTimedOutRequests(), quint64(0));
    transport.stop();
}

// The fake server asks the client for configuration and sends the client's reply back as a server
// message.
void TestProcessTransport::answersConfigurationRequests()
{
    QProcessTransport transport;
    lsp::LspClient client(transport);
    std::string echoed;
    client.onServerMessage = [&](int, const std::string& message) { echoed = message; };
    QVERIFY(transport.start(test::fakeServer({"configuration"})));
    client.start({}, {});
    QTRY_VERIFY_WITH_TIMEOUT(!echoed.empty(), kWaitMs);
    const QJsonObject answer = QJsonDocument::fromJson(QByteArray::fromStdString(echoed)).object();
    // The reply keeps the request's id "cfg-1" and answers each of the three items with null.
    QCOMPARE(answer.value("id").toString(), QString("cfg-1"));
    QCOMPARE(answer.value("result").toArray(),
             (QJsonArray{QJsonValue(QJsonValue::Null), QJsonValue(QJsonValue::Null), QJsonValue(QJsonValue::Null)}));
    transport.stop();
}

// A message of a whole document goes to the process a slice at a time, as it
// takes them, in order with the messages around it; what is still queued
// when the transport stops is written before its input ends.
void TestProcessTransport::sendsLongMessagesWholeAndInOrder()
{
    QTemporaryDir folder;
    const QString digests = folder.filePath("digests");
    // The digests server writes one digestLine per body it reads into the digests file, so order
    // and content can be checked byte for byte.
    Server server;
    QVERIFY(server.transport.start(test::fakeServer({"digests", digests.toStdString()})));
    // Short bodies alternate with long ones of 3,000,000, 700,000 and 1,000,000 bytes, so any
    // reordering or lost slice changes the file.
    const std::vector<std::string> bodies{"first",
                                          numberedText(3'000'000, 'a'),
                                          "after the long one",
                                          numberedText(700'000, 'b'),
                                          "last of the first part",
                                          numberedText(1'000'000, 'c'),
                                          "queued when stopped"};
    std::string expected;
    for (const std::string& body : bodies)
        expected += digestLine(body);

    server.transport.sendPayload(bodies[0]);
    server.transport.sendOwnedPayload(bodies[1]);
    QVERIFY(server.transport.unsentBytes() > 0); // not copied to the process at once
    server.transport.sendPayload(bodies[2]);
    server.transport.sendPayload(bodies[3]);
    server.transport.sendOwnedPayload(bodies[4]);
    // The first batch must drain fully, and the server must record all five lines, before the
    // second batch is queued.
    QTRY_COMPARE_WITH_TIMEOUT(server.transport.unsentBytes(), std::size_t(0), kWaitMs);
    const std::size_t firstPart = digestLine(bodies[0]).size() + digestLine(bodies[1]).size()
                                  + digestLine(bodies[2]).size() + digestLine(bodies[3]).size()
                                  + digestLine(bodies[4]).size();
    QTRY_COMPARE_WITH_TIMEOUT(test::readWhole(digests).size(), firstPart, kWaitMs);

    server.transport.sendOwnedPayload(bodies[5]);
    server.transport.sendPayload(bodies[6]);
    // Part of the last batch is still queued when stop is called.
    QVERIFY(server.transport.unsentBytes() > 0);
    server.transport.stop();
    // Once stop returns, all seven lines are in the file and nothing is left unsent.
    QCOMPARE(test::readWhole(digests), expected);
    QCOMPARE(server.transport.unsentBytes(), std::size_t(0));
}

QTEST_GUILESS_MAIN(TestProcessTransport)
#include "tst_processtransport.moc"
