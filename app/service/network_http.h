#pragma once

#include <QCoroTask>
#include <QList>
#include <QNetworkReply>
#include <QObject>
#include <QPair>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <optional>
#include <variant>
#include <vector>

#include "base/service/service_result.h"
#include "model/record_json.h"

class QNetworkAccessManager;

namespace voxaly {

/// Header names and values in the order they were set.
using HttpHeaders = QList<QPair<QString, QString>>;

/// What came back from one request: both absent when no response arrived.
struct HttpResult
{
    std::optional<int> statusCode;
    /// Decoded JSON for JSON content types, else the text.
    std::optional<Json> body;
    /// Without a response: why none came (ConnectionLost, Timeout or NotSent), and what the
    /// network layer said about it.
    ServiceError::Kind unanswered = ServiceError::Kind::NotSent;
    QString unansweredText;
};

/// A failed request as the error handling sees it.
struct HttpFailure
{
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QString message;
    bool timedOut = false;
    quint64 requestNumber = 0; ///< see NetworkHttp::requestsStarted()
    std::optional<int> statusCode;
    std::optional<Json> body;
    /// A digest of the Authorization header the request carried (empty: none), so that a 401
    /// ends only the session it was sent for; never the token itself.
    QByteArray credential;

    /// The connection failed to open or broke (not a time-out, a status or a cancellation).
    bool isSocketError() const;
};

/// A multipart/form-data body whose files are streamed from disk.
struct FormData
{
    struct Field
    {
        QString name;
        QString value;
    };
    struct File
    {
        QString name;
        QString path;
        QString filename;    ///< the last path component
        QString contentType; ///< from the file name's extension
    };
    using Entry = std::variant<Field, File>;

    void addField(QString name, QString value);
    void addFile(QString name, QString path);
    /// The registered MIME type of @p filename's extension, or application/octet-stream.
    static QString contentTypeFor(const QString &filename);

    std::vector<Entry> entries;
};

/// Bytes of the body sent so far, and in all.
using SendProgress = std::function<void(qint64 sent, qint64 total)>;

/// The one place that talks HTTP: base headers, time-outs, the uniform result record, the
/// sign-out on 401. Busy requests and a lost connection are reported through ServiceEvents.
class NetworkHttp : public QObject
{
    Q_OBJECT
public:
    using Body = std::variant<Json, FormData>;

    static NetworkHttp &instance();

    /// Rebuilds the base options (time-outs, base headers) from the stored session token.
    QCoro::Task<> setDynamicHeader();
    /// The same from @p token, read by the caller.
    void setDynamicHeader(const std::optional<QString> &token);
    /// Content-Type, accept, Authorization (when a token is stored) and platform.
    static QCoro::Task<HttpHeaders> getHeaders();
    /// The same with @p token as the stored one.
    static HttpHeaders headersWith(const std::optional<QString> &token);
    const HttpHeaders &baseHeaders() const { return m_baseHeaders; }

    /// Never shows the progress overlay.
    QCoro::Task<HttpResult> get(QString url);
    /// @p context is the route id of the screen the request belongs to: the progress overlay
    /// shows while it runs. The caller hands it in.
    QCoro::Task<HttpResult> post(std::optional<int> context, Body data, QString url,
                                 SendProgress onSendProgress = {}, bool showLog = false);

    /// A request authorised by @p token instead of the stored session, for a session not taken
    /// on yet: no overlay, no lost-connection dialog, and its 401 signs no one out.
    QCoro::Task<HttpResult> sendAs(QString token, QByteArray verb, QString url,
                                   std::optional<Body> data = std::nullopt);

    /// A POST made in the background, for work the user is not waiting on: no progress
    /// overlay and no lost-connection dialog (its caller tries again later). A 401 still signs
    /// the user out.
    QCoro::Task<HttpResult> postInBackground(Body data, QString url);

    /// True when the machine has a network connection; @p url on this machine needs none.
    QCoro::Task<bool> checkConnectivity(QUrl url);
    /// The reaction to a failed request: a 401 signs the user out locally, unless another
    /// session than the request's has been signed in since it was sent.
    QCoro::Task<> handleError(HttpFailure failure);
    /// Reports the lost connection unless the user is still being told about it.
    void showInternetErrorOverlay();
    bool isLostConnectionShowing() const { return m_lostConnection; }
    /// The user has been told about the lost connection; the next one is reported again.
    void lostConnectionAcknowledged() { m_lostConnection = false; }

    /// Headers actually sent: @p base overlaid with @p request, names compared without case.
    static HttpHeaders mergeHeaders(const HttpHeaders &base, const HttpHeaders &request);
    /// The digest of @p headers' Authorization that HttpFailure::credential holds.
    static QByteArray credentialOf(const HttpHeaders &headers);

    /// How many requests have been sent so far; a request's number is the count before it.
    quint64 requestsStarted() const { return m_requestsStarted; }

    /// Connect and receive time-outs of the next base options (120 s); tests shorten them.
    void setTimeout(std::chrono::milliseconds timeout) { m_nextTimeout = timeout; }
    std::chrono::milliseconds timeout() const { return m_timeout; }

Q_SIGNALS:
    void lostConnectionDialogShown();
    /// A request was answered with success: the service can be reached.
    void serviceAnswered();

private:
    NetworkHttp();
    QNetworkAccessManager *client();
    QCoro::Task<HttpResult> send(QByteArray verb, QUrl url, std::optional<Body> data,
                                 SendProgress onSendProgress, bool reportLostConnection = true,
                                 std::optional<QString> token = std::nullopt);
    void errorHook(const HttpFailure &failure);

    QNetworkAccessManager *m_client = nullptr;
    HttpHeaders m_baseHeaders;
    std::chrono::milliseconds m_timeout{std::chrono::seconds(120)};
    std::chrono::milliseconds m_nextTimeout{std::chrono::seconds(120)};
    bool m_lostConnection = false;
    quint64 m_requestsStarted = 0;
};

} // namespace voxaly
