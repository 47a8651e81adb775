#pragma once

// A small HTTP/1.1 server on loopback for tests that need an origin besides the development
// service: it keeps every request it gets and answers each from a handler.

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QTcpServer>

#include <functional>

class LocalHttpServer : public QTcpServer
{
public:
    struct Request
    {
        QByteArray method;
        QByteArray target;
        /// Names in lower case.
        QMap<QByteArray, QByteArray> headers;
        QByteArray body;
    };
    struct Response
    {
        int status = 200;
        QList<QPair<QByteArray, QByteArray>> headers;
        QByteArray body;
    };
    using Handler = std::function<Response(const Request &)>;

    explicit LocalHttpServer(Handler handler = {}) : m_handler(std::move(handler)) {}

    /// Listens on @p address at a free port.
    bool start(const QHostAddress &address = QHostAddress::LocalHost);
    void setHandler(Handler handler) { m_handler = std::move(handler); }

    const QList<Request> &requests() const { return m_requests; }
    void clearRequests() { m_requests.clear(); }

    /// An answer that sends the client to @p location with @p status.
    static Response redirect(int status, const QByteArray &location);

protected:
    void incomingConnection(qintptr socketDescriptor) override;

private:
    Handler m_handler;
    QList<Request> m_requests;
};
