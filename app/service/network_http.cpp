#include "service/network_http.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QHttpMultiPart>
#include <QMimeDatabase>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>

#include <qcorosignal.h>

#include <exception>
#include <memory>

#include "core/delete_later.h"
#include "core/logging.h"
#include "core/task.h"
#include "service/auth_service.h"
#include "service/connectivity.h"
#include "service/preferences_util.h"
#include "service/service_answer.h"
#include "service/service_events.h"

using namespace Qt::StringLiterals;

namespace voxaly {

namespace {

std::optional<Json> decodeBody(QNetworkReply *reply)
{
    return ServiceAnswer::decodeBody(reply->readAll(),
                                     reply->header(QNetworkRequest::ContentTypeHeader).toString());
}

bool isRedirect(int status)
{
    return status >= 300 && status <= 399;
}

/// What a request's callbacks share with the coroutine; it outlives both.
struct RequestState
{
    bool timedOut = false;
};

HttpResult offline()
{
    HttpResult result;
    result.unanswered = ServiceError::Kind::ConnectionLost;
    result.unansweredText = u"No network connection"_s;
    return result;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// HttpFailure, FormData

bool HttpFailure::isSocketError() const
{
    if (timedOut || statusCode)
        return false;
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::UnknownNetworkError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
        return true;
    default:
        return false;
    }
}

void FormData::addField(QString name, QString value)
{
    entries.emplace_back(Field{std::move(name), std::move(value)});
}

void FormData::addFile(QString name, QString path)
{
    const QString filename = QFileInfo(path).fileName();
    entries.emplace_back(File{std::move(name), std::move(path), filename, contentTypeFor(filename)});
}

QString FormData::contentTypeFor(const QString &filename)
{
    static const QMimeDatabase db;
    const QString suffix = QFileInfo(filename).suffix();
    if (!suffix.isEmpty()) {
        const QList<QMimeType> types = db.mimeTypesForFileName(filename);
        for (const QMimeType &type : types) {
            if (type.isValid() && !type.isDefault())
                return type.name();
        }
    }
    return u"application/octet-stream"_s;
}

// ---------------------------------------------------------------------------------------------
// NetworkHttp

NetworkHttp::NetworkHttp() = default;

NetworkHttp &NetworkHttp::instance()
{
    static NetworkHttp *http = new NetworkHttp;
    return *http;
}

QNetworkAccessManager *NetworkHttp::client()
{
    if (!m_client) {
        m_client = new QNetworkAccessManager(this);
        // Time-outs are ours (connect and receive, none while sending), not Qt's transfer timer.
        m_client->setTransferTimeout(0);
    }
    return m_client;
}

HttpHeaders NetworkHttp::headersWith(const std::optional<QString> &token)
{
    HttpHeaders headers;
    headers.append({u"Content-Type"_s, u"application/json"_s});
    headers.append({u"accept"_s, u"application/json"_s});
    if (token)
        headers.append({u"Authorization"_s, u"Bearer "_s + *token});
    headers.append({u"platform"_s, u"desktop"_s});
    return headers;
}

QCoro::Task<HttpHeaders> NetworkHttp::getHeaders()
{
    co_return headersWith(co_await PreferencesUtil::getUserToken());
}

QCoro::Task<> NetworkHttp::setDynamicHeader()
{
    const std::optional<QString> token = co_await PreferencesUtil::getUserToken();
    setDynamicHeader(token);
}

void NetworkHttp::setDynamicHeader(const std::optional<QString> &token)
{
    client();
    m_baseHeaders = headersWith(token);
    m_timeout = m_nextTimeout;
}

HttpHeaders NetworkHttp::mergeHeaders(const HttpHeaders &base, const HttpHeaders &request)
{
    HttpHeaders merged = base;
    for (const auto &[name, value] : request) {
        bool replaced = false;
        for (auto &entry : merged) {
            if (entry.first.compare(name, Qt::CaseInsensitive) == 0) {
                entry.second = value;
                replaced = true;
            }
        }
        if (!replaced)
            merged.append({name, value});
    }
    return merged;
}

QByteArray NetworkHttp::credentialOf(const HttpHeaders &headers)
{
    for (const auto &[name, value] : headers) {
        if (name.compare(u"Authorization"_s, Qt::CaseInsensitive) == 0)
            return QCryptographicHash::hash(value.toUtf8(), QCryptographicHash::Sha256);
    }
    return {};
}

QCoro::Task<bool> NetworkHttp::checkConnectivity(QUrl url)
{
    if (Connectivity::isLoopback(url))
        co_return true;
    try {
        const QList<Connectivity::Kind> kinds = co_await Connectivity::checkConnectivity();
        for (const Connectivity::Kind kind : kinds) {
            if (kind != Connectivity::Kind::None)
                co_return true;
        }
        co_return false;
    } catch (const std::exception &e) {
        qCWarning(lcHttp).noquote() << u"Error checking connectivity: "_s + QString::fromUtf8(e.what());
    }
    co_return false;
}

void NetworkHttp::errorHook(const HttpFailure &failure)
{
    // A request that gets no answer in time tells the user as a broken connection does, instead
    // of failing without a word.
    if (failure.isSocketError() || failure.timedOut)
        showInternetErrorOverlay();
}

QCoro::Task<> NetworkHttp::handleError(HttpFailure failure)
{
    if (failure.statusCode != 401)
        co_return;
    // A late answer to a request of an earlier session must not end the one signed in since.
    // The base headers name the session in use, mostly; the store settles it when they differ.
    // Without a stored session (signed out, or the store cannot be read) there is none to spare.
    if (failure.credential != credentialOf(m_baseHeaders)) {
        auto reading = PreferencesUtil::getUserToken();
        const std::optional<QString> current = co_await reading;
        if (current && credentialOf(headersWith(current)) != failure.credential) {
            qCInfo(lcHttp) << "A 401 answer for an earlier session; the current session stays";
            co_return;
        }
    }
    auto signingOut = AuthService::logOutUser(failure.requestNumber);
    [[maybe_unused]] const bool signedOut = co_await signingOut;
}

void NetworkHttp::showInternetErrorOverlay()
{
    if (m_lostConnection)
        return;
    m_lostConnection = true;
    Q_EMIT ServiceEvents::instance().connectionLost();
    Q_EMIT lostConnectionDialogShown();
}

QCoro::Task<HttpResult> NetworkHttp::get(QString url)
{
    const QUrl address(url);
    if (!co_await checkConnectivity(address)) {
        showInternetErrorOverlay();
        co_return offline();
    }
    QByteArray verb("GET");
    co_return co_await send(std::move(verb), address, std::optional<Body>(), SendProgress());
}

QCoro::Task<HttpResult> NetworkHttp::post(std::optional<int> context, Body data, QString url,
                                          SendProgress onSendProgress, bool showLog)
{
    Q_UNUSED(showLog)
    const QUrl address(url);
    if (!co_await checkConnectivity(address)) {
        showInternetErrorOverlay();
        co_return offline();
    }
    if (context)
        Q_EMIT ServiceEvents::instance().busyStarted();
    std::optional<Body> body(std::move(data));
    QByteArray verb("POST");
    HttpResult result = co_await send(std::move(verb), address, std::move(body), std::move(onSendProgress));
    if (context)
        Q_EMIT ServiceEvents::instance().busyEnded();
    co_return result;
}

QCoro::Task<HttpResult> NetworkHttp::postInBackground(Body data, QString url)
{
    std::optional<Body> body(std::move(data));
    QByteArray verb("POST");
    co_return co_await send(std::move(verb), QUrl(url), std::move(body), SendProgress(), false);
}

QCoro::Task<HttpResult> NetworkHttp::sendAs(QString token, QByteArray verb, QString url,
                                            std::optional<Body> data)
{
    co_return co_await send(std::move(verb), QUrl(url), std::move(data), SendProgress(), false,
                            std::optional<QString>(std::move(token)));
}

QCoro::Task<HttpResult> NetworkHttp::send(QByteArray verb, QUrl url, std::optional<Body> data,
                                          SendProgress onSendProgress, bool reportLostConnection,
                                          std::optional<QString> token)
{
    try {
        HttpHeaders headers;
        if (token) {
            headers = mergeHeaders(m_baseHeaders, headersWith(token));
        } else {
            auto reading = getHeaders();
            headers = mergeHeaders(m_baseHeaders, co_await reading);
        }

        std::unique_ptr<QHttpMultiPart> multipart;
        QByteArray json;
        if (data && std::holds_alternative<FormData>(*data)) {
            multipart = std::make_unique<QHttpMultiPart>(QHttpMultiPart::FormDataType);
            for (const FormData::Entry &entry : std::get<FormData>(*data).entries) {
                QHttpPart part;
                if (const auto *field = std::get_if<FormData::Field>(&entry)) {
                    part.setRawHeader("Content-Disposition",
                                      "form-data; name=\"" + field->name.toUtf8() + '"');
                    part.setBody(field->value.toUtf8());
                } else {
                    const auto &file = std::get<FormData::File>(entry);
                    auto *device = new QFile(file.path, multipart.get());
                    if (!device->open(QIODevice::ReadOnly))
                        throw std::runtime_error(
                            QString(u"Cannot open "_s + file.path + u": "_s + device->errorString())
                                .toStdString());
                    part.setRawHeader("Content-Disposition", "form-data; name=\"" + file.name.toUtf8() +
                                                                 "\"; filename=\"" + file.filename.toUtf8() +
                                                                 '"');
                    part.setRawHeader("Content-Type", file.contentType.toUtf8());
                    part.setBodyDevice(device);
                }
                multipart->append(part);
            }
            const HttpHeaders contentType{
                {u"Content-Type"_s,
                 u"multipart/form-data; boundary="_s + QString::fromLatin1(multipart->boundary())}};
            headers = mergeHeaders(headers, contentType);
        } else if (data) {
            json = QByteArray::fromStdString(std::get<Json>(*data).dump());
        }

        QNetworkRequest request(url);
        // Qt would carry the Authorization header on to wherever a redirect points. The API has
        // no use for redirects, so none is followed and a 3xx answer is a failure.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        for (const auto &[name, value] : std::as_const(headers))
            request.setRawHeader(name.toUtf8(), value.toUtf8());

        QNetworkReply *raw = nullptr;
        if (!data)
            raw = client()->sendCustomRequest(request, verb);
        else if (multipart)
            raw = client()->sendCustomRequest(request, verb, multipart.get());
        else
            raw = client()->sendCustomRequest(request, verb, json);
        std::unique_ptr<QNetworkReply, DeleteLater> reply(raw);
        const quint64 requestNumber = m_requestsStarted++;
        if (multipart)
            multipart.release()->setParent(reply.get());

        // Connect and receive phases each get the time-out; sending a body has none, so a long
        // upload is never cut off while it progresses.
        auto state = std::make_shared<RequestState>();
        auto *watchdog = new QTimer(reply.get());
        watchdog->setSingleShot(true);
        watchdog->setInterval(m_timeout);
        QPointer<QNetworkReply> guard(reply.get());
        QObject::connect(watchdog, &QTimer::timeout, reply.get(), [state, guard] {
            state->timedOut = true;
            if (guard)
                guard->abort();
        });
        QObject::connect(reply.get(), &QNetworkReply::uploadProgress, watchdog,
                         [watchdog, onSendProgress](qint64 sent, qint64 total) {
                             // Qt ends an upload with a spurious 0/0 report.
                             if (total <= 0)
                                 return;
                             if (sent < total)
                                 watchdog->stop();
                             else
                                 watchdog->start();
                             if (onSendProgress)
                                 onSendProgress(sent, total);
                         });
        const auto restart = [watchdog] { watchdog->start(); };
        QObject::connect(reply.get(), &QNetworkReply::metaDataChanged, watchdog, restart);
        QObject::connect(reply.get(), &QNetworkReply::downloadProgress, watchdog, restart);
        watchdog->start();

        co_await qCoro(reply.get(), &QNetworkReply::finished);
        watchdog->stop();

        HttpResult result;
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        const bool responded = status.isValid() && !state->timedOut;
        if (responded) {
            result.statusCode = status.toInt();
            result.body = decodeBody(reply.get());
        }
        if (responded && *result.statusCode >= 200 && *result.statusCode <= 299) {
            Q_EMIT serviceAnswered();
            co_return result;
        }

        HttpFailure failure;
        failure.error = state->timedOut ? QNetworkReply::TimeoutError : reply->error();
        failure.timedOut = state->timedOut;
        failure.requestNumber = requestNumber;
        failure.credential = credentialOf(headers);
        failure.statusCode = result.statusCode;
        failure.body = result.body;
        failure.message = state->timedOut ? u"The request timed out"_s : reply->errorString();
        if (responded && isRedirect(*result.statusCode))
            failure.message = u"Not following a redirect ("_s + QString::number(*result.statusCode) + u')';
        // The address may carry a token in its query: log it without.
        failure.message.replace(url.toString(), url.adjusted(QUrl::RemoveQuery).toString());
        if (reportLostConnection)
            errorHook(failure);
        qCWarning(lcHttp).noquote() << failure.message << u'(' + QString::fromLatin1(verb)
                                    << url.path() + u')';
        if (!token) {
            auto handling = handleError(failure);
            co_await handling;
        }
        if (!responded) {
            result.unanswered =
                state->timedOut ? ServiceError::Kind::Timeout : ServiceError::Kind::ConnectionLost;
            result.unansweredText = failure.message;
        }
        co_return result;
    } catch (const std::exception &e) {
        qCWarning(lcHttp).noquote() << u"General Error: "_s + QString::fromUtf8(e.what());
        HttpResult unsent;
        unsent.unansweredText = QString::fromUtf8(e.what());
        co_return unsent;
    }
}

} // namespace voxaly
