/*
 * Collects the bytes of each connection in its own buffer, cuts whole requests out of it, records
 * them and writes back what the handler returns. Connections stay open after an answer, so one can
 * carry many requests. The handler runs inside the socket's readyRead, and the next request in
 * that buffer waits until it returns.
 */
#include "local_http_server.h"

#include <QTcpSocket>

#include <memory>

namespace {
QByteArray reasonOf(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 307:
        return "Temporary Redirect";
    case 308:
        return "Permanent Redirect";
    case 401:
        return "Unauthorized";
    case 404:
        return "Not Found";
    default:
        return "Status";
    }
}
} // namespace

bool LocalHttpServer::start(const QHostAddress &address)
{
    // Port 0 lets the system choose a free port.
    return listen(address, 0);
}

LocalHttpServer::Response LocalHttpServer::redirect(int status, const QByteArray &location)
{
    Response response;
    response.status = status;
    response.headers.append(qMakePair(QByteArray("Location"), location));
    response.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
    response.body = R"({"message":"Moved"})";
    return response;
}

void LocalHttpServer::incomingConnection(qintptr socketDescriptor)
{
    auto *socket = new QTcpSocket(this);
    if (!socket->setSocketDescriptor(socketDescriptor)) {
        delete socket;
        return;
    }
    auto buffer = std::make_shared<QByteArray>();
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer] {
        buffer->append(socket->readAll());
        // One request after another on the same connection, each answered once it is whole.
        for (;;) {
            const qsizetype headEnd = buffer->indexOf("\r\n\r\n");
            if (headEnd < 0)
                return;
            const QList<QByteArray> lines = buffer->left(headEnd).split('\n');
            Request request;
            // value() gives an empty array for a missing word, so a short request line leaves the
            // target empty instead of reading out of range.
            const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
            request.method = first.value(0);
            request.target = first.value(1);
            for (qsizetype i = 1; i < lines.size(); ++i) {
                const qsizetype colon = lines[i].indexOf(':');
                if (colon > 0)
                    request.headers.insert(lines[i].left(colon).trimmed().toLower(),
                                           lines[i].mid(colon + 1).trimmed());
            }
            // Names were stored in lower case, so any spelling is found. A missing length counts
            // as 0: with the head ending at 40 and a length of 5, the request takes 40 + 4 + 5 =
            // 49 bytes.
            const qsizetype length = request.headers.value("content-length", "0").toLongLong();
            if (buffer->size() < headEnd + 4 + length)
                return;
            request.body = buffer->mid(headEnd + 4, length);
            // Removes this request only; what follows begins the next one, and the loop looks at
            // it now because no further readyRead may come for it.
            buffer->remove(0, headEnd + 4 + length);
            m_requests.append(request);

            Response response;
            if (m_handler)
                response = m_handler(request);
            QByteArray answer =
                "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reasonOf(response.status) + "\r\n";
            for (const auto &[name, value] : std::as_const(response.headers))
                answer += name + ": " + value + "\r\n";
            // Sent even for an empty body: on a connection that stays open, the client needs it to
            // know where the answer ends.
            answer += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n\r\n";
            answer += response.body;
            socket->write(answer);
        }
    });
}
