#pragma once

// A plain HTTP server on every loopback address of this computer (IPv4 and IPv6) that answers
// each GET with one picture and notes every connection made to it, HTTP or not (a TLS hello
// counts too): what a test points outside addresses at to see whether anything reaches them.

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QStringList>
#include <QTcpServer>

namespace voxaly::test {

class ListeningServer
{
public:
    /// Listens on a free port; every GET gets @p picture as a PNG.
    bool start(const QImage &picture);

    /// Answers a GET of @p path with a redirect to @p location instead.
    void redirect(const QString &path, const QString &location) { m_redirects.insert(path, location); }

    int port() const { return m_server.serverPort(); }
    QString origin() const { return QStringLiteral("http://127.0.0.1:%1/").arg(port()); }
    /// The paths of the HTTP requests received, in order.
    const QStringList &paths() const { return m_paths; }
    /// Connections accepted, whatever was sent on them.
    int connections() const { return m_connections; }

private:
    QTcpServer m_server;
    QByteArray m_png;
    QHash<QString, QString> m_redirects;
    QStringList m_paths;
    int m_connections = 0;
};

} // namespace voxaly::test
