#include "single_instance.h"

#include <QDir>
#include <QElapsedTimer>
#include <QLocalSocket>
#include <QPointer>

#include "instance_message.h"
#include "logging.h"
#include "runtime_folder.h"
#include "task.h"

#include <unistd.h>

using namespace Qt::StringLiterals;

namespace voxaly {

SingleInstance::SingleInstance(QString name) : m_name(name.isEmpty() ? defaultName() : std::move(name))
{
}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::defaultName()
{
    // A full path: a bare name would put the socket in the shared temporary folder.
    const QString folder = RuntimeFolder::path();
    if (folder.isEmpty())
        return {};
    // The runtime folder is shared by all the user's programs; our own folder is ours alone,
    // and a short name there keeps the path within the socket address's 107 bytes.
    if (folder == QDir::cleanPath(qEnvironmentVariable("XDG_RUNTIME_DIR")))
        return folder + u"/voxaly-desktop-companion-"_s + QString::number(::getuid()) + u".sock"_s;
    return folder + u"/instance.sock"_s;
}

bool SingleInstance::forward(const QStringList &arguments)
{
    if (m_name.isEmpty())
        return false;
    QLocalSocket socket;
    socket.connectToServer(m_name);
    // A short blocking wait is fine here: this process has no window and exits right after.
    if (!socket.waitForConnected(500))
        return false;
    socket.write(InstanceMessage::encode(arguments));
    socket.waitForBytesWritten(1000);
    socket.disconnectFromServer();
    return true;
}

std::optional<QStringList> SingleInstance::ask(const QStringList &arguments, int timeoutMs)
{
    if (m_name.isEmpty())
        return std::nullopt;
    QLocalSocket socket;
    socket.connectToServer(m_name);
    // Blocking waits are fine here: this process has no window and exits with the answer.
    if (!socket.waitForConnected(500))
        return std::nullopt;
    socket.write(InstanceMessage::encode(arguments));
    socket.waitForBytesWritten(1000);
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < timeoutMs) {
        if (!socket.waitForReadyRead(int(timeoutMs - clock.elapsed())) &&
            socket.state() != QLocalSocket::ConnectedState && socket.bytesAvailable() == 0)
            break;
        const InstanceMessage::Read reply = InstanceMessage::read(&socket);
        if (reply.status == InstanceMessage::Status::Complete)
            return reply.texts;
        if (reply.status == InstanceMessage::Status::Corrupt)
            break;
    }
    return QStringList();
}

QCoro::Task<> SingleInstance::answer(QStringList arguments, QLocalSocket *socket)
{
    QPointer<QLocalSocket> peer(socket);
    QStringList reply;
    if (m_handler) {
        reply = co_await m_handler(std::move(arguments));
    } else {
        Q_EMIT messageReceived(arguments);
    }
    if (!peer || peer->state() != QLocalSocket::ConnectedState)
        co_return;
    peer->write(InstanceMessage::encode(reply));
    peer->flush();
}

bool SingleInstance::acquire(const QStringList &arguments)
{
    if (m_name.isEmpty()) {
        // Better alone than listening where another user could answer in our place.
        qCWarning(lcCore) << "No private folder for the instance socket: other starts will not find this one";
        return true;
    }
    if (forward(arguments))
        return false;
    m_lock = std::make_unique<QLockFile>(m_name + u".lock"_s);
    m_lock->setStaleLockTime(0);
    if (!m_lock->tryLock(2000)) {
        // Another instance is starting right now; give it our arguments if it listens by now.
        forward(arguments);
        return false;
    }
    // Connecting failed, so any socket file left is stale; listen() would not replace it.
    QLocalServer::removeServer(m_name);
    m_server = std::make_unique<QLocalServer>();
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(m_name)) {
        qCWarning(lcCore) << "Cannot listen for other instances:" << m_server->errorString();
        return true;
    }
    connect(m_server.get(), &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *socket = m_server->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                InstanceMessage::Read received = InstanceMessage::read(socket);
                if (received.status == InstanceMessage::Status::Corrupt) {
                    qCWarning(lcCore) << "Dropping a connection that sent no message of ours";
                    socket->abort();
                    return;
                }
                if (received.status == InstanceMessage::Status::Complete)
                    detach(answer(std::move(received.texts), socket));
            });
        }
    });
    return true;
}

} // namespace voxaly
