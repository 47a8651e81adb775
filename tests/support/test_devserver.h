#pragma once

// The development service for the tests: started on a free port with fault injection, plus the
// few test-side requests (sign-in, queued faults, request log).

#include <QCoroNetworkReply>
#include <QCoroTask>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>

#include <memory>

#include "child_process.h"
#include "platform/secure_store.h"
#include "service/preference_store.h"

/// A header of a logged request, whatever the letter case its name was sent with.
inline QString loggedHeader(const QJsonObject &request, const QString &name)
{
    const QJsonObject headers = request.value(QStringLiteral("headers")).toObject();
    for (auto it = headers.begin(); it != headers.end(); ++it) {
        if (it.key().compare(name, Qt::CaseInsensitive) == 0)
            return it.value().toString();
    }
    return {};
}

class TestDevserver
{
public:
    ~TestDevserver() { stop(); }

    /// Starts the service and reads its origin from the first line it prints. @p extraArguments
    /// go to its command line (e.g. --extra-formats N).
    bool start(const QStringList &extraArguments = {}) { return startOn(0, extraArguments); }

    /// Stops the service as an outage would: its users, sessions and files stay.
    void stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.terminate();
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    /// Starts the stopped service again at the same address, with what it stored.
    bool restart()
    {
        stop();
        return startOn(QUrl(m_origin).port(), m_arguments);
    }

    bool isRunning() const { return m_process.state() == QProcess::Running; }

    /// Starts the service on @p port (0: a free one).
    bool startOn(int port, const QStringList &extraArguments)
    {
        if (!m_dir.isValid())
            return false;
        m_arguments = extraArguments;
        m_process.setProgram(QStringLiteral(VOXALY_BINARY_DIR "/devserver/voxaly-devserver"));
        m_process.setArguments(QStringList{QStringLiteral("--port"), QString::number(port),
                                           QStringLiteral("--data-dir"), m_dir.path(),
                                           QStringLiteral("--test-faults")} +
                               extraArguments);
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        m_process.setStandardErrorFile(m_dir.filePath(QStringLiteral("devserver.log")), QIODevice::Append);
        voxaly::test::endWithTheTest(m_process);
        m_process.start();
        if (!m_process.waitForStarted(10000))
            return false;
        while (!m_process.canReadLine()) {
            if (!m_process.waitForReadyRead(20000))
                return false;
        }
        const QString line = QString::fromUtf8(m_process.readLine()).trimmed();
        const QString prefix = QStringLiteral("listening on ");
        if (!line.startsWith(prefix))
            return false;
        m_origin = line.mid(prefix.size());
        return true;
    }

    QString origin() const { return m_origin; }
    QString apiBaseUrl() const { return m_origin + QStringLiteral("v1/"); }
    QString webAppUrl() const { return m_origin + QStringLiteral("app/"); }
    QString websiteUrl() const { return m_origin + QStringLiteral("site"); }
    QString dataDir() const { return m_dir.path(); }

    /// Signs a local user in as the web page would and returns the token of the redirect.
    QString signIn(const QString &name, const QString &email, QUrlQuery query = {})
    {
        return QUrlQuery(signInRedirect(name, email, std::move(query)))
            .queryItemValue(QStringLiteral("token"));
    }

    /// Signs a local user in as the web page would and returns the address it redirects to.
    QUrl signInRedirect(const QString &name, const QString &email, QUrlQuery query = {})
    {
        QUrl url(m_origin + QStringLiteral("app/login"));
        query.addQueryItem(QStringLiteral("name"), name);
        query.addQueryItem(QStringLiteral("email"), email);
        url.setQuery(query);
        QNetworkRequest request(url);
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        std::unique_ptr<QNetworkReply> reply(m_nam.get(request));
        QCoro::waitFor(qCoro(reply.get()).waitForFinished());
        return QUrl(QString::fromUtf8(reply->rawHeader("Location")));
    }

    /// A user who signed in on this computer earlier: the session in the secret store, the id in
    /// the preferences, as the application leaves them. Returns the user's id, empty on failure.
    QString storeSignedInUser(const QString &name, const QString &email, QUrlQuery query = {})
    {
        const QString token = signIn(name, email, std::move(query));
        if (token.isEmpty())
            return {};
        const auto [status, body] = call("GET", QStringLiteral("v1/user/get-my-details"), {}, token);
        const QString id = QJsonDocument::fromJson(body).object().value(QStringLiteral("_id")).toString();
        if (status != 200 || id.isEmpty() ||
            !QCoro::waitFor(voxaly::SecureStore::write(QStringLiteral("userToken"), token)) ||
            !voxaly::PreferenceStore::setString(QStringLiteral("userId"), id))
            return {};
        return id;
    }

    /// The format catalogue as @p token's user sees it.
    QJsonArray formatCatalogue(const QString &token)
    {
        const QByteArray query = R"({"skip":0,"limit":50000,"search":""})";
        const auto [status, body] =
            call("POST", QStringLiteral("v1/transcript/prompt/secure-list"), query, token);
        if (status != 200)
            return {};
        const QJsonDocument answer = QJsonDocument::fromJson(body);
        if (answer.isArray())
            return answer.array();
        return answer.object().value(QStringLiteral("d")).toArray();
    }

    /// Queues @p fault for the next @p count requests to @p path (0: until cleared).
    bool queueFault(const QString &path, const QString &fault, int count = 1, const QString &method = {})
    {
        QJsonObject rule{{QStringLiteral("path"), path},
                         {QStringLiteral("fault"), fault},
                         {QStringLiteral("count"), count}};
        if (!method.isEmpty())
            rule.insert(QStringLiteral("method"), method);
        const auto [status, body] = call("POST", QStringLiteral("test/faults"), QJsonDocument(rule).toJson());
        return status == 201;
    }
    void clearFaults() { call("DELETE", QStringLiteral("test/faults")); }
    /// The faults still queued; one queued for a single request leaves once that request came.
    QJsonArray faultRules()
    {
        const auto [status, body] = call("GET", QStringLiteral("test/faults"));
        return QJsonDocument::fromJson(body).object().value(QStringLiteral("rules")).toArray();
    }
    void clearRequests() { call("DELETE", QStringLiteral("test/requests")); }

    /// The request log, oldest first.
    QJsonArray requests()
    {
        const auto [status, body] = call("GET", QStringLiteral("test/requests"));
        return QJsonDocument::fromJson(body).object().value(QStringLiteral("requests")).toArray();
    }

    /// The last logged request to @p path. The service logs a request just after answering
    /// it, so this waits a little for the entry.
    QJsonObject lastRequestTo(const QString &path)
    {
        QJsonObject found;
        [[maybe_unused]] const bool logged = QTest::qWaitFor(
            [&] {
                for (const QJsonValue &request : requests()) {
                    if (request.toObject().value(QStringLiteral("path")).toString() == path)
                        found = request.toObject();
                }
                return !found.isEmpty();
            },
            5000);
        return found;
    }

private:
    std::pair<int, QByteArray> call(const QByteArray &verb, const QString &path, const QByteArray &body = {},
                                    const QString &token = {})
    {
        QNetworkRequest request(QUrl(m_origin + path));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
        if (!token.isEmpty())
            request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
        std::unique_ptr<QNetworkReply> reply(m_nam.sendCustomRequest(request, verb, body));
        QCoro::waitFor(qCoro(reply.get()).waitForFinished());
        return {reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll()};
    }

    QTemporaryDir m_dir;
    QProcess m_process;
    QString m_origin;
    QStringList m_arguments;
    QNetworkAccessManager m_nam;
};
