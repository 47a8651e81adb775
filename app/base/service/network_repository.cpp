/*
 * Sends the app's service requests through NetworkHttp and turns their results into a JSON body or
 * nothing, telling the user about failures on the way. The usual path is a request handed to
 * answerOf(), which awaits it and passes the result to checkResponse(); that sorts status and body
 * and gives error texts to showErrorDialog(). Notices leave as ServiceEvents signals, so no window
 * is opened here. transcriptExtensionInBackground() and authLogoutAs() bypass this path and raise
 * no notice. A latch shared between calls holds back repeated session notices until
 * refreshErrorMessageState() clears it.
 */
#include "network_repository.h"

#include <exception>

#include "app_settings.h"
#include "logging.h"
#include "preferences_util.h"
#include "service_answer.h"
#include "service_events.h"

using namespace Qt::StringLiterals;

namespace voxaly {

namespace {
// showErrorDialog() looks for these two texts inside the message, so a different wording from the
// service would turn the session notice into a plain error.
const QString kInvalidToken = u"Invalid Token"_s;
const QString kNoAuthorization = u"No Authorization was found in request.headers"_s;
const QString kRedirectRefused =
    u"The service sent this request on to another address, which the app does not follow."_s;

// Accepts a status given as 200, 200.0 or "200"; other JSON types, null included, match no code.
bool statusIs(const Json &status, int code)
{
    if (status.is_number_integer())
        return status.get<qint64>() == code;
    if (status.is_number_float())
        return status.get<double>() == code;
    if (status.is_string())
        return status.get<std::string>() == std::to_string(code);
    return false;
}

QString describe(const HttpResult &result)
{
    return u"{statusCode: "_s + (result.statusCode ? QString::number(*result.statusCode) : u"null"_s) +
           u", body: "_s + (result.body ? QString::fromStdString(result.body->dump()) : u"null"_s) + u'}';
}
} // namespace

NetworkRepository &NetworkRepository::instance()
{
    // Never deleted, so code that runs while static objects are destroyed can still reach it.
    static NetworkRepository *repository = new NetworkRepository;
    return *repository;
}

QString NetworkRepository::url(const QString &path)
{
    // Plain joining: the paths used here start without a slash, so the base address has to end
    // with one.
    return AppSettings::instance().apiBaseUrl() + path;
}

QString NetworkRepository::netWorkFileUrl()
{
    return url(u"file/"_s);
}

bool NetworkRepository::isSuccessStatus(const Json &status)
{
    return statusIs(status, 200) || statusIs(status, 201);
}

// Exactly 500; a 502 or 503 takes the general branch of checkResponse(), which stays silent when
// the body has no message.
bool NetworkRepository::isServerError(const Json &status)
{
    return statusIs(status, 500);
}

// Lets the next authentication error raise a notice again; until then showErrorDialog() drops the
// repeats.
void NetworkRepository::refreshErrorMessageState()
{
    m_authErrorShown = false;
}

void NetworkRepository::showErrorDialog(const QString &message)
{
    qCDebug(lcHttp).noquote() << u"--------message------"_s + message;
    // checkResponse() relies on this: it passes an empty text when the answer offers nothing to
    // show.
    if (message.isEmpty())
        return;
    if (message.contains(kInvalidToken) || message.contains(kNoAuthorization)) {
        if (m_authErrorShown)
            return;
        // Set before the signal goes out, so a directly connected slot that leads back here raises
        // no second notice.
        m_authErrorShown = true;
        m_sessionNoticeMark = NetworkHttp::instance().requestsStarted();
        Q_EMIT ServiceEvents::instance().noticeForUser(
            u"Authentication Error"_s,
            u"Your session is invalid or has expired. Please log in again to continue."_s, true);
        return;
    }
    Q_EMIT ServiceEvents::instance().noticeForUser(u"Error"_s, message, false);
}

// The order of the checks matters: an "error" member is reported even under status 200, and 401
// and 410 are looked at before the general error branch. An empty result does not prove failure,
// since a success without a body gives one too.
QCoro::Task<std::optional<Json>> NetworkRepository::checkResponse(HttpResult result)
{
    try {
        // A missing status becomes 0, which matches none of the codes tested below.
        const Json status = result.statusCode ? Json(*result.statusCode) : Json(0);
        const std::optional<Json> &body = result.body;

        // A list under a failing status is only logged, with no notice to the user.
        if (body && body->is_array()) {
            if (isSuccessStatus(status))
                co_return body;
            qCDebug(lcHttp).noquote() << u"---checkResponse--->> "_s + describe(result);
            co_return std::nullopt;
        }
        if (body && body->is_object() && body->contains("error")) {
            showErrorDialog(messageOf(body).value_or(u"An unknown error occurred."_s));
            co_return std::nullopt;
        }
        // With a token stored, the caller gets nothing and the user no notice. Without one, the
        // status falls through to the general branch, which shows the service's message if there
        // is one.
        if (statusIs(status, 401) || statusIs(status, 410)) {
            const std::optional<QString> token = co_await PreferencesUtil::getUserToken();
            if (token) {
                qCDebug(lcHttp).noquote() << u"Token issue, need refresh or re-login"_s;
                co_return std::nullopt;
            }
        }
        if (isSuccessStatus(status))
            co_return body;
        if (result.statusCode && *result.statusCode >= 300 && *result.statusCode <= 399) {
            showErrorDialog(kRedirectRefused);
            co_return std::nullopt;
        }
        // The branches differ when no message came: a 500 gets a fixed text, while others such as
        // 404 or 204 pass an empty one and stay silent.
        if (isServerError(status))
            showErrorDialog(messageOf(body).value_or(u"Server error occurred"_s));
        else
            showErrorDialog(messageOf(body).value_or(QString()));
    } catch (const std::exception &e) {
        showErrorDialog(QString::fromUtf8(e.what()));
    }
    co_return std::nullopt;
}

// Logs the same entries before sending and after the answer; @p answered changes only the wording.
void NetworkRepository::logForm(const FormData &form, bool answered)
{
    for (const FormData::Entry &entry : form.entries) {
        if (const auto *field = std::get_if<FormData::Field>(&entry)) {
            if (answered)
                qCDebug(lcHttp).noquote()
                    << u"Field Name: "_s + field->name + u", Field Value: "_s + field->value;
            else
                qCDebug(lcHttp).noquote() << field->name + u": "_s + field->value;
        } else {
            const auto &file = std::get<FormData::File>(entry);
            if (answered)
                qCDebug(lcHttp).noquote() << u"File Name: "_s + file.name + u", File Path: "_s +
                                                 file.filename + u", File ContentType: "_s + file.contentType;
            else
                qCDebug(lcHttp).noquote() << u"File: "_s + file.name + u", Filename: "_s + file.filename +
                                                 u", ContentType: "_s + file.contentType;
        }
    }
}

// Awaits the request inside the try, so a thrown failure becomes a notice and an empty result
// instead of reaching the caller. @p onAnswered runs once a result has arrived, whatever its
// status, and before it is judged.
QCoro::Task<std::optional<Json>> NetworkRepository::answerOf(QCoro::Task<HttpResult> request,
                                                             std::function<void()> onAnswered)
{
    try {
        HttpResult result = co_await std::move(request);
        if (onAnswered)
            onAnswered();
        co_return co_await checkResponse(std::move(result));
    } catch (const std::exception &e) {
        Q_EMIT ServiceEvents::instance().noticeForUser(u"Error"_s, QString::fromUtf8(e.what()), false);
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<Json>>
NetworkRepository::transcriptExtension(std::optional<int> context, FormData form, SendProgress onSendProgress)
{
    // The upload's progress belongs to a screen; without one there is nobody to show it to.
    if (!context) {
        Q_EMIT ServiceEvents::instance().noticeForUser(
            u"Error"_s, u"No screen to show the upload's progress on"_s, false);
        co_return std::nullopt;
    }
    logForm(form, false);
    // The body gets a copy, because onAnswered needs the form again after the upload.
    auto request = NetworkHttp::instance().post(context, NetworkHttp::Body(form),
                                                url(u"transcript/extension"_s), std::move(onSendProgress));
    std::function<void()> onAnswered = [form] { logForm(form, true); };
    co_return co_await answerOf(std::move(request), std::move(onAnswered));
}

std::optional<QString> NetworkRepository::messageOf(const std::optional<Json> &body)
{
    return ServiceAnswer::messageOf(body);
}

// Hands back the raw result: status and body stay unjudged, and an exception from the request goes
// to whoever awaits this.
QCoro::Task<HttpResult> NetworkRepository::transcriptExtensionInBackground(FormData form)
{
    logForm(form, false);
    co_return co_await NetworkHttp::instance().postInBackground(NetworkHttp::Body(std::move(form)),
                                                                url(u"transcript/extension"_s));
}

QCoro::Task<std::optional<Json>> NetworkRepository::transcriptExtensionFormat(std::optional<int> context,
                                                                              Json body)
{
    auto request = NetworkHttp::instance().post(context, NetworkHttp::Body(std::move(body)),
                                                url(u"transcript/extension/format"_s));
    co_return co_await answerOf(std::move(request));
}

QCoro::Task<std::optional<Json>> NetworkRepository::getMyDetails()
{
    auto request = NetworkHttp::instance().get(url(u"user/get-my-details"_s));
    co_return co_await answerOf(std::move(request));
}

QCoro::Task<std::optional<Json>> NetworkRepository::getTranscriptPromptSecureList(Json body)
{
    auto request = NetworkHttp::instance().post(std::nullopt, NetworkHttp::Body(std::move(body)),
                                                url(u"transcript/prompt/secure-list"_s));
    co_return co_await answerOf(std::move(request));
}

QCoro::Task<std::optional<Json>> NetworkRepository::authLogout(Json body)
{
    auto request =
        NetworkHttp::instance().post(std::nullopt, NetworkHttp::Body(std::move(body)), url(u"auth/logout"_s));
    co_return co_await answerOf(std::move(request));
}

// The same request as getMyDetails(), but sent with the token passed in; failures still raise
// notices through answerOf().
QCoro::Task<std::optional<Json>> NetworkRepository::getMyDetailsAs(QString token)
{
    auto request =
        NetworkHttp::instance().sendAs(std::move(token), QByteArray("GET"), url(u"user/get-my-details"_s));
    co_return co_await answerOf(std::move(request));
}

QCoro::Task<> NetworkRepository::authLogoutAs(QString token, Json body)
{
    std::optional<NetworkHttp::Body> data(NetworkHttp::Body(std::move(body)));
    auto request = NetworkHttp::instance().sendAs(std::move(token), QByteArray("POST"), url(u"auth/logout"_s),
                                                  std::move(data));
    // Awaited directly instead of through answerOf(), so a failing or missing status ends as a log
    // line and not as a notice.
    const HttpResult result = co_await request;
    if (!result.statusCode || !isSuccessStatus(Json(*result.statusCode)))
        qCWarning(lcHttp) << "The service did not end the refused session";
}

QCoro::Task<std::optional<QString>> NetworkRepository::webCode()
{
    auto request = NetworkHttp::instance().post(std::nullopt, NetworkHttp::Body(Json::object()),
                                                url(u"auth/web-code"_s));
    const std::optional<Json> answer = co_await answerOf(std::move(request));
    if (answer && answer->is_object() && answer->contains("code") && answer->at("code").is_string()) {
        QString code = QString::fromStdString(answer->at("code").get<std::string>());
        if (!code.isEmpty())
            co_return std::optional<QString>(std::move(code));
    }
    // An empty answer gets no notice here, as it has already been through the error handling of
    // answerOf(). An answer without a non-empty string "code" passed there as a success, so this
    // is where the user hears of it.
    if (answer)
        Q_EMIT ServiceEvents::instance().noticeForUser(
            u"Error"_s, u"The web application could not be opened: the service sent no sign-in code."_s,
            false);
    co_return std::optional<QString>();
}

} // namespace voxaly
