#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

#include "base/service/service_result.h"
#include "model/record_json.h"
#include "service/network_http.h"

namespace voxaly {

/// The service calls. Each returns the answer's body, or the ServiceError that stood in its way
/// once the user has been told what went wrong (through ServiceEvents).
class NetworkRepository : public QObject
{
    Q_OBJECT
public:
    static NetworkRepository &instance();

    /// The address of stored audio and pictures: apiBaseUrl followed by "file/".
    static QString netWorkFileUrl();

    /// Uploads a recording as a multipart form while the progress overlay covers the screen
    /// @p context (a route id); without a screen nothing is sent.
    QCoro::Task<ServiceResult<Json>> transcriptExtension(std::optional<int> context, FormData form,
                                                         SendProgress onSendProgress);
    /// The overlay covers the screen @p context, when there is one.
    QCoro::Task<ServiceResult<Json>> transcriptExtensionFormat(std::optional<int> context, Json body);
    QCoro::Task<ServiceResult<Json>> getMyDetails();
    QCoro::Task<ServiceResult<Json>> getTranscriptPromptSecureList(Json body);
    QCoro::Task<ServiceResult<Json>> authLogout(Json body);
    /// The profile of the session @p token, one not taken on yet (see NetworkHttp::sendAs).
    QCoro::Task<ServiceResult<Json>> getMyDetailsAs(QString token);
    /// Ends the session @p token, one not taken on, at the service; the answer is only logged.
    QCoro::Task<> authLogoutAs(QString token, Json body);
    /// A one-use, short-lived code that opens the signed-in user's pages of the web application,
    /// so that the session token never travels in an address.
    QCoro::Task<ServiceResult<QString>> webCode();

    /// What @p result means for a caller, without telling anyone.
    static ServiceResult<Json> resultOf(const HttpResult &result);
    /// resultOf(), after telling the user what went wrong when the answer is an error.
    QCoro::Task<ServiceResult<Json>> checkResponse(HttpResult result);
    /// Awaits @p request and checks its answer; a request that could not be sent shows "Error".
    QCoro::Task<ServiceResult<Json>> answerOf(QCoro::Task<HttpResult> request,
                                              std::function<void()> onAnswered = {});
    /// A service error for the user: the session notice at most once until the next sign-out.
    void showErrorDialog(const QString &message);
    /// Clears the authentication-error flag; the local sign-out calls it.
    void refreshErrorMessageState();
    bool authenticationErrorShown() const { return m_authErrorShown; }
    /// NetworkHttp::requestsStarted() when the session notice was last shown.
    quint64 sessionNoticeRequestMark() const { return m_sessionNoticeMark; }

    /// The audio upload made in the background (see NetworkHttp::postInBackground). Nobody is
    /// told of an error: the caller tells a refusal from a failure itself.
    static QCoro::Task<ServiceResult<Json>> transcriptExtensionInBackground(FormData form);
    /// The service's own explanation in an answer's body ("message"), if it gave one.
    static std::optional<QString> messageOf(const std::optional<Json> &body);

    /// 200 and 201, as numbers or as text.
    static bool isSuccessStatus(const Json &status);
    /// 500, as a number or as text.
    static bool isServerError(const Json &status);

private:
    NetworkRepository() = default;
    static QString url(const QString &path);
    static void logForm(const FormData &form, bool answered);
    QCoro::Task<> tell(ServiceError error, std::optional<Json> body);
    bool m_authErrorShown = false;
    quint64 m_sessionNoticeMark = 0;
};

} // namespace voxaly
