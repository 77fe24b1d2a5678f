/*
 * Tests the single-instance hand-over: the framed JSON wire format and its decoders, the private
 * runtime folder and socket path, and a live SingleInstance server facing well-behaved and
 * misbehaving peers. Framing and decoding are checked as plain function calls. The serving tests
 * start a listening SingleInstance in startServer and drive it from other threads, either through
 * a second SingleInstance calling tryAcquire or through RawPeer, which writes raw bytes over a
 * QLocalSocket. Those threads block on sockets while the main thread keeps the event loop turning
 * inside the QTRY_ macros, so the server can answer. Each test gets a fresh instance name from
 * init and loses its server in cleanup, and the last two tests fork a child under another user id
 * and need root.
 */
#include <chrono>
#include <future>
#include <memory>
#include <vector>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalServer>
#include <QLocalSocket>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include "shell/LocalUser.h"
#include "shell/SingleInstance.h"

using namespace ZOQ;
using namespace ZOQ::single_instance;
using namespace std::chrono_literals;

namespace {

// Builds a message by hand as compact JSON, so tests can send protocols and types the encoders
// never write, such as protocol 2 or a Forward before any Handshake.
QByteArray envelope(int protocol, const char* type, const QJsonObject& payload = {})
{
    return QJsonDocument(QJsonObject{{"protocol", protocol}, {"type", type}, {"payload", payload}})
        .toJson(QJsonDocument::Compact);
}

// A 4-byte big-endian length prefix: 3 gives 00 00 00 03, the same bytes frameRoundTrip expects at
// the start of frame("abc"); sent alone it announces a body that never comes.
QByteArray header(quint32 length)
{
    const char bytes[4] = {char(length >> 24), char(length >> 16), char(length >> 8), char(length)};
    return QByteArray(bytes, 4);
}

// A peer speaking raw bytes, used from a thread of its own since it blocks.
struct RawPeer {
    // Created inside the lambda that runs the peer, so its blocking waits happen on that thread.
    QLocalSocket socket;
    // Passed to readFrame on every receive; badFirstMessages requires it to stay empty.
    QByteArray buffer;

    bool connectTo(const QString& path)
    {
        socket.connectToServer(path);
        return socket.waitForConnected(1000);
    }
    bool send(const QByteArray& bytes)
    {
        socket.write(bytes);
        // Also accepts an empty write queue, for when the wait reports false although everything
        // has already gone out.
        return socket.waitForBytesWritten(1000) || socket.bytesToWrite() == 0;
    }
    // Gives nullopt both when no whole frame arrives in time and when the body does not decode as
    // an envelope.
    std::optional<Envelope> receive(int timeoutMs = 1000)
    {
        QByteArray body;
        if (!readFrame(socket, buffer, body, timeoutMs))
            return std::nullopt;
        return decodeEnvelope(body);
    }
    // True when the other side closes the connection within the time.
    bool closedWithin(int timeoutMs)
    {
        // A socket already unconnected counts as closed without waiting.
        if (socket.state() == QLocalSocket::UnconnectedState)
            return true;
        return socket.waitForDisconnected(timeoutMs);
    }
};

template <typename F>
auto inThread(F&& work)
{
    // std::launch::async always starts a new thread, and the future it returns blocks in its
    // destructor until the work ends, so a test that stops early still waits for its peer thread.
    return std::async(std::launch::async, std::forward<F>(work));
}

template <typename T>
bool ready(const std::future<T>& future)
{
    // Polls without blocking, so QTRY_ loops can keep running the main thread's events while the
    // other thread works.
    return future.wait_for(0ms) == std::future_status::ready;
}

// Line and column -1 stand for none, the same value the forward decoder gives when no usable line
// is sent.
StartupOptions withFiles(const QStringList& paths, bool readOnly = false)
{
    StartupOptions options;
    for (const QString& path : paths)
        options.files.append({path, -1, -1});
    options.readOnly = readOnly;
    return options;
}

} // namespace

class TestSingleInstance : public QObject {
    Q_OBJECT

    QString m_name;
    // Held by pointer so each test can start a fresh server and cleanup can destroy it before the
    // next.
    std::unique_ptr<SingleInstance> m_server;
    QString m_path;

    void startServer()
    {
        m_server = std::make_unique<SingleInstance>();
        // On a fresh name nobody is listening, so tryAcquire must become the server; the path it
        // listens on is kept for RawPeer connections.
        QCOMPARE(m_server->tryAcquire(m_name, {}), AcquireResult::Listening);
        m_path = m_server->listeningPath();
        QVERIFY(!m_path.isEmpty());
    }

private slots:
    void initTestCase()
    {
        // Needed so QSignalSpy can store requestActivation's StartupOptions argument and
        // value<StartupOptions>() can read it back.
        qRegisterMetaType<StartupOptions>();
        QCoreApplication::setOrganizationName("Quorvane");
        QCoreApplication::setApplicationName("Tarnwick");
    }

    void init()
    {
        // A new name per test keeps one test's socket from being met by the next.
        static int counter = 0;
        m_name = QStringLiteral("zoq-test-instance-%1").arg(++counter);
    }

    void cleanup() { m_server.reset(); }

    // --- the wire format ---

    void frameRoundTrip()
    {
        // Fourteen bytes: two whole frames (7 and 4 bytes) and 3 bytes of the third frame's
        // header; a zero-length body is a complete frame.
        QByteArray buffer = frame("abc") + frame("") + frame("de").left(3);
        QByteArray body;
        QVERIFY(tryReadFrame(buffer, body));
        QCOMPARE(body, QByteArray("abc"));
        QVERIFY(tryReadFrame(buffer, body));
        QCOMPARE(body, QByteArray());
        // An incomplete header leaves the 3 bytes in place for when more arrive.
        QVERIFY(!tryReadFrame(buffer, body)); // only 3 bytes of the third frame
        QCOMPARE(buffer.size(), 3);
        QCOMPARE(frame("abc").left(4), QByteArray("\0\0\0\3", 4));
    }

    void oversizedHeaderEmptiesTheBuffer()
    {
        // One past maxFrameBytes is Oversized and the whole buffer is dropped, the following bytes
        // included; exactly maxFrameBytes is allowed and only Incomplete, because no body follows.
        QByteArray buffer = header(maxFrameBytes + 1) + "rest";
        QByteArray body;
        QCOMPARE(takeFrame(buffer, body), FrameStatus::Oversized);
        QVERIFY(buffer.isEmpty());
        QByteArray atLimit = header(maxFrameBytes);
        QCOMPARE(takeFrame(atLimit, body), FrameStatus::Incomplete);
    }

    void decodeEnvelope_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("decodes");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("protocol");
        QTest::addColumn<QByteArray>("payload");
        // The type column holds the enum's value: Handshake 1, Ack 2, Forward 3, Activate 4, and 0
        // for the lower-case name, which still decodes though it matches no type.
        QTest::newRow("handshake") << envelope(1, "Handshake", {{"a", 1}}) << true << 1 << 1
                                   << QByteArray(R"({"a":1})");
        QTest::newRow("lower-case type") << envelope(1, "forward") << true << 0 << 1 << QByteArray("{}");
        QTest::newRow("payload not an object")
            << QByteArray(R"({"protocol":1,"type":"Forward","payload":5})") << true << 3 << 1 << QByteArray("{}");
        // A missing protocol reads as 0, the text "2" is taken as 2, and 1.5 is not whole so it
        // becomes 0; a payload that is not an object becomes {}.
        QTest::newRow("no protocol") << QByteArray(R"({"type":"Activate"})") << true << 4 << 0 << QByteArray("{}");
        QTest::newRow("protocol as text")
            << QByteArray(R"({"protocol":"2","type":"Ack"})") << true << 2 << 2 << QByteArray("{}");
        QTest::newRow("fractional protocol")
            << QByteArray(R"({"protocol":1.5,"type":"Ack"})") << true << 2 << 0 << QByteArray("{}");
        // Only a JSON object at the top level decodes at all.
        QTest::newRow("empty body") << QByteArray() << false << 0 << 0 << QByteArray();
        QTest::newRow("array") << QByteArray("[1]") << false << 0 << 0 << QByteArray();
        QTest::newRow("broken JSON") << QByteArray(R"({"protocol":1,)") << false << 0 << 0 << QByteArray();
    }
    void decodeEnvelope()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, decodes);
        const auto decoded = single_instance::decodeEnvelope(text);
        QCOMPARE(decoded.has_value(), decodes);
        if (!decoded)
            return;
        QTEST(static_cast<int>(decoded->type), "type");
        QTEST(static_cast<int>(decoded->protocol), "protocol");
        // The payload is compared as compact JSON bytes.
        QTEST(decoded->payload, "payload");
    }

    void forwardPayload()
    {
        // Non-string argv entries are dropped (3 of them leave 2); of the five file entries, the
        // one without a path, the one with an empty path and the bare number are dropped, leaving
        // /x and y.
        const QByteArray text = R"({"cwd":"/w","raise":false,"rawArgv":["a",3,"b"],"files":[)"
                                R"({"filePath":"/x","line":"12","column":4},{"line":3},)"
                                R"({"filePath":"","line":1},7,{"filePath":"y","line":2.5}]})";
        const auto forward = decodeForwardPayload(text);
        QVERIFY(forward);
        QCOMPARE(forward->cwd, QByteArray("/w"));
        QCOMPARE(forward->raise, false);
        QCOMPARE(forward->readOnly, false);
        QCOMPARE(forward->rawArgv.size(), 2u);
        QCOMPARE(forward->files.size(), 2u);
        QCOMPARE(forward->files[0].filePath, QByteArray("/x"));
        // The line given as the text "12" is read as 12, while y's 2.5 is not whole and becomes
        // -1, as its missing column does.
        QCOMPARE(forward->files[0].line, 12);
        QCOMPARE(forward->files[0].column, 4);
        QCOMPARE(forward->files[1].line, -1);
        QCOMPARE(forward->files[1].column, -1);
    }

    // A NUL byte would cut the path short where the file is opened.
    void pathsHoldingANulAreRefused()
    {
        // A NUL in cwd empties it rather than cutting it; a file whose path holds a NUL is dropped
        // while the next one is kept.
        const QByteArray text = R"({"cwd":"/w\u0000/etc","files":[{"filePath":"/a\u0000.txt"},{"filePath":"/b"}]})";
        const auto forward = decodeForwardPayload(text);
        QVERIFY(forward);
        QCOMPARE(forward->cwd, QByteArray());
        QCOMPARE(forward->files.size(), 1u);
        QCOMPARE(forward->files[0].filePath, QByteArray("/b"));
        const StartupOptions options = optionsFromForward(*forward);
        QCOMPARE(options.files.size(), 1);
        QCOMPARE(options.files[0].path, QStringLiteral("/b"));
    }

    void payloadsNeedAnObject_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("decodes");
        // All three decoders refuse { } while accepting {}, so a blank inside an otherwise empty
        // object makes the payload unusable here.
        QTest::newRow("empty object") << QByteArray("{}") << true;
        QTest::newRow("empty object with blanks") << QByteArray("{ }") << false;
        QTest::newRow("array") << QByteArray("[]") << false;
        QTest::newRow("nothing") << QByteArray() << false;
        QTest::newRow("object") << QByteArray(R"({"accepted":true})") << true;
    }
    void payloadsNeedAnObject()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, decodes);
        QCOMPARE(decodeAckPayload(text).has_value(), decodes);
        QCOMPARE(decodeHandshakePayload(text).has_value(), decodes);
        QCOMPARE(decodeForwardPayload(text).has_value(), decodes);
    }

    void encodersWriteCompactEnvelopes()
    {
        // QJsonObject keeps keys sorted, which fixes the order payload, protocol, type in the
        // compact text.
        QCOMPARE(encodeActivate(), QByteArray(R"({"payload":{},"protocol":1,"type":"Activate"})"));
        const QByteArray ack = encodeAck({1, true, {}});
        // An accepted ack with no reason leaves the reason key out.
        QVERIFY(!ack.contains("reason"));
        const auto decoded = decodeAckPayload(single_instance::decodeEnvelope(encodeAck({1, false, "why"}))->payload);
        QVERIFY(decoded && !decoded->accepted && decoded->reason == "why");
        Forward forward;
        forward.cwd = "/home/u";
        forward.files = {{"/home/u/a.txt", 3, -1}};
        forward.readOnly = true;
        // A full encode and decode round trip keeps readOnly and the line number.
        const auto back = decodeForwardPayload(single_instance::decodeEnvelope(encodeForward(forward))->payload);
        QVERIFY(back && back->readOnly && back->files.size() == 1 && back->files[0].line == 3);
    }

    void pipeName()
    {
        const QByteArray savedUser = qgetenv("USER");
        // USERNAME is cleared first so USER alone decides the name.
        qunsetenv("USERNAME");
        qputenv("USER", "alice");
        const QString alice = pipeNameForCurrentUser();
        // zoq-single-instance- is 20 characters, plus 16 hex digits makes 36.
        QCOMPARE(alice.size(), 36);
        QVERIFY(QRegularExpression("^zoq-single-instance-[0-9a-f]{16}$").match(alice).hasMatch());
        QCOMPARE(pipeNameForCurrentUser(), alice);
        qputenv("USER", "bob");
        QVERIFY(pipeNameForCurrentUser() != alice);
        qputenv("USERNAME", "alice");
        // USERNAME, once set, decides over USER: alice comes back although USER is still bob.
        QCOMPARE(pipeNameForCurrentUser(), alice);
        qunsetenv("USERNAME");
        qputenv("USER", savedUser);
    }

    void relativeTargetsAreResolvedAgainstTheLaunchFolder()
    {
        // The empty path stays empty rather than becoming the launch folder; sub/../c.txt is only
        // checked to start with that folder.
        StartupOptions options = withFiles({"notes.txt", "/abs/b.txt", "sub/../c.txt", ""});
        options.files[0].line = 4;
        const std::vector<ForwardedFile> files = forwardedFilesFrom(options, "/home/u/project");
        QCOMPARE(files.size(), 4u);
        QCOMPARE(files[0].filePath, QByteArray("/home/u/project/notes.txt"));
        QCOMPARE(files[0].line, 4);
        QCOMPARE(files[1].filePath, QByteArray("/abs/b.txt"));
        QVERIFY(files[2].filePath.startsWith("/home/u/project/"));
        QCOMPARE(files[3].filePath, QByteArray());

        // A peer that still sends relative paths has them resolved against its own folder.
        Forward forward;
        forward.cwd = "/elsewhere";
        forward.files = {{"r.txt", 1, 2}, {"/a.txt", -1, -1}};
        forward.readOnly = true;
        const StartupOptions received = optionsFromForward(forward);
        QCOMPARE(received.files.size(), 2);
        QCOMPARE(received.files[0].path, QStringLiteral("/elsewhere/r.txt"));
        QCOMPARE(received.files[0].column, 2);
        QCOMPARE(received.files[1].path, QStringLiteral("/a.txt"));
        QVERIFY(received.readOnly);
        forward.cwd = "relative";
        // A relative cwd is not used to resolve, so the file path stays as sent.
        QCOMPARE(optionsFromForward(forward).files[0].path, QStringLiteral("r.txt"));
    }

    // --- the private folder ---

    void runtimeFolderIsPrivate()
    {
        const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
        QString error;
        // Assumes the test environment's XDG_RUNTIME_DIR is private, and then it is returned as is
        // after cleanPath.
        QCOMPARE(platform::privateRuntimeFolder(&error), QDir::cleanPath(QString::fromLocal8Bit(saved)));

        QTemporaryDir open;
        // Group and others can enter this folder, so it must be refused in favour of a folder
        // named after the user id under the temp path.
        QFile::setPermissions(open.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                                               | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(open.path()));
        const QString fallback = platform::privateRuntimeFolder(&error);
        QCOMPARE(fallback, QDir::tempPath() + QStringLiteral("/zoq-%1").arg(platform::currentUserId()));
        struct stat info {};
        QCOMPARE(::lstat(QFile::encodeName(fallback).constData(), &info), 0);
        // lstat checks the path itself rather than a link target; the fallback must be created
        // with mode 0700.
        QCOMPARE(info.st_mode & 0777, 0700u);

        // A fallback that others can enter is not used.
        ::chmod(QFile::encodeName(fallback).constData(), 0755);
        // Once the fallback is opened to 0755 it is refused as well, with an empty result and an
        // error; the mode and the variable are then put back for the next checks and tests.
        QCOMPARE(platform::privateRuntimeFolder(&error), QString());
        QVERIFY2(error.contains("not a private folder"), qPrintable(error));
        ::chmod(QFile::encodeName(fallback).constData(), 0700);
        qputenv("XDG_RUNTIME_DIR", saved);

        // A plain name is placed in the runtime folder, while an absolute path is used unchanged.
        QCOMPARE(socketPathFor("name"), QDir::cleanPath(QString::fromLocal8Bit(saved)) + "/name");
        QCOMPARE(socketPathFor("/some/where"), QStringLiteral("/some/where"));
    }

    // --- serving clients ---

    void forwardFromAClientInstance()
    {
        startServer();
        QSignalSpy spy(m_server.get(), &SingleInstance::requestActivation);
        const QString cwd = QDir::currentPath();
        // The second instance blocks in tryAcquire on its own thread while QTRY on the main thread
        // lets the server accept, answer and emit.
        auto client = inThread([name = m_name] {
            SingleInstance instance;
            return instance.tryAcquire(name, withFiles({"rel.txt", "/abs.txt"}, true));
        });
        QTRY_VERIFY_WITH_TIMEOUT(ready(client), 5000);
        QCOMPARE(client.get(), AcquireResult::Forwarded);
        QTRY_COMPARE(spy.count(), 1);
        const auto options = spy.at(0).at(0).value<StartupOptions>();
        QCOMPARE(options.files.size(), 2);
        // rel.txt is made absolute against the client's current folder, which here is the test
        // process's own.
        QCOMPARE(options.files[0].path, QDir(cwd).absoluteFilePath("rel.txt"));
        QCOMPARE(options.files[1].path, QStringLiteral("/abs.txt"));
        QVERIFY(options.readOnly);
    }

    void launchWithoutFilesOnlyRaises()
    {
        startServer();
        QSignalSpy spy(m_server.get(), &SingleInstance::requestActivation);
        // A launch with no files is still forwarded, and the server asks for activation with an
        // empty file list.
        auto client = inThread([name = m_name] { return SingleInstance().tryAcquire(name, {}); });
        QTRY_VERIFY_WITH_TIMEOUT(ready(client), 5000);
        QCOMPARE(client.get(), AcquireResult::Forwarded);
        QTRY_COMPARE(spy.count(), 1);
        QVERIFY(spy.at(0).at(0).value<StartupOptions>().files.isEmpty());
    }

    void silentPeerDoesNotHoldUpOthers()
    {
        startServer();
        QSignalSpy spy(m_server.get(), &SingleInstance::requestActivation);
        // The warning is expected once the silent peer's session runs out.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("SingleInstance: a client sent no complete message"));
        std::promise<void> release;
        // Connects, sends nothing and waits on the gate; after release it must see the server
        // close the connection within 5 seconds.
        auto silent = inThread([path = m_path, gate = release.get_future()]() mutable {
            RawPeer peer;
            if (!peer.connectTo(path))
                return false;
            gate.wait();
            return peer.closedWithin(5000);
        });
        // While the silent peer holds its connection, a real launch still gets through.
        auto client = inThread([name = m_name] { return SingleInstance().tryAcquire(name, withFiles({"/x"})); });
        QTRY_VERIFY_WITH_TIMEOUT(ready(client), 5000);
        QCOMPARE(client.get(), AcquireResult::Forwarded);
        QTRY_COMPARE(spy.count(), 1);
        release.set_value();
        QTRY_VERIFY_WITH_TIMEOUT(ready(silent), 6000);
        QVERIFY(silent.get());
        // The silent peer adds no activation of its own.
        QCOMPARE(spy.count(), 1);
    }

    // One user's processes cannot hold any number of sessions open: past the
    // limit a connection is closed at once, long before the others' deadline.
    void sessionsAreLimited()
    {
        startServer();
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("clients are being served already"));
        std::promise<void> release;
        // Opens maxSessions connections and keeps them until release; they close when the lambda
        // returns and its peers are destroyed.
        auto holders = inThread([path = m_path, gate = release.get_future()]() mutable {
            std::vector<std::unique_ptr<RawPeer>> peers;
            for (int i = 0; i < SingleInstance::maxSessions; ++i) {
                peers.push_back(std::make_unique<RawPeer>());
                if (!peers.back()->connectTo(path))
                    return false;
            }
            gate.wait();
            return true;
        });
        // Waits until the server counts every holder before trying one more.
        QTRY_COMPARE_WITH_TIMEOUT(m_server->sessionCount(), SingleInstance::maxSessions, 5000);
        auto extra = inThread([path = m_path] {
            RawPeer peer;
            // Past the limit the connection must be closed within one second, and the count stays
            // at maxSessions.
            return peer.connectTo(path) && peer.closedWithin(1000);
        });
        QTRY_VERIFY_WITH_TIMEOUT(ready(extra), 5000);
        QVERIFY(extra.get());
        QCOMPARE(m_server->sessionCount(), SingleInstance::maxSessions);
        release.set_value();
        QTRY_VERIFY_WITH_TIMEOUT(ready(holders), 5000);
        QVERIFY(holders.get());
        // After the holders hang up the server must release every session.
        QTRY_COMPARE_WITH_TIMEOUT(m_server->sessionCount(), 0, 5000);
    }

    // A peer that sends one byte now and then still meets the message's one
    // deadline; it does not hold its session open for ever.
    void tricklingPeerMeetsOneDeadline()
    {
        startServer();
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("SingleInstance: a client sent no complete message"));
        auto trickler = inThread([path = m_path] {
            RawPeer peer;
            if (!peer.connectTo(path))
                return -1;
            // A 204-byte message sent one byte at a time with up to 250 ms between bytes, so a
            // full trickle would take about 51 seconds.
            const QByteArray bytes = header(200) + QByteArray(200, 'x');
            for (int sent = 0; sent < bytes.size(); ++sent) {
                if (!peer.send(bytes.mid(sent, 1)) || peer.closedWithin(250))
                    return sent;
            }
            return int(bytes.size());
        });
        QTRY_VERIFY_WITH_TIMEOUT(ready(trickler), 20000);
        const int sent = trickler.get();
        // Fewer than 40 bytes means the server closed within about 10 seconds of 250 ms waits, so
        // new bytes do not extend the deadline; more than 0 means the first byte did not close it
        // at once.
        QVERIFY2(sent > 0 && sent < 40, qPrintable(QString::number(sent)));
    }

    void badFirstMessages_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("logged");
        // The rows: a length over the limit, an empty frame, a body that is not JSON, a Forward
        // before the Handshake, and a header announcing 100 bytes with only 10 sent.
        QTest::newRow("oversized") << header(maxFrameBytes + 1) << "announced a message over";
        QTest::newRow("empty body") << frame(QByteArray()) << "was not a handshake";
        QTest::newRow("not JSON") << frame("hello") << "was not a handshake";
        QTest::newRow("forward first") << frame(envelope(1, "Forward")) << "was not a handshake";
        QTest::newRow("truncated") << header(100) + "only ten b"
                                   << "in the middle of a message";
    }
    void badFirstMessages()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, logged);
        startServer();
        QSignalSpy spy(m_server.get(), &SingleInstance::requestActivation);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QRegularExpression::escape(logged)));
        // Only the truncated row hangs up by itself mid-message; for the others the server must
        // close within 1.5 s without writing anything back.
        const bool closeEarly = logged.contains("middle");
        auto peer = inThread([path = m_path, bytes, closeEarly] {
            RawPeer raw;
            if (!raw.connectTo(path) || !raw.send(bytes))
                return false;
            if (closeEarly) {
                raw.socket.disconnectFromServer();
                return true;
            }
            const bool closed = raw.closedWithin(1500);
            return closed && raw.buffer.isEmpty() && raw.socket.readAll().isEmpty();
        });
        QTRY_VERIFY_WITH_TIMEOUT(ready(peer), 5000);
        QVERIFY(peer.get());
        // Lets any queued signal arrive before checking that no activation was asked for.
        QTest::qWait(50);
        QCOMPARE(spy.count(), 0);
    }

    void newerClientProtocolOnlyActivates()
    {
        startServer();
        QSignalSpy spy(m_server.get(), &SingleInstance::requestActivation);
        auto peer = inThread([path = m_path]() -> std::optional<Ack> {
            RawPeer raw;
            // Protocol 2 is newer than the server's, which must still answer with an Ack.
            if (!raw.connectTo(path) || !raw.send(frame(envelope(2, "Handshake"))))
                return std::nullopt;
            const auto answer = raw.receive();
            if (!answer || answer->type != MessageType::Ack)
                return std::nullopt;
            raw.send(frame(encodeActivate()));
            raw.closedWithin(1000);
            // After the refusal the peer sends Activate, which must still raise the window with no
            // files.
            return decodeAckPayload(answer->payload);
        });
        QTRY_VERIFY_WITH_TIMEOUT(ready(peer), 5000);
        const auto ack = peer.get();
        QVERIFY(ack);
        QVERIFY(!ack->accepted);
        QCOMPARE(ack->reason, QByteArray("client-protocol-newer"));
        // The refusal carries the reason and the server's own protocol, 1.
        QCOMPARE(ack->serverProtocol, 1);
        QTRY_COMPARE(spy.count(), 1);
        QVERIFY(spy.at(0).at(0).value<StartupOptions>().files.isEmpty());
    }

    void uselessSecondMessageStillRaises()
    {
        startServer();
        QSignalSpy spy(m_server.get(), &SingleInstance::requestActivation);
        // After a good handshake and its answer, a second message that is not an envelope still
        // raises the window with no files and logs a warning.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("unusable request"));
        auto peer = inThread([path = m_path] {
            RawPeer raw;
            if (!raw.connectTo(path) || !raw.send(frame(envelope(1, "Handshake"))) || !raw.receive())
                return false;
            return raw.send(frame("not a message"));
        });
        QTRY_VERIFY_WITH_TIMEOUT(ready(peer), 5000);
        QVERIFY(peer.get());
        QTRY_COMPARE(spy.count(), 1);
        QVERIFY(spy.at(0).at(0).value<StartupOptions>().files.isEmpty());
    }

    // --- the launching side against odd servers ---

    void serverThatNeverAnswers()
    {
        QLocalServer mute;
        // A listener that accepts but never answers must make tryAcquire give up with Failed
        // rather than hang, and must neither remove its socket nor stop it.
        const QString path = socketPathFor(m_name);
        QVERIFY(mute.listen(path));
        auto client = inThread([name = m_name] { return SingleInstance().tryAcquire(name, withFiles({"/x"})); });
        QTRY_VERIFY_WITH_TIMEOUT(ready(client), 5000);
        QCOMPARE(client.get(), AcquireResult::Failed);
        QVERIFY(mute.isListening());
        QVERIFY(QFile::exists(path)); // the live server's socket was left alone
    }

    void serverAnsweringAnEmptyFrame()
    {
        QLocalServer odd;
        QVERIFY(odd.listen(socketPathFor(m_name)));
        connect(&odd, &QLocalServer::newConnection, this, [&odd] {
            QLocalSocket* socket = odd.nextPendingConnection();
            // Answers every read with an empty frame, which does not decode as a message, so
            // tryAcquire must fail.
            connect(socket, &QLocalSocket::readyRead, socket, [socket] {
                socket->readAll();
                socket->write(frame(QByteArray()));
            });
        });
        auto client = inThread([name = m_name] { return SingleInstance().tryAcquire(name, {}); });
        QTRY_VERIFY_WITH_TIMEOUT(ready(client), 5000);
        QCOMPARE(client.get(), AcquireResult::Failed);
    }

    void staleSocketIsReplaced()
    {
        const QString path = socketPathFor(m_name);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        // sun_path gets no terminator from memcpy, so the zeroed address supplies it, and the path
        // must be shorter than sun_path.
        address.sun_family = AF_UNIX;
        const QByteArray encoded = QFile::encodeName(path);
        std::memcpy(address.sun_path, encoded.constData(), static_cast<size_t>(encoded.size()));
        // bind creates the socket file, and closing without listen leaves a file that no one
        // serves.
        QCOMPARE(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        ::close(fd); // leaves the socket file behind, with no one listening
        QVERIFY(QFile::exists(path));
        startServer();
        // The server takes over the same path, so a socket file with no listener is replaced.
        QCOMPARE(m_path, path);
    }

    // --- peers of another user (needs root to run a process as someone else) ---

    void refusesClientsOfAnotherUser()
    {
        // Changing to another user id needs root, so without it the test is skipped.
        if (::geteuid() != 0)
            QSKIP("needs root to connect as another user");
        // A world-reachable socket, so that only the credential check stands in the way.
        QTemporaryDir dir(QStringLiteral("/tmp/zoq-peer-XXXXXX"));
        ::chmod(QFile::encodeName(dir.path()).constData(), 0777);
        QLocalServer open;
        // With a 0777 folder and world access, only the server's check of the peer's credentials
        // can turn the child away.
        open.setSocketOptions(QLocalServer::WorldAccessOption);
        QVERIFY(open.listen(dir.filePath("s")));
        SingleInstance server;
        QSignalSpy spy(&server, &SingleInstance::requestActivation);
        connect(&open, &QLocalServer::newConnection, &server,
                [&] { server.serveConnection(open.nextPendingConnection()); });
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("refused a connection from user 65534"));

        const QByteArray request = frame(envelope(1, "Handshake"));
        const QByteArray encoded = QFile::encodeName(dir.filePath("s"));
        // Carries one letter from child to parent: x when the ids could not be changed, n when
        // connecting or writing failed, a when an answer came, c when the server closed without
        // one.
        int result[2];
        QCOMPARE(::pipe(result), 0);
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(result[0]);
            char verdict = 'x';
            // The group must change first, since once setuid drops root the process can no longer
            // set its group.
            if (::setgid(65534) == 0 && ::setuid(65534) == 0) {
                const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
                sockaddr_un address{};
                address.sun_family = AF_UNIX;
                std::memcpy(address.sun_path, encoded.constData(), static_cast<size_t>(encoded.size()));
                verdict = 'n'; // could not connect
                if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0
                    && ::write(fd, request.constData(), static_cast<size_t>(request.size())) == request.size()) {
                    char answer[64];
                    verdict = ::read(fd, answer, sizeof answer) > 0 ? 'a' : 'c'; // answered / closed
                }
            }
            (void)::write(result[1], &verdict, 1);
            ::_exit(0);
        }
        ::close(result[1]);
        char verdict = 0;
        // The read runs on another thread because the server needs the main thread's event loop to
        // accept and refuse the child; a blocking read here would never return.
        auto reader = inThread([fd = result[0], &verdict] { return ::read(fd, &verdict, 1); });
        QTRY_VERIFY_WITH_TIMEOUT(ready(reader), 5000);
        QCOMPARE(reader.get(), ssize_t(1));
        ::close(result[0]);
        ::waitpid(child, nullptr, 0);
        // The child's connection must be closed unanswered and raise nothing.
        QCOMPARE(verdict, 'c');
        QCOMPARE(spy.count(), 0);
    }

    void doesNotHandOverToAnotherUser()
    {
        if (::geteuid() != 0)
            QSKIP("needs root to run a server as another user");
        QTemporaryDir dir(QStringLiteral("/tmp/zoq-peer-XXXXXX"));
        ::chmod(QFile::encodeName(dir.path()).constData(), 0777);
        const QString path = dir.filePath("s");
        const QByteArray encoded = QFile::encodeName(path);
        int result[2];
        // The child writes l on this pipe once it listens, so tryAcquire never runs before the
        // socket exists.
        int listening[2];
        QCOMPARE(::pipe(result), 0);
        QCOMPARE(::pipe(listening), 0);
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(result[0]);
            ::close(listening[0]);
            char received = 'x';
            if (::setgid(65534) == 0 && ::setuid(65534) == 0) {
                const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
                sockaddr_un address{};
                address.sun_family = AF_UNIX;
                std::memcpy(address.sun_path, encoded.constData(), static_cast<size_t>(encoded.size()));
                ::umask(0);
                if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && ::listen(fd, 4) == 0) {
                    (void)::write(listening[1], "l", 1);
                    const int peer = ::accept(fd, nullptr, nullptr);
                    char byte;
                    // r when the connecting side sent anything, n when it closed without sending.
                    received = ::read(peer, &byte, 1) == 1 ? 'r' : 'n'; // got bytes / nothing
                }
            }
            (void)::write(result[1], &received, 1);
            ::_exit(0);
        }
        ::close(result[1]);
        ::close(listening[1]);
        char state = 0;
        QCOMPARE(::read(listening[0], &state, 1), ssize_t(1));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("is served by user 65534, not by this user"));
        SingleInstance instance;
        // The socket is served by another user, so tryAcquire must fail; blocking here is fine
        // because the server is a separate process.
        QCOMPARE(instance.tryAcquire(path, withFiles({"/secret.txt"})), AcquireResult::Failed);
        char received = 0;
        QCOMPARE(::read(result[0], &received, 1), ssize_t(1));
        ::close(result[0]);
        ::close(listening[0]);
        ::waitpid(child, nullptr, 0);
        // n shows the file list was never sent to the other user's server.
        QCOMPARE(received, 'n');
    }
};

// Runs the tests under a QCoreApplication, whose event loop the local sockets and servers need.
QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"
