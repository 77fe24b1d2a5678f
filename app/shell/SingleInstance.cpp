/*
 * Keeps one running instance per user. A starting copy connects to a socket in a private per-user
 * folder. If a server run by the same user answers, the copy forwards its files and options;
 * otherwise it becomes the server. Each accepted connection gets a ServerSession that checks the
 * peer's user id and expects a handshake, then one Activate or Forward message, before emitting
 * requestActivation with the resulting StartupOptions. Sessions are direct children of
 * SingleInstance marked by object name, which is how sessionCount limits them to maxSessions.
 */
#include "shell/SingleInstance.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QTimer>

#include "shell/LocalUser.h"
#include "shell/Version.h"

namespace ZOQ::single_instance {

namespace {

constexpr int serverReadTimeoutMs = 2000;

QString sessionObjectName()
{
    // This name marks sessions among the owner's children; sessionCount counts by it, so no other
    // child may carry it.
    return QStringLiteral("singleInstanceSession");
}

bool peerIsCurrentUser(const QLocalSocket& socket, QString* description)
{
    const auto peer = platform::peerUserId(socket.socketDescriptor());
    const std::uint32_t self = platform::currentUserId();
    // Both a peer of unknown identity and one with a different uid are refused.
    if (peer && *peer == self)
        return true;
    *description = peer ? QStringLiteral("user %1").arg(*peer) : QStringLiteral("an unknown user");
    return false;
}

// One served client. Everything is driven by socket signals and a timer, so that a
// slow, silent or malformed peer never holds up the running instance. Each
// message has one deadline from the moment it is awaited: a peer that trickles
// bytes does not push it back.
class ServerSession final : public QObject {
public:
    // Parented to the owner, the session lives until finish() schedules its deletion or the owner
    // is destroyed.
    ServerSession(SingleInstance* owner, QLocalSocket* socket)
        : QObject(owner)
        , m_owner(owner)
        , m_socket(socket)
    {
        setObjectName(sessionObjectName());
        // Reparenting means deleting the session also deletes the socket.
        m_socket->setParent(this);
        QString peer;
        if (!peerIsCurrentUser(*m_socket, &peer)) {
            qWarning("SingleInstance: refused a connection from %s (this instance runs as user %u).",
                     qUtf8Printable(peer), platform::currentUserId());
            // Refused before any signal is connected or the timer started; finish stops the idle
            // timer harmlessly.
            finish();
            return;
        }
        m_timer.setSingleShot(true);
        m_timer.setInterval(serverReadTimeoutMs);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            qWarning("SingleInstance: a client sent no complete message within %d ms; connection closed.",
                     serverReadTimeoutMs);
            finish();
        });
        connect(m_socket, &QLocalSocket::readyRead, this, [this] { readAvailable(); });
        connect(m_socket, &QLocalSocket::disconnected, this, [this] { onDisconnected(); });
        m_timer.start();
        // Picks up bytes that arrived before the readyRead connection existed.
        readAvailable();
    }

private:
    enum class Stage { Handshake, Second, Done };

    void readAvailable()
    {
        // Ignores reads after finish or after the request was handled.
        if (m_stage == Stage::Done)
            return;
        m_buffer.append(m_socket->readAll());
        // One read may hold several frames, such as the handshake and the request together, so
        // frames are taken until none is complete.
        while (m_stage != Stage::Done) {
            QByteArray body;
            const FrameStatus status = takeFrame(m_buffer, body);
            // A partial frame stays in m_buffer until more bytes arrive.
            if (status == FrameStatus::Incomplete)
                return;
            if (status == FrameStatus::Oversized) {
                qWarning("SingleInstance: a client announced a message over %u bytes; connection closed.",
                         maxFrameBytes);
                finish();
                return;
            }
            handleFrame(body);
        }
    }

    void onDisconnected()
    {
        // Drains bytes the socket still holds, so a request sent just before closing is still
        // handled.
        readAvailable();
        if (m_stage == Stage::Done)
            return;
        if (!m_buffer.isEmpty())
            qWarning("SingleInstance: a client closed the connection in the middle of a message (%lld bytes "
                     "dropped).",
                     static_cast<long long>(m_buffer.size()));
        finish();
    }

    void handleFrame(const QByteArray& body)
    {
        const auto envelope = decodeEnvelope(body);
        if (m_stage == Stage::Handshake) {
            if (!envelope || envelope->type != MessageType::Handshake) {
                qWarning("SingleInstance: the first message of a client was not a handshake; connection closed.");
                finish();
                return;
            }
            Ack ack;
            // Protocols 0 and 1 are accepted. A newer client gets accepted = false with a reason,
            // and only an Activate from it is then honoured.
            ack.accepted = envelope->protocol < 2;
            if (!ack.accepted)
                ack.reason = "client-protocol-newer";
            m_accepted = ack.accepted;
            const QByteArray bytes = frame(encodeAck(ack));
            if (m_socket->write(bytes) != bytes.size()) {
                qWarning("SingleInstance: could not answer a client; connection closed.");
                finish();
                return;
            }
            m_socket->flush();
            m_stage = Stage::Second;
            // Restarts the deadline, so the second message gets its own full 2000 ms.
            m_timer.start();
            return;
        }

        StartupOptions options;
        bool usable = envelope && envelope->type == MessageType::Activate;
        // Forward is honoured only after an accepted handshake. Any unusable request still raises
        // the window with default options.
        if (envelope && m_accepted && envelope->type == MessageType::Forward) {
            if (const auto forward = decodeForwardPayload(envelope->payload)) {
                options = optionsFromForward(*forward);
                usable = true;
            }
        }
        if (!usable)
            qWarning("SingleInstance: a client sent an unusable request ('%s'); only raising the window.",
                     envelope ? envelope->typeName.constData() : "not JSON");
        m_stage = Stage::Done;
        // Receivers of requestActivation may destroy this session, for example by destroying the
        // owner. The QPointer shows whether it still exists before finish is called.
        QPointer<ServerSession> alive(this);
        emit m_owner->requestActivation(options);
        if (alive)
            finish();
    }

    void finish()
    {
        // Several paths can reach this: timeout, disconnect, errors and the handled request. Only
        // the first one acts.
        if (m_finished)
            return;
        m_finished = true;
        m_stage = Stage::Done;
        m_timer.stop();
        // Detaching the socket's signals first keeps disconnectFromServer's disconnected signal
        // from re-entering onDisconnected.
        m_socket->disconnect(this);
        m_socket->disconnectFromServer();
        // Deletion is deferred because finish runs inside the socket's and timer's signal
        // handlers.
        deleteLater();
    }

    SingleInstance* m_owner;
    QLocalSocket* m_socket;
    QTimer m_timer;
    QByteArray m_buffer;
    Stage m_stage = Stage::Handshake;
    bool m_accepted = false;
    bool m_finished = false;
};

} // namespace

// The name hashes organization, application and user name (USERNAME before USER), so different
// users or applications get different names. It contains no slash, so socketPathFor places it in
// the private folder.
QString pipeNameForCurrentUser()
{
    QString organization = QCoreApplication::organizationName();
    if (organization.isEmpty())
        organization = QStringLiteral("Tarnwick");
    QString application = QCoreApplication::applicationName();
    if (application.isEmpty())
        application = QStringLiteral("Tarnwick");
    QString user = QString::fromLocal8Bit(qgetenv("USERNAME"));
    if (user.isEmpty())
        user = QString::fromLocal8Bit(qgetenv("USER"));
    if (user.isEmpty())
        user = QStringLiteral("anonymous");
    const QString key = QStringLiteral("%1/%2/%3").arg(organization, application, user);
    const QByteArray digest = QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha1).toHex();
    // The first 16 hex characters, i.e. 64 bits of the SHA-1 digest.
    return QStringLiteral("zoq-single-instance-") + QString::fromLatin1(digest.left(16));
}

QString socketPathFor(const QString& name, QString* error)
{
    // A name containing a slash is taken as a full path and used as given, without the private
    // folder.
    if (name.contains(QLatin1Char('/')))
        return name;
    const QString folder = platform::privateRuntimeFolder(error);
    if (folder.isEmpty())
        return {};
    return folder + QLatin1Char('/') + name;
}

std::vector<ForwardedFile> forwardedFilesFrom(const StartupOptions& options, const QString& cwd)
{
    std::vector<ForwardedFile> files;
    const QDir base(cwd);
    for (const StartupOptions::FileTarget& target : options.files) {
        // The running instance has its own working folder: relative paths would name other files there.
        const QString path = target.path.isEmpty() || QDir::isAbsolutePath(target.path)
                                 ? target.path
                                 : base.absoluteFilePath(target.path);
        // Line and column pass through unchanged; an empty path stays empty.
        files.push_back({path.toUtf8(), target.line, target.column});
    }
    return files;
}

StartupOptions optionsFromForward(const Forward& forward)
{
    StartupOptions options;
    const QString cwd = QString::fromUtf8(forward.cwd);
    // A relative or empty cwd from the client cannot anchor relative paths, so they are passed on
    // as sent.
    const bool cwdUsable = QDir::isAbsolutePath(cwd);
    for (const ForwardedFile& file : forward.files) {
        QString path = QString::fromUtf8(file.filePath);
        if (cwdUsable && QDir::isRelativePath(path))
            path = QDir(cwd).absoluteFilePath(path);
        options.files.append({path, file.line, file.column});
    }
    options.readOnly = forward.readOnly;
    return options;
}

SingleInstance::SingleInstance(QObject* parent)
    : QObject(parent)
{
}

SingleInstance::~SingleInstance() = default;

qint64 SingleInstance::serverPid() const
{
    return QCoreApplication::applicationPid();
}

QString SingleInstance::listeningPath() const
{
    // Empty unless a server exists and is listening.
    return m_server != nullptr && m_server->isListening() ? m_server->fullServerName() : QString();
}

AcquireResult SingleInstance::tryAcquire(const QString& name, const StartupOptions& options)
{
    QString error;
    const QString path = socketPathFor(name, &error);
    if (path.isEmpty()) {
        qWarning("SingleInstance: no private folder for the instance socket (%s); running on its own.",
                 qUtf8Printable(error));
        return AcquireResult::Failed;
    }

    QLocalSocket socket;
    socket.connectToServer(path, QIODevice::ReadWrite);
    if (socket.waitForConnected(m_clientTimeoutMs)) {
        QString peer;
        bool forwarded = false;
        // A socket served by another user is neither forwarded to nor taken over.
        if (!peerIsCurrentUser(socket, &peer))
            qWarning("SingleInstance: '%s' is served by %s, not by this user; running on its own.",
                     qUtf8Printable(path), qUtf8Printable(peer));
        else
            forwarded = forwardOnSocket(socket, options);
        if (forwarded) {
            socket.disconnectFromServer();
            return AcquireResult::Forwarded;
        }
        // Any server left from an earlier call is dropped, since another process now owns the
        // path.
        socket.abort();
        delete m_server;
        m_server = nullptr;
        return AcquireResult::Failed;
    }
    // A server too busy to take the connection in time still owns its socket.
    if (socket.error() == QLocalSocket::SocketTimeoutError) {
        qWarning("SingleInstance: the running instance did not take the connection in time; running on its own.");
        return AcquireResult::Failed;
    }

    // Neither connected nor timed out: no live server answers, so a leftover socket file is
    // removed before listening on the path.
    QLocalServer::removeServer(path);
    // A server from an earlier call is reused rather than recreated.
    if (m_server == nullptr) {
        m_server = new QLocalServer(this);
        // Limits the socket file to its owning user, on top of the private folder.
        m_server->setSocketOptions(QLocalServer::UserAccessOption);
        connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::onNewConnection);
    }
    if (m_server->listen(path))
        return AcquireResult::Listening;
    qWarning("SingleInstance: cannot listen on '%s': %s; running on its own.", qUtf8Printable(path),
             qUtf8Printable(m_server->errorString()));
    delete m_server;
    m_server = nullptr;
    return AcquireResult::Failed;
}

bool SingleInstance::forwardOnSocket(QLocalSocket& socket, const StartupOptions& options)
{
    Handshake handshake;
    handshake.clientProtocol = protocolVersion;
    handshake.clientVersion = applicationVersion;
    handshake.clientPid = QByteArray::number(QCoreApplication::applicationPid());
    handshake.clientLaunchTime = QDateTime::currentDateTimeUtc().toString(Qt::ISODate).toUtf8();
    if (!writeFrame(socket, encodeHandshake(handshake)))
        return false;

    QByteArray buffer;
    QByteArray body;
    // The client waits for the Ack within the same timeout it used to connect.
    if (!readFrame(socket, buffer, body, m_clientTimeoutMs))
        return false;
    const auto envelope = decodeEnvelope(body);
    if (!envelope || envelope->type != MessageType::Ack)
        return false;
    const auto ack = decodeAckPayload(envelope->payload);
    if (!ack)
        return false;

    // Files are sent only to an accepting server of protocol 1 or newer; otherwise Activate just
    // raises its window.
    if (ack->accepted && ack->serverProtocol >= 1) {
        Forward forward;
        // The cwd is sent along so the server can resolve any path that is still relative.
        const QString cwd = QDir::currentPath();
        forward.cwd = cwd.toUtf8();
        forward.files = forwardedFilesFrom(options, cwd);
        forward.raise = true;
        forward.readOnly = options.readOnly;
        const QStringList arguments = QCoreApplication::arguments();
        for (const QString& argument : arguments)
            forward.rawArgv.push_back(argument.toUtf8());
        return writeFrame(socket, encodeForward(forward));
    }
    return writeFrame(socket, encodeActivate());
}

void SingleInstance::onNewConnection()
{
    // One newConnection signal can stand for several queued clients, so all are drained.
    while (m_server != nullptr && m_server->hasPendingConnections()) {
        if (QLocalSocket* socket = m_server->nextPendingConnection())
            serveConnection(socket);
    }
}

void SingleInstance::serveConnection(QLocalSocket* socket)
{
    if (socket == nullptr)
        return;
    // A refused client gets no reply; its socket is aborted and deleted later.
    if (sessionCount() >= maxSessions) {
        qWarning("SingleInstance: %d clients are being served already; a further connection was refused.", maxSessions);
        socket->abort();
        socket->deleteLater();
        return;
    }
    // Owned through the QObject parent; the session deletes itself when finished.
    new ServerSession(this, socket);
}

int SingleInstance::sessionCount() const
{
    // A session that has finished but awaits deleteLater still counts.
    return static_cast<int>(findChildren<QObject*>(sessionObjectName(), Qt::FindDirectChildrenOnly).size());
}

} // namespace ZOQ::single_instance
