/*
 * Counts each accepted connection, then answers a GET with a 302 if its path has a redirect, or
 * else with the PNG that start() encoded once, and closes. A path is noted only when a whole
 * request head has come, so a client that never sends one raises the count alone.
 */
#include "listening_server.h"

#include <QBuffer>
#include <QTcpSocket>

#include <memory>

namespace voxaly::test {

bool ListeningServer::start(const QImage &picture)
{
    QBuffer buffer(&m_png);
    if (!buffer.open(QIODevice::WriteOnly) || !picture.save(&buffer, "PNG"))
        return false;
    QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] {
        while (QTcpSocket *socket = m_server.nextPendingConnection()) {
            ++m_connections;
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            // Holds a partial request between calls; the lambda shares ownership, so it goes away
            // with the socket's connection.
            auto received = std::make_shared<QByteArray>();
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, received] {
                *received += socket->readAll();
                // A head may arrive in several pieces, so nothing is answered before the blank
                // line that ends it.
                if (!received->contains("\r\n\r\n"))
                    return;
                const QList<QByteArray> requestLine = received->left(received->indexOf("\r\n")).split(' ');
                received->clear();
                if (requestLine.size() < 3 || requestLine.first() != "GET") {
                    socket->disconnectFromHost();
                    return;
                }
                const QString path = QString::fromUtf8(requestLine.at(1));
                m_paths.append(path);
                if (const auto to = m_redirects.constFind(path); to != m_redirects.constEnd()) {
                    socket->write("HTTP/1.1 302 Found\r\nLocation: " + to->toUtf8() +
                                  "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
                    // Closes only after the pending bytes are written, so the answer is not cut
                    // short.
                    socket->disconnectFromHost();
                    return;
                }
                socket->write("HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nContent-Length: " +
                              QByteArray::number(m_png.size()) + "\r\nConnection: close\r\n\r\n" + m_png);
                socket->disconnectFromHost();
            });
        }
    });
    return m_server.listen(QHostAddress::Any, 0);
}

} // namespace voxaly::test
