#include "test_devserver.h"

#include <QCoroNetworkReply>
#include <QCoroTask>
#include <QJsonDocument>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTest>

#include <memory>

#include "child_process.h"
#include "preference_store.h"
#include "secure_store.h"

QString loggedHeader(const QJsonObject &request, const QString &name)
{
    const QJsonObject headers = request.value(QStringLiteral("headers")).toObject();
    for (auto it = headers.begin(); it != headers.end(); ++it) {
        if (it.key().compare(name, Qt::CaseInsensitive) == 0)
            return it.value().toString();
    }
    return {};
}

namespace {
// A test's own request to the service fails after this long instead of hanging the test.
constexpr int kCallTimeoutMs = 30000;

void warnIfCut(const QNetworkReply &reply)
{
    if (reply.error() == QNetworkReply::OperationCanceledError)
        qWarning("The test's request to %s had no answer within %d ms", qPrintable(reply.url().path()),
                 kCallTimeoutMs);
}
} // namespace

TestDevserver::~TestDevserver()
{
    stop();
}

bool TestDevserver::start(const QStringList &extraArguments)
{
    return startOn(0, extraArguments);
}

void TestDevserver::stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    if (!m_process.waitForFinished(5000)) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

bool TestDevserver::restart()
{
    stop();
    return startOn(QUrl(m_origin).port(), m_arguments);
}

bool TestDevserver::startOn(int port, const QStringList &extraArguments)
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

QString TestDevserver::signIn(const QString &name, const QString &email, QUrlQuery query)
{
    return QUrlQuery(signInRedirect(name, email, std::move(query))).queryItemValue(QStringLiteral("token"));
}

QUrl TestDevserver::signInRedirect(const QString &name, const QString &email, QUrlQuery query)
{
    QUrl url(m_origin + QStringLiteral("app/login"));
    query.addQueryItem(QStringLiteral("name"), name);
    query.addQueryItem(QStringLiteral("email"), email);
    url.setQuery(query);
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setTransferTimeout(kCallTimeoutMs);
    std::unique_ptr<QNetworkReply> reply(m_nam.get(request));
    QCoro::waitFor(qCoro(reply.get()).waitForFinished());
    warnIfCut(*reply);
    return QUrl(QString::fromUtf8(reply->rawHeader("Location")));
}

QString TestDevserver::storeSignedInUser(const QString &name, const QString &email, QUrlQuery query)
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

QJsonObject TestDevserver::profile(const QString &token)
{
    const auto [status, body] = call("GET", QStringLiteral("v1/user/get-my-details"), {}, token);
    return status == 200 ? QJsonDocument::fromJson(body).object() : QJsonObject();
}

QJsonObject TestDevserver::formatTitled(const QString &token, const QString &title)
{
    for (const QJsonValue &entry : formatCatalogue(token)) {
        if (entry.toObject().value(QStringLiteral("title")).toString() == title)
            return entry.toObject();
    }
    return {};
}

QJsonArray TestDevserver::formatCatalogue(const QString &token)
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

bool TestDevserver::queueFault(const QString &path, const QString &fault, int count, const QString &method)
{
    QJsonObject rule{
        {QStringLiteral("path"), path}, {QStringLiteral("fault"), fault}, {QStringLiteral("count"), count}};
    if (!method.isEmpty())
        rule.insert(QStringLiteral("method"), method);
    const auto [status, body] = call("POST", QStringLiteral("test/faults"), QJsonDocument(rule).toJson());
    return status == 201;
}

void TestDevserver::clearFaults()
{
    call("DELETE", QStringLiteral("test/faults"));
}

QJsonArray TestDevserver::faultRules()
{
    const auto [status, body] = call("GET", QStringLiteral("test/faults"));
    return QJsonDocument::fromJson(body).object().value(QStringLiteral("rules")).toArray();
}

void TestDevserver::clearRequests()
{
    call("DELETE", QStringLiteral("test/requests"));
}

int TestDevserver::waitingAt(const QString &name)
{
    const auto [status, body] = call("GET", QStringLiteral("test/gates"));
    return QJsonDocument::fromJson(body)
        .object()
        .value(QStringLiteral("waiting"))
        .toObject()
        .value(name)
        .toInt();
}

bool TestDevserver::openGate(const QString &name)
{
    const QJsonObject gate{{QStringLiteral("open"), name}};
    return call("POST", QStringLiteral("test/gates"), QJsonDocument(gate).toJson()).first == 200;
}

void TestDevserver::closeGates()
{
    call("DELETE", QStringLiteral("test/gates"));
}

QJsonArray TestDevserver::requests()
{
    const auto [status, body] = call("GET", QStringLiteral("test/requests"));
    return QJsonDocument::fromJson(body).object().value(QStringLiteral("requests")).toArray();
}

QJsonObject TestDevserver::lastRequestTo(const QString &path)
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

std::pair<int, QByteArray> TestDevserver::call(const QByteArray &verb, const QString &path,
                                               const QByteArray &body, const QString &token)
{
    QNetworkRequest request(QUrl(m_origin + path));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    if (!token.isEmpty())
        request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
    request.setTransferTimeout(kCallTimeoutMs);
    std::unique_ptr<QNetworkReply> reply(m_nam.sendCustomRequest(request, verb, body));
    QCoro::waitFor(qCoro(reply.get()).waitForFinished());
    warnIfCut(*reply);
    return {reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll()};
}
