#include "service/network_repository.h"

#include <exception>

#include "core/app_settings.h"
#include "core/logging.h"
#include "service/preferences_util.h"
#include "service/service_answer.h"
#include "service/service_events.h"

using namespace Qt::StringLiterals;

namespace voxaly {

namespace {
const QString kInvalidToken = u"Invalid Token"_s;
const QString kNoAuthorization = u"No Authorization was found in request.headers"_s;
const QString kRedirectRefused =
    u"The service sent this request on to another address, which the app does not follow."_s;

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

} // namespace

NetworkRepository &NetworkRepository::instance()
{
    static NetworkRepository *repository = new NetworkRepository;
    return *repository;
}

QString NetworkRepository::url(const QString &path)
{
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

bool NetworkRepository::isServerError(const Json &status)
{
    return statusIs(status, 500);
}

void NetworkRepository::refreshErrorMessageState()
{
    m_authErrorShown = false;
}

void NetworkRepository::showErrorDialog(const QString &message)
{
    qCDebug(lcHttp).noquote() << u"--------message------"_s + message;
    if (message.isEmpty())
        return;
    if (message.contains(kInvalidToken) || message.contains(kNoAuthorization)) {
        if (m_authErrorShown)
            return;
        m_authErrorShown = true;
        m_sessionNoticeMark = NetworkHttp::instance().requestsStarted();
        Q_EMIT ServiceEvents::instance().noticeForUser(
            u"Authentication Error"_s,
            u"Your session is invalid or has expired. Please log in again to continue."_s, true);
        return;
    }
    Q_EMIT ServiceEvents::instance().noticeForUser(u"Error"_s, message, false);
}

ServiceResult<Json> NetworkRepository::resultOf(const HttpResult &result)
{
    if (!result.statusCode)
        return ServiceError{result.unanswered, std::nullopt, result.unansweredText};
    const int status = *result.statusCode;
    const std::optional<Json> &body = result.body;
    const bool success = isSuccessStatus(Json(status));
    const auto failed = [&] {
        ServiceError error{ServiceError::Kind::Refused, status, messageOf(body).value_or(QString())};
        if (status == 401 || status == 410)
            error.kind = ServiceError::Kind::Unauthorized;
        else if (status >= 300 && status <= 399)
            error.kind = ServiceError::Kind::Redirected;
        return ServiceResult<Json>(std::move(error));
    };
    // An error in the body outweighs a success status; a list never holds one.
    if (body && body->is_array())
        return success ? ServiceResult<Json>(*body) : failed();
    if (!success || (body && body->is_object() && body->contains("error")))
        return failed();
    if (!body)
        return ServiceError{ServiceError::Kind::BadAnswer, status, QString()};
    return *body;
}

QCoro::Task<> NetworkRepository::tell(ServiceError error, std::optional<Json> body)
{
    switch (error.kind) {
    case ServiceError::Kind::ConnectionLost:
    case ServiceError::Kind::Timeout:
        // NetworkHttp has reported the lost connection.
    case ServiceError::Kind::NotSent:
    case ServiceError::Kind::BadAnswer:
        co_return;
    case ServiceError::Kind::Refused:
    case ServiceError::Kind::Unauthorized:
    case ServiceError::Kind::Redirected:
        break;
    }
    if (body && body->is_array()) {
        qCDebug(lcHttp).noquote() << u"---checkResponse--->> {statusCode: "_s +
                                         QString::number(error.status.value_or(0)) + u", body: "_s +
                                         QString::fromStdString(body->dump()) + u'}';
        co_return;
    }
    if (body && body->is_object() && body->contains("error")) {
        showErrorDialog(messageOf(body).value_or(u"An unknown error occurred."_s));
        co_return;
    }
    if (error.kind == ServiceError::Kind::Unauthorized) {
        auto reading = PreferencesUtil::getUserToken();
        const std::optional<QString> token = co_await reading;
        if (token) {
            qCDebug(lcHttp).noquote() << u"Token issue, need refresh or re-login"_s;
            co_return;
        }
    }
    if (error.kind == ServiceError::Kind::Redirected) {
        showErrorDialog(kRedirectRefused);
        co_return;
    }
    if (error.status == 500)
        showErrorDialog(messageOf(body).value_or(u"Server error occurred"_s));
    else
        showErrorDialog(messageOf(body).value_or(QString()));
}

QCoro::Task<ServiceResult<Json>> NetworkRepository::checkResponse(HttpResult result)
{
    ServiceResult<Json> answer = resultOf(result);
    std::optional<QString> fault;
    try {
        if (!answer) {
            auto telling = tell(answer.error(), result.body);
            co_await telling;
        }
    } catch (const std::exception &e) {
        fault = QString::fromUtf8(e.what());
    }
    if (fault) {
        showErrorDialog(*fault);
        co_return ServiceResult<Json>(ServiceError{ServiceError::Kind::BadAnswer, result.statusCode, *fault});
    }
    co_return answer;
}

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

QCoro::Task<ServiceResult<Json>> NetworkRepository::answerOf(QCoro::Task<HttpResult> request,
                                                             std::function<void()> onAnswered)
{
    QString fault;
    try {
        HttpResult result = co_await std::move(request);
        if (onAnswered)
            onAnswered();
        co_return co_await checkResponse(std::move(result));
    } catch (const std::exception &e) {
        fault = QString::fromUtf8(e.what());
    }
    Q_EMIT ServiceEvents::instance().noticeForUser(u"Error"_s, fault, false);
    co_return ServiceResult<Json>(ServiceError{ServiceError::Kind::NotSent, std::nullopt, fault});
}

QCoro::Task<ServiceResult<Json>>
NetworkRepository::transcriptExtension(std::optional<int> context, FormData form, SendProgress onSendProgress)
{
    // The upload's progress belongs to a screen; without one there is nobody to show it to.
    if (!context) {
        const QString why = u"No screen to show the upload's progress on"_s;
        Q_EMIT ServiceEvents::instance().noticeForUser(u"Error"_s, why, false);
        co_return ServiceResult<Json>(ServiceError{ServiceError::Kind::NotSent, std::nullopt, why});
    }
    logForm(form, false);
    auto request = NetworkHttp::instance().post(context, NetworkHttp::Body(form),
                                                url(u"transcript/extension"_s), std::move(onSendProgress));
    std::function<void()> onAnswered = [form] { logForm(form, true); };
    co_return co_await answerOf(std::move(request), std::move(onAnswered));
}

std::optional<QString> NetworkRepository::messageOf(const std::optional<Json> &body)
{
    return ServiceAnswer::messageOf(body);
}

QCoro::Task<ServiceResult<Json>> NetworkRepository::transcriptExtensionInBackground(FormData form)
{
    logForm(form, false);
    auto request = NetworkHttp::instance().postInBackground(NetworkHttp::Body(std::move(form)),
                                                            url(u"transcript/extension"_s));
    const HttpResult result = co_await request;
    co_return resultOf(result);
}

QCoro::Task<ServiceResult<Json>> NetworkRepository::transcriptExtensionFormat(std::optional<int> context,
                                                                              Json body)
{
    auto request = NetworkHttp::instance().post(context, NetworkHttp::Body(std::move(body)),
                                                url(u"transcript/extension/format"_s));
    co_return co_await answerOf(std::move(request));
}

QCoro::Task<ServiceResult<Json>> NetworkRepository::getMyDetails()
{
    auto request = NetworkHttp::instance().get(url(u"user/get-my-details"_s));
    co_return co_await answerOf(std::move(request));
}

QCoro::Task<ServiceResult<Json>> NetworkRepository::getTranscriptPromptSecureList(Json body)
{
    auto request = NetworkHttp::instance().post(std::nullopt, NetworkHttp::Body(std::move(body)),
                                                url(u"transcript/prompt/secure-list"_s));
    co_return co_await answerOf(std::move(request));
}

QCoro::Task<ServiceResult<Json>> NetworkRepository::authLogout(Json body)
{
    auto request =
        NetworkHttp::instance().post(std::nullopt, NetworkHttp::Body(std::move(body)), url(u"auth/logout"_s));
    co_return co_await answerOf(std::move(request));
}

QCoro::Task<ServiceResult<Json>> NetworkRepository::getMyDetailsAs(QString token)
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
    const HttpResult result = co_await request;
    if (!result.statusCode || !isSuccessStatus(Json(*result.statusCode)))
        qCWarning(lcHttp) << "The service did not end the refused session";
}

QCoro::Task<ServiceResult<QString>> NetworkRepository::webCode()
{
    auto request = NetworkHttp::instance().post(std::nullopt, NetworkHttp::Body(Json::object()),
                                                url(u"auth/web-code"_s));
    const ServiceResult<Json> answer = co_await answerOf(std::move(request));
    if (!answer)
        co_return ServiceResult<QString>(answer.error());
    if (answer->is_object() && answer->contains("code") && answer->at("code").is_string()) {
        QString code = QString::fromStdString(answer->at("code").get<std::string>());
        if (!code.isEmpty())
            co_return ServiceResult<QString>(std::move(code));
    }
    const QString why = u"The web application could not be opened: the service sent no sign-in code."_s;
    Q_EMIT ServiceEvents::instance().noticeForUser(u"Error"_s, why, false);
    co_return ServiceResult<QString>(ServiceError{ServiceError::Kind::BadAnswer, std::nullopt, why});
}

} // namespace voxaly
