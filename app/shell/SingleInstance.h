#pragma once

#include <vector>

#include <QObject>
#include <QString>

#include "shell/SingleInstanceProtocol.h"
#include "shell/StartupOptions.h"

class QLocalServer;
class QLocalSocket;

namespace ZOQ::single_instance {

enum class AcquireResult {
    Listening, // this process now owns the socket
    Forwarded, // a running instance took the request
    Failed,    // neither: run stand-alone
};

// "zoq-single-instance-" and 16 hex digits of a hash of organisation, application and user.
QString pipeNameForCurrentUser();

// Where the socket of a name lives: a name without "/" goes into the user's private
// runtime folder; a path is used as it stands. Empty when no private folder exists.
QString socketPathFor(const QString& name, QString* error = nullptr);

// Client side: the command-line targets with relative paths made absolute against cwd.
std::vector<ForwardedFile> forwardedFilesFrom(const StartupOptions& options, const QString& cwd);
// Server side: the targets and the read-only flag of a forward.
StartupOptions optionsFromForward(const Forward& forward);

// Each user runs one ordinary instance: the first launch listens on a per-user local
// socket, later launches hand their files to it and end.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    explicit SingleInstance(QObject* parent = nullptr);
    ~SingleInstance() override;

    AcquireResult tryAcquire(const QString& name, const StartupOptions& options);
    qint64 serverPid() const;
    // The path this instance listens on; empty when it does not listen.
    QString listeningPath() const;

    bool forwardOnSocket(QLocalSocket& socket, const StartupOptions& options);
    // Serves one client without blocking the event loop: handshake, ack, then one
    // forward or activate. The socket is taken over and deleted when done.
    void serveConnection(QLocalSocket* socket);

signals:
    void requestActivation(ZOQ::StartupOptions options);

public slots:
    void onNewConnection();

private:
    QLocalServer* m_server = nullptr;
};

} // namespace ZOQ::single_instance
